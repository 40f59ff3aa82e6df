/*
 * Tests the program's start-up and sign-on against each database engine that QUENDLE_DB_TEST
 * instantiates. StartupDb drives StartupSequence, which runs on its own connections, to either the
 * logon or the end of the program. It checks the hook order, the user list, the caption, and that
 * each fatal failure shows exactly one message. LogonDb builds a Logon over LoadUsers() with the
 * setup ID "QX9" and checks password matching, refusals, duplicate sign-ons and rehashing of clear
 * passwords. Results are read from coreState(), the prompter's messages and the USERS table
 * through the fixture's own connection.
 */
#include "main/core/LogonState.h"
#include "main/shell/Startup.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendle;
using namespace quendle::core;

// The start-up opens its own connections: the fixture's stays for arranging and checking.
class StartupDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        loadDeliveredLayout();
        // Dropping the main connection makes StartupSequence open its own; the failure test relies
        // on this when it checks that no main connection is left open.
        coreState().gconMain.reset();
    }
};

TEST_P(StartupDb, RunsToTheLogonWithTheUserList)
{
    addUser("ABC", "Abby Brown");
    addUser("XYZ", "Xavier Young");
    writeIni();
    // Each hook appends its name, so the vector records the order in which the start-up called
    // them.
    std::vector<QString> order;
    // The custom display loader runs as the layout's last step.
    programHooks().LoadCustomDisplay = [&] { order.push_back("layout"); };
    programHooks().LoadDefaultConfigs = [&] { order.push_back("configs"); };
    StartupSequence startup(*prompter, *settings);
    ASSERT_EQ(startup.run(), StartupOutcome::ShowLogon) << shownTexts().join("|").toStdString();
    EXPECT_EQ(order, (std::vector<QString>{"layout", "configs"}));
    // Clearing the custom loader and the core state makes the second run read the delivered layout
    // itself, which the checks from here on inspect through coreState().
    programHooks().LoadCustomDisplay = nullptr;
    resetCoreState();
    StartupSequence again(*prompter, *settings);
    ASSERT_EQ(again.run(), StartupOutcome::ShowLogon) << shownTexts().join("|").toStdString();
    ASSERT_TRUE(coreState().gobjLayout); // the delivered layout, read from the control database
    EXPECT_FALSE(coreState().gstrLayoutTable.isEmpty());
    EXPECT_TRUE(startup.userEntries().contains("Abby Brown\tABC"));
    EXPECT_EQ(startup.userEntries().size(), 2);
    // The ini written here has no SetupUserID, so the ID is "QX9"; SetupUserIdComesFromTheIniFile
    // shows an ini value replacing it.
    EXPECT_EQ(startup.setupUserId(), "QX9");
    EXPECT_TRUE(coreState().gconControl && coreState().gconControl->isOpen());
    EXPECT_TRUE(coreState().gconCatvals && coreState().gconCatvals->isOpen());
    // On SQLite the parentheses stay empty; on a server they hold the database name in upper case,
    // so a database "reg" gives "Quendle Logon (REG)".
    const QString db = engine() == db::Engine::SQLite ? QString() : coreState().gstrDatabaseName.toUpper();
    EXPECT_EQ(startup.caption(), "Quendle Logon (" + db + ")");
    if (engine() == db::Engine::SQLite) {
        EXPECT_EQ(startup.caption(), "Quendle Logon ()");
    }
}

