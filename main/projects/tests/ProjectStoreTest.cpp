/*
 * Tests the project store's add, modify and delete, its priority saving, its lookups and its list
 * building against the ProjectDb registry. The suite runs once per database engine, as the
 * engine() checks show. Each write is checked to take and give back its table groups (PRJ, and CRF
 * for deletes) and to leave no transaction open. It must also refuse with kChangedMeanwhile,
 * kNameTakenMeanwhile or kGoneMeanwhile when another connection changed rows after ReadProjectRow
 * or ReadPriorityList read them. Lists come from ProjectLines, chosen by a mode, and LoadProjects
 * puts them into a QListWidget.
 */
#include "main/fieldgrid/FieldGrid.h"
#include "main/projects/ProjectLists.h"
#include "main/projects/ProjectStore.h"
#include "main/projects/TableLock.h"
#include "main/projects/tests/ProjectFixture.h"
#include "main/records/AbstractServices.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/LockOrderBreaks.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/error/AppError.h"

#include <QListWidget>

using namespace quendle;
using namespace quendle::projects;

namespace {
// An empty subclass gives this parameterized suite its own name.
class ProjectStore : public testkit::ProjectDb {};
QUENDLE_DB_TEST(ProjectStore);
} // namespace

TEST_P(ProjectStore, AddTakesTheNextPriorityOfItsTypeByCount)
{
    // OUTREACH is raised to 9 to show the new priority is the count of the type plus one: two
    // type-2 projects give NEWNA priority 3, not 10.
    conn().execute("UPDATE PROJECTS SET PROJECTPRIORITY = 9 WHERE PROJECTID = 12");
    // AddProject returns -1 on success.
    EXPECT_EQ(AddProject("NEWNA", 7, kNonAnalytical, 0), -1);
    EXPECT_EQ(value("SELECT PROJECTPRIORITY FROM PROJECTS WHERE PROJECTID = 7").toInt(), 3);
    // With no analytical projects left the count is 0, so FIRST gets priority 1, and the -1 option
    // passed in is stored as given.
    conn().execute("DELETE FROM PROJECTS WHERE PROJECTTYPE = 1");
    EXPECT_EQ(AddProject("FIRST", 20, kAnalytical, -1), -1);
    EXPECT_EQ(priorities(1), "20:1");
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 20").toInt(), -1);
    EXPECT_FALSE(heldByUs("PRJ"));
}

// The guard of a write under a table group gives the group back though the server refuses its
// release: run again at once, or kept and given back by the main window's retry, never left marked
// unsaid.
TEST_P(ProjectStore, TheGroupsGuardGivesItBackThoughTheServerRefusesTheRelease)
{
    // The lambda locks PRJ, keeps it in a HeldTableLock while meanwhile() runs, and reports
    // whether the lock was taken. The release under test happens when the HeldTableLock goes out
    // of scope.
    expectRefusedReleasesGivenBack("PRJ", *prompts, [](const std::function<void()>& meanwhile) {
        if (!core::DataServices().lockTables("PRJ"))
            return false;
        HeldTableLock held("PRJ");
        meanwhile();
        return true;
    });
}

// Refused in the lock service's one box, naming the group and its holder.
TEST_P(ProjectStore, AddWithTheLockRefusedAddsNothing)
{
    lockedByOther("PRJ");
    // A refused lock returns 0 and adds no row. The holder stays "ZZ" and exactly one message is
    // shown.
    EXPECT_EQ(AddProject("NEW", 7, kAnalytical, 0), 0);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 7"), 0);
    EXPECT_EQ(value("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'PRJ'").toString(), "ZZ");
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{core::testing::groupInUseText("PRJ")});
}

