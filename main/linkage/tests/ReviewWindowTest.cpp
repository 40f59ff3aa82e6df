#include "main/core/Configuration.h"
#include "main/linkage/frmLogGrid.h"
#include "main/linkage/tests/ReviewFixture.h"
#include "main/records/WriteHold.h"
#include "platform/config/UserSettings.h"
#include "platform/ui/HelpService.h"
#include "testsupport/TypedKeys.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace quendle::linkage {
namespace {

using ui::Answer;

class ReviewWindow : public testing::ReviewDb {
protected:
    void TearDown() override
    {
        if (auto* w = openReviewWindow())
            delete w;
        setPrintoutViewer({});
        ReviewDb::TearDown();
    }
    frmLogGrid* open()
    {
        reviewLinkageResult() = "CONSOLIDATE";
        ShowLog(4242, 55, 501, 7002, 1);
        return openReviewWindow();
    }
};

TEST_P(ReviewWindow, ShowsTheFieldsTheStepsAndTheDirectives)
{
    frmLogGrid* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Consolidation Review");
    QTableWidget* grid = w->grdCompare();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 3)->text(), "<<Review>>");
    EXPECT_EQ(grid->item(1, 3)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(grid->item(0, 1)->foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(grid->item(2, 1)->foreground().color(), QColor(0, 0, 192));
    // The first field is current.
    EXPECT_EQ(w->lblCurrentField()->text(), "FirstName");
    EXPECT_EQ(w->txtDirectives()->toPlainText(), "KnownOverUnknown;MostRecent");
    EXPECT_EQ(w->grdLog()->rowCount(), 4);
    EXPECT_EQ(w->grdLog()->item(2, 0)->text(), "Incoming AbsrefID=7002, Tumor=00");

    // Another field, then the first again: the steps are that field's alone.
    emit grid->cellClicked(1, 0);
    EXPECT_EQ(w->grdLog()->rowCount(), 5);
    EXPECT_EQ(w->grdLog()->item(4, 1)->background().color(), QColor(200, 200, 200));
    emit grid->cellClicked(0, 0);
    EXPECT_EQ(w->grdLog()->rowCount(), 4);

    // The help cell opens both topics of the engine's help.
    ui::HelpService::clearRequests();
    emit w->grdLog()->cellClicked(2, 4);
    ASSERT_EQ(ui::HelpService::requests().size(), 2u);
    EXPECT_EQ(ui::HelpService::requests()[0].context, 10012);
    EXPECT_EQ(ui::HelpService::requests()[1].context, 10013);
    EXPECT_EQ(ui::HelpService::requests()[0].helpFile, "FennickHelp.hlp");
}

// A step log the window cannot show: the engine's box with its Help topic, and for an error of
// another component the low-level box after it.
TEST_P(ReviewWindow, AStepLogThatFailsShowsTheEnginesHelpBoxes)
{
    frmLogGrid* w = open();
    ASSERT_NE(w, nullptr);
    logDb->execute("DELETE FROM tblAuditConsolidationGrid WHERE lngAuditConsolidationFieldID = 12 AND intRow = 1");
    prompts->clear();
    emit w->grdCompare()->cellClicked(1, 0);
    ASSERT_EQ(prompts->messages().size(), 1u);
    const auto& engine = prompts->messages()[0];
    EXPECT_EQ(engine.text(), "Source: frmLogGrid.FillGrid\nFillGrid\nTitle Row not found.(205)");
    EXPECT_EQ(engine.title(), "FennickHelp");
    EXPECT_EQ(engine.icon(), ui::Icon::Critical);
    EXPECT_EQ(engine.buttons(), ui::Buttons::OK);
    ASSERT_TRUE(engine.request.help);
    EXPECT_EQ(engine.request.help->file, "FennickHelp.hlp");
    EXPECT_EQ(engine.request.help->context, 10046);

    // A step of an abstract that is no longer on file: the database's error, not the engine's.
    conn().execute("DELETE FROM ABSTRACTS WHERE AbsRefID = 7001");
    prompts->clear();
    emit w->grdCompare()->cellClicked(0, 0);
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages()[0].text(),
              "Source: frmLogGrid.FillGrid\nFillGrid\nAbstract 7001 of the log is not on file.(3021)");
    ASSERT_TRUE(prompts->messages()[0].request.help);
    EXPECT_EQ(prompts->messages()[0].request.help->context, 10046);
    const auto& lowLevel = prompts->messages()[1];
    EXPECT_EQ(lowLevel.title(), "Low Level Help.  Source:frmLogGrid.FillGrid");
    EXPECT_EQ(lowLevel.text(), "FillGrid\nAbstract 7001 of the log is not on file.(3021)");
    EXPECT_EQ(lowLevel.icon(), ui::Icon::Information);
    EXPECT_FALSE(lowLevel.request.help); // no help file of its own to open
}

