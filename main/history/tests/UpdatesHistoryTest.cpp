/*
 * Tests updates history: the header for a patient, tumour or abstract (identification, date
 * created, date last updated), the ICULOG rows, the grid lines, the bound report and frmUpdateLog.
 * The fixture stores dates as yyyymmdd text and leaves some empty to show the "//" form. It gives
 * abstract 102 no third-table row so its header fails. It writes six ICULOG entries whose CaseID
 * appears in padded and plain forms and whose modification day equals the entry id.
 */
#include "main/core/CoreState.h"
#include "main/history/UpdatesHistory.h"
#include "main/history/frmUpdateLog.h"
#include "main/history/tests/HistoryFixture.h"
#include "platform/error/AppError.h"
#include "platform/report/Paginator.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/QtPrinters.h"

#include <QTableWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;

namespace {

class UpdatesHistoryTest : public quendle::history::testing::HistoryDb {
protected:
    void SetUp() override
    {
        HistoryDb::SetUp();
        // Stored as yyyymmdd text; the header shows 01/05/2024, and an empty value shows as "//".
        conn().execute("INSERT INTO PATIENTS (PatientID, DATECREATED) VALUES (1234, '20240105')");
        conn().execute("INSERT INTO PATIENTS_2 (PatientID, DatePtUpdated) VALUES (1234, '20240210')");
        conn().execute("INSERT INTO PATIENTS (PatientID, DATECREATED) VALUES (55, '')");
        conn().execute("INSERT INTO PATIENTS_2 (PatientID) VALUES (55)");
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr, DATECREATED) VALUES (7, 1234, '01', '20240105')");
        conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID, DateTumUpdated) VALUES (7, '')");
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, DATECREATED) VALUES (101, 1234, '20240106')");
        conn().execute("INSERT INTO ABSTRACTS_3 (AbsRefID, DateFacUpdated) VALUES (101, '20240301')");
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, DATECREATED) VALUES (102, 1234, '20240106')");
        const struct {
            int id;
            const char* caseId;
            const char* seq;
            const char* table;
            const char* field;
        } log[] = {{4, "00001234", nullptr, "P", "RACE1"}, {2, "1234", nullptr, "P", "SEX"},
                   {3, "00001234", "01", "M", "PSITE"},    {5, "101", nullptr, "A", "REPHOSP"},
                   {6, "00009999", nullptr, "P", "SEX"},   {7, "00001234", "02", "M", "PSITE"}};
        // SEQTUM is bound as NULL when no sequence is given; every entry's new value is the
        // literal text <NULL>.
        for (const auto& l : log)
            conn().execute("INSERT INTO ICULOG (ZURLogID, CaseID, SEQTUM, UserID, DateModified, DBTABLE, fieldname, "
                           "OldValue, NewValue) VALUES (?, ?, ?, 'ABC', ?, ?, ?, 'old', '<NULL>')",
                           {l.id, l.caseId, l.seq ? QVariant(l.seq) : QVariant(), QDate(2024, 2, l.id), l.table, l.field});
    }
    // Gathers the Fieldname of each row in the order loaded.
    QStringList fields(const report::DataTable& rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, "Fieldname").toString();
        return out;
    }
};

TEST_P(UpdatesHistoryTest, RecordsOfEachKind)
{
    const struct {
        HistoryRecord record;
        QStringList identification;
        QString created, updated;
        QStringList fields;
    } cases[] = {
        // The case number is found in both its stored forms, rows in the order written.
        {{"1234", "P", 1234}, {"PatientID: 1234"}, "01/05/2024", "02/10/2024", {"SEX", "RACE1"}},
        {{"1", "M", 1234}, {"PatientID: 1234", "Seq: 1"}, "01/05/2024", "//", {"PSITE"}},
        {{" 101 ", "A", 1234}, {"AbsRefID: 101"}, "01/06/2024", "03/01/2024", {"REPHOSP"}},
        {{"55", "P", 55}, {"PatientID: 55"}, "//", "//", {}},
    };
    for (const auto& c : cases) {
        const HistoryHeader h = loadHistoryHeader(conn(), c.record);
        EXPECT_EQ(h.identification, c.identification) << c.record.kind.toStdString();
        EXPECT_EQ(h.dateCreated, c.created);
        EXPECT_EQ(h.dateLastUpdated, c.updated);
        EXPECT_EQ(fields(loadHistoryRows(conn(), c.record)), c.fields) << c.record.kind.toStdString();
    }
    // An abstract without its third table, an unknown kind: no header row.
    EXPECT_THROW(loadHistoryHeader(conn(), {"102", "A", 1234}), AppError);
    EXPECT_THROW(loadHistoryHeader(conn(), {"1234", "X", 1234}), AppError);
}

