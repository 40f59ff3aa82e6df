/*
 * Reads and writes PROJECTS, and deletes CRITICALFIELDS rows, for the projects windows. Each write
 * first asks DataServices for a table-group lock, keeps a HeldTableLock for the rest of the call,
 * and runs its statements through db::atomically under a database table lock. Before writing, it
 * rechecks the rows the window read (RowsAsRead) and turns any difference into the "meanwhile"
 * codes. The row and priority snapshots built here share the query texts kProjectRow and
 * kPriorities, so the window's copies can be rechecked later.
 */
#include "main/projects/ProjectStore.h"

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/Rights.h"
#include "main/projects/TableLock.h"
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>

namespace quendle::projects {

namespace {

// Raises AppError instead of handing out a missing connection.
db::Connection& mainConn()
{
    auto& c = core::coreState().gconMain;
    if (!c)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("Projects"), QStringLiteral("The main database is not open."));
    return *c;
}

qint64 countCarrying(db::Connection& conn, std::int64_t projectId)
{
    core::TickActivity();
    // ProjectColumn raises for IDs outside 1..20 before any SQL runs.
    return conn.scalar("SELECT COUNT(*) FROM ABSTRACTS WHERE " + ProjectColumn(projectId) + " = -1").toLongLong();
}

} // namespace

QString ProjectColumn(std::int64_t projectId)
{
    // The range check limits the column name spliced into SQL to PROJECT1..PROJECT20; 7 gives
    // "PROJECT7".
    if (projectId < 1 || projectId > kProjectCount)
        throw AppError(errnum::SubscriptOutOfRange, QStringLiteral("Projects"), QStringLiteral("Project number out of range."));
    return QStringLiteral("PROJECT") + QString::number(projectId);
}

namespace {

// The column order matters: ProjectDefinition reads values 0..3 by position, and
// ProjectRowAsWritten lists its values in the same order.
const QString kProjectRow =
    QStringLiteral("SELECT PROJECTID, PROJECTNAME, PROJECTTYPE, CASEIDGENERATED FROM PROJECTS WHERE PROJECTID = ?");
// ReadPriorityList sorts its rows the same way, by priority and then by ID.
const QString kPriorities =
    QStringLiteral("SELECT PROJECTID, PROJECTPRIORITY FROM PROJECTS WHERE PROJECTTYPE = ? ORDER BY PROJECTPRIORITY, PROJECTID");

// Maps a recheck outcome to this file's return codes; callers use it only when the outcome is not
// AsRead.
int meanwhile(db::RowsAsRead::Now now)
{
    switch (now) {
    case db::RowsAsRead::Now::AsRead:
        return -1;
    case db::RowsAsRead::Now::Changed:
        return kChangedMeanwhile;
    case db::RowsAsRead::Now::Gone:
        break;
    }
    return kGoneMeanwhile;
}

} // namespace

db::RowsAsRead ReadProjectRow(std::int64_t projectId)
{
    core::TickActivity();
    return db::RowsAsRead::read(mainConn(), kProjectRow, {qint64(projectId)});
}

db::RowsAsRead ProjectRowAsWritten(std::int64_t projectId, const QString& name, std::int64_t type,
                                   std::int64_t caseIdGenerated)
{
    // Builds the snapshot from the written values without querying the database.
    return db::RowsAsRead(kProjectRow, {qint64(projectId)},
                          {{qint64(projectId), name, qint64(type), qint64(caseIdGenerated)}});
}

