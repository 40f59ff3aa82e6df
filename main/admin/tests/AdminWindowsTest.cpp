#include "main/admin/AdminWindows.h"
#include "main/admin/tests/AdminFixture.h"
#include "main/core/FieldHelpers.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/QtPrompter.h"
#include "testsupport/AnswerDialogs.h"
#include "testsupport/FocusEvents.h"
#include "testsupport/ListColumns.h"
#include "testsupport/TypedKeys.h"
#include "testsupport/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

using testsupport::enterBox;
using testsupport::leaveBox;

class AdminWindowsDb : public admin::testing::ScriptedAdminDb {};

TEST_P(AdminWindowsDb, AddUserByTyping)
{
    frmQndUserID w(conn(), *scripted);
    w.show();
    ASSERT_EQ(w.lstName->count(), 1);
    w.cmdAdd->click();
    EXPECT_EQ(w.lblTitle->text(), "New User");
    QTest::keyClicks(w.txtName, "doe, jane");
    EXPECT_EQ(w.txtName->text(), "DOE, JANE");
    leaveBox(w.txtName);
    enterBox(w.txtUser);
    QTest::keyClicks(w.txtUser, "d j");
    EXPECT_EQ(w.txtUser->text(), "DJ");
    QTest::keyClicks(w.txtUser, "x");
    leaveBox(w.txtUser);
    enterBox(w.txtPass);
    EXPECT_EQ(w.lblPassword->text(), "Enter Password");
    QTest::keyClicks(w.txtPass, "pw 12");
    EXPECT_EQ(w.txtPass->text(), "PW12");
    QTest::keyClick(w.txtPass, Qt::Key_Return);
    EXPECT_EQ(w.lblPassword->text(), "Confirm Password");
    EXPECT_TRUE(w.txtPass->text().isEmpty());
    QTest::keyClicks(w.txtPass, "pw12");
    QTest::keyClick(w.txtPass, Qt::Key_Return);
    EXPECT_TRUE(w.txtPass->text().isEmpty());
    EXPECT_TRUE(w.lblTitle->text().isEmpty());
    ASSERT_EQ(w.lstName->count(), 2);
    ASSERT_NE(w.lstName->currentItem(), nullptr);
    EXPECT_EQ(w.lstName->currentItem()->text(), "DOE, JANE\tDJX");
    EXPECT_EQ(security::verifyPassword(" pw12 ", column("DJX", "PASSWORD").toString()), security::PasswordCheck::Match);
    EXPECT_TRUE(scripted->messages().empty());
}