TEST_P(ProjectStore, AFailedAddReleasesTheLockAndLeavesNoRow)
{
    // A value the table refuses fails the insert.
    conn().execute("DROP TABLE PROJECTS");
    // The table is rebuilt with a CHECK that allows only values <= 0 in CASEIDGENERATED, so adding
    // with 5 makes the insert itself fail.
    conn().execute("CREATE TABLE PROJECTS (PROJECTID INTEGER NOT NULL PRIMARY KEY, PROJECTNAME VARCHAR(10), "
                   "PROJECTTYPE SMALLINT, PROJECTPRIORITY INTEGER, CASEIDGENERATED SMALLINT CHECK (CASEIDGENERATED <= 0))");
    conn().execute("INSERT INTO PROJECTS VALUES (1, 'MAIN', 1, 1, -1), (2, 'BREAST', 1, 2, 0), (3, 'LUNG', 1, 3, 0), "
                   "(4, 'SKIN', 1, 4, 0)");
    // The failure reaches the caller as AppError. After it, PRJ is released, no row is added, the
    // priorities are unchanged and no transaction is left open.
    EXPECT_THROW(AddProject("BAD", 7, kAnalytical, 5), AppError);
    EXPECT_FALSE(heldByUs("PRJ"));
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 7"), 0);
    EXPECT_EQ(priorities(1), "1:1 2:2 3:3 4:4");
    EXPECT_FALSE(conn().inTransaction());
}

// The window checks its list, read when it opened; the add checks the ID and the name again in its
// transaction, so that a project another user defined since is neither doubled nor a raw failure.
TEST_P(ProjectStore, AnAddWhoseIdOrNameIsTakenMeanwhileWritesNothing)
{
    const struct {
        const char* what;
        const char* name;
        int id;
    } cases[] = {{"the ID", "TWICE", 2}, {"the name", "BREAST", 7}, {"both", "LUNG", 3}};
    // A snapshot of the whole table, used to show that each refused add changes nothing.
    const QString stored = core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every clash returns kChangedMeanwhile, whether the ID, the name or both are taken.
        EXPECT_EQ(AddProject(c.name, c.id, kAnalytical, 0), kChangedMeanwhile);
        EXPECT_FALSE(heldByUs("PRJ"));
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"}), stored);
        EXPECT_TRUE(prompts->messages().empty()); // the window says it, after the transaction
    }
    // A name differing only in letter case is another name, as in the window's own check.
    EXPECT_EQ(AddProject("Lung", 7, kAnalytical, 0), -1);
}

// Until the add commits, no other workstation adds a project beside its check.
TEST_P(ProjectStore, TheAddKeepsTheProjectsFromOtherWritersUntilItCommits)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole database";
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    // The short lock timeout makes the other connection's blocked insert fail quickly with
    // AppError instead of waiting for the commit.
    other->execute("SET lock_timeout = '200ms'");
    bool refused = false;
    // The add runs inside this outer transaction, so its hold on PROJECTS lasts until atomically
    // commits. The other connection's insert of the same name under ID 8 is refused during that
    // time.
    db::atomically(conn(), [&] {
        EXPECT_EQ(AddProject("NEW", 7, kAnalytical, 0), -1); // joined to this transaction
        try {
            other->execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                           "VALUES (8, 'NEW', 1, 6)");
        } catch (const AppError&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    // After the commit only the add's own NEW row exists.
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTNAME = 'NEW'"), 1);
}

TEST_P(ProjectStore, ModifyChangesNameAndOptionOnly)
{
    // ReadProjectRow supplies the row as the window read it, and ModifyProject returns -1 on
    // success.
    EXPECT_EQ(ModifyProject(2, "MAMMA", -1, ReadProjectRow(2)), -1);
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "MAMMA");
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 2").toInt(), -1);
    // The type and every priority stay as they were; only the name and the option change.
    EXPECT_EQ(GetProjectType(2), 1);
    EXPECT_EQ(priorities(1), "1:1 2:2 3:3 4:4");
    EXPECT_FALSE(heldByUs("PRJ"));

    // Project 9 has no row, so ModifyProject returns 0 and shows a critical message titled "Modify
    // Project".
    EXPECT_EQ(ModifyProject(9, "NONE", 0, ReadProjectRow(9)), 0);
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to locate project ID.  Contact your administrator.");
    EXPECT_EQ(prompts->lastMessage().title(), "Modify Project");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);

    lockedByOther("PRJ");
    // With PRJ held by "ZZ" the modify returns 0 and the earlier rename to MAMMA stays.
    EXPECT_EQ(ModifyProject(2, "OTHER", 0, ReadProjectRow(2)), 0);
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "MAMMA");
}

