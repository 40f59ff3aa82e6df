/*
 * Streams the rows of one statement into a record file, building each line with build and writing
 * through a QSaveFile, so the target is replaced only on commit.
 */
#include "main/extracts/RecordFile.h"

#include "main/core/TerminationSignals.h"
#include "platform/config/PrivateFiles.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <QSaveFile>

namespace quendle::extracts {

qint64 WriteRecordFile(db::Connection& main, const QString& sql, const QVariantList& params, const QString& fileName,
                       const std::function<QString(const QVariantList& row)>& build,
                       const std::function<void(qint64 written)>& step)
{
    const QString source = QStringLiteral("Quendle");
    QSaveFile out(fileName);
    // A file that cannot be opened raises PathFileAccessError with the path and the device's error
    // text.
    if (!config::OpenPrivateFile(out, QIODevice::WriteOnly))
        throw AppError(errnum::PathFileAccessError, source, QStringLiteral("Path/File access error: %1 (%2)").arg(fileName, out.errorString()));
    db::Recordset rows = db::Recordset::open(main, sql, params, db::CursorKind::ForwardOnly);
    const int columns = rows.fieldCount();
    QVariantList values;
    QByteArray bytes;
    qint64 written = 0;
    for (; !rows.eof(); rows.moveNext()) {
        values.clear();
        for (int c = 0; c < columns; ++c)
            values << rows.value(c);
        bytes = text::EncodeWindows1252(build(values));
        bytes.append("\r\n", 2);
        // A short write raises AppError 61. Nothing has been committed yet, so any older file
        // stays as it was.
        if (out.write(bytes) != bytes.size())
            throw AppError(61, source, QStringLiteral("Could not write %1: %2").arg(fileName, out.errorString()));
        // step receives the count that includes this record, so it gets 1 after the first record.
        if (step)
            step(++written);
        else
            ++written;
        // A termination stops the writing here: the file is not written, as when it fails.
        core::StopPoint();
    }
    rows.close();
    // The commit gives the file its name, and a failed commit raises the same error as a failed
    // write.
    if (!out.commit())
        throw AppError(61, source, QStringLiteral("Could not write %1: %2").arg(fileName, out.errorString()));
    return written;
}

} // namespace quendle::extracts