// The user window as the program shows it, while another user writes the USERS row between the
// window's steps: an ID added since the password box found it free is refused plainly and another
// ID goes in; a password set since the old one was checked stays, and the change says so.
TEST_P(AdminWindowsDb, TheUserWindowWritesNothingOverWhatAnotherUserWroteMeanwhile)
{
    frmQndUserID w(conn(), *scripted);
    w.show();
    const auto typePassword = [&](const char* typed) {
        QTest::keyClicks(w.txtPass, typed);
        QTest::keyClick(w.txtPass, Qt::Key_Return);
    };
    w.cmdAdd->click();
    QTest::keyClicks(w.txtName, "doe, jane");
    leaveBox(w.txtName);
    enterBox(w.txtUser);
    QTest::keyClicks(w.txtUser, "djx");
    leaveBox(w.txtUser);
    enterBox(w.txtPass);
    typePassword("pw12");
    ASSERT_EQ(w.lblPassword->text(), "Confirm Password");
    otherConnection().execute("INSERT INTO USERS (USERID, NAME) VALUES ('DJX', 'DIXON, JACK')");
    typePassword("pw12");
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(), "DJX is already in use.  Duplication is not allowed.");
    // The list shows whom the ID was given to.
    ASSERT_EQ(w.lstName->count(), 2);
    EXPECT_EQ(w.lstName->currentItem()->text(), "DIXON, JACK\tDJX");
    EXPECT_TRUE(w.txtUser->text().isEmpty());
    EXPECT_TRUE(w.txtPass->text().isEmpty());
    EXPECT_EQ(column("DJX", "NAME").toString(), "DIXON, JACK");
    EXPECT_TRUE(column("DJX", "PASSWORD").isNull());
    QTest::keyClicks(w.txtUser, "dje");
    leaveBox(w.txtUser);
    enterBox(w.txtPass);
    EXPECT_EQ(w.lblPassword->text(), "Enter Password");
    typePassword("pw12");
    typePassword("pw12");
    ASSERT_EQ(w.lstName->count(), 3);
    EXPECT_EQ(security::verifyPassword("pw12", column("DJE", "PASSWORD").toString()), security::PasswordCheck::Match);

    scripted->clear();
    w.lstName->setCurrentItem(w.lstName->findItems("DOE, JANE\tDJE", Qt::MatchExactly).value(0));
    w.cmdChange->click();
    ASSERT_EQ(w.lblPassword->text(), "Enter Old Password");
    typePassword("pw12");
    ASSERT_EQ(w.lblPassword->text(), "Enter New Password");
    const QString reset = security::hashPassword("RESET");
    otherConnection().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = 'DJE'", {reset});
    typePassword("new22");
    typePassword("new22");
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(),
              "The password of user DJE has been changed by another user since the old password was checked.\n"
              "Nothing was saved.");
    EXPECT_EQ(column("DJE", "PASSWORD").toString(), reset);
    EXPECT_TRUE(w.lblTitle->text().isEmpty());
    EXPECT_TRUE(w.txtPass->text().isEmpty());
}

namespace {
bool highlighted(const QWidget* box)
{
    return box->palette().color(QPalette::Base) == core::ColorFromWindowsValue(core::kHighlightBackColor);
}

// An empty box shows nothing inside its frame but its background: no text cursor of a box the
// focus has left.
bool showsOnlyItsBackground(QWidget* box)
{
    const QImage drawn = box->grab().toImage();
    const QColor back = box->palette().color(QPalette::Base);
    // Inside the frame and its rounded corners; the cursor stands at the left.
    for (int y = 4; y < drawn.height() - 4; ++y)
        for (int x = 3; x < drawn.width() - 3; ++x)
            if (drawn.pixelColor(x, y) != back)
                return false;
    return true;
}
} // namespace

