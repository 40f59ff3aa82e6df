#include "main/admin/UserMaintenance.h"
#include "main/admin/tests/AdminFixture.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "main/core/LogonState.h"
#include "main/shell/Startup.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"

#include <chrono>
#include <gtest/gtest.h>
#include <utility>

using namespace quendle;
using namespace quendle::admin;
using Box = UserMaintenance::Box;
using Focus = UserMaintenance::Focus;

class UserMaintenanceDb : public admin::testing::AdminDb {
protected:
    UserMaintenance flow() { return UserMaintenance(conn(), core::DataServices(), prompter); }
    // Add New up to the confirmation prompt.
    void startAdd(UserMaintenance& f, const QString& name, const QString& id, const QString& pw)
    {
        f.cmdAdd();
        f.nameLeft(name);
        f.boxEntered(Box::User);
        f.userLeft(id);
        f.boxEntered(Box::Password, name, id);
        ASSERT_EQ(f.prompt(), "Enter Password");
        f.passwordStep(pw);
        ASSERT_EQ(f.prompt(), "Confirm Password");
    }
};

TEST_P(UserMaintenanceDb, NewUserIsStoredHashedAndSignsOnInAnyCase)
{
    auto f = flow();
    f.cmdAdd();
    EXPECT_EQ(f.title(), "New User");
    f.nameLeft("  SMITH, JOHN  ");
    f.boxEntered(Box::Password, "  SMITH, JOHN  ", UserMaintenance::filterTyped(Box::User, "s m j"));
    EXPECT_EQ(f.stage(), 1);
    // A short password asks; Yes lets the user type again and stores nothing.
    prompter.answer(ui::Answer::Yes);
    auto u = f.passwordStep("ABC");
    EXPECT_EQ(prompter.lastMessage().text(), "Password must be at least 4 characters long.\nDo you wish to continue?");
    EXPECT_EQ(f.stage(), 1);
    EXPECT_TRUE(u.clearPassword);
    f.passwordStep("Secret");
    EXPECT_EQ(f.stage(), 2);
    u = f.passwordStep("SECRET");
    EXPECT_EQ(u.addEntry, "SMITH, JOHN\tSMJ");
    EXPECT_EQ(f.operation(), UserMaintenance::Operation::None);
    const QString stored = column("SMJ", "PASSWORD").toString();
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_FALSE(stored.contains("SECRET"));
    EXPECT_EQ(column("SMJ", "VIEWER").toInt(), -1);
    EXPECT_EQ(column("SMJ", "ADMIN").toInt(), 0);
    EXPECT_EQ(column("SMJ", "NAME").toString(), "SMITH, JOHN");

    core::Logon logon(prompter, core::LoadUsers(), "QX9");
    core::coreState().gstrLogonUserID = "SMJ";
    for (const char* typed : {"secret", "  SeCrEt  ", "SECRET"})
        EXPECT_TRUE(logon.validatePassword(typed)) << typed;
    EXPECT_FALSE(logon.validatePassword("SECRE"));
}

TEST_P(UserMaintenanceDb, EntryChecksAndDuplicates)
{
    auto f = flow();
    // No operation chosen.
    EXPECT_EQ(f.boxEntered(Box::Name).focus, Focus::Close);
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Please select one of the three operations"));
    f.cmdAdd();
    // A name of four characters within blanks is refused; five is taken.
    f.nameLeft("  ABCD ");
    EXPECT_EQ(f.boxEntered(Box::User).focus, Focus::Name);
    EXPECT_EQ(f.boxEntered(Box::Password, "  ABCD ", "XYZ").focus, Focus::Name);
    EXPECT_EQ(prompter.lastMessage().text(), "User name must be at least 5 characters long.");
    EXPECT_EQ(f.boxEntered(Box::Password, " ABCDE ", "XY").focus, Focus::User);
    EXPECT_EQ(prompter.lastMessage().text(), "User ID must be at least 3 characters long.");
    // An existing ID typed in lower case arrives upper-cased and is refused.
    const auto u = f.boxEntered(Box::Password, "ABCDE", UserMaintenance::filterTyped(Box::User, "adm"));
    EXPECT_EQ(prompter.lastMessage().text(), "ADM is already in use.  Duplication is not allowed.");
    EXPECT_EQ(u.focus, Focus::User);
    EXPECT_EQ(f.stage(), 0);
}

