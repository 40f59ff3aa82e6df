#include "main/admin/AdminWindows.h"
#include "main/admin/Unlocks.h"
#include "main/admin/tests/AdminFixture.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "platform/dataservices/DataServices.h"
#include "platform/error/AppError.h"
#include "platform/ui/WindowRegistry.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

class UnlocksDb : public admin::testing::ScriptedAdminDb {
protected:
    void SetUp() override
    {
        ScriptedAdminDb::SetUp();
        conn().execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY, CaseLockedBy VARCHAR(3), CaseLockedTime TIMESTAMP)");
        conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT PRIMARY KEY, AbstractLockedBy VARCHAR(3), AbstractLockedT TIMESTAMP)");
        addUser("EDT", "EDITOR ONE", {0, -1, -1, 0, 0}, -1);
    }
    // Who holds the record's lock now ("" for nobody); type "P" case, "A" abstract.
    QString recordHolder(const QString& type, int id)
    {
        const QVariant v = conn().scalar(type == u"P" ? "SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?"
                                                      : "SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?",
                                         {id});
        return v.isNull() ? QString() : v.toString().trimmed();
    }
    QString groupHolder(const QString& group)
    {
        const QVariant v =
            conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = ? AND LOCKSTATUS = 'L'", {group});
        return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
    }
    // Another user's program takes or gives back a record's lock, as its windows do.
    bool lockRecord(const QString& user, const QString& type, const QString& id, bool take = true)
    {
        auto& other = anotherUser(user);
        if (type == u"P")
            return take ? other.lockCase(id) : other.unlockCase(id);
        return take ? other.lockAbstract(id) : other.unlockAbstract(id);
    }
};

TEST_P(UnlocksDb, CaseAndAbstractLocksAreToldApart)
{
    EXPECT_TRUE(ListLockedRecords(conn()).empty());
    conn().execute("INSERT INTO PATIENTS VALUES (7, 'EDT', NULL), (8, 'GON', NULL), (9, NULL, NULL)");
    conn().execute("INSERT INTO ABSTRACTS VALUES (7, 'EDT', NULL), (10, '', NULL)");
    const auto locks = ListLockedRecords(conn());
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].type, "A");
    EXPECT_EQ(locks[0].id, "7");
    EXPECT_EQ(locks[0].userName, "EDITOR ONE");
    EXPECT_EQ(locks[1].type, "P");
    EXPECT_TRUE(ReleaseLockedRecord(core::DataServices(), prompter, locks[1]));
    EXPECT_TRUE(conn().scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 7").isNull());
    EXPECT_EQ(conn().scalar("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 7").toString(), "EDT");
    const auto left = ListLockedRecords(conn());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].type, "A");
}

TEST_P(UnlocksDb, ReleaseNeedsTheRight)
{
    conn().execute("INSERT INTO PATIENTS VALUES (7, 'EDT', NULL)");
    signOnAs("EDT");
    EXPECT_THROW(ReleaseLockedRecord(core::DataServices(), prompter, {"7", "P", "EDT", {}, {}}), AppError);
    EXPECT_EQ(conn().scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 7").toString(), "EDT");
}

TEST_P(UnlocksDb, LockedTables)
{
    EXPECT_FALSE(ListLockedTables(conn(), prompter));
    EXPECT_EQ(prompter.lastMessage().text(), "No tables are currently locked.");
    holdGroup("USR", "EDT");
    holdGroup("DOC", "GON");
    const auto lines = ListLockedTables(conn(), prompter);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(lines->at(0).line, "DOC\tDoctors\t");
    EXPECT_EQ(lines->at(1).line, "USR\tUsers\tEDITOR ONE");

    bool refresh = true;
    EXPECT_FALSE(ReleaseLockedTables(core::DataServices(), prompter, false, {}, refresh));
    EXPECT_EQ(prompter.lastMessage().text(), "Please select a table name from the list first.");
    prompter.answer(ui::Answer::No);
    EXPECT_TRUE(ReleaseLockedTables(core::DataServices(), prompter, false, *lines, refresh));
    EXPECT_FALSE(refresh);
    EXPECT_EQ(prompter.lastMessage().title(), "Tables Unlocked");
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
}

// Between the list and Unlock the holder listed lets go of the record, and another user takes it or
// nobody does: the release leaves the record as it is and says so in one plain box; the other
// user keeps the lock. The holder listed still holding it, the lock is released.
TEST_P(UnlocksDb, ARecordIsReleasedOnlyWhileTheHolderListedHoldsIt)
{
    addUser("ZZ", "ZED ZULU", {0, -1, -1, 0, 0}, -1);
    conn().execute("INSERT INTO PATIENTS VALUES (7, NULL, NULL)");
    conn().execute("INSERT INTO ABSTRACTS VALUES (7, NULL, NULL)");
    const struct Road {
        const char* type;
        const char* takenBy; // who holds the record at Unlock
        const char* said;    // nullptr: released
    } roads[] = {
        {"P", "ZZ", "Case ID 7 is now locked by user ZZ, not by the user listed.\nNothing was unlocked."},
        {"P", "", "Case ID 7 is no longer locked.\nNothing was unlocked."},
        {"P", "EDT", nullptr},
        {"A", "ZZ", "Abstract ID 7 is now locked by user ZZ, not by the user listed.\nNothing was unlocked."},
        {"A", "", "Abstract ID 7 is no longer locked.\nNothing was unlocked."},
        {"A", "EDT", nullptr},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(std::string(road.type) + " held by '" + road.takenBy + "'");
        ASSERT_TRUE(lockRecord("EDT", road.type, "7"));
        const auto listed = ListLockedRecords(conn());
        ASSERT_EQ(listed.size(), 1u);
        ASSERT_EQ(listed[0].userId, "EDT");
        // Meanwhile the holder listed lets go, and another user may take the record.
        ASSERT_TRUE(lockRecord("EDT", road.type, "7", false));
        if (*road.takenBy) {
            ASSERT_TRUE(lockRecord(road.takenBy, road.type, "7"));
        }
        prompter.clear();
        EXPECT_EQ(ReleaseLockedRecord(core::DataServices(), prompter, listed[0]), road.said == nullptr);
        if (road.said) {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.lastMessage().text(), road.said);
            EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
            EXPECT_EQ(recordHolder(road.type, 7), road.takenBy);
        } else {
            EXPECT_TRUE(prompter.messages().empty());
            EXPECT_EQ(recordHolder(road.type, 7), "");
        }
        if (*road.takenBy)
            lockRecord(road.takenBy, road.type, "7", false);
    }
}

