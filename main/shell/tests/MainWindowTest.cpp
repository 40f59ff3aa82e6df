#include "main/core/ActionGuard.h"
#include "main/core/DataServices.h"
#include "main/core/LogonState.h"
#include "main/core/RecordLayout.h"
#include "main/lookups/Lookups.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/IdleLogout.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/db/Transaction.h"
#include "platform/print/PrinterSurface.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/CapturedLog.h"

#include "platform/error/AppError.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::core;

namespace {
struct RecordingStatus : MainStatus {
    QStringList texts;
    bool barVisible = false;
    bool logo = false;
    void setStatus(const QString& t) override { texts << t; }
    void setBarVisible(bool v) override { barVisible = v; }
    void setBarPercent(int, bool) override {}
    void setLogoVisible(bool v) override { logo = v; }
};
} // namespace

class MainLoadDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        writeIni();
        auto& s = coreState();
        s.gstrControlConnect = controlConnect;
        s.gstrCatvalsConnect = catvalsConnect;
        s.gstrUserID = "ABC";
    }
    MainLoadOutcome load() { return RunMainLoad(status, *prompter, *settings); }
    // The delivered layout and validation tables, loaded as the start-up loads them.
    void loadDeliveredRegistry()
    {
        loadDeliveredLayout();
        setup::loadDeliveredValidationData(*db::Connection::connect(catvalsConnect), setup::deliveredDataFolder());
        coreState().gconControl = db::Connection::connect(controlConnect);
        LoadLayoutSettings();
    }
    // With the time-out on, 29 idle ticks keep the window and the thirtieth logs ABC out.
    void expectLogOutAtTheThirtiethIdleTick(frmQuendle& window)
    {
        coreState().gblnTimeOutOff = false;
        for (int i = 0; i < 29; ++i)
            window.tmrLogout_Timer();
        EXPECT_TRUE(window.isVisible());
        window.tmrLogout_Timer();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.tmrLogout->isActive());
        EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
    }
    // The main window loaded for the signed-on user ABC, on a main connection its closing closes.
    std::unique_ptr<frmQuendle> loadedWindow()
    {
        addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1);
        coreState().gconMain = db().connect();
        auto window = std::make_unique<frmQuendle>(*prompter);
        programHooks().InitEdits = [] { return true; };
        EXPECT_EQ(window->Load(), MainLoadOutcome::Ready);
        return window;
    }
    RecordingStatus status;
};

TEST_P(MainLoadDb, WithoutTheEditsEngineTheLoadStopsAfterTheSpecialLookups)
{
    prompter->answer(ui::Answer::Ignore);
    EXPECT_EQ(load(), MainLoadOutcome::Stopped);
    EXPECT_EQ(status.texts, (QStringList{" Loading control table ...", " Loading Validation Tables ...",
                                         " Loading Special Lookups ..."}));
    ASSERT_EQ(prompter->messages().size(), 2u);
    EXPECT_EQ(prompter->messages()[0].text(), "Could not find Trelkaxx.DLL");
    EXPECT_EQ(prompter->messages()[0].title(), "EDITS not initialized!");
    EXPECT_EQ(prompter->messages()[1].text(), "Unable to initialize EDITS");
    EXPECT_EQ(prompter->messages()[1].buttons(), ui::Buttons::AbortRetryIgnore);
    EXPECT_EQ(prompter->messages()[1].title(), "Quendle");
    EXPECT_FALSE(status.logo);
    EXPECT_EQ(coreState().gstrRegistryName, "STATE CANCER REGISTRY");
}

TEST_P(MainLoadDb, WithTheEditsEngineTheLoadEndsReady)
{
    settings->SaveSetting("Report", "RegistryName", "NORTH REGISTRY");
    int reports = 0;
    programHooks().InitEdits = [] { return true; };
    programHooks().CreateReportsTables = [&] { ++reports; };
    coreState().glngActivityCount = 17;
    EXPECT_EQ(load(), MainLoadOutcome::Ready);
    EXPECT_EQ(status.texts.last(), " Ready");
    EXPECT_TRUE(status.logo);
    EXPECT_FALSE(status.barVisible);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(coreState().gstrRegistryName, "NORTH REGISTRY");
    EXPECT_EQ(coreState().glngActivitySnapshot, 0);
    EXPECT_TRUE(prompter->messages().empty());
}

TEST_P(MainLoadDb, AFailingStepEndsTheLoadWithItsDescriptionAndNumber)
{
    programHooks().LoadConsolidationParameters = [] { throw AppError(3265, "x", "Item not found in this collection."); };
    EXPECT_EQ(load(), MainLoadOutcome::Stopped);
    EXPECT_EQ(prompter->lastMessage().text(), "Item not found in this collection.(3265)");
    EXPECT_TRUE(status.texts.isEmpty());
}

