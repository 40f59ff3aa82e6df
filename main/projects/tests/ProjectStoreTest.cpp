#include "main/fieldgrid/FieldGrid.h"
#include "main/projects/ProjectLists.h"
#include "main/projects/ProjectStore.h"
#include "main/projects/tests/ProjectFixture.h"
#include "main/records/AbstractServices.h"
#include "platform/error/AppError.h"

#include <QListWidget>

using namespace quendle;
using namespace quendle::projects;

namespace {
class ProjectStore : public testkit::ProjectDb {};
QUENDLE_DB_TEST(ProjectStore);
} // namespace

TEST_P(ProjectStore, AddTakesTheNextPriorityOfItsTypeByCount)
{
    conn().execute("UPDATE PROJECTS SET PROJECTPRIORITY = 9 WHERE PROJECTID = 12");
    EXPECT_EQ(AddProject("NEWNA", 7, kNonAnalytical, 0), -1);
    EXPECT_EQ(value("SELECT PROJECTPRIORITY FROM PROJECTS WHERE PROJECTID = 7").toInt(), 3);
    conn().execute("DELETE FROM PROJECTS WHERE PROJECTTYPE = 1");
    EXPECT_EQ(AddProject("FIRST", 20, kAnalytical, -1), -1);
    EXPECT_EQ(priorities(1), "20:1");
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 20").toInt(), -1);
    EXPECT_FALSE(heldByUs("PRJ"));
}

TEST_P(ProjectStore, AddWithTheLockRefusedAddsNothing)
{
    lockedByOther("PRJ");
    EXPECT_EQ(AddProject("NEW", 7, kAnalytical, 0), 0);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 7"), 0);
    EXPECT_EQ(value("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'PRJ'").toString(), "ZZ");
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(ProjectStore, AFailedAddReleasesTheLockAndLeavesNoRow)
{
    EXPECT_THROW(AddProject("TWICE", 2, kAnalytical, 0), AppError);
    EXPECT_FALSE(heldByUs("PRJ"));
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "BREAST");
    EXPECT_EQ(priorities(1), "1:1 2:2 3:3 4:4");
}

TEST_P(ProjectStore, ModifyChangesNameAndOptionOnly)
{
    EXPECT_EQ(ModifyProject(2, "MAMMA", -1), -1);
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "MAMMA");
    EXPECT_EQ(value("SELECT CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = 2").toInt(), -1);
    EXPECT_EQ(GetProjectType(2), 1);
    EXPECT_EQ(priorities(1), "1:1 2:2 3:3 4:4");
    EXPECT_FALSE(heldByUs("PRJ"));

    EXPECT_EQ(ModifyProject(9, "NONE", 0), 0);
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to locate project ID.  Contact your administrator.");
    EXPECT_EQ(prompts->lastMessage().title(), "Modify Project");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);

    lockedByOther("PRJ");
    EXPECT_EQ(ModifyProject(2, "OTHER", 0), 0);
    EXPECT_EQ(value("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = 2").toString(), "MAMMA");
}

TEST_P(ProjectStore, DeleteClosesThePriorityGapOfItsTypeAndDropsItsCriticalFields)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (2, 390), (2, 400), (3, 390)");
    addPatient(100, "DOE,JANE", {2});
    addTumor(1001, 100, "00", {2});
    EXPECT_EQ(DeleteProject(2, 2), 0);
    EXPECT_EQ(priorities(1), "1:1 3:2 4:3");
    EXPECT_EQ(priorities(2), "5:1 12:2");
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 2"), 0);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 3"), 1);
    EXPECT_EQ(value("SELECT Project2 FROM PATIENTS WHERE PatientID = 100").toInt(), -1);
    EXPECT_EQ(value("SELECT Project2 FROM MEDICALSUM WHERE MedRefID = 1001").toInt(), -1);
    EXPECT_FALSE(heldByUs("PRJ"));
    EXPECT_FALSE(heldByUs("CRF"));
}

TEST_P(ProjectStore, AProjectCarriedByAbstractsOfAnyStatusIsKept)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (3, 390)");
    int id = 1;
    for (int status : {97, 98, 99, 103}) {
        addAbstract(id, 0, 0, "00", status);
        flag(id++, 3);
    }
    EXPECT_EQ(DeleteProject(3, 2), 4);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 3"), 1);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 3"), 1);
    EXPECT_FALSE(heldByUs("CRF"));
}

