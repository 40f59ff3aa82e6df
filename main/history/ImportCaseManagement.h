#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QDate>
#include <QString>

namespace quendle::db {
class Connection;
}

namespace quendle::history {

// A typed day of the report's range, or an invalid date when it is not one.
QDate importReportDay(const QString& typed);

// One row per day with imports from `from` through every second of `to`, in day order: the
// day's sums of the logged counts (an absent count as 0) with TotalPending = imported less
// disposed (0 when no import of the day logged a disposed count).
report::DataTable loadImportDays(db::Connection& main, const QDate& from, const QDate& to);

// The import case management report over the day rows.
report::ReportDefinition bindImportCaseManagement(report::DataTable days, const QString& dateRange,
                                                  const QString& registryName);

} // namespace quendle::history
