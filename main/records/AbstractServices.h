#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::core {
class FieldGrid;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::db {
class RowsAsRead;
}

namespace quendle::records {

// Stores for whom a pending abstract is held (empty: nobody), only over the holder as the caller
// read it (asRead; Null and the empty text are one): in one transaction (joining one open), the
// holder is read again, locked, and another one stored since writes nothing and is the answer.
// nullopt when written or held so already; an AbsRefID without a row changes nothing.
std::optional<QString> SetHeldFor(std::int64_t absRefId, const QString& heldFor, const QString& asRead);

// The project's CaseIDGenerated flag as a whole number; 0 when the project has no row.
std::int64_t IsCaseIDGenerated(std::int64_t projectId);

// ---- Critical fields of projects ----

struct MissingFieldEntry {
    int fieldId = 0;
    int projectId = 0;
};
// Entries 1..count of the last check (index 0 unused, as the missing-fields window reads them).
std::vector<MissingFieldEntry>& MissingField();

// Checks the abstract's field grid (rows 1.. ; column 1 the shown value, column 2 the item number) against the critical-field lists of its projects (flags 1..20,
// -1 member; every project is examined). 999 after "A project association is required ..." when
// the abstract is in no project; else the number of critical fields found empty (a field shown
// with any text, blanks included, is present; a field the grid does not show is not counted).
inline constexpr int kNoProjectAssociation = 999;
int CheckCriticalFields(const core::FieldGrid& grid, const std::array<int, 21>& projectFlags);

// The selected list of the selection window: title and item number.
struct CriticalFieldItem {
    QString title;
    int fieldId = 0;
};
// The project's critical fields in the table's order, titled from the layout ("Item n" for an
// item the layout does not carry).
std::vector<CriticalFieldItem> LoadCriticalFields(std::int64_t projectId, const dataobjects::NAACCRInfo& layout);

// Replaces the project's rows by the list, under the table-group lock "CRF" and in one
// transaction; the lock is released on every path. The save stands on the project's row and on its
// set of critical fields as the window read them (project, fields): both are read again, locked,
// in the transaction, and another user's deletion or change of either since writes nothing (a
// project as read with no row is one deleted). LockRefused, with nothing changed and nothing shown,
// when the lock is refused. status receives the status texts and the percentage (-1: hide the bar);
// " Critical list is updated." only once written. A database failure is thrown after the rows are
// restored.
enum class CriticalSave { Saved, LockRefused, ProjectGone, ProjectChanged, FieldsChanged };
using CriticalStatus = std::function<void(const QString& status, int percent)>;
CriticalSave SaveCriticalFields(std::int64_t projectId, const std::vector<int>& fieldIds, const db::RowsAsRead& project,
                                const db::RowsAsRead& fields, const CriticalStatus& status = {});

} // namespace quendle::records
