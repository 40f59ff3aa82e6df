#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quendle::core {
class FieldGrid;
}
namespace quendle::dataobjects {
class Abstracts;
class NAACCRInfo;
class RecordObjectFactory;
} // namespace quendle::dataobjects
namespace quendle::db {
class Connection;
}

namespace quendle::case_editor {

// One line of a list box: its text (columns TAB-separated) and its item data.
struct ListLine {
    QString text;
    std::int64_t data = 0;
};

// The flood bar while a list fills: the percentage (rounded half to even), -1 when hidden.
using ListProgress = std::function<void(int percent)>;

// The non-analytic abstracts (Status1 98) of a project, by NAMEX: "first 15 of NAMEX<TAB>AbsRefID",
// data AbsRefID. Unless ignorePriority, abstracts also in a project of the same type with a higher
// priority (a smaller number) are left out; a Null flag is no membership. Returns the count; with
// none found the list is left as it was. A project not in PROJECTS shows "Unable to identify
// project.  Pending load is terminated." and gives 0.
int LoadProjectAbstracts(db::Connection& conn, std::vector<ListLine>& list, std::int64_t projectId,
                         bool ignorePriority, const ListProgress& progress = {});
// The voided abstracts (Status1 97), the same way.
int LoadVoidedAbstracts(db::Connection& conn, std::vector<ListLine>& list, const ListProgress& progress = {});
// The projects of a type by priority: name, data PROJECTID. The list is emptied first.
void FillProjectList(db::Connection& conn, std::vector<ListLine>& list, int projectType);

// Opens one abstract for the non-analytic window: its record object, its long texts (into
// gstrAbstractTexts), its grid with all fields and its twenty project flags.
std::unique_ptr<dataobjects::Abstracts> LoadAbstractRecord(dataobjects::RecordObjectFactory& factory,
                                                           core::FieldGrid& grid, std::int64_t absRefId);

// One line of the abstract's short outline.
struct OutlineLine {
    QString text;
    int indent = 0;
    int itemValue = 0; // 0 abstract, -1 project, 1 hospital
};
// The abstract, its projects (both types) and its hospital line; 0, or 9 after a message.
int LoadAbstractOutline(db::Connection& conn, std::int64_t absRefId, std::vector<OutlineLine>& outline);

// Saves the open abstract from its grid: the flagged rows of its own fields (AbsRefID never;
// DateFacUpdated takes today when flagged, as a stamp), NAMEX rebuilt (Null when a name part is
// Null), REMARKS joined from gstrAbstractTexts when a text says something other than the stored
// REMARKS, all in one transaction, with no ICULOG rows. A failure (the commit's
// too) undoes everything, puts the object back as it was before the save (the grid keeps the
// values) and passes on; a field another user changed and saved since the object was read fails
// it as records::AbstractChanged, and so does every later save over the same object.
void SaveAbstractGrid(dataobjects::Abstracts& abstracts, const core::FieldGrid& grid,
                      const dataobjects::NAACCRInfo& layout,
                      const std::function<void(const QString& status, int percent)>& progress = {});

} // namespace quendle::case_editor