// The user window on the keyboard alone, its boxes Qt's own, answered as a person would: after the
// refusal of an ID in use (found on entering the password box, or taken by another user at the
// confirmation), the clerk is in the ID box, the password box is back to normal, and a new ID, Tab
// and the password twice go on as on a first entry.
TEST_P(AdminWindowsDb, AfterAnIdTakenMeanwhileTheKeyboardGoesOnAsOnAFirstEntry)
{
    ui::QtPrompter boxes;
    // A text cursor that does not blink is always drawn where it is shown.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto blinkAgain = qScopeGuard([&] { QApplication::setCursorFlashTime(flashTime); });
    frmQndUserID w(conn(), boxes);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto type = [&](const char* text) {
        testsupport::typeIntoWindow(&w, text);
        QTest::qWait(20); // a person's keys come one after another
    };
    const auto press = [&](Qt::Key key) {
        testsupport::pressInWindow(&w, key);
        QTest::qWait(20);
    };
    const auto expectBackInTheIdBox = [&] {
        // A person reads the box and goes on: whatever the window system does meanwhile has happened.
        QTest::qWait(100);
        EXPECT_EQ(QApplication::focusWidget(), w.txtUser);
        EXPECT_TRUE(w.txtUser->text().isEmpty());
        EXPECT_TRUE(highlighted(w.txtUser));
        EXPECT_FALSE(highlighted(w.txtPass));
        EXPECT_TRUE(showsOnlyItsBackground(w.txtPass));
    };
    testsupport::AnswerDialogs answers({});
    w.cmdAdd->click();
    type("doe, jane");
    press(Qt::Key_Tab);
    type("adm");
    press(Qt::Key_Tab);
    ASSERT_EQ(answers.boxes(), QStringList{"ADM is already in use.  Duplication is not allowed."});
    expectBackInTheIdBox();
    type("djx");
    press(Qt::Key_Tab);
    ASSERT_EQ(w.lblPassword->text(), "Enter Password");
    type("pw12");
    press(Qt::Key_Return);
    ASSERT_EQ(w.lblPassword->text(), "Confirm Password");
    otherConnection().execute("INSERT INTO USERS (USERID, NAME) VALUES ('DJX', 'DIXON, JACK')");
    type("pw12");
    press(Qt::Key_Return);
    ASSERT_EQ(answers.boxes().size(), 2);
    EXPECT_EQ(answers.boxes().last(), "DJX is already in use.  Duplication is not allowed.");
    expectBackInTheIdBox();
    type("dje");
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.txtPass);
    EXPECT_TRUE(highlighted(w.txtPass));
    EXPECT_FALSE(highlighted(w.txtUser));
    EXPECT_EQ(w.lblPassword->text(), "Enter Password");
    type("pw12");
    press(Qt::Key_Return);
    EXPECT_EQ(w.lblPassword->text(), "Confirm Password");
    type("pw12");
    press(Qt::Key_Return);
    EXPECT_EQ(answers.boxes().size(), 2);
    ASSERT_EQ(w.lstName->count(), 3);
    EXPECT_EQ(w.lstName->currentItem()->text(), "DOE, JANE\tDJE");
    EXPECT_EQ(security::verifyPassword("pw12", column("DJE", "PASSWORD").toString()), security::PasswordCheck::Match);
    EXPECT_EQ(column("DJX", "NAME").toString(), "DIXON, JACK");
}

// The administrator's password window as the program shows it: a password another user set since
// the old one was checked stays, and the window says so and asks for the old password again.
TEST_P(AdminWindowsDb, TheAdministratorsPasswordWindowLeavesAPasswordSetMeanwhile)
{
    frmAdmin w(conn(), *scripted);
    w.show();
    w.tabOperation->setCurrentIndex(1);
    ASSERT_EQ(w.tabOperation->currentIndex(), 1);
    const auto type = [&](const char* typed) {
        QTest::keyClicks(w.txtChangePassword, typed);
        QTest::keyClick(w.txtChangePassword, Qt::Key_Return);
    };
    type("admin");
    ASSERT_EQ(w.pnlMsg->text(), "Enter New Password");
    const QString theirs = security::hashPassword("THEIRS");
    otherConnection().execute("UPDATE ADMINPASS SET ADMINPASS = ?", {theirs});
    type("newpw");
    type("newpw");
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(),
              "The administrator's password has been changed by another user since the "
              "old password was checked.\nNothing was saved.");
    EXPECT_EQ(conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString(), theirs);
    EXPECT_EQ(w.pnlMsg->text(), "Enter Old Password");
    EXPECT_TRUE(w.txtChangePassword->text().isEmpty());
}

