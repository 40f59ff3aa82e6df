// MostRecent, MostRecentCollection and VerifyDCandLastContact.
#include "logic_engine/directives/tests/DirectiveFixture.h"

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

using RecencyTest = DirectiveTest;

TEST_F(RecencyTest, MostRecentPicksLatestDate)
{
    values("LastName", {V("A"), V("B"), V("C")});
    cells("DateLastContact", {V("20010101"), V("20050101"), V("20010101")});
    EXPECT_FALSE(run("LastName", "MostRecent"));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(comment("LastName", 2), "Eliminated less recent");
    EXPECT_EQ(comment("LastName", 3), "Chose most recent value B from 20050101");
    EXPECT_EQ(chosenMark("LastName", 3), "x");
    EXPECT_EQ(help("LastName", 3), "11");
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(titles("LastName").mid(2, 2), L({"LastName", "DateLastContact"}));
}

TEST_F(RecencyTest, MostRecentSameValueOnTie)
{
    values("LastName", {V("abc"), V("ABC")});
    cells("DateLastContact", {V("20050101"), V("20050101")});
    EXPECT_FALSE(run("LastName", "MostRecent"));
    EXPECT_EQ(chosen("LastName"), V("abc"));
    EXPECT_EQ(chosenMark("LastName", 2), "x");
    EXPECT_EQ(chosenMark("LastName", 3), "x");
}

TEST_F(RecencyTest, MostRecentTieBrokenByFirstContact)
{
    values("LastName", {V("A"), V("B"), V("C")});
    cells("DateLastContact", {V("20050101"), V("20050101"), V("20010101")});
    cells("Date1stCont", {V("20000101"), V("20020101"), V("20030101")});
    EXPECT_FALSE(run("LastName", "MostRecent"));
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(comment("LastName", kFieldLine), "Resolving tie using Date1stCont.");
    EXPECT_EQ(comment("LastName", 2), "tied using DateLastContact; Eliminated less recent");
    EXPECT_EQ(comment("LastName", 3), "tied using DateLastContact; Chose most recent value B from 20020101");
    EXPECT_TRUE(titles("LastName").contains("Date1stCont"));
    EXPECT_EQ(candidates("LastName"), (std::vector<int>{2, 3, 4}));
}

TEST_F(RecencyTest, MostRecentTieOnBothDatesIsManualReview)
{
    values("LastName", {V("A"), V("B")}, V("OLD"));
    cells("DateLastContact", {V("20050101"), V("20050101")});
    cells("Date1stCont", {V("20000101"), V("20000101")});
    EXPECT_TRUE(run("LastName", "MostRecent"));
    EXPECT_EQ(chosen("LastName"), V("OLD"));
    EXPECT_EQ(disposition("LastName"), Variant(2));
    EXPECT_TRUE(comment("LastName", kFieldLine).endsWith("Manual review, leaving existing value alone."));
    EXPECT_TRUE(comment("LastName", 2).endsWith("Manual review since tie for most recent using backup Date1stCont"));
}

TEST_F(RecencyTest, MostRecentIncompleteDatesAndEmpty)
{
    values("LastName", {V("A"), V("B")});
    cells("DateLastContact", {V("20059901"), V("20010101")});
    EXPECT_FALSE(run("LastName", "MostRecent"));
    EXPECT_EQ(comment("LastName", 2), "Eliminated since DateLastContact is incomplete.");
    EXPECT_EQ(help("LastName", 2), "10049");
    EXPECT_EQ(chosen("LastName"), V("B"));

    values("FirstName", {});
    EXPECT_TRUE(run("FirstName", "MostRecent"));
    EXPECT_TRUE(titles("FirstName").contains("DateLastContact"));

    values("MiddleName", {V("A")});
    cells("DateLastContact", {V("99999999")});
    EXPECT_EQ(failure([&] { run("MiddleName", "MostRecent"); }).description().left(12), "MostRecent\r\n");
}

