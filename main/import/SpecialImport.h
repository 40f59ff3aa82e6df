#pragma once

#include "main/import/ImportFileCheck.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
class RecordObjectFactory;
} // namespace quendle::dataobjects

namespace quendle::import {

// How the special import window follows a run.
struct SpecialObserver {
    std::function<void(std::int32_t record)> current; // every step records
    std::function<void(int percent)> percent;         // every step records, then 100, then 0
    std::function<void(const QString&)> status;       // the main window's status text
};

// Writes every record of a checked special file (D patients, M tumours, H abstracts filed as
// new facilities) straight into the case tables: no matching, linkage or edits. The file is one
// transaction: a failure undoes every row of the file, is shown once and gives false; the lost
// connection to the registry database passes to the caller untold (ConnectionLost). A
// termination of the program stops it before its next record (core::StopPoint): the file is undone
// whole and core::JobStopped passes to the caller, nothing shown.
class SpecialImport {
public:
    SpecialImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                  const dataobjects::NAACCRInfo& layout, ui::Prompter& prompter);

    bool ImportSpecialFile(const FileFacts& facts, const std::array<std::int16_t, 21>& projectFlags,
                           const SpecialObserver& observer = {});

    // The message of the last failure (empty after a success).
    const QString& lastError() const { return m_lastError; }

private:
    db::Connection& m_conn;
    dataobjects::RecordObjectFactory& m_factory;
    const dataobjects::NAACCRInfo& m_layout;
    ui::Prompter& m_prompter;
    QString m_lastError;
};

// An item's value as the special import stores it: trimmed; a date item of digits is read as
// mmddyyyy (zeros added in front) and stored yyyymmdd; other dates pass unchanged.
QString SpecialItemValue(QStringView raw, bool isDate);

} // namespace quendle::import