TEST_P(UserMaintenanceDb, MismatchedConfirmationWritesNothing)
{
    auto f = flow();
    startAdd(f, "JONES, ANN", "JAN", "pass1");
    f.passwordStep("pass2");
    EXPECT_EQ(prompter.lastMessage().title(), "Password Mismatch");
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'JAN'"), 0);
    EXPECT_EQ(f.operation(), UserMaintenance::Operation::None);
}

TEST_P(UserMaintenanceDb, RefusedLockKeepsTheConfirmationForAnotherTry)
{
    auto f = flow();
    startAdd(f, "JONES, ANN", "JAN", "pass1");
    holdGroup("USR");
    const auto u = f.passwordStep("PASS1");
    EXPECT_EQ(prompter.lastMessage().text(), core::testing::groupInUseText("USR", "ZZZ")); // the lock service's box
    EXPECT_FALSE(u.clearPassword);
    EXPECT_EQ(f.prompt(), "Confirm Password");
    EXPECT_EQ(f.stage(), 2);
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'JAN'"), 0);
    freeGroup("USR");
    EXPECT_EQ(f.passwordStep("PASS1").addEntry, "JONES, ANN\tJAN");
    // The lock is released after the write.
    EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());
}

TEST_P(UserMaintenanceDb, ChangePasswordStages)
{
    conn().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = 'ADM'", {security::hashPassword("OLD1")});
    auto f = flow();
    f.cmdChange("");
    EXPECT_EQ(prompter.lastMessage().text(), "please first select a user from the list below first.");
    const auto u = f.cmdChange("ADMINISTRATOR\tADM");
    EXPECT_EQ(u.focus, Focus::Password);
    EXPECT_EQ(*u.userId, "ADM");
    f.boxEntered(Box::Password, *u.name, *u.userId);
    EXPECT_EQ(f.prompt(), "Enter Old Password");
    prompter.answer(ui::Answer::Yes);
    f.passwordStep("WRONG");
    EXPECT_EQ(prompter.lastMessage().text(), "Password is invalid.\nDo you wish to try again?");
    EXPECT_EQ(f.stage(), 1);
    f.passwordStep(" old1 ");
    EXPECT_EQ(f.prompt(), "Enter New Password");
    f.passwordStep("NEW22");
    EXPECT_EQ(f.prompt(), "Confirm Password");
    f.passwordStep("NEW22");
    EXPECT_EQ(prompter.lastMessage().text(), "Password is successfully changed.");
    const QString stored = column("ADM", "PASSWORD").toString();
    EXPECT_EQ(security::verifyPassword("new22", stored), security::PasswordCheck::Match);
    EXPECT_EQ(security::verifyPassword("OLD1", stored), security::PasswordCheck::Mismatch);
}

