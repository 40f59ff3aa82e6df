/*
 * Tests of the collaborative stage derivation and of every place its results are written. They
 * cover the error text built from the library's flag bits under the option mask, and
 * DeriveCSStage's refusal of early diagnoses. They also check how DeriveCSStage fills the library
 * record and judges its flags, the derived and trigger item numbers, and the writers into a field
 * grid, a record text and a tumour object. Later fixtures drive the whole path through a
 * database-backed registry and through the case editor's grid steps. ScriptedStagingLibrary
 * answers the calculations, and a ScriptedPrompter collects the messages shown.
 */
#include "main/fieldgrid/FieldGrid.h"
#include "main/staging/CaseEditorLink.h"
#include "main/staging/CollabStage.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <map>

using namespace quendle;
using namespace quendle::staging;
using namespace quendle::staging::testkit;

namespace {

// A CRLF follows every line, the last one included, which is the form DescribeCSErrors returns.
QString lines(std::initializer_list<const char*> ls)
{
    QString t;
    for (const char* l : ls)
        t += QString::fromLatin1(l) + "\r\n";
    return t;
}

} // namespace

// ---- Error texts of the flag bits ----

struct DescribeCase {
    // flags are the library's flag bits, mask is the calculation option, and expected is the whole
    // text.
    std::int32_t flags;
    int mask;
    QString expected;
};

class DescribeCSErrorsTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeCSErrorsTest, GivesTheLinesOfTheSwitchedOnGroups)
{
    EXPECT_EQ(DescribeCSErrors(GetParam().flags, GetParam().mask), GetParam().expected);
}

// Bit 0 alone, no bits and bit 16 give no text. Bits 0x2 to 0x80 are reported only under mask 4,
// 0x100 to 0x800 only under mask 1, and 0x1000 to 0x8000 only under mask 2. A heading line shared
// by several bits appears once, followed by one line per set bit.
INSTANTIATE_TEST_SUITE_P(
    Bits, DescribeCSErrorsTest,
    ::testing::Values(
        DescribeCase{1, 7, ""}, DescribeCase{0, 7, ""}, DescribeCase{0x10000, 7, ""},
        DescribeCase{0x2, 4, lines({"The TNM or Stage Group calculation failed.", "The lookup of T, N, or M for AJCC failed.",
                                    "T lookup failed."})},
        DescribeCase{0x4, 4, lines({"The TNM or Stage Group calculation failed.", "The lookup of T, N, or M for AJCC failed.",
                                    "N lookup failed."})},
        DescribeCase{0x8, 4, lines({"The TNM or Stage Group calculation failed.", "The lookup of T, N, or M for AJCC failed.",
                                    "M lookup failed."})},
        DescribeCase{0x10, 4, lines({"An Eval lookup failed.", "T eval lookup failed."})},
        DescribeCase{0x20, 4, lines({"An Eval lookup failed.", "N eval lookup failed."})},
        DescribeCase{0x40, 4, lines({"An Eval lookup failed.", "M eval lookup failed."})},
        DescribeCase{0x80, 4, lines({"The TNM or Stage Group calculation failed.", "AJCC Stage Group lookup failed."})},
        DescribeCase{0x100, 1, lines({"Something in the SEER Summary Stage 77 calculation failed.",
                                      "One or more lookups of TNM for SEER 77 failed.", "Extension lookup for SEER 77 failed."})},
        DescribeCase{0x200, 1, lines({"Something in the SEER Summary Stage 77 calculation failed.",
                                      "One or more lookups of TNM for SEER 77 failed.", "Lymph nodes lookup for SEER 77 failed."})},
        DescribeCase{0x400, 1, lines({"Something in the SEER Summary Stage 77 calculation failed.",
                                      "One or more lookups of TNM for SEER 77 failed.", "Mets at DX lookup for SEER 77 failed."})},
        DescribeCase{0x800, 1, lines({"Something in the SEER Summary Stage 77 calculation failed.",
                                      "SEER Summary Stage 77 lookup failed."})},
        DescribeCase{0x1000, 2, lines({"Something in the SEER Summary Stage 2000 calculation failed.",
                                       "One or more lookups of TNM for SEER 2000 failed.", "Extension lookup for SEER 2000 failed."})},
        DescribeCase{0x2000, 2, lines({"Something in the SEER Summary Stage 2000 calculation failed.",
                                       "One or more lookups of TNM for SEER 2000 failed.", "Lymph nodes lookup for SEER 2000 failed."})},
        DescribeCase{0x4000, 2, lines({"Something in the SEER Summary Stage 2000 calculation failed.",
                                       "One or more lookups of TNM for SEER 2000 failed.", "Mets at DX lookup for SEER 2000 failed."})},
        DescribeCase{0x8000, 2, lines({"Something in the SEER Summary Stage 2000 calculation failed.",
                                       "SEER Summary Stage 2000 lookup failed."})},
        // Bits of a derivation that is switched off are not reported.
        DescribeCase{0x2 | 0x100, 1, lines({"Something in the SEER Summary Stage 77 calculation failed.",
                                            "One or more lookups of TNM for SEER 77 failed.",
                                            "Extension lookup for SEER 77 failed."})},
        DescribeCase{0x2 | 0x100 | 0x1000, 0, ""}, DescribeCase{0xFFFE, 3, [] {
            // All of bits 1 to 15 are set under mask 3, so only the SEER 1977 group and then the
            // SEER 2000 group are listed; the AJCC bits are dropped.
            return lines({"Something in the SEER Summary Stage 77 calculation failed.",
                          "One or more lookups of TNM for SEER 77 failed.", "Extension lookup for SEER 77 failed.",
                          "Lymph nodes lookup for SEER 77 failed.", "Mets at DX lookup for SEER 77 failed.",
                          "SEER Summary Stage 77 lookup failed.",
                          "Something in the SEER Summary Stage 2000 calculation failed.",
                          "One or more lookups of TNM for SEER 2000 failed.", "Extension lookup for SEER 2000 failed.",
                          "Lymph nodes lookup for SEER 2000 failed.", "Mets at DX lookup for SEER 2000 failed.",
                          "SEER Summary Stage 2000 lookup failed."});
        }()},
        DescribeCase{0x2 | 0x8 | 0x80 | 0x20, 4,
                     lines({"The TNM or Stage Group calculation failed.", "The lookup of T, N, or M for AJCC failed.",
                            "T lookup failed.", "M lookup failed.", "AJCC Stage Group lookup failed.",
                            "An Eval lookup failed.", "N eval lookup failed."})}));

