// Hierarchy, GoldenReporter, FacilityType and SameSourceAs.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using RankTest = DirectiveTest;

TEST_F(RankTest, HierarchyInlineEarlierAndLaterWins)
{
    values("Laterality", {V("3"), V("1")});
    EXPECT_FALSE(run("Laterality", "Hierarchy", L({"", "", "1-3", "True"})));
    EXPECT_EQ(chosen("Laterality"), V("1"));
    EXPECT_EQ(comment("Laterality", kFieldLine), "Laterality hierarchy=1-3 earlier wins=True");
    EXPECT_EQ(comment("Laterality", 2), "Eliminated via Laterality hierarchy");
    EXPECT_EQ(comment("Laterality", 3), "Chose value 1 using hierarchy value of 1");
    EXPECT_EQ(chosenMark("Laterality", 3), "x");
    EXPECT_EQ(candidates("Laterality"), (std::vector<int>{3})); // kept by default

    values("Laterality", {V("3"), V("1")});
    EXPECT_FALSE(run("Laterality", "Hierarchy", L({"", "", "1,2,3", "False", "False"})));
    EXPECT_EQ(chosen("Laterality"), V("3"));
    EXPECT_EQ(candidates("Laterality"), (std::vector<int>{2, 3}));
}

TEST_F(RankTest, HierarchyFromTableAndLookupField)
{
    hierarchies({{"SEX", "2,1,9", -1}});
    values("LastName", {V("A"), V("B"), V("C")});
    cells("SEX", {V("1"), V("2"), Variant::null()});
    EXPECT_FALSE(run("LastName", "Hierarchy", L({"SEX"})));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(comment("LastName", kFieldLine), "SEX hierarchy=2,1,9 earlier wins=True");
    EXPECT_EQ(comment("LastName", 4), "Eliminated since SEX hierarchy value is unknown.");
    EXPECT_EQ(comment("LastName", 3), "Chose value B using hierarchy value of 2");
    EXPECT_TRUE(titles("LastName").contains("SEX"));
}

TEST_F(RankTest, HierarchyTiesNullsAndErrors)
{
    values("Laterality", {V("2"), V("2")});
    EXPECT_FALSE(run("Laterality", "Hierarchy", L({"", "", "1,2", "True"})));
    EXPECT_EQ(chosenMark("Laterality", 2), "x");
    EXPECT_EQ(chosenMark("Laterality", 3), "x");

    values("LastName", {V("A"), V("B")});
    cells("SEX", {V("1"), V("1")});
    EXPECT_TRUE(run("LastName", "Hierarchy", L({"SEX", "", "1,2", "True"})));
    EXPECT_EQ(comment("LastName", 2), "tie in SEX hierarchy");

    values("Laterality", {Variant::null(), Variant::null()});
    EXPECT_TRUE(run("Laterality", "Hierarchy", L({"", "", "1,2", "True"})));
    EXPECT_TRUE(comment("Laterality", kFieldLine).endsWith("No abstracts remain after eliminations."));
    EXPECT_EQ(candidates("Laterality"), (std::vector<int>{2, 3}));

    values("Laterality", {V("08")});
    AppError e = failure([&] { run("Laterality", "Hierarchy", L({"", "", "08-10", "True"})); });
    EXPECT_EQ(e.number(), engineErrorNumber(0x802));
    EXPECT_TRUE(e.description().startsWith("Hierarchy\r\n"));

    values("FirstName", {});
    EXPECT_TRUE(run("FirstName", "Hierarchy", L({"", "", "1,2", "True"})));
    EXPECT_EQ(comment("FirstName", kFieldLine), "FirstName hierarchy=1,2 earlier wins=True");
    EXPECT_EQ(failure([&] { run("FirstName", "Hierarchy", L({"", "", "1,2", ""})); }).number(), 13);
}

TEST_F(RankTest, GoldenReporterRanksByPosition)
{
    values("LastName", {V("A"), V("B"), V("C")});
    cells("RepHosp", {V("H3"), V("H22"), V("H3")});
    EXPECT_FALSE(run("LastName", "GoldenReporter", L({"H1", "H22", "H3"})));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(comment("LastName", kFieldLine), "Golden Reporters=H1,H22,H3");
    EXPECT_EQ(comment("LastName", 2), "Eliminated non-golden or lower ranked golden reporter value");
    EXPECT_EQ(help("LastName", 2), "19");
    EXPECT_EQ(comment("LastName", 3), "Chose highest ranked golden reporter value B");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));
}