TEST_P(AdminWindowsDb, RightsBoxesFollowTheRulesAndLoadingDoesNot)
{
    addUser("AAA", "ALPHA USER", {0, -1, -1, -1, 0});
    addUser("BBB", "BRAVO USER", {0, 0, 0, 0, 0});
    frmSecurity w(conn(), *scripted);
    w.show();
    const auto pick = [&](const QString& id) {
        for (int i = 0; i < w.lstUsers->count(); ++i)
            if (w.lstUsers->item(i)->text().endsWith(id)) {
                w.lstUsers->setCurrentRow(i);
                emit w.lstUsers->itemClicked(w.lstUsers->item(i));
            }
    };
    pick("AAA");
    EXPECT_TRUE(w.chkConsolidator->isChecked());
    pick("BBB");
    // The previous user's boxes do not carry over.
    EXPECT_FALSE(w.chkEditor->isChecked());
    EXPECT_FALSE(w.chkViewer->isChecked());
    w.chkConsolidator->click();
    EXPECT_TRUE(w.chkEditor->isChecked());
    EXPECT_TRUE(w.chkViewer->isChecked());
    w.chkViewer->click();
    EXPECT_TRUE(w.chkViewer->isChecked());
    w.cmdSave->click();
    EXPECT_EQ(scripted->lastMessage().text(), "Authorization level(s) for BRAVO USER are set.");
    EXPECT_EQ(column("BBB", "LINKER").toInt(), -1);
}

// The boxes always belong to the user the list shows as current, however the user got there:
// the arrow keys choose as a click does, the save writes that user, and a window opened again
// shows what is stored.
TEST_P(AdminWindowsDb, TheRightsShownAreTheStoredRightsOfTheUserShown)
{
    addUser("AAA", "ALPHA USER", {0, -1, -1, -1, 0});
    addUser("BBB", "BRAVO USER", {0, 0, -1, 0, 0});
    frmSecurity w(conn(), *scripted);
    w.show();
    // Nobody is chosen on opening: no entry looks chosen and there is nothing to tick.
    EXPECT_EQ(w.lstUsers->currentItem(), nullptr);
    EXPECT_FALSE(w.chkAdmin->isEnabled());
    const auto keyTo = [&](const QString& id, Qt::Key key) {
        w.lstUsers->setFocus();
        for (int i = 0; i <= w.lstUsers->count(); ++i) {
            if (w.lstUsers->currentItem() && w.lstUsers->currentItem()->text().endsWith(id))
                return true;
            QTest::keyClick(w.lstUsers, key);
        }
        return false;
    };
    ASSERT_TRUE(keyTo("AAA", Qt::Key_Down));
    EXPECT_TRUE(w.chkConsolidator->isChecked());
    ASSERT_TRUE(keyTo("BBB", Qt::Key_Down));
    EXPECT_FALSE(w.chkConsolidator->isChecked());
    EXPECT_TRUE(w.chkViewer->isChecked());
    w.chkAdmin->click();
    w.cmdSave->click();
    EXPECT_EQ(scripted->lastMessage().text(), "Authorization level(s) for BRAVO USER are set.");
    EXPECT_EQ(column("BBB", "ADMIN").toInt(), -1);
    EXPECT_EQ(column("AAA", "ADMIN").toInt(), 0);
    EXPECT_TRUE(w.chkAdmin->isChecked());
    ASSERT_TRUE(keyTo("AAA", Qt::Key_Up));
    EXPECT_FALSE(w.chkAdmin->isChecked());

    frmSecurity again(conn(), *scripted);
    again.show();
    for (int i = 0; i < again.lstUsers->count(); ++i)
        if (again.lstUsers->item(i)->text().endsWith("BBB"))
            again.lstUsers->setCurrentRow(i);
    EXPECT_TRUE(again.chkAdmin->isChecked());
    EXPECT_TRUE(again.chkViewer->isChecked());
}

