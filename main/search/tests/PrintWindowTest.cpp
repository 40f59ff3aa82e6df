/*
 * Tests the frmQndPrint window over the fixture database. The core state points at the fixture's
 * connection and layout, and QUENDLE_HOME points at a temporary home with a PRINT folder. It
 * checks the window's defaults, how each print type sets the abstracts box, a full print of an
 * abstract, and a workstation with no printer, where the print only explains how to save a file.
 */
#include "main/core/CoreState.h"
#include "main/search/frmQndPrint.h"
#include "main/search/tests/PrintCaseFixture.h"
#include "platform/print/RecordingPrintSurface.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::search;

namespace {

class PrintWindowTest : public quendle::search::testing::PrintCaseDb {
protected:
    void SetUp() override
    {
        PrintCaseDb::SetUp();
        // The window writes Brixabst.PRT under PRINT in this home, so the folder must exist first.
        ASSERT_TRUE(QDir(db().tempPath()).mkpath("home/PRINT"));
        qputenv("QUENDLE_HOME", (db().tempPath() + "/home").toUtf8());
        core::resetCoreState();
        core::coreState().gconMain = sharedConn();
        // Core state holds a mutable layout, so the fixture's const one is cast.
        core::coreState().gobjLayout = std::const_pointer_cast<dataobjects::NAACCRInfo>(layout);
    }
    void TearDown() override
    {
        // Resetting before the environment is restored leaves later tests with a clean state.
        core::resetCoreState();
        qunsetenv("QUENDLE_HOME");
        PrintCaseDb::TearDown();
    }
    ui::ScriptedPrompter prompter;
    print::RecordingPrintSurface printer;
};

TEST_P(PrintWindowTest, PrintTypesAndAPrint)
{
    frmQndPrint w(prompter, printer);
    EXPECT_TRUE(w.optPrintType[0]->isChecked());
    EXPECT_TRUE(w.chkAbst->isChecked());
    EXPECT_EQ(w.lblPrinter->text(), "Recording Printer on REC:");
    const struct {
        int index;
        bool before, after;
    } clicks[] = {{1, true, false}, {0, false, true}, {2, true, true}, {3, false, false}, {1, true, false}};
    for (const auto& c : clicks) {
        w.chkAbst->setChecked(c.before);
        w.optPrintType[c.index]->setChecked(true);
        w.optPrintType_Click(c.index);
        EXPECT_EQ(w.chkAbst->isChecked(), c.after) << c.index;
    }

    // With the last chosen type, 101 is printed as an abstract id, and its page names case 57.
    w.txtCase->setText("101");
    w.cmdPrint_Click();
    EXPECT_TRUE(prompter.messages().empty());
    ASSERT_EQ(printer.jobs().size(), 1u);
    EXPECT_EQ(printer.jobs()[0].pages[0].texts().at(2), "Name: SMITH,ANN  -  Case ID: 57");
    EXPECT_EQ(w.lblStatus->text(), "");
    // Afterwards the status is cleared and the progress bar stands at 100.
    EXPECT_EQ(w.pnlPrtStatus->value(), 100);
    EXPECT_TRUE(QFile::exists(db().tempPath() + "/home/PRINT/Brixabst.PRT"));
}

// A workstation without a printer: the window says so, and a print says what to do instead,
// once, before anything is formatted or sent.
TEST_P(PrintWindowTest, WithoutAPrinterThePrintSaysHowToSaveAFile)
{
    // A surface with neither printer name nor port.
    print::RecordingPrintSurface none{QString(), QString()};
    frmQndPrint w(prompter, none);
    EXPECT_EQ(w.lblPrinter->text(), "none set up");
    w.txtCase->setText("57");
    w.cmdPrint_Click();
    // A single message appears, no job is sent or aborted, and no print file is written.
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), print::noPrinterMessage());
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("No printer is set up on this workstation."));
    EXPECT_TRUE(prompter.lastMessage().text().contains("\"Print to File (PDF)\""));
    EXPECT_TRUE(none.jobs().empty() && none.abortedJobs().empty());
    EXPECT_FALSE(QFile::exists(db().tempPath() + "/home/PRINT/Brixabst.PRT"));
}

QUENDLE_DB_TEST(PrintWindowTest);

} // namespace