// After the old password was checked, or while a box is up, another user sets the password (an
// administrator's reset): the change is refused plainly and the password set meanwhile stays. A
// user deleted meanwhile is not found, as before.
TEST_P(UserMaintenanceDb, ChangePasswordWritesOnlyOverThePasswordChecked)
{
    addUser("OTH", "OTHER USER");
    const QString reset = security::hashPassword("RESET");
    const QString changed =
        "The password of user OTH has been changed by another user since the old password was checked.\n"
        "Nothing was saved.";
    const struct Road {
        const char* name;
        bool deleted; // else reset
        bool whileAsked;
        QString said;
    } roads[] = {
        {"reset after the check", false, false, changed},
        {"reset while a box is up", false, true, changed},
        {"deleted", true, false, "Unable to locate user ID OTH"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM USERS WHERE USERID = 'OTH'");
        addUser("OTH", "OTHER USER");
        conn().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = 'OTH'", {security::hashPassword("OLD1")});
        const QVariant before = column("OTH", "PASSWORD");
        prompter.clear();
        auto f = flow();
        const auto u = f.cmdChange("OTHER USER\tOTH");
        f.boxEntered(Box::Password, *u.name, *u.userId);
        f.passwordStep("old1");
        ASSERT_EQ(f.prompt(), "Enter New Password");
        const auto meanwhile = [&] {
            if (road.deleted)
                otherConnection().execute("DELETE FROM USERS WHERE USERID = 'OTH'");
            else
                otherConnection().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = 'OTH'", {reset});
        };
        if (road.whileAsked) {
            bool acted = false;
            prompter.whenAsked([&] {
                if (!std::exchange(acted, true))
                    meanwhile();
            });
            prompter.answer(ui::Answer::Yes);
            f.passwordStep("NEW"); // too short: asks whether to go on
            prompter.whenAsked({});
            ASSERT_TRUE(acted);
        } else {
            meanwhile();
        }
        f.passwordStep("NEW22");
        f.passwordStep("NEW22");
        EXPECT_EQ(prompter.lastMessage().text(), road.said);
        EXPECT_EQ(prompter.lastMessage().title(), "Change Password");
        EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
        EXPECT_FALSE(prompter.lastMessage().text().contains(before.toString()));
        EXPECT_EQ(f.operation(), UserMaintenance::Operation::None);
        if (road.deleted)
            EXPECT_FALSE(column("OTH", "PASSWORD").isValid());
        else
            EXPECT_EQ(column("OTH", "PASSWORD").toString(), reset);
        // The table-group lock of the write is given back.
        EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());
    }
}

// An ID another user added after the password box found it free is refused plainly at the
// confirmation, as on entering the box: their user stays as they added it, nothing of the new one
// is written, and another ID with the password typed again goes in.
TEST_P(UserMaintenanceDb, AnIdAddedMeanwhileIsRefusedPlainly)
{
    auto f = flow();
    startAdd(f, "JONES, ANN", "JAN", "pass1");
    otherConnection().execute("INSERT INTO USERS (USERID, NAME) VALUES ('JAN', 'JANSSEN, OTTO')");
    prompter.clear();
    const auto u = f.passwordStep("PASS1");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "JAN is already in use.  Duplication is not allowed.");
    // The list is to show whom the ID was given to.
    EXPECT_EQ(u.addEntry, "JANSSEN, OTTO\tJAN");
    EXPECT_EQ(u.userId, QString());
    EXPECT_EQ(u.focus, Focus::User);
    EXPECT_EQ(f.stage(), 0);
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'JAN'"), 1);
    EXPECT_EQ(column("JAN", "NAME").toString(), "JANSSEN, OTTO");
    EXPECT_TRUE(column("JAN", "PASSWORD").isNull());
    EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());

    f.userLeft("JNA");
    f.boxEntered(Box::Password, "JONES, ANN", "JNA");
    EXPECT_EQ(f.prompt(), "Enter Password");
    f.passwordStep("pass1");
    EXPECT_EQ(f.passwordStep("pass1").addEntry, "JONES, ANN\tJNA");
}

// Changing the current user stores an old clear password in the new form, but only over the value
// checked: a password another user set meanwhile stays.
TEST_P(UserMaintenanceDb, ChangeCurrentUserStoresTheNewFormOnlyOverThePasswordChecked)
{
    for (const bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile);
        const QString id = meanwhile ? "FR2" : "FR1";
        addUser(id, "FREE USER", {0, 0, -1, 0, 0}, 0);
        conn().execute("UPDATE USERS SET PASSWORD = 'PASS' WHERE USERID = ?", {id});
        auto f = flow();
        f.cmdSetCurr("FREE USER\t" + id);
        f.boxEntered(Box::Password, "FREE USER", id);
        const QString reset = security::hashPassword("RESET");
        if (meanwhile)
            otherConnection().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = ?", {reset, id});
        f.passwordStep("pass");
        const QString stored = column(id, "PASSWORD").toString();
        if (meanwhile) {
            EXPECT_EQ(stored, reset);
        } else {
            EXPECT_TRUE(security::isPasswordHash(stored));
            EXPECT_EQ(security::verifyPassword("PASS", stored), security::PasswordCheck::Match);
        }
        core::coreState().gstrUserID = "ADM";
    }
}