int AddProject(const QString& name, std::int64_t projectId, std::int64_t type, std::int64_t caseIdGenerated)
{
    // A refused lock returns 0 at once. Once granted, the lock is held by HeldTableLock until the
    // function returns.
    if (!core::DataServices().lockTables("PRJ"))
        return 0;
    HeldTableLock lock("PRJ");
    auto& conn = mainConn();
    return db::atomically(conn, [&] {
        // The window checked its list, read when it opened: checked again here, with no project
        // added, renamed or deleted until the insert commits.
        db::lockTable(conn, "PROJECTS");
        core::TickActivity();
        // Checked again under the table lock, because another user may have added this ID or name
        // since the window read its list.
        if (conn.count("SELECT PROJECTID FROM PROJECTS WHERE PROJECTID = ? OR PROJECTNAME = ?",
                       {qint64(projectId), name}) > 0)
            return kChangedMeanwhile;
        core::TickActivity();
        // The new project takes the next priority of its type: with three analytical projects it
        // gets 4. The table lock keeps two additions from taking the same number.
        const qint64 n = conn.scalar("SELECT COUNT(*) FROM PROJECTS WHERE PROJECTTYPE = ?", {qint64(type)}).toLongLong();
        core::TickActivity();
        conn.execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY, CASEIDGENERATED) "
                     "VALUES (?, ?, ?, ?, ?)",
                     {qint64(projectId), name, qint64(type), n + 1, qint64(caseIdGenerated)});
        return -1;
    });
}

int ModifyProject(std::int64_t projectId, const QString& name, std::int64_t caseIdGenerated,
                  const db::RowsAsRead& asRead)
{
    auto& conn = mainConn();
    // An empty snapshot gives the message and 0 before any lock is asked for.
    if (asRead.empty()) {
        ui::prompter().msgBox("Unable to locate project ID.  Contact your administrator.", ui::Buttons::OK,
                              ui::Icon::Critical, "Modify Project");
        return 0;
    }
    if (!core::DataServices().lockTables("PRJ"))
        return 0;
    HeldTableLock lock("PRJ");
    return db::atomically(conn, [&] {
        // The table before its row (the one lock order): no project is added, renamed or deleted
        // until the update commits.
        db::lockTable(conn, "PROJECTS");
        core::TickActivity();
        // Any difference from the row as read stops the update before it writes.
        if (const auto now = asRead.recheck(conn); now != db::RowsAsRead::Now::AsRead)
            return meanwhile(now);
        // The window checked the name against its list, read when it opened: checked again here.
        core::TickActivity();
        // Rejects the name if a project with another ID already has it.
        if (conn.count("SELECT PROJECTID FROM PROJECTS WHERE PROJECTNAME = ? AND PROJECTID <> ?",
                       {name, qint64(projectId)}) > 0)
            return kNameTakenMeanwhile;
        core::TickActivity();
        conn.execute("UPDATE PROJECTS SET PROJECTNAME = ?, CASEIDGENERATED = ? WHERE PROJECTID = ?",
                     {name, qint64(caseIdGenerated), qint64(projectId)});
        return -1;
    });
}

std::int64_t DeleteProject(std::int64_t projectId, std::int64_t /*mode*/, const db::RowsAsRead& asRead)
{
    auto& conn = mainConn();
    // The first count refuses early without locking; it is repeated inside the transaction.
    if (const qint64 n = countCarrying(conn, projectId); n > 0)
        return n;
    // No row was read, so the project is reported as gone.
    if (asRead.empty())
        return kGoneMeanwhile;
    if (!core::DataServices().lockTables("PRJCRF"))
        return kDeleteLockRefused;
    HeldTableLock lock("PRJCRF");
    return db::atomically(conn, [&]() -> std::int64_t {
        core::TickActivity();
        if (const auto now = asRead.recheck(conn); now != db::RowsAsRead::Now::AsRead)
            return meanwhile(now);
        // Counted again under the lock: an abstract may have joined the project meanwhile.
        if (const qint64 n = countCarrying(conn, projectId); n > 0)
            return n;
        core::TickActivity();
        QSqlQuery q = conn.exec("SELECT PROJECTPRIORITY, PROJECTTYPE FROM PROJECTS WHERE PROJECTID = ?",
                                {qint64(projectId)});
        if (q.next()) {
            const qint64 priority = q.value(0).toLongLong();
            const qint64 type = q.value(1).toLongLong();
            // Releases the read's result set before the statements that follow on the same
            // connection.
            q.finish();
            conn.execute("DELETE FROM PROJECTS WHERE PROJECTID = ?", {qint64(projectId)});
            // Closes the gap in the type's priorities: deleting priority 2 of 1..4 turns 3 into 2
            // and 4 into 3.
            conn.execute("UPDATE PROJECTS SET PROJECTPRIORITY = PROJECTPRIORITY - 1 "
                         "WHERE PROJECTTYPE = ? AND PROJECTPRIORITY > ?",
                         {type, priority});
        }
        core::TickActivity();
        // The project's critical fields are deleted in the same transaction.
        conn.execute("DELETE FROM CRITICALFIELDS WHERE PROJECTID = ?", {qint64(projectId)});
        return 0;
    });
}

