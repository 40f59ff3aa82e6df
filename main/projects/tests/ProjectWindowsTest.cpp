/*
 * Tests of the project windows, driven mostly through their models (ProjectDefinition,
 * CriticalFieldSelection, MissingFieldLines) and partly through the Qt forms frmProjects,
 * frmCritFlds and frmMissing. Each test acts as the clerk would: it opens a model, chooses a
 * project or a line, sets the boxes, and calls add, update, remove or save. It then checks the
 * prompts recorded by the fixture and the rows left in the database. To model a second
 * administrator, byAnotherUser writes through a separate connection after the window has read its
 * data and before it writes. Those tests check that the write is refused, that the table is
 * unchanged, and that the window is reloaded with what is stored now.
 */
#include "main/projects/CriticalFieldSelection.h"
#include "main/projects/ProjectCommands.h"
#include "main/projects/ProjectDefinition.h"
#include "main/projects/ProjectStore.h"
#include "main/projects/frmCritFlds.h"
#include "main/projects/frmMissing.h"
#include "main/projects/frmProjects.h"
#include "main/projects/tests/ProjectFixture.h"
#include "main/shell/Commands.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "testsupport/KeyboardLists.h"
#include "testsupport/TypedKeys.h"
#include "testsupport/WhenModal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace quendle;
using namespace quendle::projects;

namespace {
// Fixture for every test here, adding a second connection on which another administrator's
// statements run.
class ProjectWindows : public testkit::ProjectDb {
protected:
    // Another administrator's program, writing after the window read what it shows.
    void byAnotherUser(const QString& sql)
    {
        // The connection is opened on first use and then reused, so all of a test's outside writes
        // come from the same second program on the same database.
        if (!m_other)
            m_other = db::testkit::connectAsAnotherProgram(db().connectionString());
        // The statement runs on the second connection, not on conn(), which the window and the
        // checks use.
        m_other->execute(sql);
    }

private:
    // Null until the first byAnotherUser call; it lives as long as the fixture.
    std::shared_ptr<db::Connection> m_other;
};
QUENDLE_DB_TEST(ProjectWindows);

// Keeps the list order, so comparing the result with a QStringList also checks the sorting.
QStringList texts(const std::vector<ProjectLine>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << l.text;
    return out;
}
// Linear search of the project list by itemData, the project ID. It returns the row, or -1 when
// the ID is not listed; several tests use -1 to check that a project has left the list.
int lineOf(const ProjectDefinition& d, std::int64_t id)
{
    for (int i = 0; i < int(d.projects.size()); ++i)
        if (d.projects[std::size_t(i)].itemData == id)
            return i;
    return -1;
}
} // namespace

// ---- Project definition ----

TEST_P(ProjectWindows, OpeningListsAllProjectsSortedAndTheAnalyticalPriorities)
{
    ProjectDefinition d;
    d.open();
    // Lines read name, ID and type separated by tabs: BREAST has ID 2 and type 1, and it sorts
    // first by name.
    EXPECT_EQ(d.projects.front().text, "BREAST\t2\t1");
    EXPECT_EQ(d.projects.size(), 6u);
    // Type 1 is chosen at open, so the priority list and its label are the analytical ones.
    EXPECT_EQ(d.type, 1);
    EXPECT_EQ(texts(d.priority), (QStringList{"MAIN", "BREAST", "LUNG", "SKIN"}));
    EXPECT_EQ(d.priorityLabel, "Analytical");
    // Choosing type 2 swaps in that type's priority list and disables the case ID option.
    d.chooseType(2);
    EXPECT_EQ(texts(d.priority), (QStringList{"VOIDS", "OUTREACH"}));
    EXPECT_FALSE(d.caseIdEnabled);
}

// One input pair and the exact prompt it should give, compared character for character, leading
// space and spelling included.
struct AddCase {
    const char* name;
    const char* id;
    const char* message;
};