// A registry busy with another program's write stops the load in plain words that say so, without
// a number; the number goes to the log.
TEST_P(MainLoadDb, ABusyRegistryStopsTheLoadInPlainWords)
{
    programHooks().LoadConsolidationParameters = [] {
        throw AppError(errnum::DatabaseBusy, "Quendle", db::databaseBusyText());
    };
    testsupport::CapturedLog log;
    EXPECT_EQ(load(), MainLoadOutcome::Stopped);
    EXPECT_EQ(shownTexts(), QStringList{db::databaseBusyText(db::HeldUp::Load)});
    EXPECT_TRUE(log.text().contains(QString::number(errnum::DatabaseBusy))) << log.text().toStdString();
}

TEST_P(MainLoadDb, TheSetupUserMustKnowTheAdministratorsPassword)
{
    programHooks().InitEdits = [] { return true; };
    bool verified = false;
    int maintenance = 0;
    programHooks().ShowAdminPassword = [&](QWidget*) { return verified; };
    QString lockingUser;
    programHooks().ShowUserMaintenance = [&](QWidget*) {
        ++maintenance;
        lockingUser = DataServices().userID();
    };
    coreState().gstrUserID = "QX9";
    DataServices().setUserID(QString());

    prompter->answer(ui::Answer::No);
    EXPECT_EQ(load(), MainLoadOutcome::EndProgram);
    EXPECT_EQ(prompter->lastMessage().text(), "Do you have the Administrator's Password?");
    EXPECT_EQ(prompter->lastMessage().title(), "Access Denied");

    prompter->answer(ui::Answer::Yes);
    EXPECT_EQ(load(), MainLoadOutcome::EndProgram);
    EXPECT_EQ(maintenance, 0);

    verified = true;
    prompter->answer(ui::Answer::Yes);
    EXPECT_EQ(load(), MainLoadOutcome::Ready);
    EXPECT_EQ(maintenance, 1);
    // Adding the first users takes the users' table lock, which needs a known user.
    EXPECT_EQ(lockingUser, "QX9");
}

TEST_P(MainLoadDb, TheSetupUserIsAskedAlsoWhenTheLoadStopsEarly)
{
    coreState().gstrUserID = "QX9";
    prompter->answer(ui::Answer::Abort).answer(ui::Answer::No);
    EXPECT_EQ(load(), MainLoadOutcome::EndProgram);
}

TEST_P(MainLoadDb, AdministratorPasswordIsCheckedAgainstItsHash)
{
    // The fixture's registry was made with the administrator's password "admin".
    EXPECT_TRUE(VerifyAdminPassword(conn(), " Admin "));
    EXPECT_FALSE(VerifyAdminPassword(conn(), "nimda"));
}

// Another program sets the administrator's password while a check of an old clear one reads it: the
// check's new form goes only over the value checked, so the password set meanwhile stays.
TEST_P(MainLoadDb, TheNewFormOfTheAdministratorsPasswordGoesOnlyOverThePasswordChecked)
{
    conn().execute("UPDATE ADMINPASS SET ADMINPASS = 'ADMIN'");
    const QString theirs = security::hashPassword("THEIRS");
    core::testing::AnotherProgramsTransaction other(db().connectionString(),
                                              {"UPDATE ADMINPASS SET ADMINPASS = '" + theirs + "'"},
                                              std::chrono::milliseconds(1000));
    EXPECT_TRUE(VerifyAdminPassword(conn(), "admin"));
    const QString otherFailure = other.finish();
    EXPECT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    EXPECT_EQ(conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString(), theirs);
}

TEST_P(MainLoadDb, ClosingClosesEveryOtherWindowAndClearsTheMarks)
{
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    coreState().gstrLogonUserID = "ABC";
    coreState().gconMain = db().connect(); // closing closes it
    ui::WindowRegistry registry;
    QWidget main, child1, child2;
    registry.add(&main, "frmQuendle");
    registry.add(&child1, "frmPending");
    registry.add(&child2, "frmPSites");
    child1.show();
    child2.show();
    CloseMainWindow(registry);
    EXPECT_TRUE(coreState().gblnClosing);
    EXPECT_EQ(registry.names(), QStringList{"frmQuendle"});
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
    EXPECT_FALSE(coreState().gconMain);
}