TEST_P(UpdatesHistoryTest, GridLinesAndTheReport)
{
    const HistoryRecord record{"1234", "P", 1234};
    const HistoryHeader h = loadHistoryHeader(conn(), record);
    const report::DataTable rows = loadHistoryRows(conn(), record);
    // One bold title line plus one line per row, so 2 rows give 3 lines; field names carry a
    // leading space.
    const std::vector<HistoryLine> lines = historyRowLines(rows);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].cells, (QStringList{" Field ", " Old Value", " New Value", "Last Modified", "User ID"}));
    EXPECT_TRUE(lines[0].boldAll);
    EXPECT_EQ(lines[1].cells.mid(0, 3), (QStringList{" SEX", "old", "<NULL>"}));
    // A table with the columns but no rows gives one no-updates line.
    EXPECT_EQ(historyRowLines(report::DataTable(rows.columns()))[0].cells, QStringList{" No updates"});
    EXPECT_EQ(historyHeaderLines(h)[3].cells, QStringList{" Updates History"});

    report::ReportDefinition r = bindCaseHistory(h, rows);
    // A fixed print time and the C locale keep the pages the same on every run.
    const report::Document doc = report::paginate(r, QDateTime(QDate(2026, 3, 4), QTime(9, 0)), QLocale::c());
    EXPECT_EQ(doc.textsOf("lblIDName"), QStringList{"PatientID"});
    EXPECT_EQ(doc.textsOf("lblID"), QStringList{"1234"});
    EXPECT_EQ(doc.textsOf("lblDateCreated"), QStringList{"01/05/2024"});
    EXPECT_EQ(doc.textsOf("txtFieldName"), (QStringList{"SEX", "RACE1"}));
    EXPECT_EQ(doc.textsOf("txtNewValue"), (QStringList{"<NULL>", "<NULL>"}));
    EXPECT_EQ(doc.textsOf("txtUserID"), (QStringList{"ABC", "ABC"}));
    const HistoryHeader tumour = loadHistoryHeader(conn(), {"1", "M", 1234});
    // A tumour's id combines the patient and sequence names, and their values.
    EXPECT_EQ(tumour.idName, "PatientID, SeqNumCentr");
    EXPECT_EQ(tumour.idValue, "1234, 01");
}

TEST_P(UpdatesHistoryTest, Window)
{
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    ui::ScriptedPrompter prompter;
    frmUpdateLog w(prompter);
    // Printing before any history has been shown gives an error message.
    w.cmdPrint_Click();
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error occurred while printing the case history.\n"));
    w.ShowLog("1234", "P", 1234);
    // The 7 rows are 4 header lines, the column titles and 2 updates, so SEX is on row 5.
    EXPECT_EQ(w.MSFlexGrid1->rowCount(), 7);
    EXPECT_EQ(w.MSFlexGrid1->item(0, 0)->text(), "PatientID: 1234");
    EXPECT_TRUE(w.MSFlexGrid1->item(0, 0)->font().bold());
    EXPECT_EQ(w.MSFlexGrid1->item(5, 0)->text(), " SEX");
    w.ShowLog("102", "A", 1234);
    // A failed load empties the grid and shows a message with no icon.
    EXPECT_EQ(w.MSFlexGrid1->rowCount(), 0);
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error loading grid.\n"));
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::None);
    core::resetCoreState();
}

QUENDLE_DB_TEST(UpdatesHistoryTest);

} // namespace
