#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::reference {

struct DoctorSearchResult {
    std::vector<QStringList> rows; // Doctor ID, Name, Specialty, Address
    QString status;                // "No doctors found.", "1 Doctor found.", ...
};

inline constexpr int kDoctorSearchLimit = 250;

// Doctors whose last name contains nameText (a typed % is a wildcard too; letter case ignored)
// and whose DOCID is idText, each when given; "*" or two empty boxes list the first 250.
DoctorSearchResult SearchDoctors(db::Connection& catvals, const QString& nameText, const QString& idText);

} // namespace quendle::reference