// The Unlock window as the program shows it: the lock another user took since the list was read
// stays theirs, the window says so, and its list then shows who holds the record now.
TEST_P(UnlocksDb, TheUnlockWindowLeavesALockAnotherUserTookSinceItsList)
{
    addUser("ZZ", "ZED ZULU", {0, -1, -1, 0, 0}, -1);
    conn().execute("INSERT INTO PATIENTS VALUES (7, NULL, NULL)");
    ASSERT_TRUE(lockRecord("EDT", "P", "7"));
    frmUnlock w(conn());
    ASSERT_EQ(w.lstLocked->topLevelItemCount(), 1);
    EXPECT_EQ(w.lstLocked->topLevelItem(0)->text(2), "EDT");
    ASSERT_TRUE(lockRecord("EDT", "P", "7", false));
    ASSERT_TRUE(lockRecord("ZZ", "P", "7"));
    w.cmdUnlock->click();
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(),
              "Case ID 7 is now locked by user ZZ, not by the user listed.\nNothing was unlocked.");
    EXPECT_EQ(recordHolder("P", 7), "ZZ");
    ASSERT_EQ(w.lstLocked->topLevelItemCount(), 1);
    EXPECT_EQ(w.lstLocked->topLevelItem(0)->text(2), "ZZ");
}

// Between the list and Unlock the holder listed of one selected group lets go, and another user
// takes it or nobody does: no selected group is released, the box names the group, and every lock
// stays with its holder.
TEST_P(UnlocksDb, TableGroupsAreReleasedOnlyWhileTheHoldersListedHoldThem)
{
    addUser("ZZ", "ZED ZULU", {0, -1, -1, 0, 0}, -1);
    const struct Road {
        const char* takenBy; // who holds USR at Unlock
        const char* said;
    } roads[] = {
        {"ZZ", "Table group USR is now locked by user ZZ, not by the user listed.\nNothing was unlocked."},
        {"", "Table group USR is no longer locked.\nNothing was unlocked."},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.takenBy);
        ASSERT_TRUE(anotherUser("EDT").lockTables("USR"));
        holdGroup("DOC", "GON");
        const auto listed = ListLockedTables(conn(), prompter);
        ASSERT_TRUE(listed);
        ASSERT_EQ(listed->size(), 2u);
        ASSERT_TRUE(anotherUser("EDT").unlockTables("USR"));
        if (*road.takenBy) {
            ASSERT_TRUE(anotherUser(road.takenBy).lockTables("USR"));
        }
        prompter.clear();
        bool refresh = false;
        EXPECT_FALSE(ReleaseLockedTables(core::DataServices(), prompter, false, *listed, refresh));
        // The list is to show the holders as they are now.
        EXPECT_TRUE(refresh);
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.lastMessage().text(), road.said);
        EXPECT_EQ(prompter.lastMessage().title(), "Unlock Tables");
        EXPECT_EQ(groupHolder("USR"), road.takenBy);
        EXPECT_EQ(groupHolder("DOC"), "GON");
        freeGroup("USR");
        freeGroup("DOC");
    }
}

