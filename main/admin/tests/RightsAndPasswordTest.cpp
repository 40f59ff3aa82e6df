#include "main/admin/AdminPassword.h"
#include "main/admin/UserRights.h"
#include "main/admin/tests/AdminFixture.h"
#include "main/core/Rights.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

TEST(RightClicks, ImplicationRules)
{
    struct Case {
        RightBoxes before;
        RightBox box;
        bool checked;
        RightBoxes after;
    };
    const RightBoxes none{};
    const Case cases[] = {
        {none, RightBox::Consolidator, true, {false, true, true, true, false}},
        {none, RightBox::Editor, true, {false, false, true, true, false}},
        {{false, false, true, true, false}, RightBox::Viewer, false, {false, false, true, true, false}},
        {{false, true, true, true, false}, RightBox::Editor, false, {false, true, true, true, false}},
        {{false, true, true, true, false}, RightBox::Consolidator, false, {false, false, true, true, false}},
        {{false, false, true, true, false}, RightBox::Editor, false, {false, false, false, true, false}},
        {none, RightBox::Admin, true, {true, false, false, false, false}},
        {none, RightBox::TableEditor, true, {false, false, false, false, true}},
        {none, RightBox::Viewer, true, {false, false, false, true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyRightClick(c.before, c.box, c.checked), c.after) << int(c.box) << c.checked;
}

class UserRightsDb : public admin::testing::AdminDb {};

TEST_P(UserRightsDb, LoadAndSave)
{
    addUser("USR", "PLAIN USER", {0, -1, QVariant(), -1, 0});
    UserRights rights(conn(), core::DataServices(), prompter);
    EXPECT_EQ(*rights.load("USR"), (RightBoxes{false, true, true, false, false}));
    EXPECT_FALSE(rights.load("NOP"));
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate user ID 'NOP'");

    EXPECT_EQ(rights.save("", "", {}), UserRights::Saved::NotWritten);
    EXPECT_EQ(prompter.lastMessage().text(), "Please select a user from the list first.");

    const RightBoxes all = ApplyRightClick({}, RightBox::Consolidator, true);
    holdGroup("USR");
    EXPECT_EQ(rights.save("USR", "PLAIN USER", all), UserRights::Saved::NotWritten);
    EXPECT_EQ(prompter.lastMessage().text(), core::testing::groupInUseText("USR", "ZZZ")); // the lock service's box
    EXPECT_EQ(column("USR", "VIEWER").toInt(), 0);
    freeGroup("USR");
    EXPECT_EQ(rights.save("USR", "PLAIN USER", all), UserRights::Saved::Written);
    EXPECT_EQ(prompter.lastMessage().text(), "Authorization level(s) for PLAIN USER are set.");
    EXPECT_EQ(prompter.lastMessage().title(), "Save Authorization");
    for (const char* c : {"LINKER", "EDITOR", "VIEWER"})
        EXPECT_EQ(column("USR", c).toInt(), -1) << c;
    EXPECT_EQ(column("USR", "ADMIN").toInt(), 0);
    EXPECT_TRUE(core::ValidateAccess("USR", core::kLinker, {}));
}

TEST_P(UserRightsDb, SaveNeedsTheRight)
{
    addUser("USR", "PLAIN USER", {0, 0, -1, 0, 0});
    signOnAs("USR");
    UserRights rights(conn(), core::DataServices(), prompter);
    ASSERT_TRUE(rights.load("USR"));
    EXPECT_THROW(rights.save("USR", "PLAIN USER", {true, false, false, true, false}), AppError);
    EXPECT_EQ(column("USR", "ADMIN").toInt(), 0);
}

// Another administrator changes the user's rights after they were shown: the save is refused
// plainly, their change stays and nothing of this one is written; a user deleted meanwhile is said
// plainly. A change that leaves the rights as they were (the same values written again, a
// sign-on, a password) is no conflict, and with nobody acting the save writes as before.
TEST_P(UserRightsDb, TheRightsAreWrittenOnlyOverTheRightsAsShown)
{
    const QString changed =
        "The rights of ALPHA USER have been changed by another user since they were shown.\nNothing was saved.";
    const struct Road {
        const char* name;
        const char* meanwhile; // another administrator's write, nullptr for nobody
        UserRights::Saved saved;
        const char* said;
        int adminAfter; // ADMIN as stored after the save
        int tableEditorAfter;
    } roads[] = {
        {"nobody acting", nullptr, UserRights::Saved::Written, "Authorization level(s) for ALPHA USER are set.", -1, 0},
        {"ADMIN withdrawn", "UPDATE USERS SET ADMIN = 0 WHERE USERID = 'AAA'", UserRights::Saved::Changed, nullptr, 0,
         -1},
        {"VIEWER withdrawn", "UPDATE USERS SET VIEWER = 0 WHERE USERID = 'AAA'", UserRights::Saved::Changed, nullptr, -1,
         -1},
        {"the same rights written again", "UPDATE USERS SET ADMIN = -1, TABLEEDITOR = -1 WHERE USERID = 'AAA'",
         UserRights::Saved::Written, "Authorization level(s) for ALPHA USER are set.", -1, 0},
        {"signed on", "UPDATE USERS SET LogonStatus = -1 WHERE USERID = 'AAA'", UserRights::Saved::Written,
         "Authorization level(s) for ALPHA USER are set.", -1, 0},
        {"deleted", "DELETE FROM USERS WHERE USERID = 'AAA'", UserRights::Saved::Gone, "Unable to locate user ID 'AAA'", 0,
         0},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM USERS WHERE USERID = 'AAA'");
        addUser("AAA", "ALPHA USER", {-1, 0, -1, 0, -1});
        UserRights rights(conn(), core::DataServices(), prompter);
        const std::optional<RightBoxes> shown = rights.load("AAA");
        ASSERT_TRUE(shown);
        if (road.meanwhile)
            otherConnection().execute(road.meanwhile);
        // The administrator clears Table Editor and keeps the rest as shown.
        const RightBoxes boxes = ApplyRightClick(*shown, RightBox::TableEditor, false);
        prompter.clear();
        EXPECT_EQ(rights.save("AAA", "ALPHA USER", boxes), road.saved);
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.lastMessage().text(), road.said ? QString::fromLatin1(road.said) : changed);
        if (road.saved == UserRights::Saved::Changed) {
            EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
            EXPECT_EQ(prompter.lastMessage().title(), "Save Authorization");
        }
        EXPECT_EQ(column("AAA", "ADMIN").toInt(), road.adminAfter);
        EXPECT_EQ(column("AAA", "TABLEEDITOR").toInt(), road.tableEditorAfter);
        // The table-group lock of the save is given back.
        EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());
    }
}