// The update checks the new name again in its transaction: a name another user gave a project since
// (an add, a rename) writes nothing; letter case makes another name, as in the window's own check.
TEST_P(ProjectStore, AnUpdateToANameTakenMeanwhileWritesNothing)
{
    const struct {
        const char* what;
        const char* otherSql;
        int expected;
    } cases[] = {
        {"added under it", "INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                           "VALUES (8, 'MAMMA', 1, 5)", kNameTakenMeanwhile},
        {"another renamed to it", "UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 12", kNameTakenMeanwhile},
        {"another named in other letters", "UPDATE PROJECTS SET PROJECTNAME = 'Mamma' WHERE PROJECTID = 3", -1},
        {"its own name kept", nullptr, -1},
    };
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the rows the earlier cases changed, so each one starts from the seeded
        // names.
        conn().execute("DELETE FROM PROJECTS WHERE PROJECTID = 8");
        conn().execute("UPDATE PROJECTS SET PROJECTNAME = 'BREAST' WHERE PROJECTID = 2");
        conn().execute("UPDATE PROJECTS SET PROJECTNAME = 'LUNG' WHERE PROJECTID = 3");
        conn().execute("UPDATE PROJECTS SET PROJECTNAME = 'OUTREACH' WHERE PROJECTID = 12");
        // The row is read before the other connection writes, so that write falls between the
        // window's read and the update.
        const db::RowsAsRead shown = ReadProjectRow(2);
        const QString name = c.otherSql ? "MAMMA" : "BREAST";
        if (c.otherSql)
            other->execute(c.otherSql);
        // A snapshot used to check that a refused update leaves every row as it was.
        const QString rows = core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"});
        EXPECT_EQ(ModifyProject(2, name, -1, shown), c.expected);
        if (c.expected == -1) {
            EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 2").toInt(), -1);
            EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), name);
        } else {
            EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"}), rows);
        }
        EXPECT_FALSE(heldByUs("PRJ"));
        EXPECT_FALSE(conn().inTransaction());
    }
    EXPECT_TRUE(prompts->messages().empty()); // the window says it, after the transaction
}

// Until the update commits, no other workstation gives a project the name beside its check.
TEST_P(ProjectStore, TheUpdateKeepsTheProjectsFromOtherWritersUntilItCommits)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole database";
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    other->execute("SET lock_timeout = '200ms'");
    // Counts the refusals of the two writes below; both are expected to fail.
    int refused = 0;
    // The update joined to this transaction, to hold it open: its table group then lies inside
    // another write, which the program never does, and the watch says so.
    const db::testkit::LockOrderBreaks breaks;
    db::atomically(conn(), [&] {
        // The update runs inside the outer transaction, so its row locks last until the commit.
        EXPECT_EQ(ModifyProject(2, "MAMMA", 0, ReadProjectRow(2)), -1);
        // An insert and a rename to MAMMA from the other connection must both be blocked.
        for (const char* sql : {"INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                                "VALUES (8, 'MAMMA', 1, 6)",
                                "UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 3"}) {
            try {
                other->execute(sql);
            } catch (const AppError&) {
                ++refused;
            }
        }
    });
    EXPECT_EQ(refused, 2);
    // Only the update's own row carries MAMMA after the commit.
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTNAME = 'MAMMA'"), 1);
    // Exactly one lock-order break is recorded: the one caused by joining the update to the outer
    // write.
    EXPECT_EQ(breaks.seen(), QStringList{"rows of projects locked in a transaction that locked rows of lockmanager"});
}

