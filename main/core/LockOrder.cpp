/*
 * Keeps, in the open transaction's notes, which case, tumour and abstract rows and whether the
 * counters were locked, and checks each new lock against the order: case rows (step 1), then
 * tumour and abstract rows (step 2), then counters (step 3). The Lock functions note a row and
 * take its lock with db::lockRows or db::readLocked, and NoteLocked calls db::lockOrderBroken when
 * a row comes late. WatchLockOrder gives the connections the same order by table. Outside a
 * transaction nothing is noted.
 */
#include "main/core/LockOrder.h"

#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"

#include <QStringList>

namespace quendle::core {

namespace {

// The notes of the transaction: the highest step of the order taken so far, the highest case, and
// each row noted ("case 12", "tumor 40", "abstract 7").
const QString kStep = QStringLiteral("lockOrder.step");
const QString kHighestCase = QStringLiteral("lockOrder.highestCase");
const QString kCounters = QStringLiteral("lockOrder.counters");

int stepOf(LockedRow row)
{
    // Only case and tumour/abstract rows have a step here; LockCounters sets step 3 directly.
    return row == LockedRow::Case ? 1 : 2;
}

QString nameOf(LockedRow row, std::int64_t key)
{
    const char* kind = row == LockedRow::Case ? "case" : row == LockedRow::Tumor ? "tumor" : "abstract";
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(key);
}

// Called only when the highest step is above the new row's, so 2 or 3.
QString stepName(int step)
{
    return step == 3 ? QStringLiteral("the counters") : QStringLiteral("a tumor or abstract row");
}

} // namespace

void WatchLockOrder()
{
    db::setTableLockOrder([](const QString& table) {
        if (table == QLatin1String("patients"))
            return 1;
        // Prefix matches put every table whose name starts with these in step 2.
        if (table.startsWith(QLatin1String("patients_")) || table.startsWith(QLatin1String("medicalsum")) ||
            table.startsWith(QLatin1String("abstracts")))
            return 2;
        if (table == QLatin1String("baseids"))
            return 3;
        if (table == QLatin1String("lockmanager"))
            return db::kLockedAlone;
        // Any other table gets 0.
        return 0;
    });
}

void NoteLocked(db::Connection& connection, LockedRow row, std::int64_t key)
{
    if (!connection.inTransaction())
        return;
    QVariantHash& notes = connection.transactionNotes();
    const QString name = nameOf(row, key);
    // A row already noted returns before any check, so locking it again later is never reported.
    if (notes.contains(name))
        return;
    const int highest = notes.value(kStep, 0).toInt();
    const int step = stepOf(row);
    // Example: after tumour 40 (step 2), case 12 (step 1) gives "case 12 locked after a tumor or
    // abstract row".
    if (highest > step)
        db::lockOrderBroken(connection, name + " locked after " + stepName(highest));
    if (row == LockedRow::Case) {
        // Cases must also rise by key: case 12 after case 30 is reported.
        if (notes.contains(kHighestCase) && notes.value(kHighestCase).toLongLong() > key)
            db::lockOrderBroken(connection, name + " locked after case " + notes.value(kHighestCase).toString());
        // When no case was noted, the default is key itself, so the max is key.
        notes[kHighestCase] = qMax(notes.value(kHighestCase, QVariant::fromValue<qint64>(key)).toLongLong(), qint64(key));
    }
    notes[name] = true;
    notes[kStep] = qMax(highest, step);
}

void LockCaseRow(db::Connection& connection, std::int64_t patientId)
{
    // The note is checked first, so a case already locked takes no second statement.
    if (!connection.inTransaction() || connection.transactionNotes().contains(nameOf(LockedRow::Case, patientId)))
        return;
    NoteLocked(connection, LockedRow::Case, patientId);
    db::lockRows(connection, QStringLiteral("SELECT PatientID FROM PATIENTS WHERE PatientID = ?"),
                 {QVariant::fromValue<qint64>(patientId)});
}

void LockCaseRows(db::Connection& connection, std::int64_t patientId)
{
    if (!connection.inTransaction())
        return;
    LockCaseRow(connection, patientId);
    const QVariantList id{QVariant::fromValue<qint64>(patientId)};
    // ORDER BY keeps the same key order on every workstation.
    LockRowsOf(connection, LockedRow::Tumor,
               QStringLiteral("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? ORDER BY MedRefID"), id);
    LockRowsOf(connection, LockedRow::Abstract,
               QStringLiteral("SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? ORDER BY AbsRefID"), id);
}

std::vector<QVariantList> LockRowsOf(db::Connection& connection, LockedRow row, const QString& select,
                                     const QVariantList& params)
{
    // The key must be the select's first column, since each row is noted by column 0.
    std::vector<QVariantList> rows = db::readLocked(connection, select, params);
    for (const QVariantList& r : rows)
        NoteLocked(connection, row, r.value(0).toLongLong());
    return rows;
}

void LockAbstractRows(db::Connection& connection, std::int64_t absRefId)
{
    if (!connection.inTransaction())
        return;
    const QVariantList id{QVariant::fromValue<qint64>(absRefId)};
    // A missing abstract reads as 0, so no case row is locked for it.
    const qint64 patientId =
        connection.scalar(QStringLiteral("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = ?"), id).toLongLong();
    if (patientId > 0)
        LockCaseRow(connection, patientId);
    NoteLocked(connection, LockedRow::Abstract, absRefId);
    db::lockRows(connection, QStringLiteral("SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID = ?"), id);
}

void LockCounters(db::Connection& connection)
{
    if (!connection.inTransaction())
        return;
    QVariantHash& notes = connection.transactionNotes();
    if (notes.contains(kCounters))
        return;
    // All counters at once, by name; step 3 then makes any later case, tumour or abstract row a
    // broken order.
    db::lockRows(connection, QStringLiteral("SELECT BaseIDName FROM BaseIDs ORDER BY BaseIDName"));
    notes[kCounters] = true;
    notes[kStep] = 3;
}

} // namespace quendle::core
