#pragma once

#include "main/linkage/LinkageSettings.h"
#include "main/linkage/PatientMatcher.h"
#include "main/records/WriteHold.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace quendle::dataservices {
class DataServices;
}
namespace quendle::dataobjects {
class RecordObject;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::pending {

// The abstract and case the pending window works, with the locks it holds: at most one abstract
// lock and one case lock, each released only by this session (never another user's).
class PendingSession {
public:
    explicit PendingSession(dataservices::DataServices& services);

    std::int64_t selectedPAbstract = 0; // the abstract taken (locked); 0 none
    int SelectedIndex = -1;             // its row in the list (model row)
    std::int64_t matchedCaseId = 0;     // m_lngMatchedCaseID (locked); 0 none
    std::int64_t assignedPatientId = 0; // m_lngAssignedPatientID
    // For whom the abstract taken is held (empty: nobody), as read when it was taken or after the
    // window's own filing, as the window shows it, and as its holds wrote it since.
    QString heldFor;
    // The state of the abstract taken as the window shows it: as read under its lock when it was
    // taken, and again after each of the program's own writes of it (readShownState). A filing
    // writes only over this state: another user's filing since is refused.
    records::AbstractState shown;
    // Reads the stored state of the abstract taken into shown.
    void readShownState();
    // The abstract taken is filed in a case (pending still for consolidation, edits or staging):
    // no manual disposition is offered for it.
    bool shownFiled() const;

    enum class Take {
        Same,        // the abstract being worked was chosen again: nothing done
        Taken,       // checked, locked and checked again
        NotPending,  // disposed by someone else (message shown); the row should go
        Missing,     // no such abstract (message shown)
        LockRefused, // another user holds it: cleared, no message
    };
    // Takes the abstract of a list row: releases the previous one, checks that the abstract is
    // still pending, locks it and checks again under the lock (a disposal that slipped in
    // between is caught, and the lock given back), and reads its holder.
    Take take(std::int64_t absRefId, int row, int& status2, ui::Prompter& prompter);

    enum class Open {
        Opened,      // locked and now the matched case (the previous case released after)
        AlreadyOpen, // the case open already: nothing done
        Refused,     // lock refused: nothing changed
        NoAbstract,  // "Abstract for PatientID = n not found!": the new lock given back at once
    };
    // Opens a candidate case; remarks receives the REMARKS of its first abstract.
    Open openCase(std::int64_t patientId, QString& remarks, ui::Prompter& prompter);

    // "Assign PatientID": false after "You must open a case before transfering a Case ID.".
    bool assign(ui::Prompter& prompter);

    // Releases the window's locks and forgets the abstract, case and assignment (InitializeForm).
    void release();
    // Gives back the abstract lock only, keeping the abstract shown (after the engine button).
    void releaseAbstractLock();
    // The matched case is gone: forgotten, with its lock and the assignment to it.
    void forgetCase();
    bool holdsLocks() const { return (m_abstractLocked && selectedPAbstract != 0) || matchedCaseId != 0; }
    // The session of the window's connection is known lost and not opened again yet.
    bool connectionLost() const;
    // The session of the window's connection, counted: a loss told belongs to one session.
    quint64 connectionSession() const;

private:
    dataservices::DataServices& m_services;
    bool m_abstractLocked = false;
};

// A match list entry: PatientID as 8 digits, 18 blanks, the score as 3 digits, three tabs and
// the viewed mark.
QString MatchEntryText(std::int64_t patientId, int score, bool viewed = false);
// The entry with its viewed mark set.
QString MarkViewed(const QString& entry);

// The candidate patients of the abstract through the patient matcher, with the settings and
// matching parameters read from the main database.
std::vector<linkage::MatchResult> MatchCandidates(const dataobjects::RecordObject& abstract,
                                                  const linkage::LinkageSettings& settings);

// An abstract awaiting consolidation that names no patient, back to pending for one: PatientID and
// MedRefID 0, Status1 99 and Status2 0, saved in one transaction on the main database.
void ReturnToPendingForPatient(dataobjects::RecordObject& abstract);

// The linkage settings for the pending window; a failure to read them is reported and leaves
// the defaults (manual linkage off). The potential-match cut-off is the program's
// (linkage::linkageSettings()), which an import replaces.
linkage::LinkageSettings ReadPendingSettings(ui::Prompter& prompter);

} // namespace quendle::pending
