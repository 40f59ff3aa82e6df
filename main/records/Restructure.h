#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::records {

// Routines that restructure a case on the main connection (gconMain). Each joins the
// transaction open on it or begins its own (one db::Transaction); its changes and its REKEYLOG
// row commit or undo together. On a failure a routine undoes exactly its own work (its own
// transaction, or its savepoint inside the caller's) and leaves the caller's transaction open
// for the caller to settle. Messages go through the prompter.

// Deletes the case's tumour summary with the sequence number (empty: the case's first tumour):
// its abstracts (found by the tumour's MedRefID) go to pending (answer 6) or are voided (any
// other answer) and are detached; its rows in every tumour table are deleted; REKEYLOG code 2.
// -1 deleted; 0 failed after "Error occurred while deleting tumor record. ". An abstract of it that
// another user holds refuses the deletion: RecordUnavailable, nothing written.
int DeleteTumor(std::int64_t caseId, const QString& tumSeq, long answer);

// Deletes the case (patient rows and every tumour row); its abstracts are detached and go to
// pending (action 6) or are voided (any other value; pending ones stay pending); REKEYLOG code 1.
// An abstract of it that another user holds refuses the deletion: RecordUnavailable, nothing
// written.
bool DeleteCase(std::int64_t caseId, long abstractsAction);

// Takes one abstract out of its case and tumour: mode 1 voids it, mode 2 returns it to pending;
// REKEYLOG code 6 or 7. False after "Abstract ID n not found.". An abstract another user holds is
// refused: RecordUnavailable, nothing written. Other failures are thrown after the change is undone.
bool DetachAbstract(std::int64_t absRefId, long detachMode);

// Returns a non-analytic or voided abstract to pending, keeping its project memberships and
// clearing its record lock. No log row.
bool TransferToPending(std::int64_t absRefId);

// Files the abstract with the target case's tumour of that sequence number; the tumour it leaves is
// settled as LeavingAbstract settles it: the old case deleted (1), the old tumour deleted (2), or
// neither (3); REKEYLOG code 8. 0 when refused or failed (nothing changed); the old case's or tumour's deletion refused
// raises its RecordUnavailable (nothing changed). The target case's lock is released on every path
// past the checks.
int ReassignAbstract(std::int64_t absRefId, std::int64_t targetCaseId, const QString& targetTumSeq);

// The tumour an abstract is filed under, as stored.
struct FiledTumor {
    std::int64_t caseId = 0;
    std::int64_t medRefId = 0;
    std::optional<QString> seqNumCentr; // none: the tumour has no number
};

// An abstract taken out of the tumour it is filed under, or out of the case it names. Every road that
// does it (the reassignment, Fennick linking the abstract again, a pending disposition or Fennick's
// run filing a pending abstract in another case) goes through this one move, so that no tumour or
// case is left without an abstract that supports it. An abstract names its tumour either way: by its
// MedRefID, whatever its state, or by its case and sequence number unless it is pending (the pending
// roads give an abstract they take out of its tumour the number "00" and keep its case, so a pending
// abstract's number names no tumour). It names its case by its PatientID. A case without a tumour
// lives only while an abstract names it: the write that takes its last abstract out of it deletes it.
class LeavingAbstract {
public:
    // The abstract as stored now: its case, and the tumour it names (the tumour of its case that its
    // MedRefID names, else its case's tumour of its number). No tumour when it names none on file.
    explicit LeavingAbstract(std::int64_t absRefId);