QString GetProjectName(std::int64_t projectId)
{
    core::TickActivity();
    const QVariant v = mainConn().scalar("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = ?", {qint64(projectId)});
    // No row gives an invalid QVariant, hence the fixed text; GetProjectType gives 0 in the same
    // case.
    return v.isValid() ? v.toString() : QStringLiteral("PROJECT NAME UNDEFINED!");
}

std::int64_t GetProjectType(std::int64_t projectId)
{
    core::TickActivity();
    const QVariant v = mainConn().scalar("SELECT PROJECTTYPE FROM PROJECTS WHERE PROJECTID = ?", {qint64(projectId)});
    return v.isValid() ? v.toLongLong() : 0;
}

int ResetCaseProjects(std::int64_t)
{
    // Always -1, whatever case is passed.
    return -1;
}

} // namespace quendle::projects

namespace quendle::projects {

PriorityList ReadPriorityList(std::int64_t type)
{
    auto& conn = mainConn();
    PriorityList list;
    std::vector<QVariantList> rows;
    core::TickActivity();
    // Each row gives the ID and name for display, and the ID and priority for the snapshot,
    // matching kPriorities' columns.
    conn.readRows("SELECT PROJECTID, PROJECTNAME, PROJECTPRIORITY FROM PROJECTS WHERE PROJECTTYPE = ? "
                  "ORDER BY PROJECTPRIORITY, PROJECTID",
                  {qint64(type)}, [&](const QSqlQuery& q) {
                      list.projects.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
                      rows.push_back({q.value(0), q.value(2)});
                  });
    list.asRead = db::RowsAsRead(kPriorities, {qint64(type)}, std::move(rows));
    return list;
}

db::RowsAsRead PrioritiesAsSaved(std::int64_t type, const std::vector<std::int64_t>& projectIdsInOrder)
{
    std::vector<QVariantList> rows;
    qint64 position = 1;
    // [7, 3] gives the rows (7, 1) and (3, 2), the values SaveProjectPriorities writes.
    for (const std::int64_t id : projectIdsInOrder)
        rows.push_back({qint64(id), position++});
    return db::RowsAsRead(kPriorities, {qint64(type)}, std::move(rows));
}

int SaveProjectPriorities(const std::vector<std::int64_t>& projectIdsInOrder, const db::RowsAsRead& asRead)
{
    if (!core::DataServices().lockTables("PRJ"))
        return 0;
    HeldTableLock lock("PRJ");
    auto& conn = mainConn();
    core::TickActivity();
    // The updates run through writeOver, which checks against the priorities as read. Any outcome
    // other than AsRead is reported as kChangedMeanwhile.
    const auto now = asRead.writeOver(conn, [&] {
        qint64 position = 1;
        for (const std::int64_t id : projectIdsInOrder) {
            core::TickActivity();
            conn.execute("UPDATE PROJECTS SET PROJECTPRIORITY = ? WHERE PROJECTID = ?", {position++, qint64(id)});
        }
    });
    // The type's projects all deleted meanwhile is a change of its list like any other.
    return now == db::RowsAsRead::Now::AsRead ? -1 : kChangedMeanwhile;
}

} // namespace quendle::projects
