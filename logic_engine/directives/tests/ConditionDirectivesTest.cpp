// The condition over the candidate rows, the condition directives and EliminateByPresence.
#include "logic_engine/directives/tests/DirectiveFixture.h"
#include "logic_engine/directives/ConditionText.h"
#include "platform/script/Evaluator.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using ConditionTest = DirectiveTest;

TEST_F(ConditionTest, SubstitutionQuotesValuesSafelyInOnePass)
{
    engine->Value(2, f("LastName")) = V("say \"hi\"");
    engine->Value(2, f("FirstName")) = V("\"LastName\"");
    engine->Value(2, f("MiddleName")) = Variant::null();
    EXPECT_EQ(SubstituteFieldValues(*engine, "\"lastname\" = \"x\"", 2), "\"say \"\"hi\"\"\" = \"x\"");
    EXPECT_EQ(SubstituteFieldValues(*engine, "\"FirstName\"=\"MiddleName\"", 2), "\"\"\"LastName\"\"\"=\"\"");
    EXPECT_EQ(SubstituteFieldValues(*engine, "LastName = \"Nope\"", 2), "LastName = \"Nope\"");
    // The evaluator reads the quoted value back as the text it was.
    const script::Evaluator ev;
    EXPECT_TRUE(ev.holds(SubstituteFieldValues(*engine, "\"LastName\" = \"say \"\"hi\"\"\"", 2)));
}

TEST_F(ConditionTest, ConditionOverCandidateRows)
{
    values("Laterality", {V("2"), V("4")});
    cells("SEX", {V("1"), V("2")});
    const script::Evaluator ev;
    struct Case {
        const char* condition;
        bool holds;
    };
    const Case cases[] = {
        {"[\"Laterality\" = 1,3-4]", true},
        {"[\"Laterality\" = 1,3]", false},
        {"[\"Laterality\"=\"4\"] AND [\"SEX\"=\"1\"]", true}, // pieces hold on different rows
        {"NOT [\"Laterality\"=\"4\"]", false},
        {"[\"Laterality\"=\"9\"] OR [\"SEX\" = 2]", true},
        {"[\"SEX\" <> \"2\"]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConditionHolds(*engine, f("Laterality"), SplitOnBounds(c.condition), ev), c.holds) << c.condition;
    EXPECT_EQ(failure([&] { ConditionHolds(*engine, f("Laterality"), SplitOnBounds("no pieces"), ev); }).number(), 9);
}

TEST_F(ConditionTest, UpdateAndManualIfMeetsCondition)
{
    values("Laterality", {V("0"), V("1")}, V("1"));
    EXPECT_FALSE(run("Laterality", "UpdateIfMeetsCondition", L({"\"9\",[\"Laterality\"=\"0\"])"})));
    EXPECT_EQ(chosen("Laterality"), V("9"));
    EXPECT_EQ(comment("Laterality", kFieldLine), "Updated value to \"9\"");
    EXPECT_EQ(help("Laterality", kFieldLine), "37");
    EXPECT_EQ(disposition("Laterality"), Variant(0));
    EXPECT_TRUE(run("Laterality", "UpdateIfMeetsCondition", L({"9,[\"Laterality\"=\"5\"])"})));

    values("SEX", {V("1"), V("2")});
    EXPECT_FALSE(run("SEX", "ManualIfMeetsCondition", L({"[\"SEX\" = 2])"})));
    EXPECT_EQ(comment("SEX", kFieldLine), "Manual review because test condition for manual review is satisfied: [\"SEX\" = 2]");
    EXPECT_EQ(disposition("SEX"), Variant(2));

    values("RACE1", {});
    EXPECT_FALSE(run("RACE1", "ManualIfMeetsCondition", L({")"})));
    EXPECT_EQ(disposition("RACE1"), Variant(2));
    EXPECT_FALSE(hasLog("RACE1"));
    EXPECT_TRUE(run("RACE1", "UpdateIfMeetsCondition", L({"9,[\"SEX\"=\"1\"])"})));
    EXPECT_EQ(failure([&] { values("RACE1", {V("1")}); run("RACE1", "UpdateIfMeetsCondition", L({"[x])"})); }).number(), 5);
}

TEST_F(ConditionTest, EliminateIfMeetsCondition)
{
    values("Laterality", {V("9"), V("1"), V(" 9 ")});
    cells("SEX", {V("1"), V("2"), V("2")});
    EXPECT_FALSE(run("Laterality", "EliminateIfMeetsCondition", L({"[9] [\"SEX\" = 2])"})));
    EXPECT_EQ(comment("Laterality", 2), "Eliminated because met condition for elimination: [\"SEX\" = 2]");
    EXPECT_EQ(help("Laterality", 2), "15");
    EXPECT_EQ(candidates("Laterality"), (std::vector<int>{3}));
    EXPECT_EQ(chosen("Laterality"), V("1"));
    EXPECT_EQ(comment("Laterality", kFieldLine), "EliminateIfMeetsCondition left only one value: 1");
    EXPECT_EQ(engine->Value(4, f("Laterality")), V("9")); // tested cells keep their trimmed upper-case form

    values("SEX", {V("1"), V("1")});
    EXPECT_FALSE(run("SEX", "EliminateIfMeetsCondition", L({"[1] [\"SEX\" = 5])"})));
    EXPECT_EQ(comment("SEX", kFieldLine), "EliminateIfMeetsCondition left only one value: 1");
}

TEST_F(ConditionTest, SelectIfMeetsCondition)
{
    values("LastName", {V("Marsh"), V("Ford"), V("marsh")});
    EXPECT_FALSE(run("LastName", "SelectIfMeetsCondition", L({"Ford"})));
    EXPECT_EQ(chosen("LastName"), V("Ford"));
    EXPECT_EQ(comment("LastName", kFieldLine), "Ford was selected because it met the selection criteria.");
    EXPECT_EQ(chosenMark("LastName", 3), "x");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{3}));

    values("LastName", {V("Marsh"), V("Ford"), V("Marsh")});
    EXPECT_TRUE(run("LastName", "SelectIfMeetsCondition", L({"\"LastName\" = \"Marsh\""})));
    EXPECT_EQ(comment("LastName", kFieldLine), "More than one abstract met the condition.");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 4}));

    values("LastName", {V("Marsh")});
    EXPECT_TRUE(run("LastName", "SelectIfMeetsCondition", L({"MARSH"})));
    EXPECT_EQ(comment("LastName", kFieldLine), "SelectIfMeetsCondition could not find any matching criteria.");
    EXPECT_TRUE(candidates("LastName").empty());
}

