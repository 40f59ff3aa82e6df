// Longer, MostCompleteDate and MostElements.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using MeasureTest = DirectiveTest;

struct Case {
    const char* directive;
    const char* field;
    std::vector<Variant> values;
    bool result;
    Variant chosen;
    std::vector<QString> comments; // per candidate row
    std::vector<QString> marks;
};

TEST_F(MeasureTest, CasesOfTheThreeMeasures)
{
    const Case cases[] = {
        {"Longer", "LastName", {V("ABC"), V("ABCD")}, false, V("ABCD"),
         {"Eliminated by longer", "Chose longest length value ABCD"}, {"", "x"}},
        {"Longer", "LastName", {V("ABCD"), V("abcd")}, false, V("ABCD"),
         {"Chose longest value ABCD", "Chose longest value ABCD"}, {"x", "x"}},
        {"Longer", "LastName", {V("ABCD"), V("WXYZ"), V("A")}, true, Variant(),
         {"tie for longest length", "tie for longest length", "Eliminated by longer"}, {"", "", ""}},
        {"Longer", "LastName", {V("ONE")}, false, V("ONE"), {"Chose longest length value ONE"}, {"x"}},
        {"MostCompleteDate", "DxDate", {V("20050599"), V("20050512")}, false, V("20050512"),
         {"Eliminated less complete date", "Chose most complete date: 20050512"}, {"", "x"}},
        {"MostCompleteDate", "DxDate", {V("20059901"), V("99990101")}, false, V("20059901"),
         {"Chose most complete date: 20059901", "Eliminated less complete date"}, {"x", ""}},
        {"MostCompleteDate", "DxDate", {V("00000101"), V("20050599")}, false, V("00000101"),
         {"Chose most complete date: 00000101", "Eliminated less complete date"}, {"x", ""}},
        {"MostCompleteDate", "DxDate", {V("2005"), V("20059901")}, false, V("2005"),
         {"Chose most complete date: 2005", "Eliminated less complete date"}, {"x", ""}},
        {"MostCompleteDate", "DxDate", {V("20050101"), V("20060101"), Variant::null()}, true, Variant(),
         {"tie for most complete date", "tie for most complete date", "Eliminated less complete date"}, {"", "", ""}},
        {"MostCompleteDate", "DxDate", {V("")}, false, V(""), {"Chose most complete date: "}, {"x"}},
        {"MostElements", "LastName", {V("123 MAIN ST"), V("123  MAIN")}, false, V("123 MAIN ST"),
         {"Chose value 123 MAIN ST with most elements 2", "Eliminated fewer elements: 1"}, {"x", ""}},
        {"MostElements", "LastName", {V("A,B"), V("A , C")}, true, Variant(),
         {"tie for most elements", "tie for most elements"}, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directive) + " " + c.values.front().debugText().toStdString());
        grid(4);
        values(c.field, c.values);
        EXPECT_EQ(run(c.field, c.directive), c.result);
        EXPECT_EQ(chosen(c.field), c.chosen);
        for (size_t k = 0; k < c.comments.size(); ++k) {
            EXPECT_EQ(comment(c.field, int(k) + 2), c.comments[k]);
            EXPECT_EQ(chosenMark(c.field, int(k) + 2), c.marks[k]);
        }
    }
}

TEST_F(MeasureTest, KeepEliminationsDecidesCandidates)
{
    values("LastName", {V("ABCD"), V("WXYZ"), V("A")});
    EXPECT_TRUE(run("LastName", "Longer"));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(run("LastName", "Longer", L({"True"})));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3}));
    EXPECT_EQ(help("LastName", 4), "16,16"); // logged by both runs

    values("DxDate", {V("20050101"), V("20060101"), V("20059999")});
    EXPECT_TRUE(run("DxDate", "MostCompleteDate"));
    EXPECT_EQ(candidates("DxDate"), (std::vector<int>{2, 3}));
    EXPECT_EQ(help("DxDate", 4), "100105");
}

TEST_F(MeasureTest, FailuresCarryTheDirectiveName)
{
    values("LastName", {V("A"), Variant::null()});
    AppError e = failure([&] { run("LastName", "Longer"); });
    EXPECT_EQ(e.number(), 94);
    EXPECT_TRUE(e.description().startsWith("Longer\r\n"));
    EXPECT_FALSE(hasLog("LastName"));
    e = failure([&] { run("LastName", "MostElements"); });
    EXPECT_EQ(e.number(), 94);
    EXPECT_EQ(e.helpContext(), 15);
    EXPECT_EQ(failure([&] { run("LastName", "Longer", L({"maybe"})); }).number(), 13);

    values("FirstName", {});
    EXPECT_TRUE(run("FirstName", "MostElements"));
    EXPECT_FALSE(hasLog("FirstName"));
}

TEST_F(MeasureTest, DispositionFollowsExisting)
{
    values("LastName", {V("ONE")}, V("one"));
    EXPECT_FALSE(run("LastName", "Longer"));
    EXPECT_EQ(disposition("LastName"), Variant(1));
    engine->Field(f("LastName")).disposition = Variant(2);
    EXPECT_FALSE(run("LastName", "Longer"));
    EXPECT_EQ(disposition("LastName"), Variant(2));
}

} // namespace
