#pragma once

#include "platform/db/Transaction.h"
#include "platform/ui/Prompter.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace quendle::records {

// The main connection (gconMain); throws AppError 91 when none is set.
db::Connection& mainConnection();

// A box that reports what work did (a failure, Critical), shown once the transaction open on the
// main connection has ended: work joined to a caller's transaction tells its failure after the
// caller has undone it.
void ShowAfterTransaction(const QString& text, const QString& title = QStringLiteral("Quendle"),
                          ui::Icon icon = ui::Icon::Critical);

// Today's date in the stored form yyyymmdd, built from the date itself (not from a locale's
// short date text).
QString todayStored();
// Today as a date value for the date columns of the log tables.
QDate todayDate();

// The next value of a log counter of BaseIDs ("ZURLog", "RekeyLog"), asking the user through
// the prompter when the counter stays locked. A value of 0 or less (no counter row, or the
// user gave up) is thrown as AppError kCounterRefused: no log row may be stored without a key.
inline constexpr int kCounterRefused = 1011;
std::int64_t TakeLogKey(const QString& counterName);

// One REKEYLOG row. TumSeq is text ("01", or "1" from RekeyLog); AbstractID and MedRefID are
// written as given (0 for "none").
struct RekeyRow {
    std::int64_t caseId = 0;
    int actionCode = 0;
    QString description;
    QString tumSeq;
    std::int64_t medRefId = 0;
    std::int64_t abstractId = 0;
};
// Writes the row with a key from "RekeyLog" on the main connection (in whatever transaction is
// open) and returns the key. Throws AppError on failure, kCounterRefused for a refused key.
std::int64_t WriteRekeyRow(const RekeyRow& row);

// The shared structural logger: 0 when the row was written, -1 when not. A refused counter
// returns -1 silently (the counter has asked already); any other failure shows "Error occurred
// in RekeyLog function. " with the error and returns -1. No transaction of its own.
long RekeyLog(int actionCode, std::int64_t caseId, int tumSeq, std::int64_t abstractId, std::int64_t medRefId,
              const QString& actionDescription);

// One ICULOG row.
struct AuditRow {
    QString dbTable; // "P", "M" or "A"
    QString caseId;  // the record's key as digits
    std::optional<QString> seqTum; // not set: Null
    QString fieldName;
    std::optional<QString> oldValue; // Null stays Null
    std::optional<QString> newValue;
};
// Writes the row with a key from "ZURLog" and returns the key; throws as WriteRekeyRow.
std::int64_t WriteAuditRow(const AuditRow& row);
// Whether a field that holds stored would not change by taking value: the same text, or blank
// on both sides (Null, empty or blanks only, as the columns keep a blank). Such a write gets no
// ICULOG row.
bool IsSameAuditValue(const std::optional<QString>& stored, const std::optional<QString>& value);

// MedSum.AddLog of the consolidation review: the ZURLogID written, or -1 when no row was
// written (a refused counter silently; any other failure after "Error occurred in AddLog.").
std::int64_t AddLog(const QString& dbTable, std::int64_t caseId, const QString& seqTum, const QString& fieldName,
                    const std::optional<QString>& oldValue, const QString& newValue);

// "[n]" for each project n (1-based position in flags) whose flag holds -1, in order, joined
// without separators: [2][7]. Empty when no flag is set.
QString ProjectListText(const QVariantList& flags);
// "Project1, Project2, ..., Project20" for a SELECT.
QString ProjectColumns();

// "Error: description(number)" as the routines' error boxes end.
QString ErrorTail(int number, const QString& description);

} // namespace quendle::records
