/*
 * Tests linkage history. It checks the lines built from REKEYLOG for a tumour or an abstract of
 * one case, newest first and under an identifying header. It also checks how frmLinkagesLog shows
 * those lines in a three-column grid. The fixture seeds patient 1234 with tumour 7 at sequence 01
 * and tumour 8 at sequence 02. Only tumour 7 has a second-table row. Abstract 101 has a
 * third-table row, and five actions fall on different days in March 2024.
 */
#include "main/core/CoreState.h"
#include "main/history/LinkagesHistory.h"
#include "main/history/frmUpdateLog.h"
#include "main/history/tests/HistoryFixture.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/QtPrinters.h"

#include <QLocale>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;

namespace {

class LinkagesHistoryTest : public quendle::history::testing::HistoryDb {
protected:
    void SetUp() override
    {
        HistoryDb::SetUp();
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (7, 1234, '01')");
        conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID) VALUES (7)");
        // Tumour 8 gets no MEDICALSUM_2 row, which the test below uses to show that such a tumour
        // gives no lines.
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (8, 1234, '02')");
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID) VALUES (101, 1234)");
        conn().execute("INSERT INTO ABSTRACTS_3 (AbsRefID) VALUES (101)");
        const struct {
            int id;
            const char* tumSeq;
            int abstractId;
            int day;
            const char* action;
        } log[] = {{1, "01", 0, 3, "Tumor added"},          {2, "1", 0, 5, "Tumor renumbered"},
                   {3, "01", 101, 4, "Abstract linked"},   {4, "02", 0, 6, "Other tumor"},
                   {5, "01", 0, 1, "First action"}};
        // Actions 1, 2 and 5 carry the tumour sequence as "01" or "1"; action 3 names abstract
        // 101; action 4 belongs to sequence 02.
        for (const auto& l : log)
            conn().execute("INSERT INTO REKEYLOG (RekeyID, CaseID, ActionCode, ActionDescription, TumSeq, medrefid, "
                           "AbstractID, UserID, ActionDate) VALUES (?, 1234, 1, ?, ?, 0, ?, 'ABC', ?)",
                           {l.id, l.action, l.tumSeq, l.abstractId, QDate(2024, 3, l.day)});
    }
    // Joins each line's cells with a bar so a whole line compares as one string.
    QStringList texts(const std::vector<HistoryLine>& lines)
    {
        QStringList out;
        for (const HistoryLine& l : lines)
            out << l.cells.join(u'|');
        return out;
    }
    // Formats the date the same way the history lines do, with the default locale's short form.
    QString day(int d) { return QLocale().toString(QDate(2024, 3, d), QLocale::ShortFormat); }
};

TEST_P(LinkagesHistoryTest, TumoursAndAbstractsNewestFirst)
{
    // Sequence 1 finds the actions stored as "01" and "1", dated days 5, 3 and 1 in that order,
    // after the header and the column titles.
    EXPECT_EQ(texts(loadLinkageLines(conn(), {"1", "M", 1234})),
              (QStringList{"PatientID: |1234|Seq: 1", " Date|Action|User", day(5) + "|Tumor renumbered|ABC",
                           day(3) + "|Tumor added|ABC", day(1) + "|First action|ABC"}));
    // The spaces around the abstract id are ignored, and only action 3 is linked to it.
    EXPECT_EQ(texts(loadLinkageLines(conn(), {" 101 ", "A", 1234})),
              (QStringList{"AbsRefID: |101", " Date|Action|User", day(4) + "|Abstract linked|ABC"}));
    // A tumour without its second table row: nothing at all.
    EXPECT_EQ(texts(loadLinkageLines(conn(), {"2", "M", 1234})), QStringList{});
    conn().execute("DELETE FROM REKEYLOG");
    // With no actions at all, an abstract shows its header and a single no-updates line.
    EXPECT_EQ(texts(loadLinkageLines(conn(), {"101", "A", 1234})), (QStringList{"AbsRefID: |101", " No updates"}));
}

TEST_P(LinkagesHistoryTest, Window)
{
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    ui::ScriptedPrompter prompter;
    frmLinkagesLog w(prompter);
    EXPECT_EQ(w.MSFlexGrid1->columnCount(), 3);
    w.ShowLog("1", "M", 1234);
    EXPECT_EQ(w.MSFlexGrid1->rowCount(), 5);
    // Only the cell at row 0, column 1 is checked for bold; the title row's first cell is not
    // bold, and loading raised no message.
    EXPECT_TRUE(w.MSFlexGrid1->item(0, 1)->font().bold());
    EXPECT_FALSE(w.MSFlexGrid1->item(1, 0)->font().bold());
    EXPECT_TRUE(prompter.messages().empty());
    core::resetCoreState();
}

QUENDLE_DB_TEST(LinkagesHistoryTest);

} // namespace
