#pragma once

#include "main/linkage/ImportCounters.h"

#include <QString>
#include <cstdint>

namespace quendle::db {
class Connection;
}

namespace quendle::import {

using linkage::ImportCounters;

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

// A row still without a result belongs to an import that was stopped before it finished (the
// program was killed): its result is written with its data, in the file's transaction. Each such
// row gets a message saying so with the time the import began (DATEIMPORTED, left as it is).
// Call it only while no import runs: the import command holds the registry alone. The number of
// rows marked.
std::int32_t MarkInterruptedImports(db::Connection& main);

} // namespace quendle::import