// ---- The derivation ----

class DeriveTest : public ::testing::Test {
protected:
    // DeriveCSStage writes into the shared staging state, so each test starts from a reset one.
    void SetUp() override { resetStagingState(); }
    QString record(const QString& dx, std::vector<std::pair<QString, QString>> more = {})
    {
        // DxDate is added after the caller's values, so dx wins over any DxDate given in more.
        more.push_back({"DxDate", dx});
        return csRecord(layout, more);
    }
    dataobjects::NAACCRInfo layout = csLayout();
    ScriptedStagingLibrary lib;
};

TEST_F(DeriveTest, DiagnosesBefore2004AreRefusedWithoutCallingTheLibrary)
{
    stagingState().CSResult.version = "OLD";
    stagingState().gstrCSMessage = "kept";
    stagingState().gblnCSError = true;
    // The year 2003, the year 9999 and a blank date are all refused. Each refusal clears the error
    // flag but leaves the earlier version and message in place.
    for (const QString dx : {"01152003", "01159999", "        "}) {
        EXPECT_EQ(DeriveCSStage(record(dx), layout, 7, lib), kPre2004Refusal) << dx.toStdString();
        EXPECT_FALSE(stagingState().gblnCSError);
    }
    // The refusal comes before the library is asked, so calculate was never called.
    EXPECT_EQ(lib.calls, 0);
    EXPECT_EQ(stagingState().CSResult.version, "OLD");
    EXPECT_EQ(stagingState().gstrCSMessage, "kept");
    // A short record has no date at all: refused too.
    EXPECT_EQ(DeriveCSStage("X", layout, 7, lib), kPre2004Refusal);

    // 2004 is the first accepted year, and a derivation without failure returns empty text.
    EXPECT_EQ(DeriveCSStage(record("01152004"), layout, 7, lib), "");
    EXPECT_EQ(lib.calls, 1);
}

TEST_F(DeriveTest, InputsAreBlankFilledAndCutAtTheirFields)
{
    DeriveCSStage(record("06012010", {{"PSite", "C50"}, {"HistTypeICDO3", "8500"}, {"CSLymphNodes", "123"}}), layout, 7,
                  lib);
    // PSite is four wide in the layout but five in the library record, so "C50 " arrives as "C50"
    // followed by two blanks.
    EXPECT_EQ(QByteArray(lib.last.pSite, 5), QByteArray("C50  "));
    EXPECT_EQ(QByteArray(lib.last.histTypeICDO3, 4), QByteArray("8500"));
    // CSLymphNodes is three wide in the layout but two in the library record, so "123" arrives cut
    // to "12".
    EXPECT_EQ(QByteArray(lib.last.csLymphNodes, 2), QByteArray("12"));
    EXPECT_EQ(QByteArray(lib.last.csSSF[5], 3), QByteArray("   "));
    EXPECT_EQ(lib.last.ajccT[0], '\0'); // outputs handed over zero
    // Items beyond the end of a record text give blanks.
    const QString cut = record("06012010").left(layout.FieldStart(layout.IndexOfField("CSSSF6")) - 1);
    DeriveCSStage(cut, layout, 7, lib);
    EXPECT_EQ(QByteArray(lib.last.csSSF[5], 3), QByteArray("   "));
}