// The table-group lock of an administration write gives the group back though the server refuses
// its release: run again at once, or kept and given back by the main window's retry, never left
// marked unsaid.
TEST_P(UserRightsDb, TheTableLockGivesTheGroupBackThoughTheServerRefusesTheRelease)
{
    expectRefusedReleasesGivenBack("USR", prompter, [](const std::function<void()>& meanwhile) {
        const TableLock lock(core::DataServices(), QStringLiteral("USR"));
        if (lock.granted())
            meanwhile();
        return lock.granted();
    });
}

QUENDLE_DB_TEST(UserRightsDb);

class AdminPasswordDb : public admin::testing::AdminDb {
protected:
    AdminPassword window() { return AdminPassword(conn(), core::DataServices(), prompter); }
};

TEST_P(AdminPasswordDb, SetupUserIsAdmittedWithoutWrites)
{
    signOnAs("QX9");
    adminState().gblnAdminVerified = true;
    auto w = window();
    EXPECT_FALSE(adminState().gblnAdminVerified);
    EXPECT_EQ(w.checkPassword("wrong"), AdminPassword::Check::Invalid);
    EXPECT_EQ(prompter.lastMessage().text(), "Invalid Password.");
    EXPECT_EQ(w.checkPassword("  Admin "), AdminPassword::Check::SetupVerified);
    EXPECT_TRUE(adminState().gblnAdminVerified);
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE ADMIN <> 0"), 1);
}

TEST_P(AdminPasswordDb, CorrectPasswordGrantsTheRight)
{
    addUser("USR", "PLAIN USER", {0, 0, -1, 0, 0});
    signOnAs("USR");
    auto w = window();
    EXPECT_FALSE(w.openChangePage());
    EXPECT_EQ(prompter.lastMessage().text(), "You do not have authorization to Change Administrator's Password facility. [ADMIN]");
    EXPECT_EQ(w.changeStep("admin"), AdminPassword::Change::Nothing);
    EXPECT_EQ(w.checkPassword("admin"), AdminPassword::Check::Granted);
    EXPECT_EQ(prompter.lastMessage().text(), "USR Set at administration level.");
    EXPECT_TRUE(core::ValidateAccess("USR", core::kAdmin, {}));
    EXPECT_TRUE(adminState().gblnAdminVerified);
}

