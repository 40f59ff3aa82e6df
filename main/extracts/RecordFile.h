#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

namespace quendle::db {
class Connection;
}

namespace quendle::extracts {

// Writes one record per row of the statement (read forward, one row in memory), each in
// Windows-1252 followed by CR LF, to a file that takes its name only when it is whole: a failure
// leaves no file and any older one as it was. step hears the count written after each record.
// Returns the number of records. A termination of the program stops it after a record (raises
// core::JobStopped), with no file written.
qint64 WriteRecordFile(db::Connection& main, const QString& sql, const QVariantList& params, const QString& fileName,
                       const std::function<QString(const QVariantList& row)>& build,
                       const std::function<void(qint64 written)>& step);

} // namespace quendle::extracts