struct JudgeCase {
    std::int32_t flags;
    int mask;
    bool failed;
};
class DeriveJudgeTest : public DeriveTest, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(DeriveJudgeTest, FlagsAreJudgedUnderTheMask)
{
    lib.flags = GetParam().flags;
    const QString returned = DeriveCSStage(record("06012010"), layout, GetParam().mask, lib);
    EXPECT_EQ(stagingState().gblnCSError, GetParam().failed);
    EXPECT_EQ(returned.isEmpty(), !GetParam().failed);
}

// A derivation counts as failed only when a flag bit belongs to a group the mask switches on. 0x10
// fails under mask 4 but not under 3, and 0x800 fails under 1 but not under 6. Flags 1, 0, -5 and
// 0x10000 never fail under mask 7, and no flags fail under mask 0.
INSTANTIATE_TEST_SUITE_P(Flags, DeriveJudgeTest,
                         ::testing::Values(JudgeCase{1, 7, false}, JudgeCase{0, 7, false}, JudgeCase{-5, 7, false},
                                           JudgeCase{0x10, 4, true}, JudgeCase{0x10, 3, false},
                                           JudgeCase{0x800, 1, true}, JudgeCase{0x800, 6, false},
                                           JudgeCase{0x2 | 0x100, 1, true}, JudgeCase{0x8000, 2, true},
                                           JudgeCase{0x10000, 7, false}, JudgeCase{0xFFFE, 0, false}));

TEST_F(DeriveTest, SuccessTakesVersionMessageAndTheSwitchedOnResults)
{
    lib.message = "line one\nline two";
    EXPECT_EQ(DeriveCSStage(record("06012010"), layout, kComputeSS1977, lib), "");
    const auto& st = stagingState();
    EXPECT_EQ(st.CSResult.version, "T01.02");
    // The library's LF line ends are turned into CRLF in the stored message.
    EXPECT_EQ(st.gstrCSMessage, "line one\r\nline two");
    // With only kComputeSS1977 switched on, the SS1977 code and text are kept, while the AJCC and
    // SS2000 results stay empty.
    EXPECT_EQ(st.CSResult.codes[kDerivedSS1977], "1");
    EXPECT_EQ(st.CSResult.texts[kDerivedSS1977], "L77");
    for (int i : {kDerivedT, kDerivedStageGroup, kDerivedSS2000}) {
        EXPECT_EQ(st.CSResult.codes[i], "");
        EXPECT_EQ(st.CSResult.texts[i], "");
    }
}

TEST_F(DeriveTest, MaskZeroStillCallsTheLibraryAndKeepsNoResult)
{
    // All error bits are set, but with mask 0 none of them is judged. The version and message are
    // still taken from the library, and no code is kept.
    lib.flags = 0xFFFE;
    EXPECT_EQ(DeriveCSStage(record("06012010"), layout, 0, lib), "");
    EXPECT_EQ(lib.calls, 1);
    EXPECT_EQ(stagingState().CSResult.version, "T01.02");
    EXPECT_EQ(stagingState().gstrCSMessage, "calculated");
    for (const auto& c : stagingState().CSResult.codes)
        EXPECT_EQ(c, "");
}

TEST_F(DeriveTest, FailureTextFollowsTheMessageDirectlyAndKeepsTheCodes)
{
    lib.flags = 0x80;
    lib.message = "bad\nstage";
    const QString returned = DeriveCSStage(record("06012010"), layout, 7, lib);
    // The interpretation block follows the message with no line break between them, and each of
    // its lines ends in CRLF.
    EXPECT_EQ(returned, "bad\r\nstage----- Return Code Interpretation -------\r\n"
                        "The TNM or Stage Group calculation failed.\r\nAJCC Stage Group lookup failed.\r\n");
    EXPECT_EQ(stagingState().gstrCSMessage, returned);
    EXPECT_TRUE(stagingState().gblnCSError);
    // A failure still keeps the library's codes in the state; only the writers blank the items.
    EXPECT_EQ(stagingState().CSResult.codes[kDerivedT], "10");
}