// Update and Delete write only over the project row as the window read it: another user's change of
// it since, or its deletion, writes nothing and keeps the other change.
TEST_P(ProjectStore, ModifyAndDeleteWriteOnlyOverTheRowAsRead)
{
    const struct {
        const char* what;
        const char* otherSql; // another administrator's write after the window read project 2
        int expected;
    } cases[] = {
        {"nobody acting", nullptr, -1},
        {"renamed", "UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 2", kChangedMeanwhile},
        {"its PatientID option set", "UPDATE PROJECTS SET CASEIDGENERATED = -1 WHERE PROJECTID = 2", kChangedMeanwhile},
        {"deleted", "DELETE FROM PROJECTS WHERE PROJECTID = 2", kGoneMeanwhile},
        {"another project's priority moved", "UPDATE PROJECTS SET PROJECTPRIORITY = 2 WHERE PROJECTID = 1", -1},
    };
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    // Project 1 is restored too, because the last case moves its priority.
    const QString restore = "DELETE FROM PROJECTS WHERE PROJECTID IN (1, 2);"
                            "INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY, CASEIDGENERATED) "
                            "VALUES (1, 'MAIN', 1, 1, -1), (2, 'BREAST', 1, 2, 0)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conn().executeScript(restore);
        conn().execute("DELETE FROM CRITICALFIELDS");
        // Project 2 gets a critical field, so the test can check that a successful delete removes
        // it and a refused one keeps it.
        conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (2, 390)");
        db::RowsAsRead shown = ReadProjectRow(2);
        if (c.otherSql)
            other->execute(c.otherSql);
        const QString nameAfter =
            c.expected == -1 ? QString("OWN") : value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString();
        EXPECT_EQ(ModifyProject(2, "OWN", 0, shown), c.expected);
        EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), nameAfter);
        EXPECT_FALSE(heldByUs("PRJ"));
        EXPECT_FALSE(conn().inTransaction());

        // The delete half starts again from the restored rows and a fresh read, so the modify
        // above does not make it stale.
        conn().executeScript(restore);
        shown = ReadProjectRow(2);
        if (c.otherSql)
            other->execute(c.otherSql);
        const qint64 rowsBefore = count("SELECT * FROM PROJECTS WHERE PROJECTID = 2");
        // DeleteProject returns 0 on success, unlike ModifyProject's -1, and returns the same
        // meanwhile code when it refuses.
        EXPECT_EQ(DeleteProject(2, 2, shown), c.expected == -1 ? 0 : c.expected);
        EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 2"), c.expected == -1 ? 0 : rowsBefore);
        // A refused delete keeps the critical field, including when the other connection deleted
        // only the project row.
        EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 2"), c.expected == -1 ? 0 : 1);
        EXPECT_FALSE(heldByUs("PRJ"));
        EXPECT_FALSE(heldByUs("CRF"));
    }
    EXPECT_TRUE(prompts->messages().empty());
}

// The priorities are stored only over the type's list as the window read it.
TEST_P(ProjectStore, PrioritiesAreStoredOnlyOverTheListAsRead)
{
    const struct {
        const char* what;
        const char* otherSql;
        bool stored;
    } cases[] = {
        {"nobody acting", nullptr, true},
        {"another user's order saved", "UPDATE PROJECTS SET PROJECTPRIORITY = 5 - PROJECTPRIORITY WHERE PROJECTTYPE = 1",
         false},
        {"a project of the type added",
         "INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) VALUES (9, 'NEW', 1, 5)", false},
        {"a project of the type deleted", "DELETE FROM PROJECTS WHERE PROJECTID = 4", false},
        {"a project renamed", "UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 2", true},
        {"the other type's order saved", "UPDATE PROJECTS SET PROJECTPRIORITY = 3 WHERE PROJECTID = 12", true},
    };
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Project 9 is removed too, because the added-project case inserts it.
        conn().execute("DELETE FROM PROJECTS WHERE PROJECTID IN (1, 2, 3, 4, 9)");
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY, CASEIDGENERATED) "
                       "VALUES (1, 'MAIN', 1, 1, -1), (2, 'BREAST', 1, 2, 0), (3, 'LUNG', 1, 3, 0), (4, 'SKIN', 1, 4, 0)");
        const PriorityList list = ReadPriorityList(kAnalytical);
        ASSERT_EQ(list.projects.size(), 4u);
        // The list is in priority order, so its second entry is (2, "BREAST").
        EXPECT_EQ(list.projects[1], (std::pair<std::int64_t, QString>{2, "BREAST"}));
        if (c.otherSql)
            other->execute(c.otherSql);
        const QString before = priorities(1);
        // Saving {4, 3, 2, 1} gives those IDs priorities 1 to 4, which prints as "4:1 3:2 2:3
        // 1:4".
        EXPECT_EQ(SaveProjectPriorities({4, 3, 2, 1}, list.asRead), c.stored ? -1 : kChangedMeanwhile);
        EXPECT_EQ(priorities(1), c.stored ? "4:1 3:2 2:3 1:4" : before);
        EXPECT_FALSE(heldByUs("PRJ"));
    }
    // As the window stored them, they are the list read again.
    const PriorityList again = ReadPriorityList(kAnalytical);
    // PrioritiesAsSaved builds what the window would hold after saving {4, 3, 2, 1}, so the save
    // over it succeeds and sets the order back to 1 to 4.
    EXPECT_EQ(SaveProjectPriorities({1, 2, 3, 4}, PrioritiesAsSaved(kAnalytical, {4, 3, 2, 1})), -1);
    // That save made `again` stale, so the reversed save over it is refused.
    EXPECT_EQ(SaveProjectPriorities({4, 3, 2, 1}, again.asRead), kChangedMeanwhile);
}

