#pragma once

#include "main/case_editor/CaseOutline.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/dataobjects/RecordObjects.h"

namespace quendle::core {
class FieldGrid;
}
namespace quendle::db {
class Connection;
}

namespace quendle::case_editor {

// ---- Field grids (six columns: name, value, item number, index, changed mark, copy mark) ----

// The empty abstract grid: one row per abstract field of a grid prompting kind, all of them or
// only those of the custom display.
void SetupAbstractGrid(core::FieldGrid& grid, bool showAll, const dataobjects::NAACCRInfo& layout);

// The value a grid shows for field i of the current row (display values on): empty for Null,
// a numeric "H" field without leading zeros, else the value as the object gives it.
QString GridValue(const dataobjects::RecordObject& record, int index);

// The loaders lay the grid out and fill column 1 from the current row, leaving the object's
// display values on. A failure is shown ("Error while loading Abstracts grid.") and gives false;
// the grid keeps the rows filled so far. The abstract loader copies the abstract's twenty
// project flags into projectFlags (index 1..20, -1 member) when given.
bool LoadAbstractGrid(dataobjects::Abstracts& abstracts, core::FieldGrid& grid, bool showAll,
                      const dataobjects::NAACCRInfo& layout, std::array<int, 21>* projectFlags);
bool LoadPatientGrid(dataobjects::Patient& patient, core::FieldGrid& grid, bool showAll,
                     const dataobjects::NAACCRInfo& layout);
bool LoadMedSumGrid(dataobjects::Tumor& tumors, core::FieldGrid& grid, bool showAll,
                    const dataobjects::NAACCRInfo& layout);

// ---- Loading a case ----

// The record objects of a loaded case.
struct CaseRecords {
    std::unique_ptr<dataobjects::Patient> patient;
    std::unique_ptr<dataobjects::Tumor> tumors;       // ordered by SeqNumCentr
    std::unique_ptr<dataobjects::Abstracts> abstracts; // filed (Status1 > 99), by Status1, Status2
};

// The orders the case is fetched in: tumours by SeqNumCentr; filed abstracts (Status1 > 99) by
// Status1 and Status2.
dataobjects::Criteria CaseTumorOrder();
dataobjects::Criteria FiledAbstracts();

inline constexpr int kLoadOk = 0;
inline constexpr int kLoadFailed = 9;

// Opens a case: three fetches (patient, tumours, filed abstracts) and one query of the analytic
// projects, the outline, and the three grids with all fields. The tumour set ends on the
// requested tumour (medRefId > 0) or the first; the abstract set on the requested abstract
// (absRefId > 0) or the first abstract of the first tumour. 0 when loaded; 9 after a message
// (titles "Load Case" and "Quendle"). With viewUnconsolidated false abstracts of Status2 8 to 11
// get no node.
int LoadCase(dataobjects::RecordObjectFactory& factory, std::int64_t caseId, CaseRecords& records,
             core::FieldGrid& abstractGrid, core::FieldGrid& patientGrid, core::FieldGrid& tumorGrid,
             CaseOutline& outline, std::int64_t absRefId, std::int64_t medRefId, bool viewUnconsolidated);

// The texts of the outline and of the slot labels.
QString PatientNodeText(const dataobjects::Patient& patient);
QString TumorNodeText(const dataobjects::Tumor& tumors);
QString AbstractNodeText(const dataobjects::Abstracts& abstracts);
// "G<n>-Abs#: " label tail of an abstract: "<id> H:" without REPHOSP, else
// "<id>, H:<number>, TumSeq:<seq>".
QString AbstractLabelTail(const dataobjects::Abstracts& abstracts);
// The image of an abstract node by Status2; empty when the abstract is not shown.
QString AbstractImage(int status2, bool viewUnconsolidated);

// Project names by number (analytic ones only, or all); none without a project table.
QHash<std::int64_t, QString> ProjectNames(db::Connection& conn, bool analyticOnly);
// The projects among those named that a case row (patient, tumour or abstract) belongs to, in
// number order, 1 to 20: what every outline of a case lists.
QList<int> RowProjects(const dataobjects::RecordObject& row, const QHash<std::int64_t, QString>& projects);

// The leading number of a text in decimal (blanks skipped, leading zeros dropped); "0" when the
// text does not begin with one.
QString LeadingNumberText(const QString& text);

// ---- Text fields ----

// Loads the remarks of the slot's record into the update window's holders: "P" the patient's,
// "M" the tumour's (key: its SeqNumCentr; empty: the case's first tumour), "A" the abstract's
// (key: AbsRefID) split into the long-text items. A missing row shows "Unable to load text
// fields." (title "Load Text") and keeps the holders. Other kinds do nothing.
void LoadUpdateTextFields(db::Connection& conn, std::int64_t caseId, const QString& kind, const QString& key,
                          const dataobjects::NAACCRInfo& layout);
// The same into the view and pending windows' holders; a tumour key that matches nothing
// empties the tumour holder without a message.
void LoadTextFields(db::Connection& conn, std::int64_t caseId, const QString& kind, const QString& key,
                    const dataobjects::NAACCRInfo& layout);

} // namespace quendle::case_editor