TEST_F(DeriveTest, TheDemonstrationLibraryRaisesEachFlagBit)
{
    auto demo = FixtureStagingLibrary::demo();
    for (int n = 1; n <= 15; ++n) {
        // SSF6 values 001 to 015 are each expected to make the demo library fail, and each
        // matching single bit has a text under mask 7.
        DeriveCSStage(record("06012010", {{"CSSSF6", QString::number(n).rightJustified(3, '0')}}), layout, 7, *demo);
        EXPECT_TRUE(stagingState().gblnCSError) << n;
        EXPECT_FALSE(DescribeCSErrors(1 << n, 7).isEmpty());
    }
    // Site C504 with size 015 and extension 100 derives without error and gives T1.
    DeriveCSStage(record("06012010", {{"PSite", "C504"}, {"CSTumorSize", "015"}, {"CSExt", "100"}}), layout, 7, *demo);
    EXPECT_FALSE(stagingState().gblnCSError);
    EXPECT_EQ(stagingState().CSResult.texts[kDerivedT], "T1");
}

// ---- Items ----

TEST(CSItems, DerivedItemsAndTriggers)
{
    // The derived items run 2940 to 3050, as addStageItems numbers them. 2945, which lies between
    // two of them, is not one.
    EXPECT_TRUE(IsCSItem(2940));
    EXPECT_TRUE(IsCSItem(3050));
    EXPECT_FALSE(IsCSItem(2930));
    EXPECT_FALSE(IsCSItem(3060));
    EXPECT_FALSE(IsCSItem(2945));
    // Size, SSF6, histology and site trigger whatever the date, while derived items and grade
    // never do. The diagnosis date triggers only when it holds a full date in 2004 or later.
    for (int item : {2800, 2930, 522, 400})
        EXPECT_TRUE(IsCSTriggerItem(item, "")) << item;
    EXPECT_FALSE(IsCSTriggerItem(2940, ""));
    EXPECT_FALSE(IsCSTriggerItem(440, ""));
    EXPECT_TRUE(IsCSTriggerItem(390, "01152004"));
    EXPECT_FALSE(IsCSTriggerItem(390, "01152003"));
    EXPECT_FALSE(IsCSTriggerItem(390, ""));
    EXPECT_FALSE(IsCSTriggerItem(390, "0115"));
}

// ---- Grid writers ----

namespace {

// Column 0 holds the item name, column 1 the value and column 4 the mark that the writers set to
// "1" on change. A null dx leaves out the date row. Names missing from values get empty strings
// through map operator[].
core::FieldGrid csGrid(const QString& dx, std::map<QString, QString> values = {})
{
    core::FieldGrid g("GridNum2", 1, 5);
    if (!dx.isNull())
        g.addRow({"DxDate", dx, "390", "1", ""});
    for (const char* n : {"CSVer1st", "CSVerLatest", "DerivedTNMFlag", "DerivedSS77Flag", "DerivedSS2000Flag", "DerivedT",
                          "DerivedTDescrip", "DerivedN", "DerivedNDescrip", "DerivedM", "DerivedMDescrip",
                          "DerivedStageGroup", "DerivedSS1977", "DerivedSS2000"})
        g.addRow({n, values[n], "", "", ""});
    return g;
}

QString value(const core::FieldGrid& g, const QString& name)
{
    for (int r = 1; r < g.rows(); ++r)
        if (g.text(r, 0) == name)
            return g.text(r, 1);
    return "<none>";
}

QString mark(const core::FieldGrid& g, const QString& name)
{
    for (int r = 1; r < g.rows(); ++r)
        if (g.text(r, 0) == name)
            return g.text(r, 4);
    return "<none>";
}

// Sets up a successful derivation: version T01.02, and codes "c0" to "c8" for the results the mask
// switches on, with null for the rest. The error flag is not touched after the reset.
void succeed(int mask)
{
    resetStagingState();
    auto& st = stagingState();
    st.CSResult.version = "T01.02";
    for (int i = 0; i < 9; ++i)
        st.CSResult.codes[i] = (mask & ResultMask(i)) ? QString("c%1").arg(i) : QString();
}

} // namespace

TEST(CSGrid, BlankingAlreadyBlankItemsMarksNothingAndLeavesFlagsAsOneBlank)
{
    // An item that is already empty gets no mark, and each flag item comes out as a single blank.
    auto g = csGrid("01152010");
    BlankCSFieldsInGrid(g);
    EXPECT_EQ(value(g, "DerivedTNMFlag"), " ");
    EXPECT_EQ(value(g, "DerivedT"), "");
    for (int r = 1; r < g.rows(); ++r)
        EXPECT_EQ(g.text(r, 4), "");
    // DerivedT holding "10" is emptied and marked. A flag already holding " " keeps its value and
    // gets no mark.
    auto h = csGrid("01152010", {{"DerivedT", "10"}, {"DerivedSS77Flag", " "}});
    BlankCSFieldsInGrid(h);
    EXPECT_EQ(mark(h, "DerivedT"), "1");
    EXPECT_EQ(mark(h, "DerivedSS77Flag"), "");
}