TEST_P(ProjectWindows, AddRefusesMissingOutOfRangeAndDuplicateEntries)
{
    // Empty name, blank ID, then IDs 0, 00, 21 and 99, all out of range; 20 is accepted in a later
    // test. ID 12 is already used, and LUNG is already a name even with the free ID 7.
    for (const AddCase c : {AddCase{"", "7", " Invalid/Missing Name or ID or Type."},
                            AddCase{"NEW", " ", " Invalid/Missing Name or ID or Type."},
                            AddCase{"NEW", "0", " Porject ID out of range."},
                            AddCase{"NEW", "00", " Porject ID out of range."},
                            AddCase{"NEW", "21", " Porject ID out of range."},
                            AddCase{"NEW", "99", " Porject ID out of range."},
                            AddCase{"NEW", "12", "Duplicate project ID/NAME is not allowed."},
                            AddCase{"LUNG", "7", "Duplicate project ID/NAME is not allowed."}}) {
        // A fresh window for each case, so a duplicate's selection cannot carry over into the next
        // case.
        ProjectDefinition d;
        d.open();
        d.name = c.name;
        d.id = c.id;
        d.add();
        // Streaming the name and ID labels whichever case fails.
        EXPECT_EQ(prompts->lastMessage().text(), c.message) << c.name << "/" << c.id;
    }
    // None of the eight cases inserted a row; the six fixture projects remain.
    EXPECT_EQ(count("SELECT * FROM PROJECTS"), 6);
    // The duplicate shows the existing project.
    ProjectDefinition d;
    d.open();
    d.name = "LUNG";
    d.id = "7";
    d.add();
    // A duplicate name makes the window show the existing project: LUNG's ID 3 replaces the typed
    // 7, and its line is selected.
    EXPECT_EQ(d.id, "3");
    EXPECT_EQ(d.projects[std::size_t(d.selectedProject)].itemData, 3);
    EXPECT_EQ(prompts->lastMessage().title(), "Duplicate Project");
}

TEST_P(ProjectWindows, AddPutsTheProjectLastInItsPriorities)
{
    ProjectDefinition d;
    d.open();
    d.chooseType(2);
    d.name = "NEWNA";
    d.id = "20";
    // Choosing the type again, even the same one, clears the option, so the stored flag below is
    // 0.
    d.generateCaseId = true; // cleared with the type
    d.chooseType(2);
    d.add();
    // A new project joins the end of its type's priority list.
    EXPECT_EQ(texts(d.priority), (QStringList{"VOIDS", "OUTREACH", "NEWNA"}));
    EXPECT_EQ(d.projects[std::size_t(d.selectedProject)].text, "NEWNA\t20\t2");
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 20").toInt(), 0);
    // A successful add shows no prompt at all.
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(ProjectWindows, UpdateKeepsTheTypeAndReportsSuccess)
{
    ProjectDefinition d;
    d.open();
    d.chooseProject(lineOf(d, 2));
    EXPECT_EQ(d.name, "BREAST");
    d.generateCaseId = true;
    d.update();
    EXPECT_EQ(prompts->lastMessage().text(), "Project settings are successfully updated.");
    // A set flag reads back as -1.
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 2").toInt(), -1);
    // The list line is rebuilt after the update with the type unchanged.
    EXPECT_EQ(d.projects[std::size_t(lineOf(d, 2))].text, "BREAST\t2\t1");

    d.chooseProject(lineOf(d, 2));
    // Choosing another type for an existing project makes the update refuse.
    d.chooseType(2);
    d.update();
    EXPECT_EQ(prompts->lastMessage().text(),
              "Project Type cannot by changed.  You may only update Project Name or Case ID Generation option.");

    d.chooseProject(lineOf(d, 2));
    d.name = "LUNG";
    d.update();
    EXPECT_EQ(prompts->lastMessage().text(), "This project name is already assigned.");
    // Renaming to a taken name shows the project that holds it, ID 3.
    EXPECT_EQ(d.id, "3");

    // With no project chosen, update only asks for a selection.
    ProjectDefinition none;
    none.open();
    none.update();
    EXPECT_EQ(prompts->lastMessage().text(), "Please select a project from the current projects list first.");
}

// Update and Delete stand on the project as the window showed it. Another administrator's change
// since is refused plainly, their change kept and shown; a project deleted meanwhile is said so.
TEST_P(ProjectWindows, UpdateAndDeleteRefuseAnotherAdministratorsChangeSinceTheProjectWasShown)
{
    // For each kind of outside change, the start of the refusal text and the name the boxes should
    // show afterwards; an empty name means the project is gone.
    const struct {
        const char* what;
        const char* otherSql;
        const char* said; // how the refusal begins
        const char* nameShown; // the boxes after it
    } cases[] = {
        {"renamed", "UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 2",
         "Project BREAST (ID 2) has been changed by another user since it was shown.\n", "MAMMA"},
        {"its PatientID option set", "UPDATE PROJECTS SET CASEIDGENERATED = -1 WHERE PROJECTID = 2",
         "Project BREAST (ID 2) has been changed by another user since it was shown.\n", "BREAST"},
        {"deleted", "DELETE FROM PROJECTS WHERE PROJECTID = 2",
         "Project BREAST (ID 2) has been deleted by another user since it was shown.\n", ""},
    };
    for (const auto& c : cases) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (deleting ? ", Delete" : ", Update"));
            // Project 2 is rebuilt before every pass, because the previous pass may have renamed
            // or deleted it.
            conn().execute("DELETE FROM PROJECTS WHERE PROJECTID = 2");
            conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY, CASEIDGENERATED) "
                           "VALUES (2, 'BREAST', 1, 2, 0)");
            // Cleared so that messages() and lastMessage() cover this pass only.
            prompts->clear();
            ProjectDefinition d;
            d.open();
            d.chooseProject(lineOf(d, 2));
            // The outside change lands after the window has shown project 2 and before it writes.
            byAnotherUser(c.otherSql);
            // Snapshot taken after the outside change, so the comparison below shows the window
            // itself wrote nothing.
            const QString rows = core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"});
            if (deleting) {
                // OK answers the delete confirmation, so any refusal comes from the check against
                // the shown row.
                prompts->answer(ui::Answer::OK);
                d.remove();
            } else {
                d.name = "OWN";
                d.update();
            }
            EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"}), rows);
            ASSERT_FALSE(prompts->messages().empty());
            const auto& said = prompts->lastMessage();
            // The "deleted" case, the only one whose name box ends empty.
            const bool gone = QString(c.nameShown).isEmpty();
            // Deleting a project that is already gone has its own message, without the "since it
            // was shown" text.
            if (deleting && gone) {
                EXPECT_EQ(said.text(), "Project BREAST (ID 2) has already been deleted by another user.");
            } else {
                EXPECT_TRUE(said.text().startsWith(c.said)) << said.text().toStdString();
                EXPECT_TRUE(said.text().contains(deleting ? "Nothing was deleted." : "Nothing was saved."));
            }
            EXPECT_EQ(said.title(), deleting ? "Delete Project" : "Update Project Settings");
            EXPECT_EQ(said.icon(), ui::Icon::Critical);
            for (const auto& m : prompts->messages())
                EXPECT_NE(m.text(), "Project settings are successfully updated.");
            // The list and the boxes as they are now.
            EXPECT_EQ(d.name, c.nameShown);
            EXPECT_EQ(lineOf(d, 2) >= 0, QString(c.nameShown) != "");
            if (lineOf(d, 2) >= 0) {
                EXPECT_TRUE(d.projects[std::size_t(lineOf(d, 2))].text.startsWith(c.nameShown));
            }
        }
    }
}