// Each failed step ends the start-up with its one message: nothing hangs or aborts, and no later
// step adds a second, misleading one.
TEST_P(StartupDb, EachFatalFailureEndsTheStartUpWithItsMessage)
{
    const QString ini = home.filePath("Quendle.ini");
    const QString reports = home.filePath("mdbs/reports.sqlite");
    const QByteArray realHome = qgetenv("QUENDLE_HOME");
    // arrange sets up one failure, expectedStart is checked only as a prefix of the single
    // message, and undo restores what later cases need; by default undo does nothing.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString expectedStart;
        std::function<void()> undo = [] {};
    };
    const std::vector<Case> cases = {
        {"Quendle.ini is a FIFO",
         [&] {
             // The ini becomes a FIFO, which start-up must report as not a regular file instead of
             // reading it.
             QFile::remove(ini);
             ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
         },
         "Path/File access error: " + ini + ": not a regular file(75)"},
        {"Quendle.ini links to /dev/zero",
         [&] {
             QFile::remove(ini);
             // A symbolic link to a device must be refused the same way; undo removes it so that
             // the next case's writeIni writes a plain file.
             ASSERT_TRUE(QFile::link("/dev/zero", ini));
         },
         "Path/File access error: " + ini + ": not a regular file(75)", [&] { QFile::remove(ini); }},
        {"the reports database cannot be made anew",
         [&] {
             writeIni();
             QFile::remove(reports);
             // A folder with an entry inside sits where the reports database goes, so it cannot be
             // replaced by a new database file; only the message prefix is compared.
             ASSERT_TRUE(QDir().mkpath(reports + "/in-use"));
         },
         "Path/File access error: " + reports + ": ", [&] { QDir(reports).removeRecursively(); }},
        {"the data folder cannot be made",
         [&] {
             // A regular file named blocker makes any data folder beneath it impossible to create;
             // QUENDLE_HOME, saved above, is restored by undo.
             QFile blocker(home.filePath("blocker"));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             qputenv("QUENDLE_HOME", home.filePath("blocker/registry").toUtf8());
         },
         "Could not create the folder " + home.filePath("blocker/registry") + ": " + home.filePath("blocker") +
             " is not a folder",
         [&] { qputenv("QUENDLE_HOME", realHome); }},
        {"no connection string", [this] { writeIni(QString()); }, "No database connection string! Exiting ..."},
        {"failed open",
         [this] {
             // SQLite points at a file in a folder that does not exist; a server gets a connection
             // string with "_missing" appended.
             writeIni(engine() == db::Engine::SQLite ? "Driver=SQLite;Database=" + home.filePath("none/x.sqlite")
                                                     : db().connectionString() + "_missing");
         },
         "Error trying to open databases."},
        {"exclusive use held",
         [this] {
             // EXC is added holding exclusive use, which the expected message names; the loop's
             // closing UPDATE clears it so the last case fails for its own reason.
             addUser("EXC", "Exclusive", {0, 0, 0, 0, 0}, 0, -1);
             writeIni();
         },
         "Can not connect to the database since it has been opened for exclusive use by EXC."},
        {"failed user list",
         [this] {
             // Without the NAME column, loading the user list fails.
             conn().execute("ALTER TABLE USERS DROP COLUMN NAME");
             writeIni();
         },
         "Error loding users. \nError Number: "},
    };
    // The cases run in order and build on one another, for example the third rewrites the ini that
    // the first two replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter->clear();
        // Clearing the prompter and the core state first lets each case's message count start at
        // zero.
        resetCoreState();
        c.arrange();
        StartupSequence startup(*prompter, *settings);
        const StartupOutcome outcome = startup.run();
        // undo runs before the checks, so an ASSERT that returns early still leaves the
        // environment restored.
        c.undo();
        EXPECT_EQ(outcome, StartupOutcome::EndProgram);
        ASSERT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
        EXPECT_TRUE(prompter->lastMessage().text().startsWith(c.expectedStart))
            << prompter->lastMessage().text().toStdString();
        EXPECT_FALSE(coreState().gconMain && coreState().gconMain->isOpen());
        conn().execute("UPDATE USERS SET DBExclusiveUse = 0");
    }
}

// A data folder the user may not write to (a permission the superuser does not meet).
TEST_P(StartupDb, AReadOnlyDataFolderEndsTheStartUpWithOneMessage)
{
    // The superuser ignores folder permissions, so the failure could not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    writeIni();
    // An existing reports file forces the start-up to replace it inside folders it may not write
    // to.
    QFile old(home.filePath("mdbs/reports.sqlite"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // 0500 leaves the owner read and execute rights only; both folders are restored to 0700 before
    // any check can return early.
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath("mdbs")).constData(), 0500), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0500), 0);
    StartupSequence startup(*prompter, *settings);
    const StartupOutcome outcome = startup.run();
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);
    ::chmod(QFile::encodeName(home.filePath("mdbs")).constData(), 0700);
    EXPECT_EQ(outcome, StartupOutcome::EndProgram);
    ASSERT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(prompter->lastMessage().text().startsWith("Path/File access error: ")) << shownTexts().join("|").toStdString();
}

