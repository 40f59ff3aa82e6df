#include "main/records/AbstractServices.h"
#include "main/records/testkit/CaseFixture.h"

#include "main/fieldgrid/FieldGrid.h"

#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/RowsAsRead.h"
#include "platform/error/AppError.h"

using namespace quendle;
using namespace quendle::records;

namespace {

class AbstractServices : public records::testkit::CaseDb {
protected:
    void SetUp() override
    {
        CaseDb::SetUp();
        addAbstract(11, 0, 0, "00", 99);
        conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority, CaseIDGenerated) "
                       "VALUES (2, 'TWO', 1, 1, -1), (3, 'THREE', 1, 2, 0)");
        // Project 1 names items 390 and 400, project 3 item 390, project 12 item 410.
        conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (1, 390), (1, 400), (3, 390), (12, 410)");
    }
    // Project 1 defined, and its row and critical fields as a window reads them.
    std::pair<db::RowsAsRead, db::RowsAsRead> projectOneAsRead()
    {
        if (count("SELECT * FROM PROJECTS WHERE ProjectID = 1") == 0)
            conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType) VALUES (1, 'ONE', 1)");
        return {db::RowsAsRead::read(conn(), "SELECT PROJECTID FROM PROJECTS WHERE PROJECTID = 1"),
                db::RowsAsRead::read(conn(), "SELECT FIELDID FROM CRITICALFIELDS WHERE PROJECTID = 1 ORDER BY FIELDID")};
    }
    static std::array<int, 21> flags(std::initializer_list<int> projects)
    {
        std::array<int, 21> f{};
        for (int p : projects)
            f[p] = -1;
        return f;
    }
};

TEST_P(AbstractServices, HeldForAndCaseIdGeneration)
{
    // Over the holder as read, Null read as nobody.
    EXPECT_EQ(SetHeldFor(11, "O'B", ""), std::nullopt);
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 11").toString(), "O'B");
    EXPECT_EQ(SetHeldFor(11, "", "O'B"), std::nullopt);
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 11").toString(), "");
    EXPECT_FALSE(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 11").isNull());
    // Another holder stored since: nothing written, that holder the answer.
    conn().execute("UPDATE ABSTRACTS SET HeldFor = 'CD' WHERE AbsRefID = 11");
    EXPECT_EQ(SetHeldFor(11, "AB", ""), QString("CD"));
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 11").toString(), "CD");
    EXPECT_EQ(SetHeldFor(11, "CD", ""), std::nullopt); // held so already
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 11").toString(), "CD");
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(SetHeldFor(77, "AB", ""), std::nullopt); // no row: nothing happens
    EXPECT_EQ(IsCaseIDGenerated(2), -1);
    EXPECT_EQ(IsCaseIDGenerated(3), 0);
    EXPECT_EQ(IsCaseIDGenerated(9), 0);
}

TEST_P(AbstractServices, CheckCriticalFields)
{
    core::FieldGrid grid("grdFields", 1, 3);
    for (const auto& [v, item] : std::vector<std::pair<QString, QString>>{{"", "390"}, {" ", "400"}, {"X", "390"}, {"", "410"}})
        grid.addRow({"Field", v, item});
    // No project: the message and 999.
    EXPECT_EQ(CheckCriticalFields(grid, flags({})), kNoProjectAssociation);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().title(), "Critical Fields Missing");
    EXPECT_EQ(prompts->lastMessage().text(),
              "A project association is required for each abstract.\nAn abstract cannot be saved or checked for "
              "ciritical missing fields without a project association.");

    // Projects 1 and 3 both name the empty item 390 (its first grid row counts); a blank is present.
    EXPECT_EQ(CheckCriticalFields(grid, flags({1, 3})), 2);
    ASSERT_EQ(MissingField().size(), 3u);
    EXPECT_EQ(MissingField()[1].fieldId, 390);
    EXPECT_EQ(MissingField()[1].projectId, 1);
    EXPECT_EQ(MissingField()[2].projectId, 3);
    // Projects above 9 are examined too.
    EXPECT_EQ(CheckCriticalFields(grid, flags({12})), 1);
    EXPECT_EQ(MissingField()[1].fieldId, 410);
    // A critical item the grid does not show is not counted.
    core::FieldGrid other("grdFields", 1, 3);
    other.addRow({"Field", "", "999"});
    EXPECT_EQ(CheckCriticalFields(other, flags({1})), 0);
}

