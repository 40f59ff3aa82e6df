// CheckRaceCodingSystem.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using RaceCodingTest = DirectiveTest;

TEST_F(RaceCodingTest, Cases)
{
    const QString listed = "Manual review since found a coding system in this list: 1,2,9 and also some other coding system.";
    const QString missingExisting = "Manual review since missing the existing Race Coding System";
    const QString missing = "Manual review since since missing Race Coding System";
    struct Case {
        Variant existing;
        std::vector<Variant> systems;
        std::vector<int> kept;
        QString fieldLine;
        Variant disposition;
        std::vector<QString> comments;
    };
    const Case cases[] = {
        {V("6"), {V("6"), V("6")}, {2, 3}, "", Variant(), {"", ""}},
        {V("6"), {V("6"), V("7")}, {2}, "", Variant(), {"", "Eliminated older Race Coding System"}},
        {V("6"), {V("6"), V("1")}, {2}, listed, Variant(2), {"", "Eliminated older Race Coding System"}},
        {V("1"), {V("1"), V("1")}, {2, 3}, "", Variant(), {"", ""}},
        {V("6"), {V("06"), V("6")}, {3}, "", Variant(), {"Eliminated older Race Coding System", ""}},
        {V("6"), {Variant::null(), Variant::null()}, {}, missing, Variant(2),
         {"Eliminated since missing Race Coding System", "Eliminated since missing Race Coding System"}},
        {Variant::null(), {V("0"), V("3"), Variant::null()}, {2}, missingExisting, Variant(2),
         {"", "Eliminated older Race Coding System", "Eliminated since missing Race Coding System"}},
    };
    for (const Case& c : cases) {
        grid(3);
        std::vector<Variant> race;
        for (size_t k = 0; k < c.systems.size(); ++k)
            race.push_back(Variant(QString::number(k + 1)));
        values("RACE1", race);
        engine->Value(kChosenRow, f("SEX")) = c.existing;
        cells("SEX", c.systems);
        EXPECT_TRUE(run("RACE1", "CheckRaceCodingSystem", L({"SEX"})));
        EXPECT_EQ(candidates("RACE1"), c.kept);
        EXPECT_EQ(comment("RACE1", kFieldLine), c.fieldLine);
        EXPECT_EQ(disposition("RACE1"), c.disposition);
        for (size_t k = 0; k < c.comments.size(); ++k)
            EXPECT_EQ(comment("RACE1", int(k) + 2), c.comments[k]);
        EXPECT_EQ(titles("RACE1")[2], "SEX");
        if (!c.fieldLine.isEmpty()) {
            EXPECT_EQ(help("RACE1", kFieldLine), "100100");
        }
    }
}

TEST_F(RaceCodingTest, EdgesAndErrors)
{
    values("RACE1", {});
    EXPECT_TRUE(run("RACE1", "CheckRaceCodingSystem", L({"SEX"})));
    EXPECT_FALSE(hasLog("RACE1"));

    values("RACE1", {V("01")});
    engine->Value(kChosenRow, f("SEX")) = V("");
    const AppError e = failure([&] { run("RACE1", "CheckRaceCodingSystem", L({"SEX"})); });
    EXPECT_EQ(e.number(), 13);
    EXPECT_TRUE(e.description().startsWith("CheckRaceCodingSystem\r\n"));
    EXPECT_EQ(e.helpContext(), 100100);
}

} // namespace