TEST_F(RecencyTest, CollectionChoosesMembersFromOneRow)
{
    values("LastName", {V("A"), V("B"), V("C")});
    cells("FirstName", {V("a1"), V("b1"), V("c1")});
    cells("DateLastContact", {V("20010101"), V("20059901"), V("20050101")});
    EXPECT_FALSE(run("LastName", "MostRecentCollection", L({"", "LastName", "FirstName"})));
    // The partial 2005 date ranks after the known one and is kept; the field goes to review.
    EXPECT_EQ(chosen("LastName"), V("B"));
    EXPECT_EQ(chosen("FirstName"), V("b1"));
    EXPECT_EQ(disposition("LastName"), Variant(2));
    EXPECT_EQ(comment("LastName", kFieldLine), "Manual review because unknown date found during MostRecent comparison.");
    EXPECT_EQ(comment("LastName", 3), "Manual review since MostRecent DateLastContact has at least a partial unknown; "
                                      "Chose most recent: 20059901");
    EXPECT_EQ(comment("LastName", 4), "Eliminated less recent");
    EXPECT_EQ(titles("LastName").mid(2, 4), L({"DateLastContact", "LastName", "FirstName", "Comment"}));
}

TEST_F(RecencyTest, CollectionTies)
{
    values("LastName", {V("A"), V("a"), V("C")});
    cells("FirstName", {V("x"), V("X"), V("y")});
    cells("DateLastContact", {V("20050101"), V("20050101"), V("99999999")});
    EXPECT_FALSE(run("LastName", "MostRecentCollection", L({"", "LastName", "FirstName"})));
    EXPECT_TRUE(comment("LastName", kFieldLine).endsWith("Tied for most recent but values are the same."));
    EXPECT_EQ(chosen("FirstName"), V("x"));
    EXPECT_TRUE(comment("LastName", 4).endsWith("Eliminated since MostRecent DateLastContact is fully unknown"));

    values("LastName", {V("A"), V("B")});
    cells("DateLastContact", {V("20050101"), V("20050101")});
    cells("Date1stCont", {V("20000101"), V("20000101")});
    EXPECT_TRUE(run("LastName", "MostRecentCollection", L({"", "LastName", "FirstName"})));
    EXPECT_EQ(disposition("FirstName"), Variant(2));
}

TEST_F(RecencyTest, CollectionNeedsFields)
{
    values("LastName", {V("A")});
    EXPECT_EQ(failure([&] { run("LastName", "MostRecentCollection"); }).number(), engineErrorNumber(0x57A));
    const AppError e = failure([&] { run("LastName", "MostRecentCollection", L({"DateLastContact"})); });
    EXPECT_EQ(e.number(), engineErrorNumber(0x576));
    EXPECT_EQ(e.helpContext(), 17);
}

TEST_F(RecencyTest, VerifyDCandLastContact)
{
    struct Case {
        std::vector<Variant> numbers;
        std::vector<Variant> dates;
        QString fieldLine;
        Variant disposition;
    };
    const QString diff = "Manual review because different DC State File Numbers";
    const QString blank = "Manual review because blank DC received after DC was filled.";
    const Case cases[] = {
        {{V(""), V(""), V("")}, {V("20010101"), V("20020101"), V("20030101")}, "", Variant()},
        {{V("123"), V(""), V("123")}, {V("20010101"), V("20000101"), V("20010101")}, "", Variant()},
        {{V("abc"), V("ABC"), V("")}, {V("20010101"), V("20000101"), V("20010101")}, "", Variant()},
        {{V("123"), V("456"), V("")}, {V("20010101"), V("20000101"), V("20010101")}, diff, Variant(2)},
        {{V("123"), V("456"), V("789")}, {V("20010101"), V("20000101"), V("20010101")}, diff + "; " + diff, Variant(2)},
        {{V("123"), V(""), V("")}, {V("20010101"), V("20020101"), V("20010101")}, blank, Variant(2)},
    };
    for (const Case& c : cases) {
        grid(3);
        values("LastName", {V("A"), V("A"), V("A")});
        cells("SOCSEC", c.numbers);
        cells("DateLastContact", c.dates);
        engine->Field(f("LastName")).disposition = Variant();
        const QStringList p = L({"DateLastContact", "SOCSEC"});
        EXPECT_TRUE(run("LastName", "VerifyDCandLastContact", p)); // no original list outside a run
        EXPECT_TRUE(VerifyDCRows(*engine, "LastName", p, {2, 3, 4}));
        EXPECT_EQ(comment("LastName", kFieldLine), c.fieldLine);
        EXPECT_EQ(disposition("LastName"), c.disposition);
        EXPECT_EQ(titles("LastName").mid(3, 3), L({"DateLastContact", "SOCSEC", "Comment"}));
    }
    EXPECT_EQ(comment("LastName", 3), blank);
}

} // namespace