TEST_F(RankTest, GoldenReporterTiesAndUnranked)
{
    values("LastName", {V("Abc"), V("ABC")});
    cells("RepHosp", {V("H1"), V("H1")});
    EXPECT_FALSE(run("LastName", "GoldenReporter", L({"H1"})));
    EXPECT_EQ(chosen("LastName"), V("Abc"));
    EXPECT_EQ(comment("LastName", 3), "Chose best golden reporter value Abc");

    values("LastName", {V("A"), V("B"), V("C")});
    cells("RepHosp", {V("H1"), V("H1"), V("H2")});
    EXPECT_TRUE(run("LastName", "GoldenReporter", L({"H1"})));
    EXPECT_TRUE(comment("LastName", 2).endsWith("tie for golden reporter rank"));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));

    // An empty or Null reporter is unranked, never the best.
    values("FirstName", {V("A"), V("B"), V("C")});
    cells("RepHosp", {V(""), Variant::null(), V("H2")});
    EXPECT_FALSE(run("FirstName", "GoldenReporter", L({"H1", "H2"})));
    EXPECT_EQ(chosen("FirstName"), V("C"));

    values("MiddleName", {V("A")});
    cells("RepHosp", {V("H9")});
    EXPECT_TRUE(run("MiddleName", "GoldenReporter", L({"H1"})));
    EXPECT_EQ(comment("MiddleName", 2), "");
    EXPECT_TRUE(run("MiddleName", "GoldenReporter")); // no stored ranking: nothing logged
    EXPECT_EQ(comment("MiddleName", kFieldLine), "Golden Reporters=H1");
}

TEST_F(RankTest, FacilityTypeRanksByItem)
{
    const int type = engine->facilityTypeColumn();
    values("LastName", {V("A"), V("B"), V("C")});
    engine->Value(2, type) = V("CLINIC");
    engine->Value(3, type) = V("Clinic");
    engine->Value(4, type) = V("");
    EXPECT_FALSE(run("LastName", "FacilityType", L({"Hospital", "Clinic"})));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(comment("LastName", 2), "Eliminated unranked or lower ranked Facility Type value");
    EXPECT_EQ(comment("LastName", 3), "Chose highest ranked Facility Type value B");
    EXPECT_EQ(comment("LastName", kFieldLine), "Hospital,Clinic");
    const LogGrid& g = log("LastName");
    EXPECT_EQ(vb::textOf(g.at(0, g.commentColumn - 1)), "Facility Type=");
    EXPECT_TRUE(titles("LastName").contains("FacilityType"));

    values("LastName", {V("A"), V("B")});
    engine->Value(2, type) = V("");
    engine->Value(3, type) = V("B");
    EXPECT_FALSE(run("LastName", "FacilityType", L({"A", "", "B"})));
    EXPECT_EQ(chosen("LastName"), V("A"));
}

TEST_F(RankTest, SameSourceAs)
{
    // Abstracts: rows 2..4 hold AbsRefID 102..104.
    values("FirstName", {V("x"), V("y"), V("z")});
    values("LastName", {V("a"), V("b"), V("c")});
    engine->CandidateRows(f("FirstName")) = {3};
    EXPECT_FALSE(run("LastName", "SameSourceAs", L({"FirstName", "ignored"})));
    EXPECT_EQ(chosen("LastName"), V("b"));
    EXPECT_EQ(comment("LastName", 3), "Chose same source as FirstName");
    EXPECT_EQ(chosenMark("LastName", 3), "x");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));

    engine->CandidateRows(f("LastName")) = {2, 4};
    EXPECT_TRUE(run("LastName", "SameSourceAs", L({"FirstName"})));
    EXPECT_EQ(disposition("LastName"), Variant(2));
    EXPECT_TRUE(comment("LastName", kFieldLine).endsWith("Manual review since no source abstract found for value in FirstName"));

    values("LastName", {V("abc"), V("ABC"), V("c")});
    engine->CandidateRows(f("FirstName")) = {2, 3};
    EXPECT_FALSE(run("LastName", "SameSourceAs", L({"FirstName"})));
    EXPECT_EQ(chosen("LastName"), V("abc"));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2}));
    EXPECT_EQ(comment("LastName", kFieldLine), "SameSourceAs found the same value in the remaining abstracts: abc");

    values("LastName", {V("a"), V("b"), V("c")});
    EXPECT_TRUE(run("LastName", "SameSourceAs", L({"FirstName"})));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3}));

    engine->Field(f("FirstName")).disposition = Variant(2);
    EXPECT_FALSE(run("LastName", "SameSourceAs", L({"FirstName"})));
    EXPECT_EQ(comment("LastName", kFieldLine), "Manual review since FirstName is Manual review.");

    EXPECT_EQ(failure([&] { run("LastName", "SameSourceAs"); }).number(), engineErrorNumber(0x719));
    EXPECT_EQ(failure([&] { run("LastName", "SameSourceAs", QStringList()); }).number(), engineErrorNumber(0x715));
    values("MiddleName", {});
    EXPECT_TRUE(run("MiddleName", "SameSourceAs"));
}

} // namespace