TEST_P(StartupDb, ALayoutFailureEndsTheStartUpWithItsDescription)
{
    writeIni();
    // A failure inside the layout step.
    programHooks().LoadCustomDisplay = [] { throw AppError(3078, "GetNAACCRInfo", "The layout table is missing."); };
    StartupSequence startup(*prompter, *settings);
    EXPECT_EQ(startup.run(), StartupOutcome::EndProgram);
    // The shown text is the prefix, the description and the number in parentheses; the AppError's
    // source name does not appear in it.
    EXPECT_EQ(prompter->lastMessage().text(), "Error occurred in Form_Load\nThe layout table is missing. (3078)");
}

// A step the registry, busy with another program's write, held up past its wait ends the start-up
// in one plain box that says Quendle could not start, without place or number.
TEST_P(StartupDb, ABusyRegistryEndsTheStartUpInPlainWords)
{
    writeIni();
    // The busy error is thrown from the configs step, after the connections are open.
    programHooks().LoadDefaultConfigs = [] { throw AppError(errnum::DatabaseBusy, "Quendle", db::databaseBusyText()); };
    StartupSequence startup(*prompter, *settings);
    EXPECT_EQ(startup.run(), StartupOutcome::EndProgram);
    // The single message is the start-up variant of the busy text, not the text that was thrown.
    EXPECT_EQ(shownTexts(), QStringList{db::databaseBusyText(db::HeldUp::Start)});
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_FALSE(coreState().gconMain && coreState().gconMain->isOpen());
}

TEST_P(StartupDb, SetupUserIdComesFromTheIniFile)
{
    // A [Logon] section in the ini sets the setup ID.
    writeIni(db().connectionString(), "[Logon]\nSetupUserID=ZZ1\n");
    StartupSequence startup(*prompter, *settings);
    ASSERT_EQ(startup.run(), StartupOutcome::ShowLogon);
    EXPECT_EQ(startup.setupUserId(), "ZZ1");
}

// --- sign-on ---------------------------------------------------------------------------------

class LogonDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        // ABC has the password Secret1; NOP is added without one.
        addUserWithPassword("ABC", "Abby Brown", "Secret1");
        addUser("NOP", "No Password");
    }
    // Each call builds a new Logon over the current user list, so users added later in a test
    // (OLD) appear in it.
    Logon logon() { return Logon(*prompter, LoadUsers(), "QX9"); }
};

TEST_P(LogonDb, RightPasswordSignsOnInAnyLetterCase)
{
    Logon l = logon();
    EXPECT_EQ(l.idChanged("ABC"), Logon::IdChange::FocusPassword);
    EXPECT_EQ(coreState().gstrLogonUserID, "ABC");
    // Surrounding blanks and letter case are ignored: " secret1 " matches "Secret1".
    EXPECT_EQ(l.signOn("ABC", " secret1 "), Logon::SignOn::SignedOn);
    EXPECT_EQ(coreState().gstrUserID, "ABC");
    // A LogonStatus of -1 is the sign-on mark; the refusal tests check that it stays 0.
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), -1);
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_GT(coreState().glngActivityCount, 0);
}

TEST_P(LogonDb, WrongPasswordIsRefusedWithoutMarkingAnything)
{
    Logon l = logon();
    l.idChanged("ABC");
    EXPECT_EQ(l.signOn("ABC", "WRONG"), Logon::SignOn::InvalidPassword);
    EXPECT_EQ(prompter->lastMessage().text(), "Invalid Password.");
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::None);
    EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
    EXPECT_TRUE(coreState().gstrUserID.isEmpty());
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
    // A Null password never matches, not even an empty one.
    l.idChanged("NOP");
    // NOP has a Null password, so even an empty entry is refused.
    EXPECT_EQ(l.signOn("NOP", ""), Logon::SignOn::InvalidPassword);
}

