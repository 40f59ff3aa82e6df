// Directive strings run through the engine's parser and dispatch onto the registered procedures.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using DirectiveStringsTest = DirectiveTest;

TEST_F(DirectiveStringsTest, EveryKeywordThroughTheFieldRuleRun)
{
    hierarchies({{"Laterality", "1,2,3,4,9", -1}, {"GenerationalSuffix", "JR,SR,III", 0}});
    struct Case {
        const char* field;
        const char* directives;
        std::vector<Variant> values;
        Variant chosen;
        Variant disposition;
    };
    // Other cells of every row: DateLastContact, Date1stCont, DxDate, RepHosp, ClassCase, SEX.
    const Case cases[] = {
        {"LastName", "KnownOverUnknown;MostFrequent;MostRecent", {V("A"), V("B"), V("A")}, V("A"), Variant(0)},
        {"LastName", "MostRecent", {V("A"), V("B"), V("C")}, V("B"), Variant(0)},
        {"LastName", "Filler(B);MostFrequentCollection(,LastName)", {V("A"), V("B"), V("B")}, V("A"), Variant(0)},
        {"LastName", "ManualIfAmbiguous;Longer", {V("A"), V("BB"), V("A")}, V("old"), Variant(2)},
        {"LastName", "MostRecentCollection(,LastName,FirstName)", {V("A"), V("B"), V("C")}, V("B"), Variant(0)},
        {"LastName", "Longer;MostRecent", {V("A"), V("BBB"), V("CC")}, V("BBB"), Variant(0)},
        {"LastName", "MostElements", {V("A B"), V("A B C"), V("A")}, V("A B C"), Variant(0)},
        {"DxDate", "MostCompleteDate", {V("20010199"), V("20010101"), V("20019999")}, V("20010101"), Variant(0)},
        {"Laterality", "Hierarchy", {V("3"), V("1"), V("9")}, V("1"), Variant(0)},
        {"LastName", "GoldenReporter(H2,H1)", {V("A"), V("B"), V("C")}, V("B"), Variant(0)},
        {"LastName", "FacilityType(Clinic)", {V("A"), V("B"), V("C")}, V("old"), Variant(2)},
        {"FirstName", "SameSourceAs(LastName)", {V("x"), V("y"), V("z")}, V("x"), Variant(0)},
        // System 2 beside the existing 1 is a listed system that differs: manual review.
        {"RACE1", "CheckRaceCodingSystem(SEX);MostFrequent", {V("1"), V("2"), V("3")}, V("old"), Variant(2)},
        {"Laterality", "UpdateIfMeetsCondition(\"9\",[\"Laterality\"=1-2])", {V("1"), V("3"), V("4")}, V("9"), Variant(0)},
        {"Laterality", "ManualIfMeetsCondition([\"Laterality\"=4])", {V("1"), V("3"), V("4")}, V("old"), Variant(2)},
        {"Laterality", "EliminateIfMeetsCondition([1,3][\"Laterality\"=4])", {V("1"), V("3"), V("4")}, V("4"), Variant(0)},
        {"Laterality", "SelectIfMeetsCondition(3)", {V("1"), V("3"), V("4")}, V("3"), Variant(0)},
        {"Laterality", "EliminateByPresence([4][1,3])", {V("1"), V("3"), V("4")}, V("4"), Variant(0)},
        {"Laterality", "HighestCode", {V("1"), V("3"), V("4")}, V("4"), Variant(0)},
        {"Laterality", "LowestCode", {V("1"), V("3"), V("4")}, V("1"), Variant(0)},
        {"LastName", "AnalyticEliminatesNonanalytic", {V("A"), V("B"), V("C")}, V("A"), Variant(0)},
        {"FirstName", "FullnameOverInitial", {V("J"), V("JOHN"), V("")}, V("JOHN"), Variant(0)},
        {"LastName", "DoNotConsolidateIfAmbiguous", {V("A"), V("B"), V("C")}, V("old"), Variant(1)},
        {"NameSuffix", "NameSuffix", {V("JR"), V("SR"), V("JR")}, V("JR"), Variant(0)},
        {"LastName", "MostEarlyCollection(Earliest,DxDate)", {V("A"), V("B"), V("C")}, V("C"), Variant(0)},
        {"DxDate", "EarliestDate", {V("20030101"), V("20020101"), V("20010101")}, V("20010101"), Variant(0)},
        {"DxDate", "LatestDate", {V("20030101"), V("20020101"), V("20010101")}, V("20030101"), Variant(0)},
        {"DxDate", "EarliestMostCompleteDate", {V("20030101"), V("20020199"), V("20010101")}, V("20010101"), Variant(0)},
        {"LastName", "Earliest(DxDate)", {V("A"), V("B"), V("C")}, V("C"), Variant(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directives);
        grid(3);
        values(c.field, c.values, V("old"));
        if (QString(c.field) != "LastName")
            values("LastName", {V("la"), V("lb"), V("lc")});
        engine->CandidateRows(f("LastName")) = {2};
        engine->Field(f("LastName")).disposition = Variant();
        if (QString(c.field) == "LastName")
            values("LastName", c.values, V("old"));
        if (QString(c.field) != "FirstName")
            cells("FirstName", {V("f1"), V("f2"), V("f3")});
        cells("DateLastContact", {V("20010101"), V("20050101"), V("20030101")});
        cells("Date1stCont", {V("20000101"), V("20000101"), V("20000101")});
        if (QString(c.field) != "DxDate")
            cells("DxDate", {V("20030101"), V("20020101"), V("20010101")});
        cells("RepHosp", {V("H1"), V("H2"), V("H3")});
        cells("ClassCase", {V("1"), V("3"), V("4")});
        cells("SEX", {V("1"), V("2"), V("1")});
        engine->Value(kChosenRow, f("SEX")) = V("1");
        engine->RunFieldRules(c.field, c.directives);
        EXPECT_EQ(chosen(c.field), c.chosen);
        EXPECT_EQ(disposition(c.field), c.disposition);
    }
}

} // namespace