TEST_P(ProjectStore, DeleteWithTheLockRefusedGivesItsOwnCode)
{
    lockedByOther("CRF");
    EXPECT_EQ(DeleteProject(4, 2), kDeleteLockRefused);
    EXPECT_EQ(count("SELECT * FROM PROJECTS WHERE PROJECTID = 4"), 1);
    EXPECT_FALSE(heldByUs("PRJ")); // all groups or none
    EXPECT_THROW(DeleteProject(21, 2), AppError);
}

TEST_P(ProjectStore, LookupsAndTheCaseReset)
{
    EXPECT_EQ(GetProjectName(12), "OUTREACH");
    EXPECT_EQ(GetProjectName(13), "PROJECT NAME UNDEFINED!");
    EXPECT_EQ(GetProjectType(12), 2);
    EXPECT_EQ(GetProjectType(13), 0);
    EXPECT_EQ(ResetCaseProjects(100), -1); // nothing to reset, nothing failed
}

// ---- Lists ----

namespace {
ProjectListRequest req(int mode, std::optional<std::int64_t> type = {}, bool byPriority = false)
{
    ProjectListRequest r;
    r.mode = mode;
    r.type = type;
    r.byPriority = byPriority;
    return r;
}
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
    conn().execute("UPDATE PROJECTS SET PROJECTPRIORITY = 5 WHERE PROJECTID = 1");
    conn().execute("UPDATE PROJECTS SET PROJECTPRIORITY = 1 WHERE PROJECTID = 4");
    EXPECT_EQ(texts(ProjectLines(req(2, 1))), (QStringList{"MAIN", "BREAST", "LUNG", "SKIN"}));
    EXPECT_EQ(texts(ProjectLines(req(2, 1, true))),
              (QStringList{"SKIN", "BREAST", "LUNG", "MAIN"}));
    const auto one = ProjectLines(req(1, 2));
    EXPECT_EQ(one, (std::vector<ProjectLine>{{"VOIDS\t5\t2", 5}, {"OUTREACH\t12\t2", 12}}));
    const auto four = ProjectLines(req(4, 2));
    EXPECT_EQ(four[1], (ProjectLine{"OUTREACH\t12\t2", 2}));
    EXPECT_EQ(ProjectLines(req(2, {}, true)).size(), 6u);
}

TEST_P(ProjectStore, ModeThreeListsOnlyProjectsOneToFiveTheAbstractCarries)
{
    std::array<int, 21> flags{};
    flags[2] = -1;
    flags[5] = -1;
    flags[12] = -1;
    const auto lines = [&] { auto r = req(3); r.abstractFlags = flags; return ProjectLines(r); }();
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
    EXPECT_EQ(texts(ProjectLines(req(5, 1))),
              (QStringList{"MAIN\t0 Abstract(s)", "BREAST\t2 Abstract(s)", "LUNG\t0 Abstract(s)", "SKIN\t0 Abstract(s)"}));
    EXPECT_EQ(texts(ProjectLines(req(10, 1))),
              (QStringList{"1\tMAIN\t0 Abstract(s)", "2\tBREAST\t3 Abstract(s)", "3\tLUNG\t0 Abstract(s)",
                           "4\tSKIN\t0 Abstract(s)"}));
}

TEST_P(ProjectStore, AFailingListIsReported)
{
    QListWidget list;
    conn().execute("DROP TABLE PROJECTS");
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
    EXPECT_EQ(list.item(5)->data(Qt::UserRole).toLongLong(), 12);
}

// Critical fields count for every one of the twenty projects.
TEST_P(ProjectStore, CriticalFieldsOfProjectTwentyAreChecked)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (20, 390)");
    core::FieldGrid grid("GridNum3", 1, 5);
    grid.addRow({"DxDate", "", "390", "1", ""});
    std::array<int, 21> flags{};
    flags[20] = -1;
    EXPECT_EQ(records::CheckCriticalFields(grid, flags), 1);
    ASSERT_EQ(records::MissingField().size(), 2u);
    EXPECT_EQ(records::MissingField()[1].projectId, 20);
}