TEST_P(ProjectStore, DeleteClosesThePriorityGapOfItsTypeAndDropsItsCriticalFields)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (2, 390), (2, 400), (3, 390)");
    addPatient(100, "DOE,JANE", {2});
    addTumor(1001, 100, "00", {2});
    // Deleting BREAST moves LUNG and SKIN up one place within type 1; type 2 is left alone.
    EXPECT_EQ(DeleteProject(2, 2, ReadProjectRow(2)), 0);
    EXPECT_EQ(priorities(1), "1:1 3:2 4:3");
    EXPECT_EQ(priorities(2), "5:1 12:2");
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 2"), 0);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 3"), 1);
    // The case rows keep their Project2 flag set after the project is deleted.
    EXPECT_EQ(value("SELECT Project2 FROM PATIENTS WHERE PatientID = 100").toInt(), -1);
    EXPECT_EQ(value("SELECT Project2 FROM MEDICALSUM WHERE MedRefID = 1001").toInt(), -1);
    EXPECT_FALSE(heldByUs("PRJ"));
    EXPECT_FALSE(heldByUs("CRF"));
}

TEST_P(ProjectStore, AProjectCarriedByAbstractsOfAnyStatusIsKept)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (3, 390)");
    int id = 1;
    // One abstract for each status, each flagged for project 3.
    for (int status : {97, 98, 99, 103}) {
        addAbstract(id, 0, 0, "00", status);
        flag(id++, 3);
    }
    // The delete returns 4, the number of abstracts carrying the project, and keeps both the
    // project row and its critical field.
    EXPECT_EQ(DeleteProject(3, 2, ReadProjectRow(3)), 4);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 3"), 1);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 3"), 1);
    EXPECT_FALSE(heldByUs("CRF"));
}

TEST_P(ProjectStore, DeleteWithTheLockRefusedGivesItsOwnCode)
{
    lockedByOther("CRF");
    EXPECT_EQ(DeleteProject(4, 2, ReadProjectRow(4)), kDeleteLockRefused);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 4"), 1);
    // With CRF refused, PRJ is not kept either.
    EXPECT_FALSE(heldByUs("PRJ")); // all groups or none
    // ID 21 throws AppError rather than returning a code.
    EXPECT_THROW(DeleteProject(21, 2, ReadProjectRow(21)), AppError);
}

TEST_P(ProjectStore, LookupsAndTheCaseReset)
{
    EXPECT_EQ(GetProjectName(12), "OUTREACH");
    // An unknown ID gives a placeholder name and type 0.
    EXPECT_EQ(GetProjectName(13), "PROJECT NAME UNDEFINED!");
    EXPECT_EQ(GetProjectType(12), 2);
    EXPECT_EQ(GetProjectType(13), 0);
    // ResetCaseProjects returns -1 when no case matched.
    EXPECT_EQ(ResetCaseProjects(100), -1); // nothing to reset, nothing failed
}

// ---- Lists ----

namespace {
// Builds a request from the mode, an optional type and whether to order by priority.
ProjectListRequest req(int mode, std::optional<std::int64_t> type = {}, bool byPriority = false)
{
    ProjectListRequest r;
    r.mode = mode;
    r.type = type;
    r.byPriority = byPriority;
    return r;
}
// Keeps only each line's text, dropping its item data.
QStringList texts(const std::vector<ProjectLine>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << l.text;
    return out;
}
} // namespace

