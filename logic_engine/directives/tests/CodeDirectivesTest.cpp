// HighestCode, LowestCode and the small elimination directives.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using CodeTest = DirectiveTest;

TEST_F(CodeTest, HighestAndLowestCode)
{
    struct Case {
        const char* directive;
        std::vector<Variant> values;
        Variant chosen;
        std::vector<int> kept;
        QString summary;
    };
    const Case cases[] = {
        {"HighestCode", {V("9"), V("10")}, V("9"), {2}, "Highest code: 9 selected."},
        {"LowestCode", {V("9"), V("10")}, V("10"), {3}, "Lowest code: 10 selected."},
        {"HighestCode", {V("a"), V("Z"), V("a")}, V("a"), {2, 4}, "Highest code: a selected."},
        {"HighestCode", {Variant::null(), V("")}, V(""), {2, 3}, "Highest code:  selected."},
        {"LowestCode", {V("5"), Variant::null(), V(""), V("3")}, V(""), {3, 4}, "Lowest code:  selected."},
        {"LowestCode", {V("5")}, V("5"), {2}, "Lowest code: 5 selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directive + c.summary.toStdString());
        grid(4);
        values("Laterality", c.values);
        EXPECT_FALSE(run("Laterality", c.directive));
        EXPECT_EQ(chosen("Laterality"), c.chosen);
        EXPECT_EQ(candidates("Laterality"), c.kept);
        EXPECT_EQ(comment("Laterality", kFieldLine), c.summary);
        for (int r : c.kept)
            EXPECT_EQ(chosenMark("Laterality", r), "x");
    }
    grid(4);
    values("Laterality", {V("9"), V("10")});
    run("Laterality", "HighestCode");
    EXPECT_EQ(comment("Laterality", 3), "Eliminated by highest code: 9");
    EXPECT_EQ(help("Laterality", 3), "34");
    EXPECT_EQ(help("Laterality", kFieldLine), "34");
    values("Laterality", {Variant::null(), V("1")});
    const AppError e = failure([&] { run("Laterality", "LowestCode"); });
    EXPECT_EQ(e.number(), 94);
    EXPECT_TRUE(e.description().startsWith("LowestCode\r\n"));
    values("SEX", {});
    EXPECT_TRUE(run("SEX", "HighestCode"));
}

TEST_F(CodeTest, AnalyticEliminatesNonanalytic)
{
    values("LastName", {V("A"), V("B")});
    cells("ClassCase", {V("1"), V("3")});
    EXPECT_FALSE(run("LastName", "AnalyticEliminatesNonanalytic"));
    EXPECT_EQ(chosen("LastName"), V("A"));
    EXPECT_EQ(comment("LastName", 3), "Non-analytic eliminated by analytic");
    EXPECT_EQ(help("LastName", 3), "39");

    grid(4);
    values("LastName", {V("A"), V("A"), V("A")});
    cells("ClassCase", {V("0"), V("02"), V("8")});
    EXPECT_TRUE(run("LastName", "AnalyticEliminatesNonanalytic"));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3}));

    values("LastName", {V("A"), V("B")});
    cells("ClassCase", {V("3"), V("4")});
    EXPECT_TRUE(run("LastName", "AnalyticEliminatesNonanalytic"));
    EXPECT_FALSE(hasLog("LastName"));

    cells("ClassCase", {V("06"), V("7")});
    EXPECT_TRUE(IsAnalyticClassCase(*engine, 2));
    EXPECT_TRUE(IsAnalyticClassCase(*engine, 3));
    cells("ClassCase", {Variant::null(), V("")});
    EXPECT_FALSE(IsAnalyticClassCase(*engine, 2));
    EXPECT_EQ(failure([&] { run("LastName", "AnalyticEliminatesNonanalytic"); }).number(), 13);
}

TEST_F(CodeTest, FullnameOverInitial)
{
    values("FirstName", {V("J"), V("JOHN"), V("JOHN")});
    EXPECT_FALSE(run("FirstName", "FullnameOverInitial"));
    EXPECT_EQ(chosen("FirstName"), V("JOHN"));
    EXPECT_EQ(comment("FirstName", 2), "Initial eliminated by fullname(s).");
    EXPECT_EQ(help("FirstName", 2), "44");

    values("FirstName", {V("J"), V("K")});
    EXPECT_TRUE(run("FirstName", "FullnameOverInitial"));
    values("FirstName", {V("JOHN"), V("JAMES")});
    EXPECT_TRUE(run("FirstName", "FullnameOverInitial"));
    values("FirstName", {V(""), Variant::null(), V("JO")});
    EXPECT_TRUE(run("FirstName", "FullnameOverInitial"));
    EXPECT_EQ(candidates("FirstName"), (std::vector<int>{3, 4}));
}

TEST_F(CodeTest, DoNotConsolidateIfAmbiguous)
{
    values("LastName", {V("Marsh "), V("MARSH")}, V("Old"));
    EXPECT_FALSE(run("LastName", "DoNotConsolidateIfAmbiguous"));
    EXPECT_EQ(chosen("LastName"), V("Marsh "));
    EXPECT_EQ(comment("LastName", kFieldLine), "Single value found in the remaining abstracts.");

    values("LastName", {V("Marsh"), V("Ford")}, V("Old"));
    EXPECT_FALSE(run("LastName", "DoNotConsolidateIfAmbiguous"));
    EXPECT_EQ(chosen("LastName"), V("Old"));
    EXPECT_EQ(disposition("LastName"), Variant(1));
    EXPECT_EQ(comment("LastName", kFieldLine), "Skipped because of ambiguous values");
    EXPECT_EQ(help("LastName", kFieldLine), "42");
    values("SEX", {});
    EXPECT_FALSE(run("SEX", "DoNotConsolidateIfAmbiguous"));
}

} // namespace
