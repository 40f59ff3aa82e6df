#include "main/shell/frmQndAuthorize.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/db/LockWait.h"
#include "platform/db/testkit/HeldWriteLock.h"
#include "platform/error/AppError.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/KeyboardLists.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

class LogonWindowDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        loadDeliveredLayout();
        coreState().gconMain.reset(); // the start-up opens its own
        addUserWithPassword("ABC", "Abby Brown", "SECRET1");
        writeIni();
        startup = std::make_unique<StartupSequence>(*prompter, *settings);
        ASSERT_EQ(startup->run(), StartupOutcome::ShowLogon);
        window = std::make_unique<frmQndAuthorize>(*prompter, *startup);
        window->setHandOver([this] { ++handOvers; });
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        CloseMainConnection();
        ProgramDb::TearDown();
    }
    std::unique_ptr<StartupSequence> startup;
    std::unique_ptr<frmQndAuthorize> window;
    int handOvers = 0;
};

TEST_P(LogonWindowDb, TypedLettersArriveInCapitalsAndTheRightPasswordSignsOn)
{
    QTest::keyClicks(window->txtAbst, "abc");
    QApplication::processEvents();
    EXPECT_EQ(window->txtAbst->text(), "ABC");
    EXPECT_EQ(coreState().gstrLogonUserID, "ABC");
    QTest::keyClicks(window->txtPassword, "secret1");
    EXPECT_EQ(window->txtPassword->text(), "SECRET1");
    QTest::keyClick(window->txtPassword, Qt::Key_Return); // Enter acts as OK
    EXPECT_EQ(handOvers, 1);
    EXPECT_TRUE(window->signedOn());
    EXPECT_EQ(coreState().gstrUserID, "ABC");
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
}

TEST_P(LogonWindowDb, AWrongPasswordEmptiesOnlyThePasswordBox)
{
    window->lstAbst->setCurrentRow(0);
    emit window->lstAbst->itemClicked(window->lstAbst->item(0));
    EXPECT_EQ(window->txtAbst->text(), "ABC");
    window->txtPassword->setText("WRONG");
    window->cmdOk_Click();
    EXPECT_EQ(prompter->lastMessage().text(), "Invalid Password.");
    EXPECT_EQ(window->txtPassword->text(), "");
    EXPECT_EQ(window->txtAbst->text(), "ABC");
    EXPECT_EQ(handOvers, 0);
}

// A user chosen in the list with the keys fills the ID box, as a click does.
TEST_P(LogonWindowDb, AUserChosenWithTheKeysFillsTheIdBox)
{
    QListWidget* list = window->lstAbst;
    ASSERT_GE(list->count(), 1);
    ASSERT_TRUE(testsupport::focusList(window.get(), list));
    ASSERT_EQ(list->currentRow(), -1);
    QTest::keyClick(list, Qt::Key_Down); // the first key into the list chooses its first entry
    EXPECT_EQ(window->txtAbst->text(), list->item(0)->text().right(3));
    EXPECT_EQ(coreState().gstrLogonUserID, window->txtAbst->text());
}

TEST_P(LogonWindowDb, AnUnlistedIdIsReportedAtItsThirdLetter)
{
    QTest::keyClicks(window->txtAbst, "zzz");
    QApplication::processEvents();
    ASSERT_FALSE(prompter->messages().empty());
    EXPECT_EQ(prompter->lastMessage().text(), "Invalid Userid.");
}

TEST_P(LogonWindowDb, TheSetupIdHandsOverAtOnce)
{
    QTest::keyClicks(window->txtAbst, "qx9");
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(coreState().gstrUserID, "QX9");
}

TEST_P(LogonWindowDb, CancelWritesNothing)
{
    window->cmdCancel_Click();
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 0);
    EXPECT_FALSE(coreState().gconMain);
}

TEST_P(LogonWindowDb, ADatabaseFaultAtSignOnIsReportedAndLeavesNoMark)
{
    struct Fault {
        const char* name;
        QString report;                               // how the one message begins
        std::function<std::function<void()>()> apply; // returns the undo
    };
    db::Connection& main = *coreState().gconMain;
    const Fault faults[] = {
        {"write lock held by another workstation", heldUpReport(db::HeldUp::SignOn),
         [&] {
             auto lock = std::make_shared<std::shared_ptr<db::Connection>>(holdWriteLock(main));
             return [lock] { lock->reset(); };
         }},
        {"read-only database", "Error occurred in cmdOk_Click\n",
         [&] {
             makeReadOnly(main);
             return [&] { makeReadOnly(main, false); };
         }},
    };
    window->txtAbst->setText("ABC");
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        prompter->clear();
        const auto undo = f.apply();
        window->txtPassword->setText("SECRET1");
        window->cmdOk_Click();
        undo();
        ASSERT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
        EXPECT_TRUE(prompter->lastMessage().text().startsWith(f.report))
            << prompter->lastMessage().text().toStdString();
        EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(handOvers, 0);
        EXPECT_FALSE(window->signedOn());
        EXPECT_TRUE(coreState().gstrUserID.isEmpty());
        EXPECT_FALSE(main.inTransaction());
        EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 0);
    }
    // The window is still there and signs on once the fault is gone.
    window->txtPassword->setText("SECRET1");
    window->cmdOk_Click();
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), -1);
}

