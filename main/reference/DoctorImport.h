#pragma once

#include "main/reference/FixedRecordFile.h"

#include <QString>
#include <functional>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::reference {

// Doctor files: 284-byte records, each followed by CR LF or run together.
inline constexpr int kDoctorRecordLength = 284;

// One field of the doctor file layout (a DQSV1 row).
struct DoctorLayoutField {
    QString fieldName; // a DOCTORQUERY column
    int columnStart = 1;
    int fieldLength = 0;
    QChar dataType; // 'N' number, 'S' text, anything else: skipped
};

// Reads DQSV1 from the control database. Throws AppError when the layout breaks its limits (more
// than 20 fields, a start below 1, a negative length) or names something that is not a column of
// DOCTORQUERY on catvals.
std::vector<DoctorLayoutField> LoadDoctorLayout(db::Connection& control, db::Connection& catvals);

// Appends one DOCTORQUERY row per record, in one transaction: a failure leaves the table as it
// was. "N" fields that are not plain numbers (or lie outside 32 bits) are stored as 0; "S"
// fields as their trimmed text. progress gets the record number and percentage every 100
// records and after the last. Returns the number of rows added.
std::int64_t ImportDoctorFile(db::Connection& catvals, const std::vector<DoctorLayoutField>& layout,
                              const QString& path, const FixedRecordShape& shape,
                              const std::function<void(std::int64_t record, int percent)>& progress = {});

} // namespace quendle::reference