// Once refused, the project shown as it is now is updated over that.
TEST_P(ProjectWindows, AfterARefusalTheProjectAsShownNowCanBeUpdated)
{
    ProjectDefinition d;
    d.open();
    d.chooseProject(lineOf(d, 2));
    byAnotherUser("UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 2");
    d.name = "OWN";
    // Refused, because the row changed after it was shown; the other user's MAMMA stays.
    d.update();
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "MAMMA");
    // The refusal reloaded the name box with MAMMA, so the clerk's name is typed again.
    d.name = "OWN";
    // This time the window stands on the row it reloaded, so the update goes through.
    d.update();
    EXPECT_EQ(prompts->lastMessage().text(), "Project settings are successfully updated.");
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "OWN");
    // The row as the window wrote it is the one the next update stands on.
    d.generateCaseId = true;
    // A second update right after a successful one is not refused, because the window's own write
    // becomes the row it compares against.
    d.update();
    EXPECT_EQ(prompts->lastMessage().text(), "Project settings are successfully updated.");
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 2").toInt(), -1);
}

// The new name is checked again inside the update: a name another administrator gave a project since
// the list was read (a project added under it, or another renamed to it) gives the duplicate
// message, writes nothing and shows that project; with nobody acting the rename goes through.
TEST_P(ProjectWindows, UpdateRefusesANameGivenToAnotherProjectMeanwhile)
{
    const struct {
        const char* what;
        const char* otherSql;
        // shownId 0 means the update should land; otherwise it is the project expected to hold the
        // name afterwards.
        qint64 shownId; // the project of that name, shown after the refusal (0: none, the update lands)
    } cases[] = {
        {"a project added under it",
         "INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) VALUES (8, 'MAMMA', 2, 3)", 8},
        {"another project renamed to it", "UPDATE PROJECTS SET PROJECTNAME = 'MAMMA' WHERE PROJECTID = 3", 3},
        {"nobody acting", nullptr, 0},
        {"another name given", "UPDATE PROJECTS SET PROJECTNAME = 'LUNGS' WHERE PROJECTID = 3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undo any earlier pass: drop project 8 and give projects 2 and 3 back their names.
        conn().execute("DELETE FROM PROJECTS WHERE PROJECTID = 8");
        conn().execute("UPDATE PROJECTS SET PROJECTNAME = 'BREAST' WHERE PROJECTID = 2");
        conn().execute("UPDATE PROJECTS SET PROJECTNAME = 'LUNG' WHERE PROJECTID = 3");
        prompts->clear();
        ProjectDefinition d;
        d.open();
        d.chooseProject(lineOf(d, 2));
        // MAMMA is typed before the outside change, so only a check made inside the update can see
        // the conflict.
        d.name = "MAMMA";
        if (c.otherSql)
            byAnotherUser(c.otherSql);
        const QString rows = core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"});
        d.update();
        // Exactly one prompt, whether the update succeeded or was refused.
        ASSERT_EQ(prompts->messages().size(), 1u);
        // On both outcomes no transaction is left open and the PRJ lock is no longer held.
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_FALSE(heldByUs("PRJ"));
        if (c.shownId == 0) {
            EXPECT_EQ(prompts->lastMessage().text(), "Project settings are successfully updated.");
            EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "MAMMA");
            continue;
        }
        EXPECT_EQ(prompts->lastMessage().text(), "Duplicate project ID/NAME is not allowed.");
        EXPECT_EQ(prompts->lastMessage().title(), "Duplicate Project");
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM PROJECTS ORDER BY PROJECTID"}), rows);
        // Only the other administrator's project carries the name.
        EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTNAME = 'MAMMA'"), 1);
        // The list as it is now, the project of that name selected and shown.
        EXPECT_EQ(d.projects.size(), size_t(count("SELECT * FROM PROJECTS")));
        ASSERT_GE(d.selectedProject, 0);
        EXPECT_EQ(d.projects[std::size_t(d.selectedProject)].itemData, c.shownId);
        EXPECT_EQ(d.id, QString::number(c.shownId));
        EXPECT_EQ(d.name, "MAMMA");
    }
}

