#include "main/admin/Unlocks.h"
#include "main/admin/tests/AdminFixture.h"
#include "platform/error/AppError.h"
#include "platform/ui/WindowRegistry.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

class UnlocksDb : public admin::testing::AdminDb {
protected:
    void SetUp() override
    {
        AdminDb::SetUp();
        conn().execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY, CaseLockedBy VARCHAR(3), CaseLockedTime TIMESTAMP)");
        conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT PRIMARY KEY, AbstractLockedBy VARCHAR(3), AbstractLockedT TIMESTAMP)");
        addUser("EDT", "EDITOR ONE", {0, -1, -1, 0, 0}, -1);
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
    EXPECT_TRUE(ReleaseLockedRecord(core::DataServices(), locks[1]));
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
    EXPECT_THROW(ReleaseLockedRecord(core::DataServices(), {"7", "P", "EDT", {}, {}}), AppError);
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
    EXPECT_EQ(lines->at(0), "DOC\tDoctors\t");
    EXPECT_EQ(lines->at(1), "USR\tUsers\tEDITOR ONE");

    bool refresh = true;
    EXPECT_FALSE(ReleaseLockedTables(core::DataServices(), prompter, false, {}, refresh));
    EXPECT_EQ(prompter.lastMessage().text(), "Please select a table name from the list first.");
    prompter.answer(ui::Answer::No);
    EXPECT_TRUE(ReleaseLockedTables(core::DataServices(), prompter, false, *lines, refresh));
    EXPECT_FALSE(refresh);
    EXPECT_EQ(prompter.lastMessage().title(), "Tables Unlocked");
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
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