// The rights window as the program shows it, while another administrator changes the rights of the
// user shown: the save says so and writes nothing, and the boxes then show the rights as stored,
// which the next save goes over. A user deleted meanwhile leaves the list.
TEST_P(AdminWindowsDb, TheRightsWindowSavesOnlyOverTheRightsItShows)
{
    addUser("AAA", "ALPHA USER", {-1, 0, -1, 0, 0});
    addUser("BBB", "BRAVO USER", {0, 0, -1, 0, 0});
    frmSecurity w(conn(), *scripted);
    w.show();
    const auto pick = [&](const QString& id) {
        for (int i = 0; i < w.lstUsers->count(); ++i)
            if (w.lstUsers->item(i)->text().endsWith(id))
                w.lstUsers->setCurrentRow(i);
    };
    pick("AAA");
    ASSERT_TRUE(w.chkAdmin->isChecked());
    otherConnection().execute("UPDATE USERS SET ADMIN = 0 WHERE USERID = 'AAA'");
    w.chkViewer->click();
    ASSERT_FALSE(w.chkViewer->isChecked());
    w.cmdSave->click();
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(),
              "The rights of ALPHA USER have been changed by another user since they were shown.\nNothing was saved.");
    EXPECT_EQ(column("AAA", "ADMIN").toInt(), 0);
    EXPECT_EQ(column("AAA", "VIEWER").toInt(), -1);
    EXPECT_FALSE(w.chkAdmin->isChecked());
    EXPECT_TRUE(w.chkViewer->isChecked());
    w.chkViewer->click();
    w.cmdSave->click();
    EXPECT_EQ(scripted->lastMessage().text(), "Authorization level(s) for ALPHA USER are set.");
    EXPECT_EQ(column("AAA", "ADMIN").toInt(), 0);
    EXPECT_EQ(column("AAA", "VIEWER").toInt(), 0);

    pick("BBB");
    otherConnection().execute("DELETE FROM USERS WHERE USERID = 'BBB'");
    w.chkAdmin->click();
    scripted->clear();
    w.cmdSave->click();
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(), "Unable to locate user ID 'BBB'");
    EXPECT_TRUE(w.lstUsers->findItems("BRAVO USER", Qt::MatchStartsWith).isEmpty());
    EXPECT_EQ(w.lstUsers->currentItem(), nullptr);
    EXPECT_FALSE(w.chkAdmin->isChecked());
    EXPECT_FALSE(w.chkAdmin->isEnabled());
    EXPECT_FALSE(column("BBB", "ADMIN").isValid());
}

TEST_P(AdminWindowsDb, WindowsRefuseUsersWithoutTheRight)
{
    addUser("VWR", "VIEWER ONLY", {0, 0, -1, 0, 0});
    signOnAs("VWR");
    frmUnlock::Open();
    EXPECT_EQ(scripted->lastMessage().text(), "You do not have authorization to use the Unlock utility. [ADMIN]");
    frmUnlockTabs::Open();
    EXPECT_EQ(scripted->lastMessage().text(), "You do not have authorization to Unlock Database Tables. [ADMIN]");
    frmQndUserID::Open();
    frmUserLogStatus::Open();
    EXPECT_EQ(scripted->lastMessage().text(), "You do not have authorization to use this facility. [ADMIN]");
    frmSecurity::Open();
    EXPECT_EQ(scripted->messages().size(), 5u);
    for (const auto& m : scripted->messages())
        EXPECT_EQ(m.title(), "Access Denied");
}

