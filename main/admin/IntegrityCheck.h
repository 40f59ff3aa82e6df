#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

namespace quendle::db {
class Connection;
}

namespace quendle::admin {

// What a relational integrity check found.
struct IntegrityResult {
    std::int64_t patients = 0; // record counts
    std::int64_t cancers = 0;
    std::int64_t abstracts = 0;
    std::int64_t patientToCancer = 0; // links
    std::int64_t cancerToPatient = 0;
    std::int64_t cancerToAbstract = 0;
    std::int64_t abstractToCancer = 0;
    std::int64_t patientOrphans = 0;
    std::int64_t cancerOrphans = 0; // second and third passes together
    std::int64_t abstractOrphans = 0;
    std::map<int, std::int64_t> tumourYears; // diagnosis year -> tumours
    std::map<int, std::int64_t> abstractYears;
    QStringList orphans; // "  PAT  id", "  CAN  id/seq", "  ABS  id", in the order found
    bool stopped = false; // the run stopped when asked, before its end: the counts are partial
};

// A run that failed: the message the window shows and what the run had found until then.
struct IntegrityFailure {
    QString message;
    IntegrityResult sofar;
};

// The check's four passes over PATIENTS, MEDICALSUM and ABSTRACTS: patients without tumours,
// tumours without patients, tumours without filed abstracts, analytic abstracts without tumours.
// Each set is read by one query and put in key order in memory (patient ID, then patient ID * 100
// + the sequence's whole-number value; rows of one key by patient ID and sequence as stored), so
// the walk and its orphan lists do not rest on the engine's collation or storage order.
// Each pass writes its orphan lines to Orphans1..4.txt in folder (CR LF). Changes no row.
class IntegrityCheck {
public:
    using Status = std::function<void(const QString& text)>;
    // Called as the counts grow: at every 100th link or orphan and at the end of each pass.
    using Progress = std::function<void(const IntegrityResult& sofar)>;
    // Asked at each status and progress step; true stops the run there.
    using StopRequested = std::function<bool()>;

    IntegrityCheck(db::Connection& main, QString folder);
    void setStatus(Status s) { m_status = std::move(s); }
    void setProgress(Progress p) { m_progress = std::move(p); }
    void setStopRequested(StopRequested s) { m_stopRequested = std::move(s); }

    // Throws IntegrityFailure ("Error occurred while running integrity check." ...). A run
    // stopped when asked returns what it found until then, marked stopped.
    IntegrityResult run();

private:
    db::Connection& m_main;
    QString m_folder;
    Status m_status;
    Progress m_progress;
    StopRequested m_stopRequested;
};

// The report's lines: date and time, the counts in 14-character print zones, the year tallies
// and the orphan list.
QStringList IntegrityReportLines(const IntegrityResult& result, const QString& databaseName, const QDateTime& now);
// The report's file, EXPORTS/INTEGCHK.TXT under the program folder.
QString IntegrityReportPath(const QString& programFolder);
// Writes them to the report's file (CR LF), making EXPORTS when missing. Returns the file's path;
// throws AppError when it cannot be written.
QString WriteIntegrityReport(const QString& programFolder, const IntegrityResult& result, const QString& databaseName,
                             const QDateTime& now);
// Items laid out in print zones of 14 characters.
QString PrintZones(const QStringList& items);

} // namespace quendle::admin
