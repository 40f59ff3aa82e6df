#pragma once

#include "platform/db/RowsAsRead.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace quendle::projects {

// Projects: at most twenty (PROJECTID 1..20), each analytical (type 1) or non-analytical (2),
// with priorities 1..n without gaps within each type. Abstracts, patients and tumours belong to
// project n through their column PROJECTn (-1 a member). Every change runs in one transaction
// under its table-group lock, which is released on every path.

inline constexpr int kAnalytical = 1;
inline constexpr int kNonAnalytical = 2;
inline constexpr int kProjectCount = 20;

// The flag column of project n; raises AppError for a number outside 1..20.
QString ProjectColumn(std::int64_t projectId);

// A write over project rows the window read came to nothing because of another user (nothing
// written, the other change kept): they changed the rows since (or, for Add, defined a project of
// that ID or name since), or deleted the project.
inline constexpr int kChangedMeanwhile = -2;
inline constexpr int kGoneMeanwhile = -3;
// Update: another project has been given the name since the window read its list.
inline constexpr int kNameTakenMeanwhile = -4;

// The project row as the definition window reads and shows it, by its ID (no row: empty). Update
// and Delete write only over it; its priority is not part of it (other projects' deletions and the
// priority list move it).
db::RowsAsRead ReadProjectRow(std::int64_t projectId);
// The same row as the window has just written it.
db::RowsAsRead ProjectRowAsWritten(std::int64_t projectId, const QString& name, std::int64_t type,
                                   std::int64_t caseIdGenerated);

// -1 added with the next priority of its type; 0 when the "PRJ" lock is refused; kChangedMeanwhile
// when, checked again inside the transaction, a project already has the ID or the name.
int AddProject(const QString& name, std::int64_t projectId, std::int64_t type, std::int64_t caseIdGenerated);

// -1 changed (name and case identifier option only) over the row as read; 0 when the form read no
// row (after the message "Unable to locate project ID.  Contact your administrator.") or the lock
// is refused; kChangedMeanwhile or kGoneMeanwhile when another user changed or deleted it since;
// kNameTakenMeanwhile when, checked again inside the transaction, another project has the name.
int ModifyProject(std::int64_t projectId, const QString& name, std::int64_t caseIdGenerated,
                  const db::RowsAsRead& asRead);

// 0 deleted together with its critical fields, the priorities of its type closing the gap; a
// positive number: that many abstracts carry the project and nothing was deleted;
// kDeleteLockRefused when the "PRJCRF" lock is refused (nothing deleted, nothing shown);
// kChangedMeanwhile or kGoneMeanwhile when the row is no longer as read (nothing deleted).
inline constexpr std::int64_t kDeleteLockRefused = -1;
std::int64_t DeleteProject(std::int64_t projectId, std::int64_t mode, const db::RowsAsRead& asRead);

// "PROJECT NAME UNDEFINED!" / 0 when no project has the number.
QString GetProjectName(std::int64_t projectId);
std::int64_t GetProjectType(std::int64_t projectId);

// Leaves the case's project flags as they stand and answers -1: with nothing to do nothing can
// fail, so the case-structuring utility, which reports every other answer as a failed reset,
// reports its deletions and moves as what they are.
int ResetCaseProjects(std::int64_t caseId);

} // namespace quendle::projects

namespace quendle::projects {
// The priority list of a type as the window reads it: its projects in priority order.
struct PriorityList {
    std::vector<std::pair<std::int64_t, QString>> projects; // ID, name
    db::RowsAsRead asRead;                                  // their IDs and priorities
};
PriorityList ReadPriorityList(std::int64_t type);
// The type's priorities as the window has just stored them, 1..n in the order given.
db::RowsAsRead PrioritiesAsSaved(std::int64_t type, const std::vector<std::int64_t>& projectIdsInOrder);

// Stores the priorities 1..n in the order given, in one transaction under the "PRJ" lock, only
// over the type's priorities as read: -1 stored; 0 when the lock is refused; kChangedMeanwhile when
// another user changed them, or added or deleted a project of the type, since (nothing stored).
int SaveProjectPriorities(const std::vector<std::int64_t>& projectIdsInOrder, const db::RowsAsRead& asRead);
} // namespace quendle::projects
