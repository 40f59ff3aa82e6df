#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace quendle::db {
class Connection;
}

namespace quendle::history {

// A date box of the import log after it is left: the typed day as mm/dd/yyyy (two-digit years
// take the current century), or empty when unreadable; valid only for a real calendar day.
struct LogDateEntry {
    QString text;
    bool valid = false;
};
LogDateEntry checkLogDate(const QString& typed);

// Days of the list, both included, each from its first to its last second.
struct ImportLogRange {
    QDate from;
    QDate to;
};

// The IMPORTLOG rows (all, or those of the range) in import order, with the columns the grid
// and the printout read.
report::DataTable loadImportLog(db::Connection& main, const std::optional<ImportLogRange>& range);

// The log grid's titles, widths (twips) and the 11 cells of one listed import.
QStringList importLogTitles();
std::vector<int> importLogWidths();
QStringList importLogCells(const report::DataTable& log, int row);
// The listed import's id, read from its "Log ID" column.
std::int64_t importLogId(const report::DataTable& log, int row);

// One import's ImportDetail rows: DetailID, AbsRefID, PatientID, MedRefID, Status, Status2, Name,
// DxDate, Score.
report::DataTable loadImportDetail(db::Connection& main, std::int64_t importId);

// The printout's rows copied from a list (absent counts become 0), with pending = imported less
// disposed.
report::DataTable importLogReportRows(const report::DataTable& log);
// "Date Range: from-to", or "Date Range: ALL" when the From box is empty.
QString importLogDateRange(const QString& from, const QString& to);
// The import activity report bound to the rows: one page per import.
report::ReportDefinition bindImportLogReport(report::DataTable rows, const QString& dateRange);

} // namespace quendle::history