TEST_F(ConditionTest, ListsAndPadding)
{
    struct Case {
        QString text;
        QStringList codes;
    };
    const Case cases[] = {
        {"01-03,7", {"01", "02", "03", "7"}}, {"7,1-10", {"7", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"1-3-5", {"3", "4", "5"}},            {"5-2", {"5"}},
        {"1,,2", {"1", "", "2"}},              {"", {""}},
        {"1 - 3", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const Variant& v : ConvertStringListToArray(c.text))
            got << vb::textOf(v);
        EXPECT_EQ(got, c.codes) << c.text.toStdString();
    }
    EXPECT_EQ(failure([] { ConvertStringListToArray("a-3"); }).number(), 13);
    EXPECT_EQ(PadValue(" 7 ", "Y", 3), "007");
    EXPECT_EQ(PadValue("7", "Z", 3), "700");
    EXPECT_EQ(PadValue("7", "R", 3), "  7");
    EXPECT_EQ(PadValue("7", "y", 3), "7");
    EXPECT_EQ(PadValue("1234", "Y", 3), "1234");
}

TEST_F(ConditionTest, EliminateByPresence)
{
    struct Case {
        const char* params;
        std::vector<Variant> values;
        bool result;
        std::vector<int> kept;
        QString fieldLine;
    };
    const QString none = "' was selected because no eliminator value was not found";
    const Case cases[] = {
        {"[1][2,3])", {V("2"), V("1"), V("3"), V("4")}, true, {3, 5}, ""},
        {"[1][2,3][\"SEX\"=\"F\"])", {V("2"), V("1"), V("3")}, true, {2, 3, 4}, ""},
        {"[1][*])", {V("2"), V("1"), V("1"), V("4")}, false, {3, 4}, "EliminateByPresence left only one value: 1"},
        {"[5][2,3])", {V("2"), V("2")}, false, {2, 3}, "'2" + none},
        {"[1][unknown])", {V("1"), V("9"), V("")}, false, {2}, "EliminateByPresence left only one value: 1"},
        {"[known][9])", {V("9"), V("9")}, false, {2, 3}, "'9" + none},
        {"[known][9])", {V("9"), V("1")}, false, {3}, "EliminateByPresence left only one value: 1"},
        {"[a][b])", {V("A"), V(" b")}, false, {2}, "EliminateByPresence left only one value: A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        grid(4);
        values("SEX", c.values);
        EXPECT_EQ(run("SEX", "EliminateByPresence", L({c.params})), c.result);
        EXPECT_EQ(candidates("SEX"), c.kept);
        EXPECT_EQ(comment("SEX", kFieldLine), c.fieldLine);
    }
    grid(4);
    values("SEX", {V("2"), V("1")});
    run("SEX", "EliminateByPresence", L({"[1, 7][2]"}));
    EXPECT_EQ(comment("SEX", 2), "Eliminated because of the presence of eliminating codes: 1, 7 in some other abstracts. ");
    EXPECT_EQ(help("SEX", 2), "36");
    values("RACE1", {});
    EXPECT_TRUE(run("RACE1", "EliminateByPresence", L({"[1][2]"})));
    EXPECT_EQ(failure([&] { values("SEX", {V("1")}); run("SEX", "EliminateByPresence", L({"1]2"})); }).number(), 5);
}

} // namespace
