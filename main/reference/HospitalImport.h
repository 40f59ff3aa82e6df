#pragma once

#include "main/reference/FixedRecordFile.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace quendle::db {
class Connection;
}

namespace quendle::reference {

// Hospital code files: 103-byte records (code 1-10, name 16-55, contact 56-90, phone 91-103),
// run together or each followed by a line end.
inline constexpr int kHospitalRecordLength = 103;

struct HospitalImportResult {
    std::int64_t records = 0;  // records read
    std::int64_t stored = 0;   // rows written
    std::int64_t omitted = 0;  // records left out
    QStringList omitList;      // "name<tab>code" per record left out
};

// Progress: the record number being read, the records left out so far, the percentage done.
using HospitalImportProgress = std::function<void(std::int64_t record, std::int64_t omitted, int percent)>;

// Replaces HOSPCODES with the good records of the file, in one transaction: any failure leaves
// the old table as it was. A record is left out when its name is empty, its code is not a plain
// number or needs more than 15 digits, or it repeats an earlier record's code or name (names
// compared without regard to letter case). A hospital whose code reappears keeps its
// FacilityType (codes compared as numbers).
HospitalImportResult ImportHospitalFile(db::Connection& catvals, const QString& path, const FixedRecordShape& shape,
                                        const HospitalImportProgress& progress = {});

} // namespace quendle::reference
