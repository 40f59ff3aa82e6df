// NameSuffix and the most complete address.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using NameAddressTest = DirectiveTest;

TEST_F(NameAddressTest, NameSuffixTakesMostFrequentSuffix)
{
    hierarchies({{"GenerationalSuffix", "JR,SR,III", 0}});
    values("NameSuffix", {V("JR"), V("SR"), V("jr")});
    EXPECT_FALSE(run("NameSuffix", "NameSuffix"));
    EXPECT_EQ(chosen("NameSuffix"), V("JR"));
    EXPECT_EQ(comment("NameSuffix", 2), "Chosen.");
    EXPECT_EQ(chosenMark("NameSuffix", 4), "x");
    EXPECT_EQ(chosenMark("NameSuffix", 3), "");
    EXPECT_TRUE(comment("NameSuffix", kFieldLine).startsWith("Result=JR; Used MostFrequent;MostRecent"));
    const int temp = engine->suffixColumn();
    EXPECT_TRUE(vb::textOf(engine->Field(temp).fieldLog->at(0, engine->Field(temp).fieldLog->commentColumn))
                    .startsWith("NameSuffix directive used this as a temporary field for Generational Suffixes.  "));
}

TEST_F(NameAddressTest, NameSuffixFallsBackToRecencyAndManualReview)
{
    hierarchies({{"GenerationalSuffix", "JR,SR,III", 0}});
    values("NameSuffix", {V("III MD"), V("JR")});
    cells("DateLastContact", {V("20050101"), V("20010101")});
    EXPECT_FALSE(run("NameSuffix", "NameSuffix"));
    EXPECT_EQ(chosen("NameSuffix"), V("III"));
    EXPECT_EQ(engine->Value(2, engine->nameRestColumn()), V("MD"));

    grid(4);
    values("NameSuffix", {V("MD"), V("")});
    EXPECT_FALSE(run("NameSuffix", "NameSuffix"));
    EXPECT_EQ(disposition("NameSuffix"), Variant(2));
    EXPECT_EQ(chosen("NameSuffix"), V(""));
    EXPECT_TRUE(comment("NameSuffix", kFieldLine).startsWith("Manual Review since could not find most recent generational value."));
    EXPECT_EQ(chosenMark("NameSuffix", 3), "x");

    EXPECT_EQ(failure([&] { run("NameSuffix", "NameSuffix", QStringList()); }).number(), engineErrorNumber(0xA01));
    values("LastName", {});
    EXPECT_TRUE(run("LastName", "NameSuffix"));
}

TEST_F(NameAddressTest, NameSuffixCutsToFieldLength)
{
    hierarchies({{"GenerationalSuffix", "JR,SR,III,IV", 0}});
    values("NameSuffix", {V("JR III"), V("JR III")});
    EXPECT_FALSE(run("NameSuffix", "NameSuffix"));
    EXPECT_EQ(chosen("NameSuffix"), V("JR"));
    EXPECT_TRUE(comment("NameSuffix", kFieldLine).startsWith("Possible=JR III"));
}

class AddressTest : public DirectiveTest {
protected:
    QStringList params(const char* direction, const char* weights)
    {
        return {direction, "", "DxCounty", "LastName", "FirstName", "MiddleName", weights};
    }
    void address(int row, std::vector<Variant> v)
    {
        const char* names[] = {"DxCounty", "LastName", "FirstName", "MiddleName"};
        for (size_t k = 0; k < v.size(); ++k)
            engine->Value(row, f(names[k])) = v[k];
    }
    bool run(const QStringList& p, std::vector<int> rows = {2, 3, 4})
    {
        return MostCompleteAddressByDateOver(*engine, "SEX", p, [rows] { return rows; });
    }
};

TEST_F(AddressTest, RanksByWeights)
{
    address(2, {V(""), V("b"), V("c"), V("d")});
    address(3, {V("1"), V("b"), V("c"), V("")});
    address(4, {V("1"), V("b"), V("c"), V("d")});
    EXPECT_FALSE(run(params("Latest", "R,1,2,3")));
    EXPECT_EQ(engine->Chosen(f("MiddleName")), V("d"));
    EXPECT_EQ(comment("SEX", 2), "Eliminated address missing a required field");
    EXPECT_EQ(comment("SEX", 3), "Eliminated less complete address");
    EXPECT_EQ(comment("SEX", 4), "Chose most complete address rank 3");
    EXPECT_EQ(chosenMark("SEX", 4), "x");
    EXPECT_EQ(comment("SEX", kFieldLine), "Weights=R,1,2,3");
    EXPECT_EQ(candidates("SEX"), (std::vector<int>{4}));
}

TEST_F(AddressTest, TiesGoToTheDate)
{
    address(2, {V("1"), V("main st"), V("x"), V("y")});
    address(3, {V("1"), V("MAIN ST"), V("X"), V("Y")});
    address(4, {V(""), V(""), V(""), V("")});
    EXPECT_FALSE(run(params("EARLIEST", "a,b,c,d")));
    EXPECT_EQ(engine->Chosen(f("LastName")), V("main st"));
    EXPECT_EQ(chosenMark("SEX", 2), "x");
    EXPECT_EQ(chosenMark("SEX", 3), "x");
    EXPECT_EQ(comment("SEX", 4), "Eliminated entirely unknown address");

    engine->Field(f("SEX")).fieldLog.reset();
    address(3, {V("1"), V("ELM ST"), V("X"), V("Y")});
    cells("DateLastContact", {V("20010101"), V("20050101"), V("20030101")});
    EXPECT_FALSE(run(params("latest", "1,2,3,4")));
    EXPECT_EQ(engine->Chosen(f("LastName")), V("ELM ST"));
    EXPECT_EQ(comment("SEX", 2), "Tied using MostCompleteAddress; Eliminated less recent");
}

TEST_F(AddressTest, EdgesAndErrors)
{
    address(2, {V(""), V(""), V(""), V("")});
    EXPECT_TRUE(run(params("Latest", "1,2,3,4"), {2}));
    EXPECT_TRUE(comment("SEX", kFieldLine).endsWith("No abstracts remain after eliminations."));

    AppError e = failure([&] { run({"Latest", "", "DxCounty", "LastName", "FirstName", "1,2"}); });
    EXPECT_EQ(e.number(), engineErrorNumber(0xBB5));
    EXPECT_EQ(e.description(), "MostCompleteAddressByDate\r\nMostCompleteAddress\r\nNumber of Weights does not equal the "
                               "number of fields.");
    e = failure([&] { run(params("Last", "1,2,3,4")); });
    EXPECT_EQ(e.number(), engineErrorNumber(0xBBC));
    EXPECT_EQ(e.description(), "MostCompleteAddressByDate\r\n   ");
    EXPECT_TRUE(run(params("Latest", "1,2,3,4"), {}));
}

} // namespace