TEST_P(LogonDb, UnknownIdsAreRefusedWithTheirTwoTexts)
{
    Logon l = logon();
    // Leaving an unknown ID for the password field is refused with a Critical "Invalid Userid.",
    // while signing on with one gives the other text.
    EXPECT_FALSE(l.passwordGotFocus("ZZZ"));
    EXPECT_EQ(prompter->lastMessage().text(), "Invalid Userid.");
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(l.signOn("AB", "x"), Logon::SignOn::InvalidUserId);
    EXPECT_EQ(prompter->lastMessage().text(), "Invalid User ID.");
    EXPECT_EQ(l.idChanged("AB"), Logon::IdChange::Nothing);
    EXPECT_EQ(l.pickEntry(0).size(), 3);
}

TEST_P(LogonDb, SecondSignOnAsTheSameUserIsRefused)
{
    Logon first = logon();
    first.idChanged("ABC");
    ASSERT_EQ(first.signOn("ABC", "SECRET1"), Logon::SignOn::SignedOn);
    // Another workstation, same ID.
    resetCoreState();
    coreState().gconMain = db().connect();
    Logon second = logon();
    second.idChanged("ABC");
    EXPECT_EQ(second.signOn("ABC", "SECRET1"), Logon::SignOn::Refused);
    EXPECT_TRUE(prompter->lastMessage().text().startsWith(
        "Some one is already logged on as ABC. Please use a different user id.\n"));
    EXPECT_TRUE(coreState().gstrUserID.isEmpty());
}

TEST_P(LogonDb, LegacyClearPasswordIsReplacedByItsHash)
{
    addUser("OLD", "Old Style");
    conn().execute("UPDATE USERS SET PASSWORD = 'pass' WHERE USERID = 'OLD'");
    Logon l = logon();
    l.idChanged("OLD");
    // The clear password 'pass' matches "PASS" regardless of case, and the stored value is then
    // replaced by its hash.
    EXPECT_EQ(l.signOn("OLD", "PASS"), Logon::SignOn::SignedOn);
    EXPECT_TRUE(security::isPasswordHash(conn().scalar("SELECT PASSWORD FROM USERS WHERE USERID = 'OLD'").toString()));
}

// Another program sets the user's password while the sign-on checks an old clear one (its write
// under way when the check reads): the check's new form of the old password goes only over the value
// checked, so the password set meanwhile stays.
TEST_P(LogonDb, TheNewFormOfAClearPasswordGoesOnlyOverThePasswordChecked)
{
    addUser("OLD", "Old Style");
    conn().execute("UPDATE USERS SET PASSWORD = 'pass' WHERE USERID = 'OLD'");
    const QString reset = security::hashPassword("RESET");
    Logon l = logon();
    l.idChanged("OLD");
    // The other program's transaction writes the new password hash while the sign-on runs, within
    // a 1000 ms limit.
    core::testing::AnotherProgramsTransaction other(db().connectionString(),
                                              {"UPDATE USERS SET PASSWORD = '" + reset + "' WHERE USERID = 'OLD'"},
                                              std::chrono::milliseconds(1000));
    EXPECT_EQ(l.signOn("OLD", "PASS"), Logon::SignOn::SignedOn);
    const QString otherFailure = other.finish();
    EXPECT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    // The reset hash survives, so the sign-on's rehash only replaced a row still holding the clear
    // value it checked.
    EXPECT_EQ(conn().scalar("SELECT PASSWORD FROM USERS WHERE USERID = 'OLD'").toString(), reset);
}

TEST_P(LogonDb, SetupIdSignsOnAtItsThirdCharacterWithoutAPassword)
{
    Logon l = logon();
    EXPECT_EQ(l.idChanged("QX"), Logon::IdChange::Nothing);
    // "QX" is not yet the setup ID; the third character completes "QX9" and signs on without a
    // password.
    EXPECT_EQ(l.idChanged("QX9"), Logon::IdChange::SetupSignOn);
    l.setupSignOn();
    EXPECT_EQ(coreState().gstrUserID, "QX9");
    // Setup sign-on leaves no LogonStatus mark in USERS.
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus = -1"), 0);
}

QUENDLE_DB_TEST(StartupDb);
QUENDLE_DB_TEST(LogonDb);
