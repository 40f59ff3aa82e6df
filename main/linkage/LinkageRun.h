#pragma once

// The two runs of tumour linkage and consolidation over one abstract whose patient is known:
// - ExecuteFennick, the import-time run, unattended, inside the import's transaction;
// - ExecuteFennickInteractive, the interactive run from the pending window.
// Both read the program's record factory (core::RecordFactory), the linkage settings
// (linkageSettings()) and the logic engine (LogicEngineCalls.h). Their writes on the main
// connection join the caller's open transaction through db::Transaction, or run in their own.

#include "main/linkage/ImportCounters.h"
#include "main/linkage/LinkageSettings.h"
#include "main/records/WriteHold.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::dataobjects {
class Abstracts;
}

namespace quendle::linkage {

// The program-wide linkage settings and matching rows, loaded at the main window's load.
LinkageSettings& linkageSettings();
std::vector<MatchingParameter>& matchingParameters();

// The outputs of a run. The run sets every one at its start (0, empty, empty), so values of an
// earlier abstract never carry over.
struct LinkageOutputs {
    std::int64_t MedRefID = 0;   // the linked or new tumour
    QString Disposition;         // the engine's linkage disposition, or the tumour's consolidation outcome
    QString SeqNumCentr;         // the new tumour's central sequence number
};

// What the import-time run reads of the running import.
struct ImportRunOptions {
    // The import loaded a default configuration for consolidated records; not given: the
    // edits' own mark (edits::editState().gblnConsolidatedEditsReady).
    std::optional<bool> consolidatedEditsLoaded;
};

// The error number of a failed import-time run (source "ExecuteFennick").
inline constexpr int kImportRunFailed = 1010;

// The import-time run on one saved abstract whose PatientID holds the linked patient (Status1
// 99, Status2 0). Links it through the engine, adds a new tumour with its sequence number,
// consolidates when the settings ask for it, stages, checks for a duplicate, runs the
// consolidated edits, sets Status1/Status2 and saves the abstract. A consolidation the engine
// fails is a run that did not happen: the abstract waits as after a linkage error (99/3, no
// tumour; a new tumour made for it is undone) and is counted in PendingTumorLinkage. Everything
// it writes on the main connection is one db::Transaction joined to the import's open
// transaction: a failure undoes this abstract's writes only and is raised as AppError
// kImportRunFailed with source "ExecuteFennick" and the failure's description, a lost connection
// to a database as the ConnectionLost error itself; the engine's audits stay.
void ExecuteFennick(dataobjects::Abstracts& abstract, LinkageOutputs& outputs, ImportCounters& counters,
                    const ImportRunOptions& options = {});

// What the interactive run asks of the pending window; the pending window sets these while it
// is open. Empty entries do nothing.
struct PendingWindowLink {
    std::function<int()> SelectedIndex;                       // the abstract's row in the pending list
    std::function<void(int row, int status2)> PaintPending;    // repaints the row for its new Status2
    std::function<void(int row)> RemovePending;                // takes the row out of the list
    std::function<void()> DisableManualDisposition;
    std::function<void(int type)> InitializeForm;              // always called with 2
    std::function<std::int64_t(int row)> AbsRefIdAt;           // the AbsRefID a row holds
    std::function<int(std::int64_t absRefId)> RowOf;           // the row of an abstract; -1 when not listed
    std::function<std::int64_t()> WorkedAbstract;              // the abstract the window works; 0 none
    // The add, update or void box: 0 Void (or Cancel when firstButton reads "Cancel"), 1 Update,
    // 2 Add. The box cannot be closed without one of them. Asked through askAddUpdateVoid.
    std::function<int(const QString& message, const QString& firstButton)> AddUpdateVoid;
};
PendingWindowLink& pendingWindowLink();

// The duplicate question (first button "&Void") and the edit-errors question (first button
// "Cancel") through the link's box. Without the box nobody can answer, and the abstract must not
// be filed, updated or voided unasked: raises AppError 91 (source "AddUpdateVoid").
int askAddUpdateVoid(const QString& message, const QString& firstButton);

// The interactive run on one pending abstract. outputs.MedRefID 0 and outputs.Disposition empty
// link the abstract first; a MedRefID with "CONSOLIDATE" consolidates into that tumour at once
// (no linkage, no question). Asks through ui::prompter() before each step, opens the
// consolidation review (modeless) or files the abstract out of pending, and saves the abstract.
// A consolidation the engine fails leaves the abstract pending for consolidation (Status2 8).
// Failures are shown ("Error in ExecuteFennickInteractive.") and undo the unit of work they
// interrupt; nothing is raised. The abstract object stays the caller's and holds the outcome.
// No transaction stays open while a question waits: the new tumour (renumbering, tumour,
// abstract, REKEYLOG), the consolidation's saves and the filing out of pending are each one
// unit of work. Each of them checks the hold on the abstract and its case again and finds them as
// the run read them, the tumour it joins still there and, for the new tumour's number, the case's
// tumours as read; else it is refused in one plain box after its rollback and the run ends there.
struct RunHold {
    // The caller's hold on the abstract and the case, taken before the run; none: the run's own.
    records::WriteHold* hold = nullptr;
    // The abstract as the caller filed it before a box of its own; none: as read at the run's start.
    std::optional<records::AbstractState> abstractAsFiled;
};
void ExecuteFennickInteractive(dataobjects::Abstracts& abstract, LinkageOutputs& outputs, const RunHold& caller = {});

} // namespace quendle::linkage
