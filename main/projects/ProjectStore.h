#pragma once

#include <QString>
#include <cstdint>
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

// -1 added with the next priority of its type; 0 when the "PRJ" lock is refused.
int AddProject(const QString& name, std::int64_t projectId, std::int64_t type, std::int64_t caseIdGenerated);

// -1 changed (name and case identifier option only); 0 when the project is missing (after the
// message "Unable to locate project ID.  Contact your administrator.") or the lock is refused.
int ModifyProject(std::int64_t projectId, const QString& name, std::int64_t caseIdGenerated);

// 0 deleted together with its critical fields, the priorities of its type closing the gap; a
// positive number: that many abstracts carry the project and nothing was deleted;
// kDeleteLockRefused when the "PRJCRF" lock is refused (nothing deleted, nothing shown).
inline constexpr std::int64_t kDeleteLockRefused = -1;
std::int64_t DeleteProject(std::int64_t projectId, std::int64_t mode = 2);

// "PROJECT NAME UNDEFINED!" / 0 when no project has the number.
QString GetProjectName(std::int64_t projectId);
std::int64_t GetProjectType(std::int64_t projectId);

// Leaves the case's project flags as they stand and answers -1: with nothing to do nothing can
// fail, so the case-structuring utility, which reports every other answer as a failed reset,
// reports its deletions and moves as what they are.
int ResetCaseProjects(std::int64_t caseId);

} // namespace quendle::projects

namespace quendle::projects {
// Stores the priorities 1..n in the order given, in one transaction under the "PRJ" lock;
// false (nothing stored) when the lock is refused.
bool SaveProjectPriorities(const std::vector<std::int64_t>& projectIdsInOrder);
} // namespace quendle::projects