TEST_P(ProjectStore, ListsByNumberOrPriorityAndTheirItemData)
{
    // MAIN moves to priority 5 and SKIN to 1, so the order by priority differs from the order by
    // ID.
    conn().execute("UPDATE PROJECTS SET PROJECTPRIORITY = 5 WHERE PROJECTID = 1");
    conn().execute("UPDATE PROJECTS SET PROJECTPRIORITY = 1 WHERE PROJECTID = 4");
    EXPECT_EQ(texts(ProjectLines(req(2, 1))), (QStringList{"MAIN", "BREAST", "LUNG", "SKIN"}));
    EXPECT_EQ(texts(ProjectLines(req(2, 1, true))),
              (QStringList{"SKIN", "BREAST", "LUNG", "MAIN"}));
    const auto one = ProjectLines(req(1, 2));
    // Mode 1 gives text made of name, tab, ID, tab, type, with the ID as item data.
    EXPECT_EQ(one, (std::vector<ProjectLine>{{"VOIDS\t5\t2", 5}, {"OUTREACH\t12\t2", 12}}));
    const auto four = ProjectLines(req(4, 2));
    // Mode 4 gives the same text but uses the priority as item data, 2 for OUTREACH.
    EXPECT_EQ(four[1], (ProjectLine{"OUTREACH\t12\t2", 2}));
    // With no type set, all six projects are listed.
    EXPECT_EQ(ProjectLines(req(2, {}, true)).size(), 6u);
}

TEST_P(ProjectStore, ModeThreeListsOnlyProjectsOneToFiveTheAbstractCarries)
{
    // The flags are indexed by project ID, with -1 marking a project the abstract carries.
    std::array<int, 21> flags{};
    flags[2] = -1;
    flags[5] = -1;
    flags[12] = -1;
    const auto lines = [&] { auto r = req(3); r.abstractFlags = flags; return ProjectLines(r); }();
    // Project 12 is flagged but falls outside 1 to 5, so only BREAST and VOIDS are listed.
    EXPECT_EQ(texts(lines), (QStringList{"BREAST", "VOIDS"}));
}

TEST_P(ProjectStore, PendingCountsComeFromOneQuery)
{
    addAbstract(1, 0, 0, "00", 99); // pending
    flag(1, 2);
    addAbstract(2, 0, 0, "00", 103); // Status2 5 counts for mode 5
    flag(2, 2);
    addAbstract(3, 0, 0, "00", 103);
    conn().execute("UPDATE ABSTRACTS SET Status2 = 0 WHERE AbsRefID = 3");
    flag(3, 2);
    addAbstract(4, 0, 0, "00", 98);
    conn().execute("UPDATE ABSTRACTS SET Status2 = 0 WHERE AbsRefID = 4");
    flag(4, 1);
    // Mode 5 counts abstracts 1 and 2 for BREAST but not abstract 3, whose Status2 is 0. Abstract
    // 4, on MAIN, is counted in neither mode.
    EXPECT_EQ(texts(ProjectLines(req(5, 1))),
              (QStringList{"MAIN\t0 Abstract(s)", "BREAST\t2 Abstract(s)", "LUNG\t0 Abstract(s)", "SKIN\t0 Abstract(s)"}));
    // Mode 10 puts the ID first and counts all three of BREAST's abstracts.
    EXPECT_EQ(texts(ProjectLines(req(10, 1))),
              (QStringList{"1\tMAIN\t0 Abstract(s)", "2\tBREAST\t3 Abstract(s)", "3\tLUNG\t0 Abstract(s)",
                           "4\tSKIN\t0 Abstract(s)"}));
}

TEST_P(ProjectStore, AFailingListIsReported)
{
    QListWidget list;
    conn().execute("DROP TABLE PROJECTS");
    // With the table gone, the list stays empty and the error is shown under the title "Quendle"
    // instead of being thrown.
    LoadProjects(&list, req(2));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error occurred in LoadProjects.\r\n"));
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
}

TEST_P(ProjectStore, ListsFillWithTheirItemData)
{
    QListWidget list;
    LoadProjects(&list, req(1));
    ASSERT_EQ(list.count(), 6);
    // Mode 1 lists in ID order, so the last item is OUTREACH with item data 12.
    EXPECT_EQ(list.item(5)->data(Qt::UserRole).toLongLong(), 12);
}

// Critical fields count for every one of the twenty projects.
TEST_P(ProjectStore, CriticalFieldsOfProjectTwentyAreChecked)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (20, 390)");
    core::FieldGrid grid("GridNum3", 1, 5);
    grid.addRow({"DxDate", "", "390", "1", ""});
    std::array<int, 21> flags{};
    // Index 20 is the last slot of the 21-element array, the highest project ID.
    flags[20] = -1;
    // The check reports 1 for this grid, and the second missing field it records belongs to
    // project 20.
    EXPECT_EQ(records::CheckCriticalFields(grid, flags), 1);
    ASSERT_EQ(records::MissingField().size(), 2u);
    EXPECT_EQ(records::MissingField()[1].projectId, 20);
}
