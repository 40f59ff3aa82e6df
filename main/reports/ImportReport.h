#pragma once

#include "platform/report/DataTable.h"

#include <QDateTime>
#include <QStringList>
#include <cstdint>

namespace quendle::db {
class Connection;
}

namespace quendle::reports {

// Gives the report database's ImportLog the IMPORTLOG rows of the listed files, after emptying
// it: every row whose file name equals a listed path (earlier imports of the path included), in
// list order and then import order. Absent counts become 0 and DateImported is `now`. One
// transaction on the report database; the number of rows copied.
std::int32_t CopyImportLogRows(db::Connection& main, db::Connection& reports, const QStringList& files,
                               const QDateTime& now);

// The rows of the import activity report: every ImportLog row in table order, with pending
// (AbsImported less DisposedAtImport).
report::DataTable ImportActivityRows(db::Connection& reports);

} // namespace quendle::reports
