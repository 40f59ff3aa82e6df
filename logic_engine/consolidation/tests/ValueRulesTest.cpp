#include "logic_engine/consolidation/ValueRules.h"
#include "logic_engine/base/EngineError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;
using quendle::AppError;
using quendle::Variant;
using quendle::testsupport::expectAppError;

TEST(ValueRules, FieldDispositionFor)
{
    const Variant null = Variant::null();
    struct Case {
        Variant disposition, chosen, existing;
        int expected;
    };
    const Case cases[] = {
        {0, null, null, 1},
        {0, null, "", 1},
        {0, null, Variant(), 1},
        {0, "abc", "ABC", 1},
        {0, null, "x", 0},
        {0, 5, "5", 1},
        {0, null, 0, 0},        // a number never equals the empty text
        {0, "1", "2", 0},
        {2, "a", "a", 2},
        {Variant(), "a", "a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.chosen.debugText() + " / " + c.existing.debugText()).toStdString());
        EXPECT_EQ(FieldDispositionFor(c.disposition, c.chosen, c.existing), c.expected);
    }
    EXPECT_EQ(NullToDefault(Variant::null(), ""), Variant(""));
    EXPECT_EQ(NullToDefault(Variant(), "x"), Variant());
    EXPECT_EQ(NullToDefault(5, "x"), Variant(5));
}

TEST(ValueRules, SortIndexByValueIsTheExchangeSort)
{
    std::vector<int> index;
    SortIndexByValue({2, 2, 1}, index);
    EXPECT_EQ(index, std::vector<int>({2, 1, 0})); // equal values in no stable order

    SortIndexByValue({"b", 3, "A", Variant(), 1.5}, index);
    EXPECT_EQ(index, std::vector<int>({3, 4, 1, 2, 0})); // Empty as 0, numbers below texts, by code

    SortIndexByValue({3, Variant::null(), 1}, index);
    EXPECT_EQ(index, std::vector<int>({2, 1, 0}));      // Null is never greater, and nothing is greater than it

    SortIndexByValue({}, index);
    EXPECT_TRUE(index.empty());
}

TEST(ValueRules, GroupTagSortAscendingAndReversed)
{
    const std::vector<Variant> values = {"30", "10", "20", "10"};
    std::vector<int> tags = {9, 0, 1, 2, 3, 9};
    GroupTagSort(tags, 1, 4, values, 1);
    EXPECT_EQ(tags, std::vector<int>({9, 1, 3, 2, 0, 9}));
    tags = {0, 1, 2, 3};
    GroupTagSort(tags, 0, 3, values, -1);
    EXPECT_EQ(tags, std::vector<int>({0, 2, 3, 1})); // the ascending order read backwards
}

TEST(ValueRules, GetConsolidateActions)
{
    struct Case {
        const char* disposition;
        const char* tumour;
        const char* patient;
    };
    for (const Case& c : {Case{"New", "Do Not Consolidate", "Consolidate"}, {"new", "Do Not Consolidate", "Consolidate"},
                          {"Consolidate", "Consolidate", "Consolidate"}, {"REVIEW", "Consolidate", "Consolidate"}}) {
        QString t, p;
        GetConsolidateActions(c.disposition, t, p);
        EXPECT_EQ(t, c.tumour) << c.disposition;
        EXPECT_EQ(p, c.patient) << c.disposition;
    }
    for (const char* bad : {"Error", " New", ""}) {
        QString t = "t", p = "p";
        {
            const AppError e = expectAppError(engineErrorNumber(2668), [&] { GetConsolidateActions(bad, t, p); });
            EXPECT_EQ(e.source(), "GetConsolidateActions");
            EXPECT_EQ(e.description(), "GetConsolidateActions\r\nUnknown Linkage Disposition.");
            EXPECT_EQ(e.helpContext(), 10049);
            EXPECT_EQ(displayNumber(e.number()), 2668);
        }
        EXPECT_EQ(t, "t");
        EXPECT_EQ(p, "p");
    }
}
