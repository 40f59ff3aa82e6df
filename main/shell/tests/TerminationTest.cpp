#include "main/core/ActionGuard.h"
#include "main/core/TerminationSignals.h"
#include "main/shell/EndOnTermination.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQndAuthorize.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/ProgramFixture.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <csignal>
#include <memory>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

namespace {
// Runs events until done says so or two seconds have passed.
bool processUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
} // namespace

class TerminationDb : public core::testing::ProgramDb {
protected:
    // ABC signed on, with its marks, on a main connection the closing closes; the main window's
    // load needs no edits.
    void signOnAbc()
    {
        conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = -1 WHERE USERID = 'ABC'");
        auto& s = coreState();
        s.gblnClosing = false;
        s.gstrUserID = s.gstrLogonUserID = "ABC";
        s.gstrControlConnect = controlConnect;
        s.gstrCatvalsConnect = catvalsConnect;
        s.gconMain = db().connect();
        programHooks().InitEdits = [] { return true; };
    }
};

TEST_P(TerminationDb, SigtermAndSigintCloseTheMainWindowAndClearTheMarks)
{
    writeIni();
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        signOnAbc();
        auto& s = coreState();
        frmQuendle window(*prompter);
        ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);

        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::received,
                         [&](int received) {
                             EXPECT_EQ(received, number);
                             EndOnTermination(nullptr, &window);
                         });
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
        EXPECT_TRUE(TerminationSignals::requested());
        EXPECT_TRUE(s.gblnClosing);
        EXPECT_FALSE(s.gconMain && s.gconMain->isOpen());
        EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
    }
    EXPECT_FALSE(TerminationSignals::requested()); // only while the handler is installed
}

// A long job's window events run under its work: a signal that arrives meanwhile ends the program
// once the job has ended, not from inside it.
TEST_P(TerminationDb, ASignalDuringALongJobEndsTheProgramWhenTheJobEnds)
{
    writeIni();
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    signOnAbc();
    frmQuendle window(*prompter);
    ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &window); });

    auto job = std::make_unique<LongJobGuard>();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_FALSE(processUntil([&] { return !window.isVisible(); })) << "ended inside the job";
    EXPECT_TRUE(TerminationSignals::requested());
    job.reset();
    EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
}

TEST_P(TerminationDb, ASignalAtTheLogonWindowCancelsIt)
{
    loadDeliveredLayout();
    coreState().gconMain.reset();
    addUserWithPassword("ABC", "Abby Brown", "SECRET1");
    writeIni();
    StartupSequence startup(*prompter, *settings);
    ASSERT_EQ(startup.run(), StartupOutcome::ShowLogon);
    frmQndAuthorize logon(*prompter, startup);
    logon.show();
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(&logon, nullptr); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(processUntil([&] { return !logon.isVisible(); }));
    EXPECT_EQ(logon.result(), QDialog::Rejected);
    EXPECT_FALSE(coreState().gconMain);
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 0);
}

TEST_P(TerminationDb, WhileEndingOnASignalErrorsAreNotShownInABox)
{
    TerminationSignals termination;
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(processUntil([] { return TerminationSignals::requested(); }));
    EXPECT_FALSE(RunGuarded(*prompter, "cmdOk_Click", [] { throw std::runtime_error("gone"); }));
    EXPECT_TRUE(prompter->messages().empty());
}

QUENDLE_DB_TEST(TerminationDb);
