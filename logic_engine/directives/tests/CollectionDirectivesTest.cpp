// NextMostFrequentCollection and MostEarlyCollection.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using CollectionTest = DirectiveTest;

TEST_F(CollectionTest, NextMostFrequentStrikesValuesInUse)
{
    values("RACE1", {V("1"), V("2"), V("2")});
    cells("SEX", {V("1"), V("3"), V("")});
    engine->CandidateRows(f("RACE1")) = {2}; // earlier eliminations are undone
    engine->Chosen(f("SEX")) = V("2");
    const QStringList p = L({"", "RACE1", "SEX"});
    EXPECT_FALSE(NextMostFrequentCollectionOver(*engine, "RACE1", p, {2, 3, 4}));
    // Counts: 1 twice, 2 twice, 3 once; 2 is SEX's chosen value and struck; 1 wins.
    EXPECT_EQ(chosen("RACE1"), V("1"));
    EXPECT_EQ(comment("RACE1", kFieldLine), "1 chosen for RACE1 since frequency=2");
    EXPECT_EQ(help("RACE1", kFieldLine), "23");
    EXPECT_EQ(comment("RACE1", 3), "Eliminated current value 2 of SEX from RACE1");
    EXPECT_EQ(candidates("RACE1"), (std::vector<int>{2, 3, 4}));

    engine->Chosen(f("SEX")) = V("1");
    values("RACE1", {V("1"), V("1")});
    cells("SEX", {V(""), V("")});
    EXPECT_FALSE(NextMostFrequentCollectionOver(*engine, "RACE1", p, {2, 3}));
    EXPECT_EQ(comment("RACE1", kFieldLine), "Left blank since values are already used in other fields.");
    EXPECT_EQ(chosen("RACE1"), engine->UnknownValue(f("RACE1")));
}

TEST_F(CollectionTest, NextMostFrequentEdges)
{
    values("RACE1", {V("2"), V("1")});
    EXPECT_FALSE(NextMostFrequentCollectionOver(*engine, "RACE1", L({"", "RACE1"}), {2, 3}));
    EXPECT_EQ(chosen("RACE1"), V("1")); // equal counts: the lower value
    EXPECT_TRUE(NextMostFrequentCollectionOver(*engine, "RACE1", L({"", "RACE1"}), {}));
    EXPECT_EQ(failure([&] { NextMostFrequentCollectionOver(*engine, "RACE1", std::nullopt, {2}); }).number(),
              engineErrorNumber(0x57A));
    EXPECT_EQ(failure([&] { NextMostFrequentCollectionOver(*engine, "RACE1", QStringList(), {2}); }).number(),
              engineErrorNumber(0x576));
}

TEST_F(CollectionTest, MostEarlyCollectionDates)
{
    struct Case {
        std::vector<Variant> dates;
        QStringList params;
        bool result;
        Variant chosen;
        QString fieldLine;
        QString choseText; // on the chosen row
    };
    const Case cases[] = {
        {{V("20010599"), V("20010520"), V("20010510")}, {}, false, V("C"), "", "Chose most early: 20010510"},
        {{V("20010599"), V("20010520")}, {}, false, V("A"), "", "Chose most early: 20010599"},
        {{V("20010599"), V("20010515")}, {}, false, V("A"), "Tied for most early but values are the same.",
         "Chose most early: 20010599"},
        {{V("20010101"), V("20010101"), V("20000101")}, {}, false, V("C"), "Tied for most early but values are the same.",
         "Chose most early: 20000101"},
        {{V("20010101"), V("20050101")}, {"latest"}, false, V("B"), "", "Chose most recent: 20050101"},
        {{V("00000315"), V("20050101")}, {"Earliest"}, false, V("A"), "", "Chose most early: 00000315"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dates.front().debugText().toStdString());
        grid(4);
        std::vector<Variant> names = {V("A"), V("B"), V("C")};
        names.resize(c.dates.size());
        values("LastName", names);
        cells(c.params.isEmpty() || c.params[0] != "latest" ? "DxDate" : "DateLastContact", c.dates);
        EXPECT_EQ(run("LastName", "MostEarlyCollection", c.params.isEmpty() ? std::nullopt : std::optional(c.params)),
                  c.result);
        EXPECT_EQ(chosen("LastName"), c.chosen);
        EXPECT_EQ(comment("LastName", kFieldLine), c.fieldLine);
        bool found = false;
        for (int r = 2; r < 2 + int(c.dates.size()); ++r)
            found = found || comment("LastName", r) == c.choseText;
        EXPECT_TRUE(found);
    }
}

TEST_F(CollectionTest, MostEarlyCollectionUnknownsTiesAndMembers)
{
    values("LastName", {V("A"), V("B"), V("C")});
    cells("DxDate", {V("20019915"), V("20010101"), V("")});
    EXPECT_FALSE(run("LastName", "MostEarlyCollection"));
    EXPECT_EQ(comment("LastName", kFieldLine),
              "Manual review because unknown date found during MostEarlyCollection comparison.");
    EXPECT_EQ(comment("LastName", 2), "Manual review since MostEarlyCollection DxDate is unknown(Need Month and Year)");
    EXPECT_EQ(disposition("LastName"), Variant(2));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));

    values("LastName", {V("A"), V("B")});
    cells("FirstName", {V("x"), V("y")});
    cells("DxDate", {V("20010101"), V("20010101")});
    EXPECT_TRUE(run("LastName", "MostEarlyCollection", L({"Earliest", "", "FirstName", "LastName"})));
    EXPECT_TRUE(titles("LastName").contains("FirstName"));

    values("SEX", {V("1"), V("2")});
    cells("FirstName", {V("p"), V("q")});
    cells("DxDate", {V("20020101"), V("20010101")});
    EXPECT_FALSE(MostEarlyCollection(*engine, "SEX", L({"Earliest", "DxDate", "FirstName"}), true));
    EXPECT_EQ(chosen("FirstName"), V("q"));
    EXPECT_EQ(chosen("SEX"), Variant());
    EXPECT_EQ(candidates("SEX"), (std::vector<int>{3}));

    const AppError e = failure([&] { run("SEX", "MostEarlyCollection", L({"Last"})); });
    EXPECT_EQ(e.number(), engineErrorNumber(0xD40));
    EXPECT_EQ(e.description(), "MostEarlyCollection\r\nFirst parameter is not Earliest or Latest.");
}

} // namespace