TEST_P(AbstractServices, LoadAndSaveCriticalFields)
{
    const auto layout = dataobjects::testkit::LayoutBuilder()
                            .field(390, "DxDate", 8, "D")
                            .title(" Date of Diagnosis ")
                            .build();
    auto items = LoadCriticalFields(1, layout);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Date of Diagnosis");
    EXPECT_EQ(items[0].fieldId, 390);
    EXPECT_EQ(items[1].title, "Item 400");
    EXPECT_TRUE(LoadCriticalFields(5, layout).empty());

    std::vector<std::pair<QString, int>> shown;
    const auto status = [&](const QString& s, int p) { shown.emplace_back(s, p); };
    auto [project, fields] = projectOneAsRead();
    EXPECT_EQ(SaveCriticalFields(1, {410, 420}, project, fields, status), CriticalSave::Saved);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1"), 2);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1 AND FIELDID = 420"), 1);
    EXPECT_EQ(shown.back().first, " Critical list is updated.");
    EXPECT_TRUE(value("SELECT LOCKSTATUS FROM LOCKMANAGER WHERE TABLENAME = 'CRF'").isNull()); // released

    std::tie(project, fields) = projectOneAsRead();
    EXPECT_EQ(SaveCriticalFields(1, {}, project, fields), CriticalSave::Saved);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1"), 0);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS"), 2);
}

TEST_P(AbstractServices, SaveCriticalFieldsLockedOrFailingChangesNothing)
{
    // Another workstation holds "CRF" past the wait: the lock service's box says so.
    core::testing::holdTableGroup(conn(), "CRF", "ZZ");
    auto [project, fields] = projectOneAsRead();
    EXPECT_EQ(SaveCriticalFields(1, {500}, project, fields), CriticalSave::LockRefused);
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{core::testing::groupInUseText("CRF")});
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1"), 2);
    EXPECT_EQ(value("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'CRF'").toString(), "ZZ"); // not ours to free
    conn().execute("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL WHERE TABLENAME = 'CRF'");

    // A failing insert (a value the table refuses) restores the project's rows and frees the lock.
    conn().execute("DROP TABLE CRITICALFIELDS");
    conn().execute("CREATE TABLE CRITICALFIELDS (PROJECTID INTEGER NOT NULL, FIELDID INTEGER NOT NULL CHECK (FIELDID > 0))");
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (1, 390)");
    std::tie(project, fields) = projectOneAsRead();
    EXPECT_THROW(SaveCriticalFields(1, {400, -5}, project, fields), AppError);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1 AND FIELDID = 390"), 1);
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS"), 1);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(value("SELECT LOCKSTATUS FROM LOCKMANAGER WHERE TABLENAME = 'CRF'").isNull()); // freed
}

// The save gives the "CRF" group back though the server refuses its release: run again at once, or
// kept and given back by the main window's retry, never left marked unsaid.
TEST_P(AbstractServices, SaveCriticalFieldsGivesTheGroupBackThoughTheServerRefusesTheRelease)
{
    int field = 410;
    expectRefusedReleasesGivenBack("CRF", *prompts, [&](const std::function<void()>& meanwhile) {
        auto [project, fields] = projectOneAsRead();
        // The last status comes once the list is written, before the group is let go.
        const auto status = [&](const QString&, int percent) {
            if (percent < 0)
                meanwhile();
        };
        return SaveCriticalFields(1, {field++}, project, fields, status) == CriticalSave::Saved;
    });
    EXPECT_EQ(count("SELECT * FROM CRITICALFIELDS WHERE PROJECTID = 1"), 1);
}

QUENDLE_DB_TEST(AbstractServices);

} // namespace