// The unlock-tables window as the program shows it: its lines keep the holders they show, and
// the lock another user took since stays theirs.
TEST_P(UnlocksDb, TheUnlockTablesWindowLeavesAGroupAnotherUserTookSinceItsList)
{
    addUser("ZZ", "ZED ZULU", {0, -1, -1, 0, 0}, -1);
    ASSERT_TRUE(anotherUser("EDT").lockTables("USR"));
    frmUnlockTabs w(conn(), *scripted);
    w.ListLockedTables();
    ASSERT_EQ(w.lstTables->count(), 1);
    w.lstTables->item(0)->setSelected(true);
    ASSERT_TRUE(anotherUser("EDT").unlockTables("USR"));
    ASSERT_TRUE(anotherUser("ZZ").lockTables("USR"));
    w.cmdUnlock->click();
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(),
              "Table group USR is now locked by user ZZ, not by the user listed.\nNothing was unlocked.");
    EXPECT_EQ(groupHolder("USR"), "ZZ");
    // Listed again at once, the line stands for its new holder, whose lock the next Unlock releases.
    ASSERT_EQ(w.lstTables->count(), 1);
    EXPECT_EQ(w.lstTables->item(0)->text(), "USR\tUsers\tZED ZULU");
    w.lstTables->item(0)->setSelected(true);
    scripted->answer(ui::Answer::No);
    w.cmdUnlock->click();
    EXPECT_EQ(scripted->lastMessage().title(), "Tables Unlocked");
    EXPECT_EQ(groupHolder("USR"), "");

    // A group nobody holds any more leaves the list, said once by the refusal.
    ASSERT_TRUE(anotherUser("EDT").lockTables("USR"));
    w.ListLockedTables();
    ASSERT_EQ(w.lstTables->count(), 1);
    w.lstTables->item(0)->setSelected(true);
    ASSERT_TRUE(anotherUser("EDT").unlockTables("USR"));
    scripted->clear();
    w.cmdUnlock->click();
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->lastMessage().text(), "Table group USR is no longer locked.\nNothing was unlocked.");
    EXPECT_EQ(w.lstTables->count(), 0);
}

// Two administrators' releases of the same groups lock the groups' rows in one order, that of their
// names, whatever order the rows are stored in: another program's release that holds DOC and then
// takes USR, and this one, both end, neither waiting on the other in a circle.
TEST_P(UnlocksDb, ReleasesLockTheGroupsInTheOrderOfTheirNames)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole database";
    // USR taken before DOC: DOC's row is stored after USR's.
    holdGroup("USR", "EDT");
    holdGroup("DOC", "EDT");
    const auto listed = ListLockedTables(conn(), prompter);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    core::testing::AnotherProgramsTransaction other(
        db().connectionString(), {"SELECT TABLENAME FROM LOCKMANAGER WHERE TABLENAME = 'DOC' FOR UPDATE"},
        std::chrono::milliseconds(1000), {"SELECT TABLENAME FROM LOCKMANAGER WHERE TABLENAME = 'USR' FOR UPDATE"});
    bool refresh = false;
    prompter.answer(ui::Answer::No);
    try {
        EXPECT_TRUE(ReleaseLockedTables(core::DataServices(), prompter, false, *listed, refresh));
    } catch (const AppError& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    const QString otherFailure = other.finish();
    EXPECT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    EXPECT_EQ(groupHolder("USR"), "");
    EXPECT_EQ(groupHolder("DOC"), "");
}

TEST_P(UnlocksDb, LogStatusLinesAndClearingAMark)
{
    conn().execute("DELETE FROM USERS");
    EXPECT_TRUE(LogStatusLines(conn()).isEmpty());
    addUser("ADM", "ADMINISTRATOR", {-1, 0, -1, 0, 0}, -1, 0);
    addUser("EXC", "EXCLUSIVE", {0, 0, 0, 0, 0}, -1, -1);
    addUser("OFF", "OFF LINE", {0, 0, 0, 0, 0}, 0, -1);
    addUser("ODD", "ODD MARK", {0, 0, 0, 0, 0}, 1, 0);
    const QStringList expected{"ADM\tLogged      \tShared", "EXC\tLogged      \tExclusive", "OFF\tNot Logged\t      ",
                               "ODD\tLogged      \t      "};
    QStringList lines = LogStatusLines(conn());
    lines.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(lines, sorted);

    EXPECT_FALSE(ClearLogonMark(conn(), prompter, {}));
    EXPECT_FALSE(ClearLogonMark(conn(), prompter, expected[0]));
    EXPECT_EQ(prompter.lastMessage().text(), "You can not change your status while you are logged in.");
    EXPECT_EQ(column("ADM", "LogonStatus").toInt(), -1);
    EXPECT_TRUE(ClearLogonMark(conn(), prompter, expected[1]));
    EXPECT_EQ(column("EXC", "LogonStatus").toInt(), 0);
    EXPECT_EQ(column("EXC", "DBExclusiveUse").toInt(), -1);
}

TEST(UnlockTablesWindows, OtherWindowsClose)
{
    ui::WindowRegistry registry;
    QWidget main, pick, caseWindow, other;
    registry.add(&main, "FRMQUENDLE");
    registry.add(&pick, "frmPSites");
    registry.add(&caseWindow, "frmZUR");
    registry.add(&other, "frmDoctor");
    for (QWidget* w : {&main, &pick, &caseWindow, &other})
        w->show();
    CloseOtherWindows(registry);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(pick.isVisible());
    EXPECT_FALSE(caseWindow.isVisible());
    EXPECT_FALSE(other.isVisible());
}

QUENDLE_DB_TEST(UnlocksDb);
