#pragma once

#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::core {
class FieldGrid;
}
namespace quendle::dataobjects {
class Abstracts;
class NAACCRInfo;
class Patient;
class Tumor;
} // namespace quendle::dataobjects

namespace quendle::records {

// ---- New rows (nothing is saved here: the caller updates the objects in its transaction) ----

// Starts a new pending abstract on the object from one record of an import file. Failures are
// passed on with ", AddAbstract" added to their source.
void AddAbstract(std::int64_t absRefId, const QString& record, dataobjects::Abstracts& abstracts,
                 const dataobjects::NAACCRInfo& layout);
// Starts a new patient from the abstract (five attempts to start the row), in every project of
// the abstract.
void AddPatient(std::int64_t patientId, dataobjects::Abstracts& abstracts, dataobjects::Patient& patient,
                const dataobjects::NAACCRInfo& layout);
// Starts a new tumour from the abstract, whose PatientID and SeqNumCentr the caller has set, in
// every project of the abstract; refuses a tumour number the case already has (AppError kDuplicateTumor, tumour untouched).
inline constexpr int kDuplicateTumor = 1010;
void AddTumor(std::int64_t medRefId, dataobjects::Abstracts& abstracts, dataobjects::Tumor& tumor,
              const dataobjects::NAACCRInfo& layout);

// ---- Grid savers ----

// The savers read a record's field grid: rows 1..rows-1, column 1 the value text, column 3 the
// dictionary index, column 4 the changed mark ("1" once edited).
// The main window's status text and flood bar: an empty status keeps the text shown, percent -1
// hides the bar.
using SaveProgress = std::function<void(const QString& status, int percent)>;

// Writes the changed rows into the abstract with one ICULOG row each ("A"), takes over the
// remarks when textChanged, stamps EDITORINIT, DateFacUpdated and NAMEX, and saves it (five
// attempts). The audit rows and the save commit together, in the caller's transaction or one
// of its own; a failure undoes both, shows "Error occurred while saving Abstracts Grid" and
// gives false. A record another user changed since it was read (ChangedSinceRead) is not told
// here: the failure is passed on for the caller to refuse the save in its words. The stamps
// (editor, date updated) are written as stamps (RecordObject::SetStamp).
bool SaveAbstractChanges(dataobjects::Abstracts& abstracts, const core::FieldGrid& grid, bool& textChanged,
                         const QString& remarks, const dataobjects::NAACCRInfo& layout, const SaveProgress& progress = {});

// The same for the patient grid ("P" rows, no SEQTUM), then NAMEX, SOUNDEX, REMARKS and
// DatePtUpdated; "Error occurred while saving Patient Grid." on failure.
bool SavePatientChanges(dataobjects::Patient& patient, const core::FieldGrid& grid,
                        const QString& patientRemarks, const dataobjects::NAACCRInfo& layout,
                        const SaveProgress& progress = {});

// The same for the current tumour of the set ("M" rows with SEQTUM the tumour's SeqNumCentr):
// the changed values trimmed, then REMARKS (when remarks is given: the notes the editor holds
// for this tumour), EDITORINIT and DateTumUpdated; "Error occurred while saving Medical Summary
// Grid." on failure, everything of the call undone.
bool SaveMedSumGrid(dataobjects::Tumor& tumor, const core::FieldGrid& grid, const std::optional<QString>& remarks,
                    const dataobjects::NAACCRInfo& layout, const SaveProgress& progress = {});

// ---- Duplicates and sequence numbers over record objects ----

// What an action had saved before its questions when a later write of it is refused: the refusal
// says what stays saved and what was not done, never that nothing was saved. (The action commits
// that part first because no question waits inside a write transaction.)
struct SavedBefore {
    QString saved;             // "The consolidated values of Case ID 55 were saved" (no full stop)
    std::int64_t absRefId = 0; // the abstract the later write was to store
    QString notDone;           // what that write was to do ("removed from pending"); empty: not yet decided

    // What a later commit of the same action saved, said after what was saved before ("A and b").
    void alsoSaved(const QString& more);

    // The line put before a refusal that says only why ("Abstract ID n is in use by user X."), or
    // before a failure's own words.
    QString lead() const;
    // The refusal of the abstract's write over another user's change of it since it was read, in
    // words of the abstract as stored now: read here, inside the refused transaction. Still pending:
    // it stays pending as that user left it, with what stays saved. Filed, deleted or held by another
    // user: said so, and the caller puts lead() before it as before any other refusal.
    RecordUnavailable abstractChanged() const;
    // A refusal raised by the later write, with what stays saved put before its reason. A change
    // another user made is passed on as it is: its words say themselves what was saved.
    RecordUnavailable refused(const RecordUnavailable& refusal) const;
    // A failure said in the program's plain words (db::isPlainFailure), with what stays saved: the
    // busy registry's and the write conflict's own words would say that nothing was saved.
    QString plainFailure(const AppError& failure) const;
};

// A duplicate's void as the add, update or void box decided it. write() belongs in the transaction
// that stores the voided abstract, after the last box: the existing abstract must still be filed as
// it was found (its case, tumour and states, read locked), else RecordUnavailable and nothing of
// that transaction written ("Nothing was saved.", or what savedBefore says stays saved after what
// stays of the abstract, read there); then the REKEYLOG row (code 7). tell() says the abstract was voided, once that transaction has committed.
struct DuplicateVoid {
    RekeyRow log;
    std::int64_t duplicateId = 0;
    std::vector<QVariantList> duplicateAsRead; // PatientID, MedRefID, Status1, Status2
    void write(const std::optional<SavedBefore>& savedBefore = std::nullopt) const;
    void tell() const;
};

// Looks among existing for an abstract of the same facility and tumour as incoming (another
// AbsRefID); -1 when none. Otherwise asks through choose (the add/update/void box, given its
// message; 0 Void, 1 Update, 2 Add, anything else counts as Update) and applies the choice to
// incoming in memory; a Void gives the void in voided, which the caller writes in the transaction
// that stores the abstract, and tells once it is stored.
using DuplicateChoice = std::function<int(const QString& message)>;
int ResolveDuplicateAbstract(dataobjects::Abstracts& existing, dataobjects::Abstracts& incoming,
                             const DuplicateChoice& choose, std::optional<DuplicateVoid>& voided);

// Whether a tumour of the set carries From (To empty: equal text) or a number From..To (numeric).
// Found: the set stays on that row; not found: on its first row.
bool SeqNumExists(dataobjects::Tumor& tumors, const QString& from, const QString& to);
// The highest number of the set not above High, at least two digits ("00" when none).
QString HighestSeqNum(dataobjects::Tumor& tumors, const QString& low, const QString& high);

} // namespace quendle::records
