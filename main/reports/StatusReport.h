#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QString>

namespace quendle::db {
class Connection;
}

namespace quendle::reports {

// A typed bound of the status report: a real calendar date, month/day/year with a two- or
// four-digit year, that converts to the stored form (so no bound is ever empty or a code for an
// unknown date).
bool isStatusDate(const QString& text);

// Empties casestatus and fills it with one row per creation date from start to end (stored
// yyyymmdd bounds, both inclusive) that has an abstract: the filed, voided and pending counts
// of the day from one grouped query. The report database's writes are one transaction. Returns
// the number of rows written (0: no abstract in the range; the table is left empty).
int fillCaseStatus(db::Connection& main, db::Connection& reports, const QString& startStored,
                   const QString& endStored);

// The rows of casestatus in the order they were written.
report::DataTable readCaseStatus(db::Connection& reports);

// rptStatuses bound to the rows, with the range as typed and the registry name in its heading.
report::ReportDefinition bindStatusReport(report::DataTable rows, const QString& startText, const QString& endText,
                                          const QString& registryName);

} // namespace quendle::reports
