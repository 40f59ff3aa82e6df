#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::linkage {

// The value a row's MissingValues takes when it is empty: a text no field holds.
inline constexpr char kNoMissingValues[] = "~!*&%^^";

// One row of tblMatchingParameters.
struct MatchingParameter {
    QString FieldName;
    double Weight = 0;
    QString MissingValues = QString::fromLatin1(kNoMissingValues);
    qint16 ExactMatch = 0;
    qint16 StringComparatorParam = 0;
    QString AliasName;
};

// The linkage settings read from tblFnkParameters and tblQndParameters.
struct LinkageSettings {
    bool gblnLinkDuringImport = false;
    bool gblnConsolidateDuringImport = false;
    bool gblnManualLinkInPending = false;
    bool gblnManualConsolidateInPending = false;
    qint16 giSurePatientMatch = 0;
    qint16 giPotentialPatientMatch = 0;
    qint16 giScoreDifferenceForPatientLink = 0;
    bool gblnVoidDuplicateAbstract = false;
    bool gblnViewUnconsolidatedAbstracts = true; // set at logon before the tables are read
};

// Reads the rows whose ignore is not 1 (an empty ignore is not read either) into list, in the
// order the database returns them. Throws AppError on the first unusable row (an empty
// FieldName, Weight or ExactMatch, a value out of range) or 32767 rows and more; the entries
// read before it stay in list.
void readMatchingParameters(db::Connection& main, std::vector<MatchingParameter>& list);

// As readMatchingParameters, but a failure is shown through the prompter ("Error reading
// matching parameters table." with the failure's description and number) and not passed on.
void LoadMatchingParameters(db::Connection& main, std::vector<MatchingParameter>& list);

// Sets the linkage settings from the first row of each table. Failures (a missing table, an
// empty Boolean or integer column, a number beyond 16 bits) go to the caller as AppError;
// settings set before the failing column keep their new values.
void LoadConsolidationParameters(db::Connection& main, LinkageSettings& settings);

} // namespace quendle::linkage