TEST_P(MainLoadDb, TheWindowHasTheTableCommandsAndTheStatusPanels)
{
    frmQuendle window(*prompter);
    EXPECT_EQ(window.windowTitle(), "Quendle");
    ASSERT_NE(window.action("mnuLinkage"), nullptr);
    EXPECT_TRUE(window.action("mnuLinkage")->isVisible());
    EXPECT_FALSE(window.action("mnuMatchNA")->isEnabled());
    EXPECT_FALSE(window.action("mnuDBLocation")->isVisible());
    EXPECT_FALSE(window.action("cmdHoldAbstract")->isVisible());
    EXPECT_TRUE(window.action("cmdZUR")->isVisible());
    EXPECT_EQ(window.tmrLogout->interval(), 60000);
    EXPECT_EQ(window.pnlLogo->text(), "Quendle");
    EXPECT_EQ(window.menuBar()->actions().size(), 8);
}

QUENDLE_DB_TEST(MainLoadDb);

// --- inactivity log-out ----------------------------------------------------------------------

class Logout : public ::testing::Test {
protected:
    void SetUp() override { resetCoreState(); }
    void TearDown() override { resetCoreState(); }
    // Ticks n times; the tick (1-based) at which a log-out was asked, or 0.
    int tick(int n)
    {
        for (int i = 1; i <= n; ++i) {
            if (LogoutTimerTick())
                return i;
        }
        return 0;
    }
};

TEST_F(Logout, ThirtyIdleTicksLogOutOnlyWithTheTimeOutOn)
{
    coreState().gblnTimeOutOff = false;
    EXPECT_EQ(tick(40), 30); // the first check compares with the zeroed snapshot

    resetCoreState();
    coreState().gblnTimeOutOff = true;
    EXPECT_EQ(tick(300), 0);
    coreState().glngActivityCount = 5;
    EXPECT_EQ(tick(30), 0);
    EXPECT_EQ(coreState().glngActivitySnapshot, 5); // every thirtieth tick refreshes it
}

TEST_F(Logout, ActivityPutsTheNextCheckThirtyTicksLater)
{
    coreState().gblnTimeOutOff = false;
    EXPECT_EQ(tick(29), 0);
    ++coreState().glngActivityCount;
    EXPECT_EQ(tick(1), 0);  // the check finds activity
    EXPECT_EQ(tick(40), 30); // and the next one none
}

TEST_F(Logout, ALongJobDefersTheLogOut)
{
    coreState().gblnTimeOutOff = false;
    {
        LongJobGuard job;
        EXPECT_EQ(tick(35), 0);
        {
            LongJobGuard nested;
        }
        EXPECT_EQ(tick(3), 0); // the outer job still runs
    }
    EXPECT_EQ(tick(1), 1);
}

// An import waiting at its question with the file's transaction open: the main window stays
// until the transaction ends, then the next tick logs out.
TEST_P(MainLoadDb, ATransactionOfTheMainConnectionDefersTheWindowsLogOut)
{
    const auto window = loadedWindow();
    coreState().gblnTimeOutOff = false;
    auto tx = std::make_unique<db::Transaction>(*coreState().gconMain);
    coreState().gconMain->execute("UPDATE USERS SET NAME = 'Abigail' WHERE USERID = 'ABC'");
    for (int i = 0; i < 40; ++i)
        window->tmrLogout_Timer();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(coreState().gconMain);
    tx->commit();
    tx.reset();
    window->tmrLogout_Timer();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(conn().scalar("SELECT NAME FROM USERS WHERE USERID = 'ABC'").toString(), "Abigail");
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
}

TEST_P(MainLoadDb, TheWindowLoadsAndLogsOutAfterThirtyIdleTicks)
{
    const auto window = loadedWindow();
    EXPECT_EQ(window->pnlStatus->text(), " Ready");
    EXPECT_FALSE(window->pnlLogo->isHidden());
    EXPECT_TRUE(window->pnlBar->isHidden());
    EXPECT_TRUE(window->tmrLogout->isActive());
    expectLogOutAtTheThirtiethIdleTick(*window);
}

namespace {
// Runs an action the first time window events run after a widget is shown: at the first step
// that the shown bar paints.
struct AtFirstStepAfterShowing : QObject {
    std::function<void()> action;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent && action) {
            QTimer::singleShot(0, action);
            action = {};
        }
        return false;
    }
};
} // namespace