TEST(CSGrid, Before2004OrYear9999NothingIsWritten)
{
    succeed(7);
    // The grid holds dates in MM/DD/YYYY form. The year 2003 and the year 9999 both stop the
    // writer before any item changes.
    for (const QString dx : {"01/15/2003", "01/15/9999"}) {
        auto g = csGrid(dx);
        WriteCSFieldsInGrid(g, 7);
        EXPECT_EQ(value(g, "CSVerLatest"), "");
        EXPECT_EQ(value(g, "DerivedT"), "");
    }
}

TEST(CSGrid, SuccessWithSS1977WritesItsFlagAndCodeAndEmptiesTheRest)
{
    succeed(kComputeSS1977);
    // CSVer1st already has a value, so it stays unchanged and unmarked. The SS1977 flag becomes 1
    // and the other two flags a blank. Results the mask leaves off are emptied and marked.
    auto g = csGrid("01/15/2010", {{"CSVer1st", "OLDVER"}, {"DerivedT", "99"}});
    WriteCSFieldsInGrid(g, kComputeSS1977);
    EXPECT_EQ(value(g, "CSVer1st"), "OLDVER");
    EXPECT_EQ(mark(g, "CSVer1st"), "");
    EXPECT_EQ(value(g, "CSVerLatest"), "T01.02");
    EXPECT_EQ(value(g, "DerivedSS77Flag"), "1");
    EXPECT_EQ(value(g, "DerivedTNMFlag"), " ");
    EXPECT_EQ(value(g, "DerivedSS2000Flag"), " ");
    EXPECT_EQ(value(g, "DerivedSS1977"), "c7");
    EXPECT_EQ(value(g, "DerivedT"), "");
    EXPECT_EQ(mark(g, "DerivedT"), "1");
    EXPECT_EQ(mark(g, "DerivedSS2000"), "1");
}

TEST(CSGrid, VersionGoesIntoAnEmptyFirstVersionButNotIntoABlankOne)
{
    succeed(7);
    // Only an empty CSVer1st counts as missing. A single blank is kept, and no version is written
    // over it.
    auto empty = csGrid("01/15/2010");
    WriteCSFieldsInGrid(empty, 7);
    EXPECT_EQ(value(empty, "CSVer1st"), "T01.02");
    EXPECT_EQ(mark(empty, "CSVer1st"), "1");
    auto blank = csGrid("01/15/2010", {{"CSVer1st", " "}});
    WriteCSFieldsInGrid(blank, 7);
    EXPECT_EQ(value(blank, "CSVer1st"), " ");
}

TEST(CSGrid, FailureBlanksTheDerivedItemsButWritesTheVersion)
{
    succeed(7);
    // On failure the latest version is still written. The derived items are emptied and their
    // flags set to a blank.
    stagingState().gblnCSError = true;
    auto g = csGrid("01/15/2010", {{"DerivedT", "10"}});
    WriteCSFieldsInGrid(g, 7);
    EXPECT_EQ(value(g, "CSVerLatest"), "T01.02");
    EXPECT_EQ(value(g, "DerivedT"), "");
    EXPECT_EQ(value(g, "DerivedTNMFlag"), " ");
    EXPECT_EQ(mark(g, "DerivedSS2000"), "1");
}

TEST(CSGrid, AGridWithoutDateIsWrittenWithoutTheYearTest)
{
    succeed(7);
    // With no date row the year check has nothing to stop it, and the results are written as on
    // success.
    auto g = csGrid(QString());
    WriteCSFieldsInGrid(g, 7);
    EXPECT_EQ(value(g, "DerivedT"), "c0");
    EXPECT_EQ(value(g, "DerivedTNMFlag"), "1");
}

TEST(CSGrid, SlotFormsGoThroughTheCaseEditorAndReportFailures)
{
    auto prompts = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompts);
    // With no slot function set, BlankCSFields reports through the prompter instead of touching a
    // grid.
    setCaseEditorGridSlot({});
    BlankCSFields(0);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text(),
              "Error occurred in blanking out CS fields.\r\nThe case editor is not available.(5)");
    EXPECT_EQ(prompts->messages()[0].title(), "Quendle");

    auto g = csGrid("01/15/2010", {{"DerivedT", "10"}});
    int askedSlot = -1;
    // Once a slot function is set, the slot number passed to BlankCSFields reaches it unchanged,
    // and the blanking happens on the grid it returns.
    setCaseEditorGridSlot([&](int slot) -> core::FieldGrid& {
        askedSlot = slot;
        return g;
    });
    BlankCSFields(2);
    EXPECT_EQ(askedSlot, 2);
    EXPECT_EQ(value(g, "DerivedT"), "");
    setCaseEditorGridSlot({});
    WriteCSFieldsToGrid(0);
    // WriteCSFieldsToGrid also reports a missing case editor; only the first line of its text is
    // checked.
    EXPECT_EQ(prompts->lastMessage().text().section("\r\n", 0, 0), "Error occurred writing the derived values to fields.");
    ui::setPrompter(nullptr);
}

