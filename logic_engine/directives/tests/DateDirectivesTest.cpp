// EarliestDate, LatestDate, EarliestMostCompleteDate and Earliest.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using DateTest = DirectiveTest;

TEST_F(DateTest, EarliestAndLatestDate)
{
    struct Case {
        const char* directive;
        std::vector<Variant> dates;
        Variant chosen;
        std::vector<int> kept;
        QString fieldLine;
    };
    const Case cases[] = {
        {"EarliestDate", {V("20010315"), V("20010199"), V("20010101")}, V("20010101"), {4}, "Earliest date: 20010101 selected."},
        {"LatestDate", {V("20010315"), V("20010199"), V("20010101")}, V("20010315"), {2}, "Latest date: 20010315 selected."},
        {"EarliestDate", {V("20019999"), V("20010315")}, V("20010315"), {3}, "Earliest date: 20010315 selected."},
        {"LatestDate", {V("20019999"), V("20010315")}, V("20019999"), {2}, "Latest date: 20019999 selected."},
        {"EarliestDate", {V("20019999"), V("20020101")}, V("20019999"), {2}, "Earliest date: 20019999 selected."},
        {"EarliestDate", {V("20010101"), V(""), V("20010101")}, V(""), {3}, "Earliest date:  selected."},
        {"EarliestDate", {V("20010101"), V("20020101"), V("20010101")}, V("20010101"), {2, 4},
         "Earliest date: 20010101 selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directive + c.fieldLine.toStdString());
        grid(4);
        values("DxDate", c.dates);
        EXPECT_FALSE(run("DxDate", c.directive));
        EXPECT_EQ(chosen("DxDate"), c.chosen);
        EXPECT_EQ(candidates("DxDate"), c.kept);
        EXPECT_EQ(comment("DxDate", kFieldLine), c.fieldLine);
        for (int r : c.kept)
            EXPECT_EQ(chosenMark("DxDate", r), "x");
    }
    grid(4);
    values("DxDate", {V("20010315"), V("20010101")});
    run("DxDate", "EarliestDate");
    EXPECT_EQ(comment("DxDate", 2), "Eliminated later date");
    EXPECT_EQ(help("DxDate", 2), "40");
    values("DxDate", {V("20010315"), V("20010101")});
    run("DxDate", "LatestDate");
    EXPECT_EQ(comment("DxDate", 3), "");
    EXPECT_EQ(help("DxDate", kFieldLine), "45");

    values("LastName", {V("A")});
    const AppError e = failure([&] { run("LastName", "LatestDate"); });
    EXPECT_EQ(e.number(), engineErrorNumber(0xD41));
    EXPECT_EQ(e.source(), "Earliest");
    EXPECT_FALSE(hasLog("LastName"));
    values("DxDate", {});
    EXPECT_FALSE(run("DxDate", "EarliestDate"));
}

TEST_F(DateTest, EarliestMostCompleteDate)
{
    values("DxDate", {V("20010315"), V("20010399"), V("20020101")});
    EXPECT_FALSE(run("DxDate", "EarliestMostCompleteDate"));
    EXPECT_EQ(chosen("DxDate"), V("20010315"));
    EXPECT_EQ(comment("DxDate", 3), "Eliminated less complete date");
    EXPECT_EQ(comment("DxDate", 2), "tie for most complete date");
    EXPECT_EQ(comment("DxDate", 4), "tie for most complete date; Eliminated later date");
    EXPECT_EQ(candidates("DxDate"), (std::vector<int>{2}));
}

TEST_F(DateTest, EarliestKeyword)
{
    values("LastName", {V("A"), V("B"), V("C")});
    cells("DateLastContact", {V("20030101"), V("20010599"), V("20020202")});
    EXPECT_FALSE(run("LastName", "Earliest"));
    EXPECT_EQ(chosen("LastName"), V("C"));
    EXPECT_EQ(comment("LastName", 3), "Eliminated since DateLastContact is incomplete.");
    EXPECT_EQ(help("LastName", 3), "10049");
    EXPECT_EQ(comment("LastName", 2), "Eliminated more recent");
    EXPECT_EQ(comment("LastName", 4), "Chose earliest value C from 20020202");
    EXPECT_EQ(chosenMark("LastName", 4), "x");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));

    values("LastName", {V("X"), V("x")});
    cells("DxDate", {V("20010101"), V("20010101")});
    EXPECT_FALSE(run("LastName", "Earliest", L({"DxDate"})));
    EXPECT_EQ(chosen("LastName"), V("X"));
    EXPECT_EQ(chosenMark("LastName", 3), "x");

    values("LastName", {V("1"), V("2")}, V("old"));
    EXPECT_TRUE(run("LastName", "Earliest", L({"DxDate"})));
    EXPECT_EQ(comment("LastName", kFieldLine), "Manual review, leaving existing value alone.");
    EXPECT_EQ(comment("LastName", 2), "Manual review since tie for earliest.");
    EXPECT_EQ(chosen("LastName"), V("old"));
    EXPECT_EQ(disposition("LastName"), Variant(2));

    values("LastName", {V("1")});
    cells("DxDate", {V("00000101")});
    EXPECT_TRUE(run("LastName", "Earliest", L({"DxDate"})));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2}));
    EXPECT_EQ(failure([&] { run("LastName", "Earliest", L({"DxDate", "x"})); }).number(), 13);
}

} // namespace
