#include "logic_engine/consolidation/DirectiveParser.h"
#include "logic_engine/consolidation/HierarchyText.h"
#include "logic_engine/base/EngineError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;
using quendle::AppError;

namespace {

using Params = std::optional<QStringList>;

AppError errorOf(const std::function<void()>& f)
{
    return quendle::testsupport::caughtAppError(f);
}

} // namespace

TEST(ParseDirectiveString, WorkedForms)
{
    struct Case {
        QString entry;
        QString name;
        Params parameters;
    };
    const Case cases[] = {
        {"MostRecent", "MostRecent", std::nullopt},
        {"MostRecent()", "MostRecent", QStringList{}},
        {"Hierarchy( A , B )", "Hierarchy", QStringList{"A", "B"}},
        {"Hierarchy(A,)", "Hierarchy", QStringList{"A", ""}},
        {"Longer(a)b", "Longer", QStringList{"ab"}},
        {"Longer(a,(b,c),d)", "Longer", QStringList{"a", "b,c", "d"}},
        {"Longer(b,c,(b,c))", "Longer", QStringList{"b,c", "b", "c"}}, // the first occurrence is protected
        {"UpdateIfMeetsCondition(x,(y))", "UpdateIfMeetsCondition", QStringList{"x,(y))"}},
        {" manualifmeetscondition ( [\"X\"=1] ) ", "manualifmeetscondition", QStringList{"[\"X\"=1] )"}},
        {"Hierarchy(\"a,b\")", "Hierarchy", QStringList{"\"a", "b\""}}, // quotes protect nothing
        {"Hierarchy(A B , C)", "Hierarchy", QStringList{"A B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const auto parsed = ParseDirectiveString(c.entry);
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed[0].name, c.name);
        EXPECT_EQ(parsed[0].parameters, c.parameters);
    }
}

TEST(ParseDirectiveString, EntriesAndFailures)
{
    const auto parsed = ParseDirectiveString("KnownOverUnknown;;MostFrequent ; ");
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0].name, "KnownOverUnknown");
    EXPECT_EQ(parsed[1].name, "");
    EXPECT_EQ(parsed[2].name, "MostFrequent");
    EXPECT_EQ(parsed[3].name, "");
    EXPECT_FALSE(parsed[3].parameters);

    const AppError empty = errorOf([] { ParseDirectiveString(""); });
    EXPECT_EQ(empty.number(), 9);
    EXPECT_EQ(empty.description(), "ParseDirectiveString\r\nSubscript out of range");
    EXPECT_EQ(empty.helpContext(), 5);

    const AppError open = errorOf([] { ParseDirectiveString("Longer(a,(b,c"); });
    EXPECT_EQ(open.number(), 5);
}

TEST(ExplodeHierarchyFromString, ExpandsRangesAndKeepsTexts)
{
    struct Case {
        QString text;
        QStringList codes;
    };
    const Case cases[] = {
        {"1,2,5-7,9", {"1", "2", "5", "6", "7", "9"}},
        {"01-03", {"1", "2", "3"}},
        {"01,02,03", {"01", "02", "03"}},
        {"1, 2", {"1", " 2"}},
        {"3-1", {}},
        {"9,1,9", {"9", "1", "9"}},
        {"A,,B", {"A", "", "B"}},
        {"2.5-4", {"2", "3", "4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplodeHierarchyFromString(c.text, "Grade"), c.codes) << c.text.toStdString();
}

TEST(ExplodeHierarchyFromString, Failures)
{
    const AppError bad = errorOf([] { ExplodeHierarchyFromString("1,1-2-3", "Grade"); });
    EXPECT_EQ(bad.number(), engineErrorNumber(2047));
    EXPECT_EQ(bad.source(), "ExplodeHierarchyFromString");
    EXPECT_EQ(bad.description(), "ExplodeHierarchyFromString\r\nGrade has invalid hierarchy element: 1-2-3");
    EXPECT_EQ(bad.helpContext(), 10055);

    struct Case {
        QString text;
        int number;
    };
    for (const Case& c : {Case{"5-", 13}, {"-5", 13}, {"1-40000", 6}, {"", 9}}) {
        const AppError e = errorOf([&] { ExplodeHierarchyFromString(c.text, "Grade"); });
        EXPECT_EQ(e.number(), c.number) << c.text.toStdString();
        EXPECT_EQ(e.helpFile(), "FennickHelp.hlp");
        EXPECT_EQ(e.helpContext(), 10055);
    }
}