// The ID and the name are checked again inside the add: a project another administrator defined
// since the list was read gives the window's own duplicate message, and shows that project.
TEST_P(ProjectWindows, AddRefusesAProjectOfTheSameIdOrNameDefinedMeanwhile)
{
    const struct {
        const char* what;
        const char* otherSql;
        int shownId;
    } cases[] = {
        {"the same name", "INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                          "VALUES (8, 'NEW', 2, 3)", 8},
        {"the same ID", "INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                        "VALUES (7, 'OTHER', 1, 5)", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Projects 7 and 8 are removed so every pass starts with the same six rows.
        conn().execute("DELETE FROM PROJECTS WHERE PROJECTID IN (7, 8)");
        prompts->clear();
        ProjectDefinition d;
        d.open();
        // The other administrator defines the project after the window read its list, so the
        // window's own list still shows ID 7 and name NEW as free.
        byAnotherUser(c.otherSql);
        d.name = "NEW";
        d.id = "7";
        d.add();
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastMessage().text(), "Duplicate project ID/NAME is not allowed.");
        EXPECT_EQ(prompts->lastMessage().title(), "Duplicate Project");
        // Six fixture projects plus the other administrator's; the window's add wrote nothing.
        EXPECT_EQ(count("SELECT * FROM PROJECTS"), 7);
        // NEW exists only in the same-name case, and only as the other administrator's project 8.
        EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTNAME = 'NEW'"), QString(c.what) == "the same name" ? 1 : 0);
        EXPECT_EQ(d.id, QString::number(c.shownId));
        // Seven lines, because the list was re-read after the refusal.
        EXPECT_EQ(d.projects.size(), 7u);
        EXPECT_EQ(d.projects[std::size_t(d.selectedProject)].itemData, c.shownId);
    }
}

TEST_P(ProjectWindows, PrioritiesChangedMeanwhileAreRefusedAndShownAsTheyAreNow)
{
    ProjectDefinition d;
    d.open();
    // Row 3 is SKIN, the last of the four analytical projects, moved up one place without being
    // saved yet.
    d.selectedPriority = 3;
    d.moveUp();
    // An analytical project added outside changes the set whose priorities the window shows.
    byAnotherUser("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) VALUES (9, 'NEW', 1, 5)");
    d.savePriority();
    EXPECT_EQ(prompts->lastMessage().text(),
              "Another user has changed the analytic projects since their priorities were shown (a priority moved, or "
              "a project added or deleted).\nNothing was saved. The priorities are shown as they are now.");
    EXPECT_EQ(prompts->lastMessage().title(), "Project Priority");
    // The helper gives project ID and priority pairs in priority order; the moved SKIN was not
    // saved, and project 9 sits at 5.
    EXPECT_EQ(priorities(1), "1:1 2:2 3:3 4:4 9:5");
    ASSERT_EQ(texts(d.priority), (QStringList{"MAIN", "BREAST", "LUNG", "SKIN", "NEW"}));
    // Saved over the list as shown now; then saved again over the priorities as the window saved them.
    d.selectedPriority = 4;
    d.moveUp();
    d.savePriority();
    EXPECT_EQ(prompts->lastMessage().text(), "Analytic project priority is saved.");
    EXPECT_EQ(priorities(1), "1:1 2:2 3:3 9:4 4:5");
    // Moving MAIN down and saving again works over the priorities the window just saved: 2:1 1:2.
    d.selectedPriority = 0;
    d.moveDown();
    d.savePriority();
    EXPECT_EQ(prompts->lastMessage().text(), "Analytic project priority is saved.");
    EXPECT_EQ(priorities(1), "2:1 1:2 3:3 9:4 4:5");
}

TEST_P(ProjectWindows, DeleteAsksThenRemovesOrNamesTheCarryingAbstracts)
{
    // One abstract is flagged for project 3, LUNG, so LUNG cannot be deleted.
    addAbstract(1, 0, 0, "00", 98);
    flag(1, 3);
    ProjectDefinition d;
    d.open();
    d.chooseProject(lineOf(d, 3));
    prompts->answer(ui::Answer::OK);
    d.remove();
    // The last prompt is the refusal that counts the abstracts; the first, checked next, is the
    // confirmation asked before it.
    EXPECT_EQ(prompts->lastMessage().text(),
              "There are currently 1 abstracts assigned to project LUNG.\n\nProject deletion cancelled.");
    EXPECT_EQ(prompts->messages()[0].text(),
              "Deletion is only allowed if there are no existing abstracts assinged to project LUNG.\n\n"
              "Press Ok to begin deletion process.");

    d.chooseProject(lineOf(d, 2));
    // Cancel at the confirmation leaves BREAST in place.
    prompts->answer(ui::Answer::Cancel);
    d.remove();
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 2"), 1);

    // Project 2 is still chosen, and this time OK removes it.
    prompts->answer(ui::Answer::OK);
    d.remove();
    EXPECT_EQ(lineOf(d, 2), -1);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(texts(d.priority), (QStringList{"MAIN", "LUNG", "SKIN"}));
    // The remaining analytical priorities close the gap: 3 moves from 3 to 2, and 4 from 4 to 3.
    EXPECT_EQ(priorities(1), "1:1 3:2 4:3");

    // A refused lock ends with the lock service's box only (no "1 abstracts" message of the window).
    lockedByOther("CRF");
    d.chooseProject(lineOf(d, 4));
    const auto shown = prompts->messages().size();
    prompts->answer(ui::Answer::OK);
    d.remove();
    // Only two new prompts: the confirmation and the lock service's refusal.
    ASSERT_EQ(prompts->messages().size(), shown + 2); // the question, then the refusal
    EXPECT_EQ(prompts->lastMessage().text(), core::testing::groupInUseText("CRF"));
    EXPECT_NE(lineOf(d, 4), -1);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 4"), 1);
}

TEST_P(ProjectWindows, PrioritiesMoveInTheListAndAreSavedInOrder)
{
    ProjectDefinition d;
    d.open();
    // With no priority row selected, the move only prompts.
    d.moveUp();
    EXPECT_EQ(prompts->lastMessage().text(), "please select a project from the priority list first.");
    // Moving up from the top row changes nothing; moving down from the bottom row, 3 of 4, does
    // the same.
    d.selectedPriority = 0;
    d.moveUp();
    EXPECT_EQ(d.selectedPriority, 0);
    d.selectedPriority = 3;
    d.moveDown();
    EXPECT_EQ(d.selectedPriority, 3);
    // Two moves up take SKIN from row 3 to row 1, and the selection follows it.
    d.moveUp();
    d.moveUp();
    EXPECT_EQ(texts(d.priority), (QStringList{"MAIN", "SKIN", "BREAST", "LUNG"}));
    EXPECT_EQ(d.selectedPriority, 1);
    d.savePriority();
    EXPECT_EQ(priorities(1), "1:1 4:2 2:3 3:4");
    EXPECT_EQ(prompts->lastMessage().text(), "Analytic project priority is saved.");
    // The PRJ lock is given back after the save.
    EXPECT_FALSE(heldByUs("PRJ"));

    // Once type 2 has no projects, saving its empty priority list adds no prompt.
    conn().execute("DELETE FROM PROJECTS WHERE PROJECTTYPE = 2");
    d.chooseType(2);
    const auto shown = prompts->messages().size();
    d.savePriority();
    EXPECT_EQ(prompts->messages().size(), shown);
}

TEST_P(ProjectWindows, TheWindowTypesCapitalsAndDigitsOnly)
{
    frmProjects w;
    EXPECT_EQ(w.windowTitle(), "Project Definition");
    EXPECT_EQ(w.lstProjects->count(), 6);
    EXPECT_EQ(w.lstPriority->count(), 4);
    // Lowercase letters typed into the name box appear as capitals.
    QTest::keyClicks(w.txtName, "new");
    EXPECT_EQ(w.txtName->text(), "NEW");
    // Any character other than a digit is dropped from the ID box, so "1a9" becomes 19.
    QTest::keyClicks(w.txtID, "1a9");
    EXPECT_EQ(w.txtID->text(), "19");
    w.cmdAdd->click();
    EXPECT_EQ(w.lstProjects->count(), 7);
    // The new project is appended as row 4, after the four analytical priorities.
    EXPECT_EQ(w.lstPriority->item(4)->text(), "NEW");
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 19").toString(), "NEW");
    // Row 1 of the type list is type 2: two priorities, and the case ID box is disabled.
    w.lstType->setCurrentRow(1);
    EXPECT_EQ(w.lstPriority->count(), 2);
    EXPECT_FALSE(w.chkGenCaseID->isEnabled());
}

// A project moved to with the keys, or found by its first letter, is shown in the boxes with
// its type, as a click shows it.
TEST_P(ProjectWindows, TheProjectListFollowsTheKeyboard)
{
    frmProjects w;
    // The list needs keyboard focus before the keys below reach it.
    ASSERT_TRUE(testsupport::focusList(&w, w.lstProjects));
    // Typing a first letter jumps to the first project starting with it.
    QTest::keyClicks(w.lstProjects, "l");
    EXPECT_EQ(w.txtName->text(), "LUNG");
    const struct {
        Qt::Key key;
        const char* name;
        const char* id;
        int typeRow;
    } steps[] = {{Qt::Key_End, "VOIDS", "5", 1},
                 {Qt::Key_Up, "SKIN", "4", 0},
                 {Qt::Key_Home, "BREAST", "2", 0},
                 {Qt::Key_Down, "LUNG", "3", 0}};
    for (const auto& step : steps) {
        QTest::keyClick(w.lstProjects, step.key);
        EXPECT_EQ(w.txtName->text(), step.name);
        EXPECT_EQ(w.txtID->text(), step.id);
        EXPECT_EQ(w.lstType->currentRow(), step.typeRow) << step.name;
        // Case ID generation is enabled only for type 1 projects, type row 0.
        EXPECT_EQ(w.chkGenCaseID->isEnabled(), step.typeRow == 0) << step.name;
        EXPECT_TRUE(w.lstProjects->currentItem()->text().startsWith(step.name));
    }
}

// Project Definition as the program opens it: the name typed at once goes into the name box.
TEST_P(ProjectWindows, TheNameTypedAtOnceGoesIntoTheNameBox)
{
    // Registers the project commands so the cmdEditProjects handler below exists.
    installProjectCommands();
    QString typed;
    // Runs while the modal Project Definition window is open; Cancel closes it, so the handler
    // call returns.
    testsupport::WhenModal<frmProjects> atOpen([&](frmProjects& w) {
        // Keys go to whichever widget has focus at open, so NEW in the name box shows that the
        // name box starts with focus.
        testsupport::typeIntoWindow(&w, "new");
        typed = w.txtName->text();
        w.cmdCancel->click();
    });
    core::MainCommands::handler("cmdEditProjects")();
    EXPECT_TRUE(atOpen.ran());
    EXPECT_EQ(typed, "NEW");
    // Removes the handlers so later tests do not find this command registered.
    core::MainCommands::clearHandlers();
}

// ---- Critical fields ----

namespace {
// A two-field layout: item 390 DxDate (8 characters, type "D") and item 400 PSite (4 characters),
// each with a title.
dataobjects::NAACCRInfo critLayout()
{
    return dataobjects::testkit::LayoutBuilder()
        .field(390, "DxDate", 8, "D")
        .title("Date of Diagnosis")
        .field(400, "PSite", 4)
        .title("Primary Site")
        .build();
}
// Like lineOf, but over any project list; it returns -1 when the ID is absent.
int lineOfProject(const std::vector<ProjectLine>& lines, std::int64_t id)
{
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[std::size_t(i)].itemData == id)
            return i;
    return -1;
}
// Row of a field in the selection's source list, or -1 when the field is not offered.
int fromLine(const CriticalFieldSelection& s, int fieldId)
{
    for (int i = 0; i < int(s.from.size()); ++i)
        if (s.from[std::size_t(i)].fieldId == fieldId)
            return i;
    return -1;
}
} // namespace