TEST_P(LogonWindowDb, TheSetupIdUnderAWriteLockIsReportedAndNotHandedOver)
{
    {
        auto lock = holdWriteLock(*coreState().gconMain);
        QTest::keyClicks(window->txtAbst, "qx9");
    }
    EXPECT_EQ(handOvers, 0);
    EXPECT_TRUE(coreState().gstrUserID.isEmpty());
    ASSERT_FALSE(prompter->messages().empty());
    EXPECT_TRUE(prompter->lastMessage().text().startsWith(heldUpReport(db::HeldUp::SignOn)))
        << prompter->lastMessage().text().toStdString();
}

TEST_P(LogonWindowDb, AFailingHandOverIsReportedAndTheUserStaysSignedOn)
{
    window->setHandOver([] { throw AppError(3704, "Quendle", "Operation is not allowed when the object is closed."); });
    window->txtAbst->setText("ABC");
    window->txtPassword->setText("SECRET1");
    window->cmdOk_Click();
    EXPECT_EQ(prompter->lastMessage().text(),
              "Error occurred in frmQuendle.Load\nOperation is not allowed when the object is closed. (3704)");
    EXPECT_TRUE(window->signedOn());
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

QUENDLE_DB_TEST(LogonWindowDb);

// Quendle started and signed on while another program holds the embedded registry's write lock.
class StartUnderAWriteLockDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        if (engine() != db::Engine::SQLite)
            GTEST_SKIP() << "a server's lock waits follow its lock_timeout";
        loadDeliveredLayout();
        coreState().gconMain.reset(); // the start-up opens its own
        // which waits briefly for the held lock, so that the test stays fast
        db::setBusyTimeoutOfNewConnections(100);
        addUserWithPassword("ABC", "Abby Brown", "SECRET1");
        writeIni();
    }
    void TearDown() override
    {
        CloseMainConnection();
        db::setBusyTimeoutOfNewConnections(-1);
        ProgramDb::TearDown();
    }
    QString stamp() { return conn().scalar("SELECT AppVersion FROM Version").toString(); }
};

// The lock held through the start-up and the sign-on: the start-up leaves the version stamp for a
// later start and says nothing (the log does), and the sign-on the lock holds up says once, in plain
// words, that the registry is busy and the user not signed on, without place or number. Once the lock is given back the
// same window signs on, with nothing more said.
TEST_P(StartUnderAWriteLockDb, TheBusyRegistryIsSaidOncePlainly)
{
    conn().execute("UPDATE Version SET AppVersion = '1.05.00'");
    db::testkit::HeldWriteLock other(db().connectionString());
    testsupport::CapturedLog log;
    StartupSequence startup(*prompter, *settings);
    ASSERT_EQ(startup.run(), StartupOutcome::ShowLogon) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(log.text().contains("version stamp")) << log.text().toStdString();

    coreState().gconMain->setBusyTimeout(100); // the sign-on waits briefly, so that the test stays fast
    frmQndAuthorize window(*prompter, startup);
    int handOvers = 0;
    window.setHandOver([&] { ++handOvers; });
    window.show();
    window.txtAbst->setText("ABC");
    window.txtPassword->setText("SECRET1");
    window.cmdOk_Click();
    EXPECT_EQ(shownTexts(), QStringList{db::databaseBusyText(db::HeldUp::SignOn)});
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
    EXPECT_EQ(handOvers, 0);
    EXPECT_FALSE(window.signedOn());

    other.release();
    window.cmdOk_Click();
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
    EXPECT_EQ(stamp(), "1.05.00");
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), -1);
}

// Another program holding the whole registry while Quendle starts: the start ends in one plain box
// that says the registry is busy and Quendle could not start, without a number; the number and
// SQLite's words go to the log. Once the registry is free the start goes on to the sign-on.
TEST_P(StartUnderAWriteLockDb, ARegistryHeldWholeEndsTheStartInOnePlainBox)
{
    conn().close(); // the other program takes the registry while no workstation has it open
    db::testkit::HeldExclusiveLock other(db().connectionString());
    testsupport::CapturedLog log;
    {
        StartupSequence startup(*prompter, *settings);
        EXPECT_EQ(startup.run(), StartupOutcome::EndProgram);
    }
    EXPECT_EQ(shownTexts(), QStringList{db::databaseBusyText(db::HeldUp::Start)});
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
    EXPECT_TRUE(log.text().contains(QString::number(errnum::DatabaseBusy))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("database is locked")) << log.text().toStdString();

    other.release();
    conn().open(db().connectionString());
    prompter->clear();
    StartupSequence startup(*prompter, *settings);
    EXPECT_EQ(startup.run(), StartupOutcome::ShowLogon);
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
}

QUENDLE_DB_TEST(StartUnderAWriteLockDb);
