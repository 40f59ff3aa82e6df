#include "logic_engine/directives/ConditionText.h"
#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/directives/SupportRoutines.h"

#include "platform/error/AppError.h"
#include "platform/script/Evaluator.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;
using quendle::Variant;
using quendle::testsupport::expectAppError;

TEST(SplitOnBounds, CutsAtBracketsAndKeepsKeywords)
{
    struct Case {
        QString text;
        std::vector<QString> pieces;
    };
    const Case cases[] = {
        {"[\"Laterality\" = 1,3-4]", {"\"Laterality\" = 1,3-4"}},
        {"NOT [\"A\"=\"B\"] AND [\"C\"=\"D\"] ignored", {"NOT ", "\"A\"=\"B\"", " AND ", "\"C\"=\"D\""}},
        {"[a][b]", {"a", "b"}},
        {"[a]]b[", {"a", "b"}},
        {"no brackets at all", {}},
        {"[   ]", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitOnBounds(c.text), c.pieces) << c.text.toStdString();
}

TEST(IsInList, KeywordTestNormalisesTheValue)
{
    const std::vector<Variant> keywords = {"AND", "OR", "NOT"};
    Variant v(" and ");
    EXPECT_TRUE(IsInList(v, keywords, true));
    EXPECT_EQ(v, Variant("AND"));

    Variant other(" \"x\" = 1 ");
    EXPECT_FALSE(IsInList(other, keywords, true));
    EXPECT_EQ(other, Variant("\"X\" = 1")); // rewritten whether found or not

    Variant exact("and");
    EXPECT_FALSE(IsInList(exact, keywords, false));
    EXPECT_EQ(exact, Variant("and"));

    Variant blank(""), empty, null = Variant::null();
    EXPECT_FALSE(IsInList(blank, {""}, true));
    EXPECT_FALSE(IsInList(empty, {""}, true));
    EXPECT_EQ(empty, Variant());
    EXPECT_FALSE(IsInList(null, {Variant::null()}, true));

    Variant untouched(" x ");
    EXPECT_FALSE(IsInList(untouched, {}, true));
    EXPECT_EQ(untouched, Variant(" x "));

    Variant number(12);
    EXPECT_TRUE(IsInList(number, {"12"}, true));
}

TEST(IsMidKeyword, UpperCaseWithoutTrimming)
{
    EXPECT_TRUE(IsMidKeyword("mid"));
    EXPECT_TRUE(IsMidKeyword("MID"));
    EXPECT_FALSE(IsMidKeyword(" MID"));
    EXPECT_FALSE(IsMidKeyword("MIDX"));
}

TEST(ExpandCondition, ListsAndRangesBecomeComparisons)
{
    struct Case {
        QString piece;
        Variant expected;
    };
    const Case cases[] = {
        {"\"4\"=1,3-4", "\"4\"=1 OR \"4\"=3 OR \"4\"=4"},
        {"\"B\"=\"A\",\"B\"", "\"B\"=\"A\" OR \"B\"=\"B\""},
        {"\"4\"<>5", "\"4\"<>5"},                                   // no "=": unchanged
        {"\"4\"<=5", "\"4\"<=5"},                                   // "<" stays with the left operand
        {"NOT \"4\"=4", "NOT \"4\"=4"},
        {"\"4\" = 4", "\"4\"=4"},
        {"\"4\"=3-1", ""},                                          // empty range
        {"\"4\"=1 - 3", Variant()},                                 // blanks inside a range
        {"\"4\"=1-40000", Variant()},                               // bound out of range
        {"\"X\"=\"A-B\"", Variant()},                               // hyphen inside quotes still splits
        {"\"X\"=MID(\"A\"", Variant()},                             // MID without ")"
        {"MID(\"C509\",1,3)=\"C50\"", "MID(\"C509\",1,3)=\"C50\""},
        {"\"C50\"=MID(\"C509\",1,3)", "\"C50\"=MID(\"C509\",1,3)"}, // left operand kept
        {"\"2\"=\"2\" AND \"C50\"=\"C50\"", "\"2\"=\"2\"  AND \"C50\"=\"C50\""},
    };
    for (const Case& c : cases) {
        const Variant got = ExpandCondition(c.piece);
        EXPECT_EQ(got, c.expected) << c.piece.toStdString() << " gave " << got.debugText().toStdString();
    }
}

TEST(ExpandCondition, ExpandedTextsEvaluateAsMeant)
{
    const quendle::script::Evaluator ev;
    struct Case {
        QString piece;
        bool holds;
    };
    const Case cases[] = {
        {"\"4\"=1,3-4", true},
        {"\"2\"=1,3-4", false},
        {"\"04\"=1,3-4", true},          // zero-padded codes match numerically
        {"\"4\"=1, 2,4", true},          // a blank after a comma
        {"\"4\"=1 ,4", true},            // a blank before a comma
        {"\"B\"=\"A\",\"B\"", true},
        {"\"C50\"=MID(\"C509\",1,3)", true},
        {"MID(\"C509\",1,3)=\"C50\"", true},
        {"\"1\"=\"2\" AND \"C50\"=\"C50\"", false},
        {"\"\"=1,2", false},             // a blank cell matches no code and raises nothing
    };
    for (const Case& c : cases) {
        const Variant text = ExpandCondition(quendle::vb::ucase(quendle::vb::trim(c.piece)));
        EXPECT_EQ(ev.holds(quendle::vb::textOf(text)), c.holds) << c.piece.toStdString();
    }
}

TEST(SupportRoutines, TakesParameterListAndTempFieldName)
{
    EXPECT_FALSE(TakesParameterList("  manualifmeetscondition "));
    EXPECT_FALSE(TakesParameterList("UpdateIfMeetsCondition"));
    EXPECT_FALSE(TakesParameterList("EliminateByPresence"));
    EXPECT_FALSE(TakesParameterList("ELIMINATEIFMEETSCONDITION"));
    EXPECT_TRUE(TakesParameterList("MostFrequent"));
    EXPECT_TRUE(TakesParameterList("SelectIfMeetsCondition"));
    EXPECT_EQ(TempFieldName(501, 500), "Temp1");
    EXPECT_EQ(TempFieldName(503, 500), "Temp3");
}

TEST(PieceNeedsEvaluation, OnlyUntilThePieceHolds)
{
    struct Case {
        Variant result;
        bool again;
    };
    for (const Case& c : {Case{true, false}, {-1, false}, {Variant::null(), false}, {Variant(), true}, {false, true},
                          {0, true}, {5, true}, {"-1", false}, {"3", true}}) {
        EXPECT_EQ(PieceNeedsEvaluation(c.result), c.again) << c.result.debugText().toStdString();
    }
    expectAppError(13, [&] { PieceNeedsEvaluation(Variant("ABC")); });
}