TEST_P(AdminWindowsDb, SetupUserIsAdmittedByTheAdministratorsPassword)
{
    signOnAs("QX9");
    frmAdmin w(conn(), *scripted);
    w.show();
    QTest::keyClicks(w.txtPassword, "wrong");
    QTest::keyClick(w.txtPassword, Qt::Key_Return);
    EXPECT_EQ(scripted->lastMessage().text(), "Invalid Password.");
    EXPECT_TRUE(w.txtPassword->text().isEmpty());
    QTest::keyClicks(w.txtPassword, " admin");
    QTest::keyClick(w.txtPassword, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(adminState().gblnAdminVerified);
    // The change page needs the ADMIN right, which the set-up user has no row for.
    frmAdmin again(conn(), *scripted);
    again.show();
    again.tabOperation->setCurrentIndex(1);
    EXPECT_EQ(again.tabOperation->currentIndex(), 0);
}

TEST_P(AdminWindowsDb, LockListsAndLogStatus)
{
    conn().execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY, CaseLockedBy VARCHAR(3), CaseLockedTime TIMESTAMP)");
    conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT PRIMARY KEY, AbstractLockedBy VARCHAR(3), AbstractLockedT TIMESTAMP)");
    conn().execute("INSERT INTO PATIENTS VALUES (12, 'ADM', NULL)");
    frmUnlock unlock(conn());
    ASSERT_EQ(unlock.lstLocked->topLevelItemCount(), 1);
    unlock.cmdUnlock->click();
    EXPECT_EQ(unlock.lstLocked->topLevelItemCount(), 0);

    addUser("OTH", "OTHER USER", {0, 0, -1, 0, 0}, -1);
    frmUserLogStatus status(conn(), *scripted);
    status.show();
    ASSERT_EQ(status.lstUsers->count(), 2);
    for (int i = 0; i < status.lstUsers->count(); ++i)
        if (status.lstUsers->item(i)->text().startsWith("OTH"))
            status.lstUsers->setCurrentRow(i);
    status.cmdUnlock->click();
    EXPECT_EQ(column("OTH", "LogonStatus").toInt(), 0);
    bool shownOff = false;
    for (int i = 0; i < status.lstUsers->count(); ++i)
        shownOff = shownOff || status.lstUsers->item(i)->text() == "OTH\tNot Logged\t      ";
    EXPECT_TRUE(shownOff);
}

QUENDLE_DB_TEST(AdminWindowsDb);

#include "main/admin/AdminInstall.h"
#include "main/core/ProgramHooks.h"
#include "main/shell/Commands.h"
#include <QRadioButton>

TEST(frmAdminOptions, ShowsAndAppliesTheTimeOut)
{
    core::resetCoreState();
    core::coreState().gblnTimeOutOff = true;
    {
        frmAdminOptions w;
        EXPECT_TRUE(w.optTimeOutOff->isChecked());
        w.optTimeOutOn->setChecked(true);
        w.cmdCancel->click();
        EXPECT_TRUE(core::coreState().gblnTimeOutOff);
    }
    {
        frmAdminOptions w;
        w.optTimeOutOn->setChecked(true);
        w.cmdApply->click();
        EXPECT_FALSE(core::coreState().gblnTimeOutOff);
    }
    {
        frmAdminOptions w;
        EXPECT_TRUE(w.optTimeOutOn->isChecked());
        w.cmdApply->click();
        EXPECT_FALSE(core::coreState().gblnTimeOutOff);
    }
    core::resetCoreState();
}

TEST_P(AdminWindowsDb, InstalledCommandsStillAskTheRight)
{
    installAdmin();
    for (const char* c : {"mnuAdminPass", "mnuUserID", "mnuUserAuth", "mnuUtilLock", "mnuUnlockTabs", "mnuUnlockUsers",
                          "mnu1RelIntegCheck"})
        EXPECT_TRUE(core::MainCommands::handler(c)) << c;
    EXPECT_TRUE(core::programHooks().ShowAdminPassword);
    addUser("VWR", "VIEWER ONLY", {0, 0, -1, 0, 0});
    signOnAs("VWR");
    EXPECT_EQ(core::MainCommands(*scripted).run("mnuUnlockUsers"), core::MainCommands::Result::Refused);
    EXPECT_EQ(scripted->lastMessage().text(), "You do not have authorization to use this facility. [ADMIN]");
    core::MainCommands::clearHandlers();
    core::resetProgramHooks();
}

#include "main/shell/MainLoad.h"

namespace {
// Every user ID of the list starts at one spot, right of the widest name (the IDs all begin
// with one letter, so that their first marks line up exactly).
void expectIdsInOneColumn(QListWidget* list)
{
    const std::vector<testsupport::DrawnEntry> drawn = testsupport::DrawnEntries(list);
    ASSERT_GT(drawn.size(), 1u);
    int widestName = -1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(list->item(int(i))->text().toStdString());
        EXPECT_GE(drawn[i].codeLeft, 0);
        EXPECT_EQ(drawn[i].codeLeft, drawn[0].codeLeft);
        widestName = std::max(widestName, drawn[i].nameRight);
    }
    EXPECT_LT(widestName, drawn[0].codeLeft);
}
} // namespace

