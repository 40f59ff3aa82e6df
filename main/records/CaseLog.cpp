/*
 * Holds the shared helpers of the record routines: the main connection, message boxes deferred
 * past the open transaction, today's date in stored and date form, and writers for REKEYLOG and
 * ICULOG rows. Each writer takes its key first through TakeLogKey, which turns a refused counter
 * into AppError kCounterRefused, so no row is inserted without a key. RekeyLog and AddLog catch
 * AppError, stay silent on that number, show any other error after the transaction, and return -1.
 * The last three helpers build text for the twenty project flags and for error boxes.
 */
#include "main/records/CaseLog.h"

#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/NextId.h"
#include "main/core/Rights.h"
#include "main/core/Today.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QStringList>
#include <algorithm>

namespace quendle::records {

db::Connection& mainConnection()
{
    auto& conn = core::coreState().gconMain;
    // An unset gconMain is reported as AppError 91 rather than dereferenced.
    if (!conn)
        throw AppError(errnum::ObjectNotSet, "Quendle", "Object variable or With block variable not set");
    return *conn;
}

void ShowAfterTransaction(const QString& text, const QString& title, ui::Icon icon)
{
    // The text, title and icon are captured by value because the box runs later, after this call's
    // arguments are gone.
    core::AfterMainTransaction([=] { ui::prompter().msgBox(text, ui::Buttons::OK, icon, title); });
}

QString todayStored()
{
    // Month and day are zero-padded, so the text always has 8 digits and sorts as a date.
    return core::Today().toString("yyyyMMdd");
}

QDate todayDate()
{
    return core::Today();
}

namespace {
QVariant optionalText(const std::optional<QString>& v)
{
    // An unset optional becomes a null QVariant, so the column stores Null; a set one goes through
    // textValue.
    return v ? db::textValue(*v) : QVariant();
}
} // namespace

std::int64_t TakeLogKey(const QString& counterName)
{
    const qint64 key = core::GetNextBaseID(counterName, {});
    // Any key of 0 or less is refused; a row written with it could not be told apart from "none".
    if (key <= 0)
        throw AppError(kCounterRefused, "TakeLogKey",
                       "No key could be taken from counter " + counterName + "; nothing was saved.");
    return key;
}

std::int64_t WriteRekeyRow(const RekeyRow& row)
{
    auto& conn = mainConnection();
    const std::int64_t key = TakeLogKey("RekeyLog");
    core::TickActivity();
    conn.execute("INSERT INTO REKEYLOG (RekeyID, CaseID, ActionCode, ActionDescription, TumSeq, medrefid, "
                 "AbstractID, UserID, ActionDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {qint64(key), qint64(row.caseId), row.actionCode, db::textValue(row.description),
                  db::textValue(row.tumSeq), qint64(row.medRefId), qint64(row.abstractId),
                  db::textValue(core::coreState().gstrUserID), todayDate()});
    return key;
}

long RekeyLog(int actionCode, std::int64_t caseId, int tumSeq, std::int64_t abstractId, std::int64_t medRefId,
              const QString& actionDescription)
{
    try {
        // tumSeq is written as plain number text: 1 becomes "1", not "01".
        WriteRekeyRow({caseId, actionCode, actionDescription, QString::number(tumSeq), medRefId, abstractId});
        return 0;
    } catch (const AppError& e) {
        if (e.number() == kCounterRefused)
            return -1;
        ShowAfterTransaction("Error occurred in RekeyLog function. \n" + e.description() + "(" +
                             QString::number(e.number()) + ")");
        return -1;
    }
}

std::int64_t WriteAuditRow(const AuditRow& row)
{
    auto& conn = mainConnection();
    const std::int64_t key = TakeLogKey("ZURLog");
    conn.execute("INSERT INTO ICULOG (ZURLogID, CaseID, SEQTUM, UserID, DateModified, DBTABLE, fieldname, "
                 "OldValue, NewValue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {qint64(key), db::textValue(row.caseId), optionalText(row.seqTum),
                  db::textValue(core::coreState().gstrUserID), todayDate(), db::textValue(row.dbTable),
                  db::textValue(row.fieldName.trimmed()), optionalText(row.oldValue), optionalText(row.newValue)});
    return key;
}

bool IsSameAuditValue(const std::optional<QString>& stored, const std::optional<QString>& value)
{
    const auto blank = [](const std::optional<QString>& v) {
        // Only the space character counts as blank, so Null, "" and "   " are all the same value,
        // while a tab is not blank.
        return !v || std::all_of(v->begin(), v->end(), [](QChar c) { return c == u' '; });
    };
    if (blank(stored) || blank(value))
        return blank(stored) && blank(value);
    // Non-blank values compare exactly: "a" and "a " differ, and so does a change of case.
    return *stored == *value;
}

std::int64_t AddLog(const QString& dbTable, std::int64_t caseId, const QString& seqTum, const QString& fieldName,
                    const std::optional<QString>& oldValue, const QString& newValue)
{
    try {
        core::TickActivity();
        // A null seqTum is stored as an empty text, not Null, because the optional is always set
        // here.
        return WriteAuditRow({dbTable, QString::number(caseId), seqTum.isNull() ? QString("") : seqTum, fieldName,
                              oldValue, newValue});
    } catch (const AppError& e) {
        // A refused counter has already asked the user, so only other failures show a box.
        if (e.number() != kCounterRefused)
            ShowAfterTransaction("Error occurred in AddLog.\n" + e.description() + "(" + QString::number(e.number()) +
                                 ")");
        return -1;
    }
}

QString ProjectListText(const QVariantList& flags)
{
    QString list;
    for (int n = 1; n <= flags.size(); ++n) {
        const QVariant& v = flags.at(n - 1);
        // Null flags are skipped. Any value converting to -1 counts, so a text "-1" marks the
        // project as well.
        if (!v.isNull() && v.toLongLong() == -1)
            list += "[" + QString::number(n) + "]";
    }
    return list;
}

QString ProjectColumns()
{
    QStringList cols;
    for (int n = 1; n <= 20; ++n)
        cols << "Project" + QString::number(n);
    // The list is joined with ", " for use in a SELECT column list.
    return cols.join(", ");
}

QString ErrorTail(int number, const QString& description)
{
    return "Error: " + description + "(" + QString::number(number) + ")";
}

} // namespace quendle::records
