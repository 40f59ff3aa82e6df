/*
 * Provides two fixtures for the project tests. ProjectDb seeds a case database with six project
 * rows and adds helpers: one flags an abstract for a project, one marks a table group as held by
 * someone else, one checks whether a group is still held, and one prints a type's priorities.
 * SmallLayoutProgram builds the case tables of a small layout on a fresh main schema and links the
 * subsystems. On teardown it resets the non-analytic services before the base teardown.
 */
#pragma once

#include "main/SubsystemLinks.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/projects/NonAnalyticUpdate.h"
#include "main/records/testkit/CaseFixture.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"

#include <memory>

namespace quendle::projects::testkit {

// A registry with six projects: analytical 1 (MAIN, priority 1), 2 (BREAST, 2), 3 (LUNG, 3),
// 4 (SKIN, 4); non-analytical 5 (VOIDS, 1) and 12 (OUTREACH, 2).
class ProjectDb : public records::testkit::CaseDb {
protected:
    void SetUp() override
    {
        CaseDb::SetUp();
        // Priorities start at 1 within each type, so priorities(1) first reads "1:1 2:2 3:3 4:4"
        // and priorities(2) reads "5:1 12:2". Only project 1 has CASEIDGENERATED set to -1.
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY, CASEIDGENERATED) "
                       "VALUES (1, 'MAIN', 1, 1, -1), (2, 'BREAST', 1, 2, 0), (3, 'LUNG', 1, 3, 0), "
                       "(4, 'SKIN', 1, 4, 0), (5, 'VOIDS', 2, 1, 0), (12, 'OUTREACH', 2, 2, 0)");
    }
    void flag(qint64 absRefId, int project)
    {
        core::testing::flagProjects(conn(), "ABSTRACTS", "AbsRefID", absRefId, {project});
    }
    // Stores "ZZ" as the holder, so that the code under test finds the group taken.
    void lockedByOther(const QString& group) { core::testing::holdTableGroup(conn(), group, "ZZ"); }
    bool heldByUs(const QString& group)
    {
        // Only the status 'L' counts as held, so tests call this after each write to see that the
        // group was given back.
        return value("SELECT LOCKSTATUS FROM LOCKMANAGER WHERE TABLENAME = ?", {group}).toString() == "L";
    }
    QString priorities(int type)
    {
        QString out;
        // Ties in priority fall back to ID order, so the text stays the same from run to run.
        auto rs = db::Recordset::open(conn(), "SELECT PROJECTID, PROJECTPRIORITY FROM PROJECTS WHERE PROJECTTYPE = ? "
                                              "ORDER BY PROJECTPRIORITY, PROJECTID",
                                      {type});
        for (; !rs.eof(); rs.moveNext())
            out += rs.value(0).toString() + ":" + rs.value(1).toString() + " ";
        // Each pair is written as "id:priority " with a trailing space, which trimmed() removes,
        // giving for example "1:1 3:2 4:3".
        return out.trimmed();
    }
};

// Case tables of the small layout under the program's record services and windows, linked as the
// program links them; the test database is the main connection.
class SmallLayoutProgram : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        // The layout is kept in a member so that the tests and useAsMain share the same object.
        layout = std::make_shared<dataobjects::NAACCRInfo>(dataobjects::testkit::smallLayout().build());
        // The case tables must exist before the layout becomes the main one and the subsystems are
        // linked.
        dataobjects::createCaseTables(conn(), *layout);
        useAsMain(layout);
        linkSubsystems();
    }
    void TearDown() override
    {
        // Non-analytic services are reset while the base fixture's connection is still open.
        resetNonAnalyticServices();
        RegistryTest::TearDown();
    }
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
};

} // namespace quendle::projects::testkit