TEST_P(ProjectWindows, CriticalFieldsAreChosenPerProjectAndSavedInOrder)
{
    const auto layout = critLayout();
    CriticalFieldSelection s(layout);
    s.open();
    // The source list offers only field IDs below 10000.
    for (const auto& f : s.from)
        EXPECT_LT(f.fieldId, 10000);
    // Adding a field before any project is chosen gives the Project Missing warning.
    s.selectedFrom = 0;
    s.addItem();
    EXPECT_EQ(prompts->lastMessage().title(), "Project Missing");
    s.clearList(); // works without a project

    // Row 1 of the project list is BREAST, project 2, as the stored rows below show.
    s.chooseProject(1); // BREAST
    EXPECT_EQ(s.projectLabel, " For BREAST");
    int psite = -1;
    for (int i = 0; i < int(s.from.size()); ++i)
        if (s.from[std::size_t(i)].fieldId == 400)
            psite = i;
    s.selectedFrom = psite;
    s.addItem();
    s.selectedFrom = 0;
    s.addItem();
    s.selectedFrom = psite;
    // PSite is already in the chosen list, so it is selected there (row 0) instead of added again.
    s.addItem(); // already there: selected, not added
    EXPECT_EQ(s.to.size(), 2u);
    EXPECT_EQ(s.selectedTo, 0);
    s.save();
    EXPECT_EQ(s.status, " Critical list is updated.");
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 2"), 2);

    // Choosing another project and then BREAST again reloads the list from the table, with its
    // stored order: PSite first.
    s.chooseProject(2);
    EXPECT_TRUE(s.to.empty());
    s.chooseProject(1);
    ASSERT_EQ(s.to.size(), 2u);
    EXPECT_EQ(s.to[0].fieldId, 400);
    // With no chosen row selected, removeItem leaves both fields.
    s.selectedTo = -1;
    s.removeItem();
    EXPECT_EQ(s.to.size(), 2u);
    // Clearing and saving deletes every stored field of the project.
    s.clearList();
    s.save();
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 2"), 0);
    EXPECT_EQ(s.status, " Critical list is updated.");
}