TEST_P(UserMaintenanceDb, ChangeCurrentUser)
{
    addUser("BUS", "BUSY USER", {0, 0, -1, 0, 0}, -1);
    addUser("FRE", "FREE USER", {0, 0, -1, 0, 0}, 0);
    conn().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID IN ('BUS', 'FRE')", {security::hashPassword("PASS")});
    auto f = flow();
    f.cmdSetCurr("BUSY USER\tBUS");
    f.boxEntered(Box::Password, "BUSY USER", "BUS");
    f.passwordStep("pass");
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Some one is already logged on as BUS. Please use a different user id."));
    EXPECT_EQ(core::coreState().gstrUserID, "ADM");

    f.cmdSetCurr("FREE USER\tFRE");
    f.boxEntered(Box::Password, "FREE USER", "FRE");
    EXPECT_EQ(f.passwordStep("PASS").currentUser, "FRE");
    EXPECT_EQ(core::coreState().gstrUserID, "FRE");
    EXPECT_EQ(core::coreState().gstrLogonUserID, "ADM");
    EXPECT_EQ(column("FRE", "LogonStatus").toInt(), -1);
    EXPECT_EQ(column("ADM", "LogonStatus").toInt(), -1);
}

TEST_P(UserMaintenanceDb, DeleteUser)
{
    addUser("OTH", "OTHER USER");
    auto f = flow();
    f.cmdDelete("");
    EXPECT_EQ(prompter.lastMessage().title(), "Delete User");
    f.cmdDelete("ADMINISTRATOR\tADM");
    EXPECT_EQ(prompter.lastMessage().text(),
              "You are trying to delete yourself.  Please change current user to someone else first.");
    prompter.answer(ui::Answer::No);
    EXPECT_TRUE(f.cmdDelete("OTHER USER\tOTH").removeEntry.isEmpty());
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'OTH'"), 1);
    prompter.answer(ui::Answer::Yes);
    EXPECT_EQ(f.cmdDelete("OTHER USER\tOTH").removeEntry, "OTHER USER\tOTH");
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'OTH'"), 0);
    prompter.answer(ui::Answer::Yes);
    f.cmdDelete("OTHER USER\tOTH");
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate user ID OTH");
}

// Between the list and the answer to "Are you sure ..." another administrator deletes the user, or
// gives the ID to someone else: nothing of theirs is deleted, the box says so plainly, and the list
// shows the user as they are now. A change of what the list does not show (a password, a right)
// is no conflict.
TEST_P(UserMaintenanceDb, ADeleteGoesOnlyOverTheUserTheListShows)
{
    const struct Road {
        const char* name;
        const char* meanwhile; // on another connection, after the list was read
        const char* said;      // nullptr: deleted without a word
        const char* addEntry;  // the entry the list shows instead
        bool kept;             // the row is there after the delete
    } roads[] = {
        {"nobody acting", nullptr, nullptr, "", false},
        {"a right granted", "UPDATE USERS SET ADMIN = -1 WHERE USERID = 'OTH'", nullptr, "", false},
        {"deleted", "DELETE FROM USERS WHERE USERID = 'OTH'", "Unable to locate user ID OTH", "", false},
        {"the ID given to another user", "UPDATE USERS SET NAME = 'NEWCOMER, NED' WHERE USERID = 'OTH'",
         "The user of ID OTH has been changed by another user since the list was shown: it is now NEWCOMER, NED.\n"
         "Nothing was deleted.",
         "NEWCOMER, NED\tOTH", true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM USERS WHERE USERID = 'OTH'");
        addUser("OTH", "OTHER USER");
        auto f = flow();
        ASSERT_TRUE(f.entries().contains("OTHER USER\tOTH"));
        if (road.meanwhile)
            otherConnection().execute(road.meanwhile);
        prompter.clear();
        prompter.answer(ui::Answer::Yes);
        const auto u = f.cmdDelete("OTHER USER\tOTH");
        EXPECT_EQ(u.removeEntry, "OTHER USER\tOTH");
        EXPECT_EQ(u.addEntry, road.addEntry);
        ASSERT_EQ(prompter.messages().size(), road.said ? 2u : 1u);
        if (road.said) {
            EXPECT_EQ(prompter.lastMessage().text(), road.said);
            EXPECT_EQ(prompter.lastMessage().title(), "Delete User");
            EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
        }
        EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'OTH'"), road.kept ? 1 : 0);
        EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());
    }
}