// ---- Record text ----

class CSBuffer : public ::testing::Test {
protected:
    dataobjects::NAACCRInfo layout = csLayout();
    std::map<QString, QString> set;
    CSFieldSetter setter()
    {
        // Records each value the writer passes to the object side under the item's name, so tests
        // can compare it with the record text.
        return [this](int i, const QString& v) { set[layout.FieldName(i)] = v; };
    }
};

TEST_F(CSBuffer, SuccessWithSS1977WritesItsCodeAndBlanksTheRest)
{
    succeed(kComputeSS1977);
    QString r = csRecord(layout, {{"DxDate", "01152010"}, {"DerivedT", "99"}, {"CSVer1st", "ABCDEF"}});
    // CSVer1st already holds text, so it is neither written nor passed to the setter.
    // DerivedSS1977 is one wide, so "c7" is cut to "c". DerivedT goes to two blanks in both
    // places.
    WriteCSFieldsToBuffer(r, setter(), layout, kComputeSS1977);
    EXPECT_EQ(item(layout, r, "DerivedSS77Flag"), "1");
    EXPECT_EQ(item(layout, r, "DerivedTNMFlag"), " ");
    EXPECT_EQ(item(layout, r, "DerivedSS1977"), "c");
    EXPECT_EQ(set["DerivedSS1977"], "c");
    EXPECT_EQ(item(layout, r, "DerivedT"), "  ");
    EXPECT_EQ(set["DerivedT"], "  ");
    EXPECT_EQ(item(layout, r, "CSVer1st"), "ABCDEF");
    EXPECT_EQ(set.count("CSVer1st"), 0u);
    EXPECT_EQ(item(layout, r, "CSVerLatest"), "T01.02");
}

TEST_F(CSBuffer, ResultCodesAreJustifiedAndAShortVersionLeavesNoStaleTail)
{
    succeed(7);
    stagingState().CSResult.version = "V2";
    stagingState().CSResult.codes[kDerivedStageGroup] = "5";
    QString r = csRecord(layout, {{"DxDate", "01152010"}, {"CSVer1st", "      "}, {"CSVerLatest", "OLDVER"}});
    // Codes are right-justified with zeros, so "5" in the two-wide DerivedStageGroup becomes "05".
    // The version is blank-padded to six, so "OLDVER" leaves no tail. Here six blanks in CSVer1st
    // count as empty, and the version is written into it.
    WriteCSFieldsToBuffer(r, setter(), layout, 7);
    EXPECT_EQ(item(layout, r, "CSVer1st"), "V2    ");
    EXPECT_EQ(item(layout, r, "CSVerLatest"), "V2    ");
    EXPECT_EQ(item(layout, r, "DerivedStageGroup"), "05");
}

TEST_F(CSBuffer, AVersionLongerThanItsItemReachesRecordAndObjectAlike)
{
    succeed(7);
    stagingState().CSResult.version = "LIB 02.05.50";
    QString r = csRecord(layout, {{"DxDate", "01152010"}, {"CSVer1st", "      "}});
    // The twelve-character version is cut to its six-wide item, and the setter receives the cut
    // text.
    WriteCSFieldsToBuffer(r, setter(), layout, 7);
    EXPECT_EQ(item(layout, r, "CSVer1st"), "LIB 02");
    EXPECT_EQ(set["CSVer1st"], "LIB 02");
    EXPECT_EQ(set["CSVerLatest"], "LIB 02");
}

TEST_F(CSBuffer, FailureWritesOnlyTheVersionsAndEarlyDiagnosesNothing)
{
    succeed(7);
    stagingState().gblnCSError = true;
    QString r = csRecord(layout, {{"DxDate", "01152010"}, {"DerivedT", "99"}});
    // On failure only the versions change, and DerivedT keeps "99".
    WriteCSFieldsToBuffer(r, setter(), layout, 7);
    EXPECT_EQ(item(layout, r, "DerivedT"), "99");
    EXPECT_EQ(item(layout, r, "CSVerLatest"), "T01.02");

    stagingState().gblnCSError = false;
    set.clear();
    QString early = csRecord(layout, {{"DxDate", "01152003"}});
    const QString before = early;
    // A 2003 diagnosis leaves the record identical and never calls the setter.
    WriteCSFieldsToBuffer(early, setter(), layout, 7);
    EXPECT_EQ(early, before);
    EXPECT_TRUE(set.empty());
}

