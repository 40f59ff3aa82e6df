#pragma once

#include "platform/db/StatementCache.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class Abstracts;
}

namespace quendle::import {

// The twelve per-file counters of an import, each raised once per abstract under its outcome.
// Linked is shown nowhere and not logged.
struct ImportCounters {
    std::int32_t PendingPatientLinkage = 0;
    std::int32_t Linked = 0;
    std::int32_t PendingTumorLinkage = 0;
    std::int32_t PendingConsolidation = 0;
    std::int32_t PendingTumorSequence = 0;
    std::int32_t PendingTumorSequence_newtumor = 0;
    std::int32_t PendingEdit = 0;
    std::int32_t NewTumors = 0;
    std::int32_t DisposedAtImport = 0;
    std::int32_t NewFacilities = 0;
    std::int32_t PendingDuplicate = 0;
    std::int32_t PendingCS = 0;
};

// ---- IMPORTLOG: one row per file, written outside the file's transaction ----

struct ImportLogStart {
    std::int64_t importId = 0;
    QString fileName;
    std::int32_t absCount = 0;
    QString authId;
    bool matchRun = false;
};
void AddImportLogRow(db::Connection& main, const ImportLogStart& row);

// The file was imported and committed.
void LogImported(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message,
                 std::int32_t processed, std::int32_t newCases, const QString& caseIds, const ImportCounters& counters);
// The file was refused (the user said No, a cancel, a re-check refusal): counts 0, ABSIMPORTED
// left as it was.
void LogRefused(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message);
// The file failed and was rolled back: ABSIMPORTED and the counts 0.
void LogFailed(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message);
// Only the message (a missing file).
void LogMessage(db::Connection& main, std::int64_t importId, const QString& message);

// ---- ImportDetail: one row per abstract, inside the file's transaction ----

// Writes the detail rows of one file. The constructor joins the open transaction: it reserves
// one DetailID per record from the "ImportDetail" counter in one write, and reads the project
// names once. Rows are inserted through one prepared statement.
class ImportDetailWriter {
public:
    ImportDetailWriter(db::Connection& main, std::int64_t importId, std::int32_t rows);

    // The abstract's row as its record object holds it now; score is the best match score.
    void write(std::int64_t absRefId, const dataobjects::Abstracts& abstract, std::int32_t score);

private:
    db::Connection& m_conn;
    std::int64_t m_importId;
    std::int64_t m_nextId = 0;
    std::int64_t m_lastId = 0;
    std::vector<std::pair<int, QString>> m_projects; // number 1..20, name; in number order
    db::StatementCache m_cache;
};

} // namespace quendle::import
