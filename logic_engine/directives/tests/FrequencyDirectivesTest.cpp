// Support routines, MostFrequent, MostFrequentCollection, Filler and ManualIfAmbiguous.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using SupportTest = DirectiveTest;

TEST_F(SupportTest, TempFieldNameAndParameterLists)
{
    const int n = engine->fieldCount();
    EXPECT_EQ(TempFieldName(n + 1, n), "Temp1");
    EXPECT_EQ(TempFieldName(n + 3, n), "Temp3");
    EXPECT_FALSE(TakesParameterList("  manualifmeetscondition "));
    EXPECT_TRUE(TakesParameterList("MostFrequent"));
    EXPECT_TRUE(TakesParameterList("SelectIfMeetsCondition"));
}

TEST_F(SupportTest, SplitGenerationalSplitsSuffixWords)
{
    hierarchies({{"GenerationalSuffix", "JR,SR,III", 0}});
    struct Case {
        Variant value;
        Variant suffix;
        Variant rest;
    };
    const Case cases[] = {
        {V("SMITH JR"), V("JR"), V("SMITH")},
        {V("SMITH, JR"), V("JR"), V("SMITH")},
        {V("SMITH  JR"), V("JR"), V("SMITH")},
        {V("JR SMITH jr"), V("JR"), V("SMITH")},
        {V("SMITH I"), V("I"), V("SMITH")},     // part of III counts
        {V("JONES"), V("keep"), V("JONES")},     // no suffix: the suffix cell stays
        {V(""), V("keep"), V("keep")},          // unknown: both cells stay
    };
    const int field = f("LastName");
    const int s = engine->suffixColumn();
    const int rest = engine->nameRestColumn();
    for (const Case& c : cases) {
        engine->Value(2, field) = c.value;
        engine->Value(2, s) = V("keep");
        engine->Value(2, rest) = V("keep");
        SplitGenerational(*engine, field, s, rest, {2});
        EXPECT_EQ(engine->Value(2, s), c.suffix) << c.value.debugText().toStdString();
        EXPECT_EQ(engine->Value(2, rest), c.rest) << c.value.debugText().toStdString();
    }
}

TEST_F(SupportTest, SplitGenerationalWithoutHierarchyFails)
{
    hierarchies({});
    const AppError e = failure([&] { SplitGenerational(*engine, f("LastName"), 1, 2, {2}); });
    EXPECT_EQ(e.number(), engineErrorNumber(0x795));
    EXPECT_TRUE(e.description().startsWith("SplitGenerational\r\n"));
    EXPECT_TRUE(e.description().endsWith("GenerationalSuffix not found in table Hierarchy."));
}