// The save stands on the project and on its critical fields as the window read them: another
// administrator's deletion of the project, change of it, or save of its list since writes nothing.
TEST_P(ProjectWindows, CriticalFieldsAreSavedOnlyOverTheProjectAndTheListAsShown)
{
    const struct {
        const char* what;
        const char* otherSql;
        const char* said;
        const char* labelAfter;
        // Space-joined FIELDIDs in ascending order; the expected list for each case.
        const char* storedAfter; // project 2's critical fields, by FIELDID
    } cases[] = {
        {"nobody acting", nullptr, nullptr, " For BREAST", "390 400"},
        {"the project deleted", "DELETE FROM PROJECTS WHERE PROJECTID = 2",
         "Project BREAST has been deleted by another user since it was listed.\nNothing was saved.", "", "390"},
        {"the project renamed, or deleted and another defined under its number",
         "UPDATE PROJECTS SET PROJECTNAME = 'COLON' WHERE PROJECTID = 2",
         "Project BREAST has been changed by another user since it was chosen.\nNothing was saved. The projects are "
         "shown as they are now.",
         " For COLON", "390"},
        {"another list saved", "INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (2, 410)",
         "The critical fields of project BREAST have been changed by another user since they were shown.\nNothing was "
         "saved. The list shows them as they are now.",
         " For BREAST", "390 410"},
        {"another list saved, emptied", "DELETE FROM CRITICALFIELDS WHERE PROJECTID = 2",
         "The critical fields of project BREAST have been changed by another user since they were shown.\nNothing was "
         "saved. The list shows them as they are now.",
         " For BREAST", ""},
        {"another project's list saved", "INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (3, 410)", nullptr,
         " For BREAST", "390 400"},
    };
    const auto layout = critLayout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every pass starts from BREAST as project 2, with 390 as its only critical field.
        conn().execute("DELETE FROM CRITICALFIELDS");
        conn().execute("DELETE FROM PROJECTS WHERE PROJECTID = 2");
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                       "VALUES (2, 'BREAST', 1, 2)");
        conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (2, 390)");
        prompts->clear();
        CriticalFieldSelection s(layout);
        s.open();
        s.chooseProject(lineOfProject(s.projects, 2)); // BREAST
        ASSERT_EQ(s.to.size(), 1u);
        // Adding 400 means a save that goes through would store "390 400".
        s.selectedFrom = fromLine(s, 400);
        s.addItem();
        if (c.otherSql)
            byAnotherUser(c.otherSql);
        s.save();
        QStringList stored;
        auto rs = db::Recordset::open(conn(), "SELECT FIELDID FROM CRITICALFIELDS WHERE PROJECTID = 2 ORDER BY FIELDID");
        for (; !rs.eof(); rs.moveNext())
            stored << rs.value(0).toString();
        EXPECT_EQ(stored.join(' '), c.storedAfter);
        EXPECT_EQ(s.projectLabel, c.labelAfter);
        // Cases with no message: nobody acted, or only another project's list changed, which is no
        // conflict.
        if (!c.said) {
            EXPECT_TRUE(prompts->messages().empty());
            EXPECT_EQ(s.status, " Critical list is updated.");
            continue;
        }
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastMessage().text(), c.said);
        EXPECT_EQ(prompts->lastMessage().title(), "Critical Fields Selection");
        // On a refusal the status line never reads as updated.
        EXPECT_NE(s.status, " Critical list is updated.");
        // The window shows the project and its stored list as they are now.
        QStringList shown;
        // The list on screen is sorted before comparing, so order plays no part; it is empty once
        // the project is gone.
        for (const auto& f : s.to)
            shown << QString::number(f.fieldId);
        shown.sort();
        EXPECT_EQ(shown.join(' '), QString(c.labelAfter).isEmpty() ? "" : c.storedAfter);
        // projectId is 0 exactly when no project label is shown.
        EXPECT_EQ(s.projectId != 0, !QString(c.labelAfter).isEmpty());
    }
}