    std::int64_t absRefId() const { return m_absRefId; }
    // The case it names, 0 none.
    std::int64_t caseId() const { return m_caseId; }
    const std::optional<FiledTumor>& tumor() const { return m_tumor; }
    // The tumour's other abstracts, as stored now (its number read again): their AbsRefIDs.
    std::vector<std::int64_t> othersOfTumor() const;
    // The other abstracts that name its case, as stored now.
    std::vector<std::int64_t> othersOfCase() const;
    // Inside the transaction that moves the abstract, before it takes any counter: the rows the move
    // and its settling may write are locked in the one lock order (the abstract's case and toCaseId by
    // number, then the tumour and the abstracts that name it, the case's tumours and abstracts, the
    // moving one among them). True when the settling may write in the case it leaves (its tumour or
    // the case itself may go), so that the road holds that case as it holds every case it writes.
    bool lock(std::int64_t toCaseId) const;
    // In that transaction, after the abstract's own write: the tumour it left that no other abstract
    // names is deleted, and the case it left (or whose last tumour went) when nothing is left in it
    // (no tumour, no abstract naming it), so that no other abstract is ever detached. A filed abstract
    // the write put back in pending is logged as every return to pending is (REKEYLOG code 7, after
    // the deletions). 1 case deleted, 2 tumour deleted, 3 nothing deleted (an abstract keeps them,
    // the abstract did not leave them, or they are gone); 0 when a deletion failed, which it has
    // said. Once the abstract has left, later calls do nothing.
    int settle();

private:
    std::int64_t m_absRefId = 0;
    std::int64_t m_caseId = 0;
    bool m_filed = false; // filed (Status1 above 99) when read
    std::optional<FiledTumor> m_tumor;
    bool m_settled = false;
};

// Gives the case's tumour OldSeq ("" counts as "00") the number NewSeq, with its filed
// abstracts (and, for "00", the tumour's abstracts without a number); REKEYLOG code 4. The abstract
// movingAbsRefId, being filed elsewhere in the same write, keeps its number: its own write gives it.
// Refuses a number another tumour of the case holds. False when no filed abstract carries
// OldSeq (nothing changed); for the tumour the moving abstract leaves, false when no other abstract
// names it, as LeavingAbstract counts them: that tumour goes with the move. A failure shows "Error occurred while resetting Sequence
// Number--Central" once its transaction has ended; on a transaction of its own it then returns
// false, as a step of a caller's write it raises ShownError, so that the whole write fails and
// says nothing more. A failure in plain words (another's write at the same moment, ...) is raised
// for the caller to say.
bool ResetTumorSequence(std::int64_t patientId, const QString& oldSeq, const QString& newSeq,
                        std::int64_t movingAbsRefId = 0);

// Moves a tumour summary with its abstracts to another case under NewSeq; REKEYLOG code 5.
// 1 moved; -1 moved and the emptied source case deleted; 9 refused by a check (message shown);
// 0 target missing or failed and undone.
long ReassignTumorSequence(std::int64_t targetCaseId, const QString& newSeq, std::int64_t sourceCaseId,
                           const QString& oldSeq);

// What a restructuring of the case relies on, as stored now: its tumour summaries (key and number)
// and its abstracts (key, tumour, number and states), as one text to compare with the same read
// later; empty when the case is gone. Its rows are read as ReadForWrite reads them.
QString CaseShape(std::int64_t caseId);

// True when the case has a tumour (other than medRefId, when above 0) numbered From (To empty)
// or From..To (text comparison of the two-character numbers).
bool SeqNumInUse(std::int64_t patientId, const QString& from, const QString& to, std::int64_t medRefId);

// The MedRefID of the case's tumour with that number (empty: its first tumour); 0 when none.
std::int64_t GetMedRefID(std::int64_t patientId, const QString& seqNumCentr);

// The numeric value of a sequence number's leading digits; 0 when none.
int SeqNumValue(const QString& seq);

// Whether the case has a tumour with that sequence number ("" finds a tumour without one):
// -1 none; its numeric value when found; kCheckTumorFailed after a failure (reported; a
// transaction open on the main connection, the caller's, is rolled back). With loadProjects,
// the found tumour's twenty project flags go into TumorProjectFlags().
inline constexpr int kCheckTumorFailed = -2;
int CheckExistingTumor(std::int64_t patientId, const QString& seqNumCentr, bool loadProjects = false);
// Indexes 1..20 used: -1 member, 0 not.
std::array<int, 21>& TumorProjectFlags();

} // namespace quendle::records