TEST_P(ReviewWindow, PickTypeAndAccept)
{
    frmLogGrid* w = open();
    ASSERT_NE(w, nullptr);
    QTableWidget* grid = w->grdCompare();
    emit grid->cellDoubleClicked(1, 2);
    EXPECT_EQ(grid->item(1, 3)->text(), "2");
    EXPECT_EQ(grid->item(1, 5)->text(), "-1");
    grid->item(0, 3)->setText("JO"); // as the editor leaves it
    EXPECT_EQ(w->review().rows()[0].newValue, "JO");
    grid->item(0, 3)->setText("<<REVIEW>>");
    EXPECT_EQ(grid->item(0, 3)->text(), "JO");

    queue({Answer::Yes});
    w->cmdUpdate()->click();
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JO");
    QApplication::processEvents();
    EXPECT_EQ(openReviewWindow(), nullptr); // closed
}

// While the last question of Accept is up ("... Do you want to remove this abstract from pending?")
// another user holds the abstract for a colleague (after an administrator gave the review's lock
// back). The filing would write over that: the clerk reads the plain refusal in one box, not the
// database's words and number, nothing is filed and the review closes. The case's values, saved
// before the question, stay, and the box says so.
TEST_P(ReviewWindow, AcceptOverAHoldTakenWhileItsLastQuestionWasUpIsRefusedPlainly)
{
    frmLogGrid* w = open();
    ASSERT_NE(w, nullptr);
    emit w->grdCompare()->cellDoubleClicked(1, 2);
    prompts->clear();
    prompts->whenAsked([this] {
        if (prompts->messages().size() == 2)
            abstractChangedByAnotherUser(7002, {"UPDATE ABSTRACTS SET HeldFor = 'ZZ' WHERE AbsRefID = 7002"});
    });
    queue({Answer::Yes});
    w->cmdUpdate()->click();
    prompts->whenAsked({});
    ASSERT_EQ(prompts->messages().size(), 4u) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
    EXPECT_EQ(prompts->messages()[2].text(),
              "Consolidated record passed all the edits.\nDo you want to remove this abstract from pending?");
    EXPECT_EQ(prompts->lastMessage().text(),
              "Abstract ID 7002 has been changed by another user since it was opened.\nIt was not removed from "
              "pending; it stays pending as the other user left it. The consolidated values of Case ID 55 were "
              "saved. Open the abstract again to see the change.");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 7002").toString(), "ZZ");
    EXPECT_TRUE(window.isEmpty()) << window.join(" | ").toStdString(); // still listed
    QApplication::processEvents();
    EXPECT_EQ(openReviewWindow(), nullptr);
}

TEST_P(ReviewWindow, RejectAndPrint)
{
    frmLogGrid* w = open();
    ASSERT_NE(w, nullptr);
    QString shown;
    setPrintoutViewer([&](const QString& path) {
        shown = path;
        return true;
    });
    // The program folder as the program makes it: the listing goes into its print folder.
    ASSERT_TRUE(core::CreateProgramFolders(appDir.path()));
    prompts->clear();
    w->cmdPrint()->click();
    EXPECT_EQ(shown, frmLogGrid::printoutPath());
    EXPECT_TRUE(QFile::exists(shown));
    EXPECT_EQ(QFileInfo(shown).absolutePath(), QDir(appDir.path()).filePath("PRINT"));
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();

    w->cmdCancel()->click();
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
}

// No program can show the printout (the text editor the settings name cannot be started): it is
// written all the same, and one plain box says where.
TEST_P(ReviewWindow, APrintoutNothingCanShowIsSaidWhereItWasWritten)
{
    frmLogGrid* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(core::CreateProgramFolders(appDir.path()));
    QTemporaryDir settingsDir;
    auto settings = std::make_shared<config::UserSettings>(settingsDir.filePath("settings.ini"));
    settings->SaveSetting("Programs", "TextEditor", "/nonexistent/editor");
    config::setUserSettings(settings);
    prompts->clear();
    w->cmdPrint()->click();
    config::setUserSettings(nullptr);
    const QString path = frmLogGrid::printoutPath();
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().text(),
              "No program could be started to show the printout. It was written to:\n" +
                  QDir::toNativeSeparators(path));
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Information);
    EXPECT_EQ(prompts->lastMessage().buttons(), ui::Buttons::OK);
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
    EXPECT_TRUE(openReviewWindow() != nullptr); // the review stays
}

// The window is deleted while shown with a New Value being typed: the value, committed as the
// focus leaves it, reaches nothing of the window once the review is gone (the sanitized build
// reports the call into a window already destroyed), and nothing is asked.
TEST_P(ReviewWindow, AWindowDeletedWhileANewValueIsTypedReadsNothingFreed)
{
    QPointer<frmLogGrid> w = open();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    QTableWidget* grid = w->grdCompare();
    grid->setFocus();
    grid->setCurrentCell(0, 3);
    grid->editItem(grid->item(0, 3));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    testsupport::typeIntoWindow(editor, "<<REVIEW>>");
    prompts->clear();
    delete w.data();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();
}

TEST_P(ReviewWindow, ARunWithoutAuditedFieldsOpensNothing)
{
    logDb->execute("DELETE FROM tblAuditConsolidationFields");
    EXPECT_EQ(open(), nullptr);
}

QUENDLE_DB_TEST(ReviewWindow);

} // namespace
} // namespace quendle::linkage