// A project deleted after the list was read is said so when it is chosen; a later save of the list
// shown then is one over the list as saved.
TEST_P(ProjectWindows, CriticalFieldsOfAProjectDeletedBeforeItWasChosenAreNotShown)
{
    const auto layout = critLayout();
    CriticalFieldSelection s(layout);
    s.open();
    byAnotherUser("DELETE FROM PROJECTS WHERE PROJECTID = 2");
    // The row still comes from the list read at open, so the deleted BREAST can be chosen.
    s.chooseProject(lineOfProject(s.projects, 2));
    EXPECT_EQ(prompts->lastMessage().text(),
              "Project BREAST has been deleted by another user since it was listed.\nNothing was saved.");
    // No project is chosen after the refusal, and the re-read list has five projects.
    EXPECT_EQ(s.projectId, 0);
    EXPECT_EQ(s.projects.size(), 5u);
    // With no project chosen, save gives the Project Missing warning and writes nothing.
    s.save();
    EXPECT_EQ(prompts->lastMessage().title(), "Project Missing");
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS"), 0);

    // Row 1 is now MAIN, project 1, because BREAST has left the re-read list.
    s.chooseProject(lineOfProject(s.projects, 1)); // MAIN
    s.selectedFrom = fromLine(s, 390);
    s.addItem();
    s.save();
    EXPECT_EQ(s.status, " Critical list is updated.");
    // The second save stands on the list as the first one saved it, so it is not refused.
    s.selectedFrom = fromLine(s, 400);
    s.addItem();
    s.save();
    EXPECT_EQ(s.status, " Critical list is updated.");
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1"), 2);
}

