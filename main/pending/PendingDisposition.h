#pragma once

#include "main/records/AbstractServices.h"
#include "main/records/WriteHold.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::core {
class FieldGrid;
}
namespace quendle::dataobjects {
class RecordObject;
class NAACCRInfo;
} // namespace quendle::dataobjects
namespace quendle::ui {
class Prompter;
}

namespace quendle::pending {

// The disposition options, by the index of their option button.
enum DisposeOption { kNewPatient = 0, kNewTumor = 1, kNewFacility = 2, kNonAnalytical = 3, kVoid = 4 };

// Fills a field grid with one record's fields for display (header row, then one row per
// non-text dictionary field: title, shown value, item number, dictionary index).
void FillRecordGrid(core::FieldGrid& grid, const dataobjects::RecordObject& record,
                    const dataobjects::NAACCRInfo& layout);

// The missing-fields dialog: shows the entries and returns true when the user chose "Ignore".
using MissingFieldsDialog = std::function<bool(const std::vector<records::MissingFieldEntry>& missing)>;
// The default: the "Fields Missing" dialog over the entries, modal; true after its "&Ignore".
bool AskMissingFields(const std::vector<records::MissingFieldEntry>& missing);

// The pending window's state a disposition reads.
struct DisposeInput {
    int option = -1;
    std::int64_t absRefId = 0;          // selectedPAbstract
    QString seqText;                    // txtTumSeq as typed (digits only)
    std::int64_t assignedPatientId = 0; // "Assign PatientID"
    QStringList matchEntries;           // lstMatch texts; the viewed mark follows the third tab
    const core::FieldGrid* pendingGrid = nullptr; // grdPending; built from the abstract when null
    bool consolidate = true;            // offer consolidation after a new tumour or facility
    // The abstract's state as the window shows it: the filing writes only over that state (another
    // user's filing or change since is refused). None: over the abstract as it stands, still pending.
    std::optional<records::AbstractState> abstractAsShown;
    // Called once the abstract has left pending (not when it went on to consolidation), before
    // the closing question, and after the refusal of an abstract another user filed meanwhile:
    // the window drops the row and resets itself, releasing its locks.
    std::function<void()> leftPending;
    MissingFieldsDialog missingFields;  // empty: AskMissingFields
};

struct DisposeOutcome {
    bool disposed = false; // filed, and held for nobody since
    std::int64_t patientId = 0;
    std::int64_t medRefId = 0;
    QString seqNumCentr;
    bool consolidationRun = false; // handed to the interactive run (the window follows up)
    bool consolidationDeclined = false;
    std::int64_t openCaseId = 0;   // the user asked to update this case now
    bool noLongerPending = false;  // refused: another user filed it meanwhile (or it is gone)
    bool abstractInUse = false;    // refused: another user holds the abstract, or changed it since shown
    bool alreadyFiled = false;     // refused: the abstract is filed in a case already
    bool connectionLost = false;   // not saved: the connection was lost (told once, in plain words)
};

// Files the pending abstract by hand. The disposition holds the abstract and the assigned case
// (the window's locks, or taken for it) until it ends, and refuses plainly, writing nothing, an
// abstract another user holds or has disposed of and a case another user holds or has deleted;
// after the refusal of an abstract no longer pending, leftPending lets it go as after a
// disposition. Every road holds the abstract and the case again inside one transaction, after its
// last box, re-reads the abstract there and writes the abstract, any new patient or tumour and the
// REKEYLOG row together; the consolidation it offers writes only over the abstract as filed. The new
// patient's and tumour's numbers are taken there, after the checks: a refused disposition uses none,
// and a counter that stays locked says so itself, alone, once nothing was written.
// Other refusals and failures end in "Error occurred while saving disposition." with nothing
// written. A lost connection is told as "The disposition was not saved." with the lost
// connection's own words. An abstract filed in a case already (pending still for its consolidation,
// its edits or its staging) is refused in one plain box, nothing written: filed again, it would leave
// the tumour it was filed under without the abstract that supports it.
DisposeOutcome DisposeAbstract(const DisposeInput& input, ui::Prompter& prompter);

// The critical-fields check of the pending window: 999 after "A project association is
// required ..." when the abstract is in no project, else the missing critical fields of every
// flagged project, 1 to 20 (MissingField() lists them).
int CheckPendingCriticalFields(const core::FieldGrid& grid, const std::array<int, 21>& projectFlags,
                               ui::Prompter& prompter);

} // namespace quendle::pending