// The load paints its steps on the progress bar (window events run) and asks its questions on
// the connections it opens: thirty idle minutes at its first step do not log out; after the load
// they do. Any later work that shows the bar holds the log-out off the same way.
TEST_P(MainLoadDb, TheLoadAndWorkOnTheProgressBarHoldOffTheIdleLogOut)
{
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1);
    coreState().gconMain = db().connect(); // closing closes it
    frmQuendle window(*prompter);
    programHooks().InitEdits = [] { return true; };
    std::optional<bool> dueAtFirstStep;
    AtFirstStepAfterShowing firstStep;
    firstStep.action = [&] { dueAtFirstStep = testkit::IdleLogoutDue(); };
    window.pnlBar->installEventFilter(&firstStep);
    ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);
    EXPECT_EQ(dueAtFirstStep, false);
    EXPECT_TRUE(testkit::IdleLogoutDue());

    window.setBarVisible(true);
    window.setBarPercent(40, true);
    EXPECT_FALSE(testkit::IdleLogoutDue());
    window.showMinimized(); // the bar's own showing counts, not the window's
    EXPECT_FALSE(testkit::IdleLogoutDue());
    window.showNormal();
    window.setBarPercent(100, true);
    window.setBarVisible(false);
    EXPECT_TRUE(testkit::IdleLogoutDue());
    window.close();
}

TEST_P(MainLoadDb, OnTheDeliveredLayoutTheFirstIdleCheckAfterTheLoadLogsOut)
{
    // The load's own reading (validation tables, preloaded pick lists) is no activity of the user.
    loadDeliveredRegistry();
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1);
    coreState().gconMain = db().connect(); // closing closes it
    frmQuendle window(*prompter);
    programHooks().InitEdits = [] { return true; };
    ASSERT_EQ(window.Load(), MainLoadOutcome::Ready) << shownTexts().join("|").toStdString();
    EXPECT_EQ(coreState().glngActivityCount, 0);
    expectLogOutAtTheThirtiethIdleTick(window);
    ResetLookupWindows();
}

TEST_P(MainLoadDb, AMenuCommandThatFailsIsReportedAndTheWindowStays)
{
    addUser("ABC", "Abby", {-1, 0, 0, 0, 0}, -1);
    coreState().gconMain = db().connect();
    frmQuendle window(*prompter);
    programHooks().InitEdits = [] { return true; };
    ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);
    MainCommands::setHandler("mnuUtilLock", [] { throw AppError(-2147467259, "SQLite", "database is locked"); });
    window.action("mnuUtilLock")->trigger();
    EXPECT_EQ(prompter->lastMessage().text(), "Error occurred in mnuUtilLock_Click\ndatabase is locked (-2147467259)");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.tmrLogout->isActive());
    MainCommands::setHandler("mnuUtilLock", {});
    window.close();
}

TEST_P(MainLoadDb, PrinterSetupChoosesThePrinterOfEveryPrintout)
{
    addUser("ABC", "Abby", {-1, 0, 0, 0, 0}, -1);
    coreState().gconMain = db().connect();
    frmQuendle window(*prompter);
    programHooks().InitEdits = [] { return true; };
    ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("setup.pdf");
    QPrinter& printer = print::programPrinter();
    const QString before = printer.outputFileName();
    // The person picks printing to a PDF file in the printer dialog.
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        if (auto* printers = dialog->findChild<QComboBox*>("printers"))
            printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
        if (auto* file = dialog->findChild<QLineEdit*>("filename"))
            file->setText(pdf);
        dialog->accept();
    });
    poll.start(10);
    window.action("mnuPrintSetup")->trigger();
    poll.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName().toStdString(), pdf.toStdString());
    printer.setOutputFileName(before);
    window.close();
}

TEST_P(MainLoadDb, AMarkThatCannotBeClearedAtClosingIsReported)
{
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1);
    coreState().gconMain = db().connect();
    frmQuendle window(*prompter);
    programHooks().InitEdits = [] { return true; };
    ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);
    {
        auto lock = holdWriteLock(*coreState().gconMain);
        window.mnuMainExit();
    }
    EXPECT_FALSE(window.isVisible());
    // Said once, naming the mark that stays and its remedy: nothing there to try again.
    EXPECT_EQ(shownTexts(),
              QStringList{"Quendle could not give back everything it held in the registry database:\n\n"
                          "The sign-on mark of user ABC stays. An administrator can clear it with: "
                          "QuendleSetup --clear-marks --sign-ons ABC"});
    EXPECT_FALSE(coreState().gconMain && coreState().gconMain->isOpen());
}

TEST_P(MainLoadDb, TheDeliveredLayoutAndTablesFillTheCache)
{
    loadDeliveredRegistry();
    programHooks().InitEdits = [] { return true; };
    ASSERT_EQ(load(), MainLoadOutcome::Ready) << shownTexts().join("|").toStdString();
    EXPECT_GT(validationTableCache().TableCount, 0);
    EXPECT_GT(FindValidationTable(220), 0); // sex
    ResetLookupWindows();
}