// The set-up user's road as the program runs it: the user window after the administrator's
// password shows each user ID in one column, also after a user with a long name is added.
TEST_P(AdminWindowsDb, TheSetupUsersUserWindowLinesUpTheIds)
{
    addUser("ABB", "BERT, BRAVOBBB");
    addUser("AAL", "AL, A");
    signOnAs("QX9");
    installAdmin();
    scripted->answer(ui::Answer::Yes); // "Do you have the Administrator's Password?"
    testsupport::WhenModal<frmAdmin> atPassword([](frmAdmin& w) {
        QTest::keyClicks(w.txtPassword, "admin");
        QTest::keyClick(w.txtPassword, Qt::Key_Return);
    });
    bool listed = false;
    testsupport::WhenModal<frmQndUserID> atUsers([&](frmQndUserID& w) {
        listed = true;
        expectIdsInOneColumn(w.lstName);
        w.cmdAdd->click();
        QTest::keyClicks(w.txtName, "maximilian-wolfgang, wwww"); // 25 characters, the most
        leaveBox(w.txtName);
        enterBox(w.txtUser);
        QTest::keyClicks(w.txtUser, "amw");
        leaveBox(w.txtUser);
        enterBox(w.txtPass);
        for (const char* typed : {"pw12", "pw12"}) {
            QTest::keyClicks(w.txtPass, typed);
            QTest::keyClick(w.txtPass, Qt::Key_Return);
        }
        EXPECT_EQ(w.lstName->count(), 4);
        expectIdsInOneColumn(w.lstName);
        w.QDialog::reject(); // the set-up user's Close would ask to end the program
    });
    EXPECT_TRUE(core::RunSetupUserPath(*scripted, nullptr, {}));
    EXPECT_TRUE(listed);
    core::MainCommands::clearHandlers();
    core::resetProgramHooks();
}

// The administrator's password window as the program opens it for the set-up user: the focus is
// in its box, so the password typed at once and Enter admit the user.
TEST_P(AdminWindowsDb, ThePasswordTypedAtOnceGoesIntoItsBox)
{
    signOnAs("QX9");
    installAdmin();
    bool inTheBox = false;
    testsupport::WhenModal<frmAdmin> atPassword([&](frmAdmin& w) {
        inTheBox = w.focusWidget() == w.txtPassword;
        testsupport::typeIntoWindow(&w, "admin");
        testsupport::pressInWindow(&w, Qt::Key_Return);
        if (w.isVisible())
            w.reject(); // the typing went elsewhere
    });
    EXPECT_TRUE(core::programHooks().ShowAdminPassword(nullptr));
    EXPECT_TRUE(atPassword.ran());
    EXPECT_TRUE(inTheBox);
    EXPECT_TRUE(scripted->messages().empty());
    core::MainCommands::clearHandlers();
    core::resetProgramHooks();
}

// The User Authorization Level list as the program opens it: the IDs in one column.
TEST_P(AdminWindowsDb, TheRightsWindowLinesUpTheIds)
{
    addUser("ABB", "BERT, BRAVOBBB");
    addUser("AMW", "MAXIMILIAN-WOLFGANG, WWWW");
    installAdmin();
    bool listed = false;
    testsupport::WhenModal<frmSecurity> atRights([&](frmSecurity& w) {
        listed = true;
        expectIdsInOneColumn(w.lstUsers);
        w.cmdCancel->click();
    });
    core::MainCommands::handler("mnuUserAuth")();
    EXPECT_TRUE(listed);
    core::MainCommands::clearHandlers();
    core::resetProgramHooks();
}