// ---- The linkage runs' call ----

#include "main/core/CoreState.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/staging/frmCollabResult.h"

namespace {
class StageConsolidated : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        // Each test gets the case tables for csLayout, one medical summary row with MedRefID 7,
        // mask 7 and the scripted library. tumor is loaded for 7 through the factory.
        RegistryTest::SetUp();
        layout = std::make_shared<dataobjects::NAACCRInfo>(csLayout());
        dataobjects::createCaseTables(conn(), *layout);
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID) VALUES (7, 1)");
        useAsMain(layout);
        edits::editState().giCSCalculation = 7;
        resetStagingState();
        setStagingLibrary(lib);
        factory = std::make_unique<dataobjects::RecordObjectFactory>(sharedConn(), layout);
        tumor = factory->GetTumors(7, -1);
    }
    void TearDown() override
    {
        // The library and mask are cleared, and the tumour and factory are dropped before the
        // registry is torn down, so later tests do not inherit them.
        setStagingLibrary(nullptr);
        edits::editState().giCSCalculation = 0;
        tumor.reset();
        factory.reset();
        RegistryTest::TearDown();
    }
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    std::shared_ptr<ScriptedStagingLibrary> lib = std::make_shared<ScriptedStagingLibrary>();
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
    std::unique_ptr<dataobjects::Tumor> tumor;
};
QUENDLE_DB_TEST(StageConsolidated);
} // namespace

TEST_P(StageConsolidated, SuccessWritesTextAndTumourFailureReportsTheText)
{
    QString record = csRecord(*layout, {{"DxDate", "01152010"}});
    // StageConsolidatedRecord writes the results into the record text and into the tumour object.
    auto outcome = StageConsolidatedRecord(record, *tumor);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(item(*layout, record, "DerivedT"), "10");
    EXPECT_EQ(tumor->Fields("DerivedT").value_or(""), "10");
    EXPECT_EQ(tumor->Fields("CSVerLatest").value_or(""), "T01.02");

    // Bit 0x800 fails the SS1977 lookup under mask 7. The error text names that lookup, and
    // DerivedT in the record is blanked.
    lib->flags = 0x800;
    QString failing = csRecord(*layout, {{"DxDate", "01152010"}});
    outcome = StageConsolidatedRecord(failing, *tumor);
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.errorText.contains("SEER Summary Stage 77 lookup failed."));
    EXPECT_EQ(item(*layout, failing, "DerivedT"), "  ");

    QString early = csRecord(*layout, {{"DxDate", "01152003"}});
    // A 2003 diagnosis is refused without being reported as a failure.
    outcome = StageConsolidatedRecord(early, *tumor);
    EXPECT_FALSE(outcome.failed);
}

// A new registry: the delivered default abstract configuration switches every derivation on.
TEST_P(StageConsolidated, ANewRegistryDerivesAllThreeStages)
{
    core::testing::applyMainSchema(conn()); // the delivered tables and rows
    // The mask is cleared first, so the result shows LoadDefaultConfigs switching all three
    // derivations on.
    edits::editState().giCSCalculation = 0;
    edits::LoadDefaultConfigs(conn());
    QString record = csRecord(*layout, {{"DxDate", "01152010"}});
    EXPECT_FALSE(StageConsolidatedRecord(record, *tumor).failed);
    struct Expected {
        const char* item;
        const char* value;
    };
    // Each expected value is the scripted library's code for that item, trimmed of blanks, and
    // each flag is 1.
    for (const Expected& e :
         {Expected{"DerivedT", "10"}, Expected{"DerivedStageGroup", "10"}, Expected{"DerivedSS1977", "1"},
          Expected{"DerivedSS2000", "2"}, Expected{"DerivedTNMFlag", "1"}, Expected{"DerivedSS77Flag", "1"},
          Expected{"DerivedSS2000Flag", "1"}})
        EXPECT_EQ(item(*layout, record, e.item).trimmed(), e.value) << e.item;
}

// ---- The case editor's steps over a grid slot ----