// Another program adds the ID while this insert is under way (its transaction still open when the
// insert starts): the insert waits for it and then refuses the ID plainly, as when the password box
// finds it taken, never with the server's duplicate-key error.
TEST_P(UserMaintenanceDb, AnInsertChecksTheIdAgainWhileNoOtherCanAddIt)
{
    auto f = flow();
    startAdd(f, "JONES, ANN", "JAN", "pass1");
    core::testing::AnotherProgramsTransaction other(
        db().connectionString(), {"INSERT INTO USERS (USERID, NAME) VALUES ('JAN', 'JANSSEN, OTTO')"},
        std::chrono::milliseconds(1000));
    prompter.clear();
    UserMaintenance::Update u;
    try {
        u = f.passwordStep("PASS1");
    } catch (const AppError& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    const QString otherFailure = other.finish();
    EXPECT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "JAN is already in use.  Duplication is not allowed.");
    EXPECT_EQ(u.focus, Focus::User);
    EXPECT_EQ(u.addEntry, "JANSSEN, OTTO\tJAN");
    EXPECT_EQ(column("JAN", "NAME").toString(), "JANSSEN, OTTO");
    EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());
}

TEST_P(UserMaintenanceDb, WritesNeedTheAdministrationRight)
{
    addUser("VWR", "VIEWER ONLY", {0, 0, -1, 0, 0});
    addUser("OTH", "OTHER USER");
    signOnAs("VWR");
    auto f = flow();
    prompter.answer(ui::Answer::Yes);
    EXPECT_THROW(f.cmdDelete("OTHER USER\tOTH"), AppError);
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE USERID = 'OTH'"), 1);
    // The set-up user writes once the administrator's password was verified.
    signOnAs("QX9");
    auto g = flow();
    startAdd(g, "FIRST USER", "FST", "pass1");
    EXPECT_THROW(g.passwordStep("pass1"), AppError);
    startAdd(g, "FIRST USER", "FST", "pass1");
    adminState().gblnAdminVerified = true;
    EXPECT_EQ(g.passwordStep("pass1").addEntry, "FIRST USER\tFST");
}

// The set-up user's closing asks whether to end; while the program ends already (the inactivity
// log-out closes the window) it asks nothing and the window goes.
TEST_P(UserMaintenanceDb, SetupUserClosingAsks)
{
    auto f = flow();
    EXPECT_EQ(f.closeRequested(), UserMaintenance::CloseAnswer::Close);
    signOnAs("QX9");
    prompter.answer(ui::Answer::No).answer(ui::Answer::Yes);
    EXPECT_EQ(f.closeRequested(), UserMaintenance::CloseAnswer::Stay);
    EXPECT_EQ(prompter.lastMessage().title(), "Select User ID");
    EXPECT_EQ(f.closeRequested(), UserMaintenance::CloseAnswer::EndProgram);
    prompter.clear();
    core::coreState().gblnClosing = true;
    EXPECT_EQ(f.closeRequested(), UserMaintenance::CloseAnswer::Close);
    EXPECT_TRUE(prompter.messages().empty());
}

QUENDLE_DB_TEST(UserMaintenanceDb);