TEST_F(SupportTest, MostCompleteAddressRanks)
{
    const std::vector<QString> names = {"DxCounty", "LastName", "FirstName"};
    struct Case {
        std::vector<Variant> values;
        std::vector<QString> weights;
        int rank;
        bool missing;
    };
    const Case cases[] = {
        {{V(""), V(""), V("")}, {"1", "2", "3"}, -2, false},
        {{V(""), V("A"), V("")}, {"1", "2", "3"}, 0, false},
        {{V("1"), V("A"), V("")}, {"1", "5", "3"}, 5, false},
        {{V("1"), V("A"), V("")}, {"1", "R", "R"}, 2, true},
        {{V("1"), V("A"), V("B")}, {"1", "2", "x"}, 3, false},
        {{V(""), V("A"), V("B")}, {"R", "2", "3"}, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<AddressPart> parts;
        for (size_t j = 0; j < names.size(); ++j) {
            engine->Value(2, f(names[j])) = c.values[j];
            parts.push_back({f(names[j]), c.weights[j]});
        }
        bool missing = !c.missing;
        EXPECT_EQ(GetMostCompleteAddressValue(*engine, 2, parts, missing), c.rank);
        EXPECT_EQ(missing, c.missing);
    }
}

using FrequencyTest = DirectiveTest;

TEST_F(FrequencyTest, MostFrequentChoosesAndKeepsCandidates)
{
    values("LastName", {V("A"), V("A"), V("B")});
    EXPECT_FALSE(run("LastName", "MostFrequent"));
    EXPECT_EQ(chosen("LastName"), V("A"));
    EXPECT_EQ(comment("LastName", 4), "Eliminated less frequent count=1");
    EXPECT_EQ(comment("LastName", 2), "Chose most frequent count=2");
    EXPECT_EQ(comment("LastName", 3), "Chose most frequent count=2");
    EXPECT_EQ(help("LastName", 2), "10");
    EXPECT_EQ(chosenMark("LastName", 2), "x");
    EXPECT_EQ(chosenMark("LastName", 4), "");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(disposition("LastName"), Variant(0));
}

TEST_F(FrequencyTest, MostFrequentTieLeavesFieldOpen)
{
    grid(5);
    values("LastName", {V("1"), V("1"), V("2"), V("2"), V("3")});
    EXPECT_TRUE(run("LastName", "MostFrequent"));
    EXPECT_EQ(comment("LastName", 6), "Eliminated less frequent count=1");
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(comment("LastName", r), "tie for most frequent");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST_F(FrequencyTest, MostFrequentCountsGroups)
{
    values("LastName", {V("A"), V("A"), V("B"), V("B")});
    cells("FirstName", {V("G1"), V("G1"), V("G1"), V("G2")});
    EXPECT_FALSE(run("LastName", "MostFrequent", L({"FirstName"})));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(comment("LastName", 2), "Eliminated less frequent FirstName count=1");
    EXPECT_EQ(comment("LastName", 4), "Chose most frequent FirstName count=2");
    EXPECT_TRUE(titles("LastName").contains("FirstName"));
}

TEST_F(FrequencyTest, FillerValueIsNotCounted)
{
    values("LastName", {V("00"), V("00"), V("B")});
    EXPECT_TRUE(run("LastName", "Filler", L({"88", "00"})));
    EXPECT_TRUE(engine->hasFiller());
    EXPECT_EQ(engine->fillerValue(), V("00"));
    EXPECT_FALSE(run("LastName", "MostFrequent"));
    EXPECT_EQ(chosen("LastName"), V("B")); // the filler never supplies the choice
    EXPECT_EQ(comment("LastName", 4), "Chose most frequent count=1");

    values("FirstName", {V("00"), V("")});
    EXPECT_TRUE(run("FirstName", "MostFrequent")); // nothing counted, nothing chosen
    EXPECT_FALSE(hasLog("FirstName"));

    EXPECT_TRUE(run("LastName", "Filler"));
    EXPECT_EQ(engine->fillerValue(), V(""));
    EXPECT_TRUE(run("LastName", "Filler", QStringList()));
    EXPECT_FALSE(engine->hasFiller());
}

TEST_F(FrequencyTest, MostFrequentWorksOnAGivenColumn)
{
    const int temp = engine->suffixColumn();
    for (int r = 2; r <= 4; ++r)
        engine->Value(r, temp) = r == 4 ? V("SR") : V("JR");
    engine->CandidateRows(temp) = {2, 3, 4};
    EXPECT_FALSE(MostFrequent(*engine, TempFieldName(temp, engine->fieldCount()),
                              QStringList{QString(), QString::number(temp)}, false));
    EXPECT_EQ(engine->Chosen(temp), V("JR"));
}

TEST_F(FrequencyTest, CollectionHandsOutValuesByCount)
{
    values("LastName", {V("A"), V("C"), V("A")});
    cells("FirstName", {V("B"), V("A"), V("")});
    cells("MiddleName", {V(""), V(""), V("")});
    EXPECT_FALSE(run("LastName", "MostFrequentCollection", L({"", "LastName", "FirstName", "MiddleName"})));
    EXPECT_EQ(chosen("LastName"), V("A"));
    EXPECT_EQ(chosen("FirstName"), V("B"));
    EXPECT_EQ(chosen("MiddleName"), V("C"));
    EXPECT_EQ(comment("LastName", kFieldLine), "Result=A,B,C,");
    EXPECT_EQ(help("LastName", kFieldLine), "12");
    const QStringList t = titles("LastName");
    EXPECT_EQ(t.mid(2, 4), L({"LastName", "FirstName", "MiddleName", "Comment"}));
    const int col = int(t.indexOf("FirstName"));
    EXPECT_EQ(vb::textOf(log("LastName").at(0, col)), "B chosen for FirstName since frequency=1");
}

TEST_F(FrequencyTest, CollectionLeftOverMembersGetFiller)
{
    values("LastName", {V("A"), V("B"), V("A")});
    run("LastName", "Filler", L({"00"}));
    EXPECT_FALSE(run("LastName", "MostFrequentCollection", L({"", "LastName", "FirstName", "MiddleName"})));
    EXPECT_EQ(chosen("MiddleName"), V("00"));
    EXPECT_EQ(comment("LastName", kFieldLine), "Result=A,B,00,");
}

TEST_F(FrequencyTest, CollectionErrorsAndEdges)
{
    values("LastName", {V("A")});
    EXPECT_EQ(failure([&] { run("LastName", "MostFrequentCollection", L({""})); }).number(), engineErrorNumber(0x40E));
    EXPECT_EQ(failure([&] { run("LastName", "MostFrequentCollection"); }).number(), engineErrorNumber(0x412));

    values("LastName", {V(""), V("")});
    EXPECT_FALSE(run("LastName", "MostFrequentCollection", L({"", "LastName"})));
    EXPECT_EQ(comment("LastName", kFieldLine), "Everything was unknown.");

    values("FirstName", {});
    EXPECT_TRUE(run("FirstName", "MostFrequentCollection", L({"", "FirstName"})));
    EXPECT_EQ(comment("FirstName", kFieldLine), "No abstracts remain after eliminations.");
}

TEST_F(FrequencyTest, CollectionGatheringChoosesNothing)
{
    values("LastName", {V("B"), V("A"), V("B")});
    CollectionRanking ranking;
    ranking.spec = {{f("LastName"), "LastName"}};
    EXPECT_FALSE(MostFrequentCollection(*engine, "LastName", QStringList{""}, &ranking));
    ASSERT_EQ(ranking.keys.size(), 2u);
    EXPECT_EQ(ranking.keys[size_t(ranking.order.back())], V("B"));
    EXPECT_EQ(chosen("LastName"), Variant());
    EXPECT_FALSE(hasLog("LastName"));
}

TEST_F(FrequencyTest, ManualIfAmbiguous)
{
    values("LastName", {V("A"), V("a"), V("A ")});
    EXPECT_TRUE(run("LastName", "ManualIfAmbiguous"));
    EXPECT_FALSE(hasLog("LastName"));

    values("LastName", {V("1"), V("2"), V("")});
    EXPECT_FALSE(run("LastName", "ManualIfAmbiguous"));
    EXPECT_EQ(comment("LastName", kFieldLine), "Manual review because ambiguous values found for LastName");
    EXPECT_EQ(help("LastName", kFieldLine), "100107");
    EXPECT_EQ(comment("LastName", 2), "Ambiguous since other value found for LastName");
    EXPECT_EQ(comment("LastName", 3), "Ambiguous since other value found for LastName");
    EXPECT_EQ(disposition("LastName"), Variant(2));
    EXPECT_EQ(titles("LastName").count("LastName"), 1);
}

TEST_F(FrequencyTest, ManualIfAmbiguousOnAnotherField)
{
    values("LastName", {V("A"), V("A")});
    values("FirstName", {V("X"), V("Y")});
    EXPECT_FALSE(run("LastName", "ManualIfAmbiguous", L({"FirstName"})));
    EXPECT_TRUE(titles("LastName").contains("FirstName"));
    EXPECT_EQ(comment("LastName", 3), "Ambiguous since other value found for FirstName");
    EXPECT_EQ(disposition("LastName"), Variant(2));

    values("FirstName", {});
    EXPECT_TRUE(run("MiddleName", "ManualIfAmbiguous", L({"FirstName"})));
    EXPECT_EQ(failure([&] { run("LastName", "ManualIfAmbiguous", QStringList()); }).number(), 9);
}

} // namespace

TEST(Registration, EveryKeywordHasAProcedure)
{
    DirectiveTable table;
    RegisterStandardDirectives(table);
    for (const auto& k : table.keywords())
        if (k.keyword != "KnownOverUnknown") {
            EXPECT_TRUE(bool(k.proc)) << k.keyword.toStdString();
        }
}