// Another program deletes the user while the right is being granted (its delete under way when the
// check finds the user): nothing is said to be set, and the right is not verified.
TEST_P(AdminPasswordDb, ARightGrantedToAUserDeletedMeanwhileIsNotSaidSet)
{
    addUser("USR", "PLAIN USER", {0, 0, -1, 0, 0});
    signOnAs("USR");
    auto w = window();
    // Committed well after the typed password is checked (a slow hash) and the user found.
    core::testing::AnotherProgramsTransaction other(db().connectionString(), {"DELETE FROM USERS WHERE USERID = 'USR'"},
                                                    std::chrono::milliseconds(2000));
    prompter.clear();
    EXPECT_EQ(w.checkPassword("admin"), AdminPassword::Check::UserMissing);
    const QString otherFailure = other.finish();
    EXPECT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to locate user ID 'USR'");
    EXPECT_FALSE(adminState().gblnAdminVerified);
    EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'USR'").isNull());
}

TEST_P(AdminPasswordDb, ChangeThePassword)
{
    auto w = window();
    ASSERT_TRUE(w.openChangePage());
    EXPECT_EQ(w.prompt(), "Enter Old Password");
    EXPECT_EQ(w.changeStep("nope"), AdminPassword::Change::Invalid);
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(w.changeStep(" admin "), AdminPassword::Change::Next);
    EXPECT_EQ(w.changeStep("   "), AdminPassword::Change::Refused);
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::Next);
    EXPECT_EQ(w.prompt(), "Confirm New Password");
    EXPECT_EQ(w.changeStep("other"), AdminPassword::Change::Mismatch);
    EXPECT_EQ(w.prompt(), "Enter New Password");
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::Next);
    holdGroup("ADM");
    EXPECT_EQ(w.changeStep("NEWPW"), AdminPassword::Change::LockRefused);
    EXPECT_EQ(prompter.lastMessage().text(), core::testing::groupInUseText("ADM", "ZZZ")); // the lock service's box
    EXPECT_EQ(w.step(), 3);
    freeGroup("ADM");
    EXPECT_EQ(w.changeStep("NEWPW"), AdminPassword::Change::Changed);
    EXPECT_EQ(prompter.lastMessage().text(), "New password is confirmed.");
    EXPECT_EQ(w.step(), 1);
    const QString stored = conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString();
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_EQ(w.checkPassword("admin"), AdminPassword::Check::Invalid);
    EXPECT_EQ(w.checkPassword("newpw"), AdminPassword::Check::Granted);
    EXPECT_EQ(w.changeStep("admin"), AdminPassword::Change::Invalid);
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::Next);
}

// Another user sets the administrator's password after the old one was checked: the change is
// refused plainly, their password stays, and the change starts again with the old password. With
// nobody acting, an old clear password is checked and replaced as before.
TEST_P(AdminPasswordDb, AChangeWritesOnlyOverThePasswordChecked)
{
    conn().execute("UPDATE ADMINPASS SET ADMINPASS = 'ADMIN'");
    auto w = window();
    ASSERT_TRUE(w.openChangePage());
    EXPECT_EQ(w.changeStep("admin"), AdminPassword::Change::Next);
    const QString theirs = security::hashPassword("THEIRS");
    otherConnection().execute("UPDATE ADMINPASS SET ADMINPASS = ?", {theirs});
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::Next);
    prompter.clear();
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::ChangedMeanwhile);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(),
              "The administrator's password has been changed by another user since the "
              "old password was checked.\nNothing was saved.");
    EXPECT_EQ(prompter.lastMessage().title(), "Administrator Password");
    EXPECT_EQ(conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString(), theirs);
    EXPECT_EQ(conn().count("SELECT 1 FROM ADMINPASS"), 1);
    EXPECT_TRUE(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'ADM'").isNull());
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(w.prompt(), "Enter Old Password");
    EXPECT_EQ(w.changeStep("admin"), AdminPassword::Change::Invalid);

    EXPECT_EQ(w.changeStep("theirs"), AdminPassword::Change::Next);
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::Next);
    EXPECT_EQ(w.changeStep("newpw"), AdminPassword::Change::Changed);
    EXPECT_EQ(security::verifyPassword("newpw", conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString()),
              security::PasswordCheck::Match);

    // An old clear password: the check stores it in the new form, and the change goes over that.
    conn().execute("UPDATE ADMINPASS SET ADMINPASS = 'CLEAR'");
    EXPECT_EQ(w.changeStep("clear"), AdminPassword::Change::Next);
    EXPECT_TRUE(security::isPasswordHash(conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString()));
    EXPECT_EQ(w.changeStep("other"), AdminPassword::Change::Next);
    EXPECT_EQ(w.changeStep("other"), AdminPassword::Change::Changed);
    EXPECT_EQ(security::verifyPassword("other", conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString()),
              security::PasswordCheck::Match);
}

QUENDLE_DB_TEST(AdminPasswordDb);
