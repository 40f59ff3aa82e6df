/*
 * Tests the import-detail window against a test database. Each test first seeds three ImportDetail
 * rows of import 7 through addRows. It then points the core state's main connection at the
 * fixture's shared connection and drives the window through its click handlers. A ScriptedPrompter
 * supplies the queued answers and records each message shown. The first test covers search checks,
 * the search clause, the NUL refusal and the printed listing. The second covers the panel and grid
 * displays, record moves and a query that outlives the window. Core state is reset at both ends so
 * no other test sees this connection.
 */
#include "main/core/CoreState.h"
#include "main/history/frmImportDetail.h"
#include "main/history/frmQndImportLog.h"
#include "main/history/tests/HistoryFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/FileModes.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;

namespace {

class ImportDetailWindowTest : public quendle::history::testing::HistoryDb {
protected:
    // Three rows of import 7, the second an O'NEIL; absRefId gives each row's AbsRefID.
    void addRows(int (*absRefId)(int d))
    {
        for (int d = 1; d <= 3; ++d)
            conn().execute("INSERT INTO ImportDetail (AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, Score, "
                           "Projects, ImportID, DetailID) VALUES (?, ?, ?, 'ABC', '20040101', 99, 1, '1', 7, ?)",
                           {absRefId(d), QString::number(d), d == 2 ? "O'NEIL, B" : "SMITH, A", d});
    }
};

TEST_P(ImportDetailWindowTest, SearchSortAndPrint)
{
    // Gives AbsRefIDs 9, 8 and 7 to DetailIDs 1, 2 and 3, so the listing check below can tell the
    // AbsRefID column apart.
    addRows([](int d) { return 10 - d; });
    core::resetCoreState();
    // The window takes its connection from core state, so this assignment has to come before the
    // window is built.
    core::coreState().gconMain = sharedConn();
    ui::ScriptedPrompter prompter;
    frmImportDetail w(prompter);
    w.optAllRecs_Click();
    EXPECT_EQ(w.txtRECSREAD->text(), "3");
    // Loading every record leaves no search pending, so OK stays disabled.
    EXPECT_FALSE(w.cmdOK->isEnabled());

    // The search messages ask OK or Cancel; the answer changes nothing.
    prompter.answer(ui::Answer::OK).answer(ui::Answer::Cancel).answer(ui::Answer::OK);
    w.optSelectRecs_Click();
    EXPECT_EQ(w.cboFIELDNAMES->count(), 12);
    w.cmdOK_Click();
    EXPECT_EQ(prompter.lastMessage().text(), "You Must Select a Table Field for This Search");
    w.cboFIELDNAMES->setCurrentText("NameX");
    w.cmdOK_Click();
    EXPECT_EQ(prompter.lastMessage().text(), "You Must Select an Option For This Search");
    w.optEqualRecs->setChecked(true);
    // The box is trimmed in place, and the clause holds the text with % appended as a prefix
    // match, ordered by the chosen field; only DetailID 2 matches.
    w.txtEQUAL->setText("  O'N");
    w.cmdOK_Click();
    EXPECT_EQ(w.txtEQUAL->text(), "O'N");
    EXPECT_EQ(w.txtRECSREAD->text(), "1");
    EXPECT_EQ(w.txtSSQL->text(), " WHERE NameX Like  ('O'N%') ORDER BY NameX;");
    // A NUL character cannot be searched for on PostgreSQL: refused on both engines, rows kept.
    w.txtEQUAL->setText(QString("O") + QChar(0));
    w.cmdOK_Click();
    // The refusal leaves the earlier result of one row in place.
    EXPECT_EQ(prompter.lastMessage().text(), db::nulTextRefusal());
    EXPECT_EQ(w.txtRECSREAD->text(), "1");
    w.optFromToRecs->setChecked(true);
    w.txtFROM->setText("1");
    w.cmdOK_Click();
    // A From value without a To value is refused before any query runs.
    EXPECT_EQ(prompter.lastMessage().text(), "You Must Select a 'TO' Date For This Search");

    // The listing covers the import last clicked in the import log.
    glngSelectedImportID() = 7;
    QTemporaryDir dir;
    w.listingPath = dir.path() + "/ImpDetl.txt";
    QString opened;
    // Replaced so the test records the path handed over rather than opening the file.
    w.openListing = [&](const QString& path) {
        opened = path;
        return true;
    };
    {
        // The guard only lives while printing runs; the 0600 check below shows the window sets the
        // mode itself under a usual umask.
        const testsupport::UsualUmask umask;
        w.cmdPRINT_Click();
    }
    EXPECT_EQ(opened, w.listingPath);
    EXPECT_EQ(testsupport::modeOf(w.listingPath), 0600u);
    QFile f(w.listingPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on LF leaves an empty last piece after the final CR LF, so 7 lines give 8 pieces.
    EXPECT_EQ(lines.size(), 8); // 7 lines, each ended by CR LF
    // The fifth line starts with AbsRefID 9 of DetailID 1, right-aligned in 9 characters.
    EXPECT_TRUE(lines[4].startsWith("        9"));
    // With import 0 printing fails: nothing is opened and an error message is shown instead.
    glngSelectedImportID() = 0;
    opened.clear();
    w.cmdPRINT_Click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error occurs during printing: "));
    core::resetCoreState();
}

TEST_P(ImportDetailWindowTest, PanelShowsOneRowAndMovesGridTakesOver)
{
    // AbsRefIDs 10, 20 and 30, so a range from 10 to 20 takes two rows.
    addRows([](int d) { return 10 * d; });
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    // The stored query outlives windows, so it is cleared first to give the empty panel below.
    currentDetailQuery().reset();
    ui::ScriptedPrompter prompter;
    {
        frmImportDetail w(prompter);
        // Panel before any query: nothing to show.
        w.optPanel->setChecked(true);
        w.optPanel_Click();
        // With no query, each panel box shows a single space.
        EXPECT_EQ(w.txtRecDtl[0]->text(), " ");

        w.optAllRecs_Click();
        EXPECT_EQ(w.txtRECSREAD->text(), "3");
        EXPECT_EQ(w.txtRecDtl[0]->text(), "10");
        EXPECT_EQ(w.txtRecDtl[2]->text(), "SMITH, A");
        // In panel mode the grid stays hidden.
        EXPECT_TRUE(w.DispRecsGrid->isHidden());

        prompter.answer(ui::Answer::OK);
        // Moving back from the first record only shows a message titled with the form's name; the
        // forward button then reaches DetailID 2.
        w.recordMove(ImportDetailPanel::Move::Back);
        EXPECT_EQ(prompter.lastMessage().text(), "This is the First Record in the Selected Range");
        EXPECT_EQ(prompter.lastMessage().title(), "frmImportDetail");
        w.cmdFwdRec1->click();
        EXPECT_EQ(w.txtRecDtl[0]->text(), "20");
        EXPECT_EQ(w.txtRecDtl[2]->text(), "O'NEIL, B");

        // A search without rows: the panel's message, the boxes as they were.
        prompter.answer(ui::Answer::OK);
        w.optSelectRecs_Click();
        w.cboFIELDNAMES->setCurrentText("NameX");
        w.optEqualRecs->setChecked(true);
        w.txtEQUAL->setText("ZZ");
        w.cmdOK_Click();
        EXPECT_EQ(prompter.lastMessage().text(), "Error in Display Single Routine\n Error = : No Record Found\n Error = : "
                                                 "3021\nPlease Correct Your Entry");

        // A range search disables the moves.
        w.optFromToRecs->setChecked(true);
        w.txtFROM->setText("10");
        w.txtTO->setText("20");
        w.cboFIELDNAMES->setCurrentText("AbsRefID");
        // From 10 to 20 on AbsRefID is inclusive at both ends, so it returns 2 rows, and the move
        // buttons' container is disabled.
        w.cmdOK_Click();
        EXPECT_EQ(w.txtRECSREAD->text(), "2");
        EXPECT_FALSE(w.pictBTNS1->isEnabled());

        // The grid display: the panel's boxes blank, the grid shows the next query.
        w.optGrid->setChecked(true);
        // Switching to grid blanks the panel boxes; the grid fills only on the next query, with
        // all 3 rows.
        w.optGrid_Click();
        EXPECT_EQ(w.txtRecDtl[0]->text(), " ");
        w.optAllRecs_Click();
        EXPECT_FALSE(w.DispRecsGrid->isHidden());
        EXPECT_EQ(w.DispRecsGrid->model()->rowCount(), 3);
    }
    // The window opened again finds the last query.
    ASSERT_TRUE(currentDetailQuery().has_value());
    frmImportDetail again(prompter);
    again.optPanel->setChecked(true);
    again.optPanel_Click();
    EXPECT_EQ(again.txtRecDtl[0]->text(), "10");
    currentDetailQuery().reset();
    core::resetCoreState();
}

} // namespace

// Without this instantiation the TEST_P cases above would not run.
QUENDLE_DB_TEST(ImportDetailWindowTest);
