/*
 * Checks how LoadMatchingParameters and LoadConsolidationParameters read the matching and
 * consolidation tables that setup delivers. Each test edits or rebuilds those tables and then
 * inspects the loaded values and any messages. A scripted prompter captures the messages shown for
 * the matching table. Consolidation failures are caught as AppError, and tests check their number
 * and source. QUENDLE_DB_TEST instantiates the parameterised tests.
 */
#include "main/linkage/LinkageSettings.h"
#include "main/linkage/tests/LinkageFixture.h"
#include "testsupport/ExpectAppError.h"

#include "platform/db/Connection.h"
#include "platform/ui/ScriptedPrompter.h"

namespace quendle::linkage {
namespace {

using testsupport::caughtAppError;

// Installs a scripted prompter so messages can be read and answered. TearDown removes it before
// the database teardown.
class LinkageSettingsTest : public testing::LinkageDbTest {
protected:
    void SetUp() override
    {
        LinkageDbTest::SetUp();
        m_prompter = std::make_shared<ui::ScriptedPrompter>();
        ui::setPrompter(m_prompter);
    }
    void TearDown() override
    {
        ui::setPrompter(nullptr);
        LinkageDbTest::TearDown();
    }
    // Every column is a QVariant, so a test can put a typed NULL in any of them.
    void addRow(const QVariant& field, const QVariant& weight, const QVariant& missing, const QVariant& exact,
                const QVariant& comparator, const QVariant& alias, const QVariant& ignore)
    {
        conn().execute("INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, "
                       "StringComparatorParam, AliasName, ignore) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {field, weight, missing, exact, comparator, alias, ignore});
    }
    // A QVariant built from a type but no value is a null of that type, so the INSERT binds NULL
    // as an integer or as text.
    static QVariant null() { return QVariant(QMetaType(QMetaType::Int)); }
    static QVariant nullText() { return QVariant(QMetaType(QMetaType::QString)); }
    std::shared_ptr<ui::ScriptedPrompter> m_prompter;
};

TEST_P(LinkageSettingsTest, LoadsTheDeliveredRows)
{
    std::vector<MatchingParameter> list;
    LoadMatchingParameters(conn(), list);
    EXPECT_TRUE(m_prompter->messages().empty());
    // The delivered table has eight rows, and SOCSEC is exact-match with comparator 6 and no
    // alias.
    ASSERT_EQ(list.size(), 8u);
    const auto ssn = std::find_if(list.begin(), list.end(), [](const auto& p) { return p.FieldName == "SOCSEC"; });
    ASSERT_NE(ssn, list.end());
    EXPECT_EQ(ssn->ExactMatch, 1);
    EXPECT_EQ(ssn->StringComparatorParam, 6);
    EXPECT_TRUE(ssn->AliasName.isEmpty());

    LinkageSettings s;
    LoadConsolidationParameters(conn(), s);
    EXPECT_TRUE(s.gblnLinkDuringImport);
    EXPECT_TRUE(s.gblnConsolidateDuringImport);
    // The thresholds are checked only by their order: sure above potential, potential above zero.
    EXPECT_GT(s.giSurePatientMatch, s.giPotentialPatientMatch);
    EXPECT_GT(s.giPotentialPatientMatch, 0);
    EXPECT_GT(s.giScoreDifferenceForPatientLink, 0);
    EXPECT_FALSE(s.gblnVoidDuplicateAbstract);
    EXPECT_TRUE(s.gblnViewUnconsolidatedAbstracts);
}

TEST_P(LinkageSettingsTest, RowsWithAnEmptyIgnoreAreNotReadAndEmptyColumnsTakeTheirDefaults)
{
    conn().execute("DELETE FROM tblMatchingParameters");
    addRow("LastName", 10, nullText(), 0, null(), nullText(), 0);
    addRow("FirstName", 5, "X", 0, 2, "NameAlias", null()); // ignore empty: not read
    addRow("SEX", 1, "9", 0, 0, nullText(), 1);              // ignored
    std::vector<MatchingParameter> list;
    LoadMatchingParameters(conn(), list);
    // Only the row with ignore 0 is read. A NULL ignore drops a row just as ignore 1 does.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].FieldName, "LastName");
    EXPECT_EQ(list[0].Weight, 10.0);
    // A NULL MissingValues becomes kNoMissingValues rather than an empty string. A NULL comparator
    // reads as 0 and a NULL alias as an empty string.
    EXPECT_EQ(list[0].MissingValues, QString::fromLatin1(kNoMissingValues));
    EXPECT_EQ(list[0].StringComparatorParam, 0);
    EXPECT_EQ(list[0].AliasName, QString());
}

TEST_P(LinkageSettingsTest, AnUnusableRowIsShownAndTheRowsBeforeItStay)
{
    struct Case {
        const char* name;
        QVariant field, weight, exact;
        QString message;
    };
    // Each case puts a NULL in one required column of the second row. The message names that
    // column and ends with number 94.
    const Case cases[] = {
        {"empty field", nullText(), 1, 0, "Error reading matching parameters table.\nInvalid use of Null (FieldName).(94)"},
        {"empty weight", "SEX", null(), 0, "Error reading matching parameters table.\nInvalid use of Null (Weight).(94)"},
        {"empty exact", "SEX", 1, null(), "Error reading matching parameters table.\nInvalid use of Null (ExactMatch).(94)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("DELETE FROM tblMatchingParameters");
        addRow("LastName", 10, nullText(), 0, 4, nullText(), 0);
        addRow(c.field, c.weight, nullText(), c.exact, 0, nullText(), 0);
        // Answers the critical message with OK so the load can return.
        m_prompter->answer(ui::Answer::OK);
        std::vector<MatchingParameter> list;
        LoadMatchingParameters(conn(), list);
        ASSERT_FALSE(m_prompter->messages().empty());
        EXPECT_EQ(m_prompter->lastMessage().text(), c.message);
        EXPECT_EQ(m_prompter->lastMessage().title(), "Quendle");
        EXPECT_EQ(m_prompter->lastMessage().icon(), ui::Icon::Critical);
        // The LastName row read before the bad row stays in the list, and reading stops at the bad
        // row.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].FieldName, "LastName");
    }
}

// A missing table is reported with a single message under the same heading rather than thrown, and
// the list stays empty.
TEST_P(LinkageSettingsTest, AMissingMatchingTableIsShown)
{
    conn().dropTable("tblMatchingParameters");
    m_prompter->answer(ui::Answer::OK);
    std::vector<MatchingParameter> list;
    LoadMatchingParameters(conn(), list);
    ASSERT_EQ(m_prompter->messages().size(), 1u);
    EXPECT_TRUE(m_prompter->lastMessage().text().startsWith("Error reading matching parameters table.\n"));
    EXPECT_TRUE(list.empty());
}

// With no tblQndParameters row, the VoidDuplicateAbstract value of 1 from tblFnkParameters holds
// and the view setting stays true. A Qnd row of zeros then overrides both on the same settings
// object.
TEST_P(LinkageSettingsTest, WithoutAQndRowTheVoidSettingOfTheFirstTableHolds)
{
    conn().execute("UPDATE tblFnkParameters SET VoidDuplicateAbstract = 1");
    conn().execute("DELETE FROM tblQndParameters");
    LinkageSettings s;
    LoadConsolidationParameters(conn(), s);
    EXPECT_TRUE(s.gblnVoidDuplicateAbstract);
    EXPECT_TRUE(s.gblnViewUnconsolidatedAbstracts);

    conn().execute("INSERT INTO tblQndParameters (VoidDuplicateAbstract, ViewUnconsolidatedAbstracts) VALUES (0, 0)");
    LoadConsolidationParameters(conn(), s);
    EXPECT_FALSE(s.gblnVoidDuplicateAbstract);
    EXPECT_FALSE(s.gblnViewUnconsolidatedAbstracts);
}

// Rebuilds the table with text columns. The non-numeric 'yes' reads as false even though the Fnk
// table says 1, and a NULL view setting reads as false.
TEST_P(LinkageSettingsTest, ANonNumericVoidSettingIsFalse)
{
    conn().dropTable("tblQndParameters");
    conn().exec("CREATE TABLE tblQndParameters (VoidDuplicateAbstract VARCHAR(10), "
                "ViewUnconsolidatedAbstracts VARCHAR(10), CSCalculation SMALLINT)");
    conn().execute("INSERT INTO tblQndParameters VALUES ('yes', NULL, 0)");
    conn().execute("UPDATE tblFnkParameters SET VoidDuplicateAbstract = 1");
    LinkageSettings s;
    LoadConsolidationParameters(conn(), s);
    EXPECT_FALSE(s.gblnVoidDuplicateAbstract);
    EXPECT_FALSE(s.gblnViewUnconsolidatedAbstracts);
}

// Rebuilds tblFnkParameters with plain INTEGER columns so that NULLs and large values can be
// stored.
TEST_P(LinkageSettingsTest, AnEmptyOrOversizedIntegerFailsAfterTheSettingsBeforeIt)
{
    conn().dropTable("tblFnkParameters");
    conn().exec("CREATE TABLE tblFnkParameters (LinkDuringImport INTEGER, ConsolidateDuringImport INTEGER, "
                "ManualLinkInPending INTEGER, ManualConsolidateInPending INTEGER, SurePatientMatch INTEGER, "
                "PotentialPatientMatch INTEGER, ScoreDifferenceForPatientLink INTEGER, VoidDuplicateAbstract INTEGER)");
    // The values -1, 1, 2 and -1 all read as true. The NULL SurePatientMatch then raises 94 from
    // LoadConsolidationParameters, and giPotentialPatientMatch, read after it, stays 0.
    conn().execute("INSERT INTO tblFnkParameters VALUES (-1, 1, 2, -1, NULL, 60, 5, 0)");
    LinkageSettings s;
    AppError e = caughtAppError([&] { LoadConsolidationParameters(conn(), s); });
    EXPECT_EQ(e.number(), 94);
    EXPECT_EQ(e.source(), "LoadConsolidationParameters");
    EXPECT_TRUE(s.gblnLinkDuringImport);
    EXPECT_TRUE(s.gblnConsolidateDuringImport);
    EXPECT_TRUE(s.gblnManualLinkInPending);
    EXPECT_TRUE(s.gblnManualConsolidateInPending);
    EXPECT_EQ(s.giPotentialPatientMatch, 0);

    // SurePatientMatch 90 is stored before the oversized PotentialPatientMatch of 40000 raises
    // error 6.
    conn().execute("UPDATE tblFnkParameters SET SurePatientMatch = 90, PotentialPatientMatch = 40000");
    e = caughtAppError([&] { LoadConsolidationParameters(conn(), s); });
    EXPECT_EQ(e.number(), 6);
    EXPECT_EQ(s.giSurePatientMatch, 90);

    // Unlike the matching table, a missing consolidation table is thrown rather than shown.
    conn().dropTable("tblFnkParameters");
    EXPECT_NE(caughtAppError([&] { LoadConsolidationParameters(conn(), s); }).number(), 0);
}

QUENDLE_DB_TEST(LinkageSettingsTest);

} // namespace
} // namespace quendle::linkage
