/*
 * Loads the doctor file layout from the DQSV1 table and uses it to load a fixed-record doctor file
 * into DOCTORQUERY. LoadDoctorLayout runs first. Every field name it returns has been checked
 * against DOCTORQUERY's real columns, and ImportDoctorFile then splices those names straight into
 * its insert. ImportDoctorFile cuts each record by the layout, turns "N" fields into whole numbers
 * and binds every value to one prepared insert. It commits only when the number of rows added
 * equals the count the file's shape announced.
 */
#include "main/reference/DoctorImport.h"

#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>
#include <limits>

namespace quendle::reference {

namespace {
// This is checked before each row is appended, so a 21st DQSV1 row throws.
constexpr int kMaxLayoutFields = 20;

// Every layout rejection throws from here with error number -1; why finishes the sentence, as in
// "has more than 20 fields".
[[noreturn]] void badLayout(const QString& why)
{
    throw AppError(-1, "DQS Import", "The doctor file layout (DQSV1) " + why + ".  DQS file import terminated.");
}
} // namespace

std::vector<DoctorLayoutField> LoadDoctorLayout(db::Connection& control, db::Connection& catvals)
{
    core::TickActivity();
    // Column names are upper-cased here and again at the check below, so a layout name matches
    // whatever its letter case.
    QStringList columns = catvals.columns("DOCTORQUERY");
    for (QString& c : columns)
        c = c.toUpper();
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    std::vector<DoctorLayoutField> layout;
    QSqlQuery q = control.exec("SELECT fieldname, columnstart, fieldlength, datatype FROM DQSV1");
    while (q.next()) {
        if (layout.size() == kMaxLayoutFields)
            badLayout("has more than 20 fields");
        DoctorLayoutField f;
        // Only the first 15 characters of the name count, and they are trimmed afterwards.
        f.fieldName = q.value(0).toString().left(15).trimmed();
        f.columnStart = q.value(1).toInt();
        f.fieldLength = q.value(2).toInt();
        const QString type = q.value(3).toString();
        // An empty type becomes a null character, which the import skips like any other type that
        // is neither N nor S.
        f.dataType = type.isEmpty() ? QChar() : type.at(0);
        if (f.columnStart < 1 || f.fieldLength < 0)
            badLayout("places " + f.fieldName + " outside the record");
        // The name is spliced into the insert: only a real column passes.
        if (!plainName.match(f.fieldName).hasMatch() || !columns.contains(f.fieldName.toUpper()))
            badLayout("names " + f.fieldName + ", which is not a column of the doctor table");
        layout.push_back(f);
    }
    return layout;
}

std::int64_t ImportDoctorFile(db::Connection& catvals, const std::vector<DoctorLayoutField>& layout, const QString& path,
                              const FixedRecordShape& shape,
                              const std::function<void(std::int64_t record, int percent)>& progress)
{
    FixedRecordReader reader(path, shape);
    if (!reader.isOpen())
        throw AppError(errnum::FileNotFound, "DQS Import", "Unable to open " + path + ".  DQS file import terminated.");

    // The columns the insert sets: a column named twice takes the later field, as a row whose
    // column is set twice keeps the last value.
    QStringList columns;
    // fieldOfColumn[c] is the layout index that feeds columns[c]. For fields A:N, B:S, A:N the
    // result is columns [A, B] and fieldOfColumn [2, 1]. Names are compared exactly, letter case
    // included.
    std::vector<int> fieldOfColumn;
    for (int i = 0; i < int(layout.size()); ++i) {
        const QChar t = layout[i].dataType;
        if (t != u'N' && t != u'S')
            continue;
        const int at = columns.indexOf(layout[i].fieldName, 0);
        if (at >= 0) {
            fieldOfColumn[at] = i;
        } else {
            columns << layout[i].fieldName;
            fieldOfColumn.push_back(i);
        }
    }
    QString sql = "INSERT INTO DOCTORQUERY (" + columns.join(", ") + ") VALUES (" +
                  QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
    // With no N or S fields, each record still adds one row made of default values.
    if (columns.isEmpty())
        sql = QStringLiteral("INSERT INTO DOCTORQUERY DEFAULT VALUES");

    core::TickActivity();
    // The commit is reached only after the last record and the count check, so a throw anywhere in
    // between leaves it unrun.
    db::Transaction tx(catvals);
    // Kept prepared for the file's rows, run through the connection and its checks.
    db::StatementCache cache;
    QVariantList values(columns.size());
    std::int64_t added = 0;
    while (auto record = reader.next()) {
        record->append("  "); // a record without line end is cut like one with it
        for (int c = 0; c < int(columns.size()); ++c) {
            const DoctorLayoutField& f = layout[fieldOfColumn[c]];
            const QString text = RecordField(*record, f.columnStart, f.fieldLength);
            if (f.dataType == u'N') {
                // A value that does not convert, or that lies outside the int32 range, is stored
                // as "0". For example, 3000000000 fits the 64-bit result but fails the range test.
                const auto n = RoundedWholeNumber(text);
                const bool fits = n && *n >= std::numeric_limits<std::int32_t>::min() &&
                                  *n <= std::numeric_limits<std::int32_t>::max();
                values[c] = fits ? QString::number(*n) : QStringLiteral("0");
            } else {
                values[c] = text;
            }
        }
        try {
            catvals.runPrepared(cache, sql, values);
        } catch (const AppError& e) {
            // A lost connection is rethrown untouched. Any other failure is rethrown with the
            // 1-based record number, as in "Record 7: " followed by the database's description.
            if (db::isConnectionLost(e))
                throw;
            throw AppError(-1, "DQS Import", "Record " + QString::number(added + 1) + ": " + e.description());
        }
        ++added;
        // With shape.count 250, progress receives (100, 40), then (200, 80), then (250, 100).
        if (progress && (added % 100 == 0 || added == shape.count))
            progress(added, static_cast<int>(std::nearbyint(100.0 * double(added) / double(shape.count))));
    }
    // This catches a file that holds fewer records than its shape announced; the transaction is
    // then left uncommitted.
    if (added != shape.count)
        throw AppError(62, "DQS Import", path + " ended before its last record.  DQS file import terminated.");
    tx.commit();
    return added;
}

} // namespace quendle::reference
