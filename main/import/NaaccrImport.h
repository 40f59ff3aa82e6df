#pragma once

#include "main/import/ImportFileCheck.h"
#include "main/import/ImportLog.h"
#include "main/linkage/LinkageSettings.h"
#include "main/linkage/PatientMatcher.h"
#include "platform/error/AppError.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class Abstracts;
class NAACCRInfo;
class RecordObjectFactory;
} // namespace quendle::dataobjects
namespace quendle::ui {
class Prompter;
}

namespace quendle::import {

// ---- The import-time linkage run: the one hook the linkage driver plugs into ----

// Takes over an abstract matched surely to one patient: its PatientID is that patient and it
// has been saved (Status1 99, Status2 0). The run links it to a tumour or adds one, consolidates,
// stages and edits as the settings say, sets Status1/Status2, saves the abstract and raises the
// counters of its outcome. It runs inside the file's open transaction; a failure it raises fails
// the whole file. consolidatedEditsReady: the import loaded the consolidated configuration.
using ImportLinkageRun =
    std::function<void(dataobjects::Abstracts& abstract, ImportCounters& counters, bool consolidatedEditsReady)>;
// Replaces the run; an empty function restores the default (PendForPatientLinkage).
void setImportLinkageRun(ImportLinkageRun run);
const ImportLinkageRun& importLinkageRun();
// The default while no linkage run is plugged in: the abstract stays pending for patient
// linkage (Status1 99, Status2 2, no patient) and is counted there.
void PendForPatientLinkage(dataobjects::Abstracts& abstract, ImportCounters& counters, bool consolidatedEditsReady);

// The candidates of one abstract, best first (the settings' cut-off applied); tests replace it.
using PatientMatch = std::function<int(db::Connection& main, const dataobjects::Abstracts& abstract,
                                       std::vector<linkage::MatchResult>& results)>;

// What the user chose for one import command; the same for every file of it.
struct ImportSettings {
    bool matchRun = false;       // "Run Match Against Database", confirmed
    bool unattended = false;     // "Unattended Import": no boxes, commit without asking
    std::array<std::int16_t, 21> projectFlags{}; // 1..20: -1 chosen, 0 not
    std::int16_t projectType = 1;                // 1 analytic, 2 non-analytic (no matching)
    linkage::LinkageSettings linkage;            // giPotentialPatientMatch is the cut-off
    std::vector<linkage::MatchingParameter> matching;
    PatientMatch match;          // empty: the registry's local matcher, one per file
    QString consolidatedConfig;  // the default configuration for consolidated records
    std::function<bool(const QString& name)> fillConfig; // loads it; empty: not loaded
    QString userId;
};

// The running figures of a file, after each record.
struct ImportProgress {
    std::int32_t current = 0;
    std::int32_t total = 0;
    std::int32_t processed = 0;
    std::int32_t newCases = 0;
    std::int32_t newTumors = 0;
    std::int32_t newFacilities = 0;
    std::int32_t pending = 0; // processed - DisposedAtImport
    int percent = 0;
};

// How the window follows a run; every member may be empty.
struct ImportObserver {
    std::function<void(const FileFacts&)> facts;        // the file's facts, worked out again
    std::function<void(const ImportProgress&)> progress; // after each record
    std::function<void(const ImportProgress&)> newCase;  // after each new case
    std::function<bool()> cancelRequested;               // polled before each record
    std::function<void(const QString&)> status;          // the main window's status text
};

// The result of one file.
struct ImportOutcome {
    bool notImported = true; // false: imported, committed and the file removed
    std::int64_t importId = 0;
    QString message;         // the log row's message
    std::int32_t totalRecords = 0;
    std::int32_t processed = 0;
    std::int32_t newCases = 0;
    QString caseIds;
    ImportCounters counters;
    bool fileKept = false;   // imported, but the file could not be removed
    // A write of the log row that failed once the file's outcome was settled (after its commit
    // or its roll-back). The outcome above stands; the caller reports it.
    std::optional<AppError> logFailure;
};

// Imports NAACCR abstract files into the registry: one IMPORTLOG row per file, one transaction
// per file (every record's rows, detail rows and the log row's result commit or roll back
// together), the file removed only after the commit.
class NaaccrImport {
public:
    NaaccrImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                 const dataobjects::NAACCRInfo& layout, const QString& version, ui::Prompter& prompter);

    // listedRecords: the record count the window showed for the file. The log row starts with
    // the count of the file as checked now, or with listedRecords when the check refuses it.
    // Rows of earlier imports that never finished are marked first (MarkInterruptedImports).
    ImportOutcome QndImportData(const QString& path, const ImportSettings& settings,
                                const ImportObserver& observer = {}, std::int32_t listedRecords = 0);

    // Whether the consolidated configuration has been loaded by an import (stays set).
    bool consolidatedEditsReady() const { return m_consolidatedReady; }

private:
    struct Run;
    void importRecord(Run& run, const QString& record, std::int32_t recordNumber);

    db::Connection& m_conn;
    dataobjects::RecordObjectFactory& m_factory;
    const dataobjects::NAACCRInfo& m_layout;
    QString m_version;
    ui::Prompter& m_prompter;
    bool m_consolidatedReady = false;
};

// The central sequence number of a new case's tumour from the abstract's stored values.
QString NewCaseSeqNumCentr(const QString& psite, const QString& behavior, const QString& dxDate,
                           const QString& seqNumHosp);

// The AbsRefID of a record: its digits, blanks around allowed; raises AppError 13 otherwise
// (also for 0, which no abstract has).
std::int64_t ParseAbsRefID(QStringView field, std::int32_t recordNumber);

} // namespace quendle::import