namespace {
class GridStaging : public ::testing::Test {
protected:
    // Installs the layout in the core state, mask 7, the scripted library and the scripted
    // prompter. TearDown undoes each of these so later tests start clean.
    void SetUp() override
    {
        core::resetCoreState();
        core::coreState().gobjLayout = layout;
        edits::editState().giCSCalculation = 7;
        resetStagingState();
        setStagingLibrary(lib);
        ui::setPrompter(prompts);
    }
    void TearDown() override
    {
        ui::setPrompter(nullptr);
        setStagingLibrary(nullptr);
        edits::editState().giCSCalculation = 0;
        core::resetCoreState();
    }
    QString record(const QString& dx) { return csRecord(*layout, {{"DxDate", dx}, {"PSite", "C509"}}); }
    std::shared_ptr<dataobjects::NAACCRInfo> layout = std::make_shared<dataobjects::NAACCRInfo>(csLayout());
    std::shared_ptr<ScriptedStagingLibrary> lib = std::make_shared<ScriptedStagingLibrary>();
    std::shared_ptr<ui::ScriptedPrompter> prompts = std::make_shared<ui::ScriptedPrompter>();
};
} // namespace

// DeriveStageIntoGrid takes a record text, where a null text means there is none, and a callback
// that shows the result. The refusal is judged on the record text, not on the grid's own date. A
// refused record gives the one refusal message with no library call, no show and an untouched
// grid. Success shows once and writes T as "10". A failure still shows the result, then reports
// kCSErrorsBlanked and leaves DerivedT empty.
TEST_F(GridStaging, TheStageKeyDerivesShowsAndWritesOrRefusesEarlyDiagnoses)
{
    struct Case {
        QString record;   // "patient": no record text
        std::int32_t flags;
        bool derived;
        QString message;  // the one message shown; empty none
        QString derivedT; // the grid's DerivedT afterwards
    };
    const std::vector<Case> cases{
        {"01152003", 1, false, kPre2004Refusal, "99"},
        {"99999999", 1, false, kPre2004Refusal, "99"},
        {"patient", 1, false, kPre2004Refusal, "99"},
        {"01152010", 1, true, "", "10"},
        {"01152010", 0x2, true, kCSErrorsBlanked, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.record + " " + QString::number(c.flags)).toStdString());
        prompts->clear();
        lib->calls = 0;
        lib->flags = c.flags;
        auto g = csGrid("01/15/2010", {{"DerivedT", "99"}});
        int shown = 0;
        const bool derived =
            DeriveStageIntoGrid(g, c.record == "patient" ? QString() : record(c.record), [&] { ++shown; });
        EXPECT_EQ(derived, c.derived);
        EXPECT_EQ(shown, c.derived ? 1 : 0);
        EXPECT_EQ(lib->calls, c.derived ? 1 : 0);
        EXPECT_EQ(value(g, "DerivedT"), c.derivedT);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts->messages().empty());
        } else {
            ASSERT_EQ(prompts->messages().size(), 1u);
            EXPECT_EQ(prompts->messages()[0].text(), c.message);
            EXPECT_EQ(prompts->messages()[0].title(), "Quendle");
        }
    }
}

TEST_F(GridStaging, TheResultWindowShowsTheReturnedTextAsItsMessage)
{
    auto g = csGrid("01/15/2010");
    QString shownMessage = "<not shown>";
    // The callback runs after the derivation, so ResultView reads the new state.
    DeriveStageIntoGrid(g, record("01152010"), [&] { shownMessage = ResultView(7).message; });
    EXPECT_EQ(shownMessage, ""); // a derivation without failure returns no text
    EXPECT_EQ(value(g, "CSVerLatest"), "T01.02");

    lib->flags = 0x2;
    DeriveStageIntoGrid(g, record("01152010"), [&] { shownMessage = ResultView(7).message; });
    // On failure the state's message carries the interpretation text, so the window shows it.
    EXPECT_TRUE(shownMessage.contains("T lookup failed.")) << shownMessage.toStdString();
}

// With derive false, StageGridBeforeSave blanks the grid without calling the library. With derive
// true it derives and writes, and a failure returns false with DerivedT emptied. Every case marks
// DerivedT, and none of them shows a message.
TEST_F(GridStaging, BeforeASaveTheGridIsDerivedOrBlanked)
{
    struct Case {
        bool derive;
        std::int32_t flags;
        bool ok;
        int calls;
        QString derivedT;
    };
    const std::vector<Case> cases{
        {false, 1, true, 0, ""},
        {true, 1, true, 1, "10"},
        {true, 0x80, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.derive).arg(c.flags).toStdString());
        lib->calls = 0;
        lib->flags = c.flags;
        auto g = csGrid("01/15/2010", {{"DerivedT", "99"}});
        EXPECT_EQ(StageGridBeforeSave(g, record("01152010"), c.derive), c.ok);
        EXPECT_EQ(lib->calls, c.calls);
        EXPECT_EQ(value(g, "DerivedT"), c.derivedT);
        EXPECT_EQ(mark(g, "DerivedT"), "1");
    }
    EXPECT_TRUE(prompts->messages().empty());
}