TEST_P(ProjectWindows, CriticalFieldsWindowListsItemsAndProjects)
{
    const auto layout = critLayout();
    frmCritFlds w(layout);
    EXPECT_EQ(w.windowTitle(), "Critical Fields Selection");
    // One source line for each field of the layout.
    EXPECT_EQ(w.lstFrom->count(), layout.FieldCount());
    EXPECT_EQ(w.lstProjects->count(), 6);
    // setCurrentRow does not emit itemClicked, so the signal is emitted by hand, as a click would.
    w.lstProjects->setCurrentRow(1);
    emit w.lstProjects->itemClicked(w.lstProjects->item(1));
    EXPECT_EQ(w.lblProject->text(), " For BREAST");
}

// ---- Missing fields ----

TEST_P(ProjectWindows, MissingFieldsAreListedByProject)
{
    const auto layout = critLayout();
    // The default-built first entry gives no line; 777 is no field of the layout, and project 9 is
    // not defined.
    std::vector<records::MissingFieldEntry> entries{{}, {390, 2}, {400, 2}, {777, 5}, {390, 9}};
    const auto lines = MissingFieldLines(entries, layout);
    // Each project gets a header line and one line per known field. A row of 36 underscores ends
    // each group that another group follows, none after the last; VOIDS has a header only, since
    // 777 matches no field.
    EXPECT_EQ(texts(lines), (QStringList{"    *** Project: BREAST ***", "DxDate\tDate of Diagnosis", "PSite\tPrimary Site",
                                         QString(36, '_'), "    *** Project: VOIDS ***", QString(36, '_'),
                                         "    *** Project: PROJECT NAME UNDEFINED! ***", "DxDate\tDate of Diagnosis"}));
    // A field line's itemData is its item number.
    EXPECT_EQ(lines[1].itemData, 390);
}

TEST_P(ProjectWindows, MissingDialogIgnoreOnlyWhenGuarding)
{
    const auto layout = critLayout();
    std::vector<records::MissingFieldEntry> entries{{}, {390, 2}};
    // With true the window only displays, so Ignore is disabled; with false it guards and Ignore
    // is enabled.
    frmMissing display(entries, layout, true);
    EXPECT_FALSE(display.cmdIgnore->isEnabled());
    EXPECT_EQ(display.windowTitle(), "Fields Missing");

    frmMissing guard(entries, layout, false);
    EXPECT_TRUE(guard.cmdIgnore->isEnabled());
    guard.cmdClose->click();
    // Close means the missing fields are not ignored; only Ignore sets that.
    EXPECT_FALSE(guard.ignoreMissing());
    frmMissing ignore(entries, layout, false);
    ignore.cmdIgnore->click();
    EXPECT_TRUE(ignore.ignoreMissing());
    // The header line and the one field line of project 2.
    EXPECT_EQ(ignore.lstFields->count(), 2);
}
