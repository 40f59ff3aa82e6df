/*
 * Replaces HOSPCODES with the records of a measured hospital code file, all inside one
 * transaction. It first saves each old row's FacilityType under its numeric code and then deletes
 * every row. Next it reads the records in order, puts bad or repeated ones on the omit list and
 * inserts the rest with their saved FacilityType restored. Progress is reported every 100 records
 * and at the last one. The commit happens only after the reader has yielded as many records as the
 * shape counted.
 */
#include "main/reference/HospitalImport.h"

#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace quendle::reference {

namespace {
constexpr std::int64_t kLargestCode = 999'999'999'999'999; // 15 digits, the width of the code column

// Rounds to the nearest whole percentage and gives 0 when the total is zero. Examples: 250 of 1000
// gives 25, and 1 of 3 gives 33.
int percentOf(std::int64_t done, std::int64_t total)
{
    return total > 0 ? static_cast<int>(std::nearbyint(100.0 * double(done) / double(total))) : 0;
}
} // namespace

HospitalImportResult ImportHospitalFile(db::Connection& catvals, const QString& path, const FixedRecordShape& shape,
                                        const HospitalImportProgress& progress)
{
    FixedRecordReader reader(path, shape);
    if (!reader.isOpen())
        throw AppError(errnum::FileNotFound, "Hospital Import", "Unable to open " + path + ".  Hospital file import terminated.");
    core::TickActivity();
    HospitalImportResult result;
    db::Transaction tx(catvals);
    // Taken before the old rows are read and deleted: another import at the same moment waits
    // for this one to end and then replaces the rows it stored, instead of missing them and
    // breaking the table's keys.
    db::lockTable(catvals, QStringLiteral("HOSPCODES"));

    // Keys are numeric, so stored forms "000123" and "123" share key 123. A stored code that is
    // not a plain number loses its FacilityType.
    QHash<std::int64_t, QVariant> facilityTypes;
    {
        QSqlQuery old = catvals.exec("SELECT value, FacilityType FROM HOSPCODES WHERE FacilityType IS NOT NULL");
        while (old.next()) {
            if (const auto code = RoundedWholeNumber(old.value(0).toString().trimmed()))
                facilityTypes.insert(*code, old.value(1));
        }
    }
    catvals.execute("DELETE FROM HOSPCODES");

    // Kept prepared for the file's rows, run through the connection and its checks.
    db::StatementCache cache;
    const QString insert =
        "INSERT INTO HOSPCODES (value, label, ContactName, Phone, FacilityType) VALUES (?, ?, ?, ?, ?)";

    // Holds the codes and upper-cased names already taken in this file, so a repeat is caught even
    // when only its letter case differs.
    QSet<std::int64_t> codes;
    QSet<QString> names;
    int lastPercent = 0;
    while (const auto record = reader.next()) {
        ++result.records;
        const QString codeText = RecordField(*record, 1, 10);
        const QString name = RecordField(*record, 16, 40);
        const auto code = RoundedWholeNumber(codeText);
        const QString nameKey = name.toUpper();
        // Example: "ST MARY" coming after "St Mary" is omitted even if its code is new.
        if (name.isEmpty() || !code || std::llabs(*code) > kLargestCode || codes.contains(*code) ||
            names.contains(nameKey)) {
            ++result.omitted;
            // The omit entry keeps the code exactly as it was read, not its numeric value.
            result.omitList << name + "\t" + codeText;
        } else {
            codes.insert(*code);
            names.insert(nameKey);
            try {
                // The code is stored as its rounded number, so "0000123.6" is written as "124". A
                // code with no saved type gets a null string value for FacilityType.
                catvals.runPrepared(cache, insert,
                                    {QString::number(*code), name, RecordField(*record, 56, 35),
                                     RecordField(*record, 91, 13),
                                     facilityTypes.value(*code, QVariant(QMetaType(QMetaType::QString)))});
            } catch (const AppError& e) {
                // A lost connection passes through unchanged; any other failure is rethrown under
                // the import's title with number -1.
                if (db::isConnectionLost(e))
                    throw;
                throw AppError(-1, "Hospital Import", e.description());
            }
            ++result.stored;
            // The percentage is updated only when a record is stored, so a run of omitted records
            // keeps reporting the last value.
            lastPercent = percentOf(result.records, shape.count);
        }
        // Example: with 250 records, progress is called at records 100, 200 and 250.
        if (progress && (result.records % 100 == 0 || result.records == shape.count))
            progress(result.records, result.omitted, lastPercent);
    }
    // The reader yields nothing once the file runs short, so a file that shrank since it was
    // measured stops the import here, before the commit.
    if (result.records != shape.count)
        throw AppError(62, "Hospital Import", path + " ended before its last record.  Hospital file import terminated.");
    tx.commit();
    return result;
}

} // namespace quendle::reference
