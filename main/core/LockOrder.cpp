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
    return row == LockedRow::Case ? 1 : 2;
}

QString nameOf(LockedRow row, std::int64_t key)
{
    const char* kind = row == LockedRow::Case ? "case" : row == LockedRow::Tumor ? "tumor" : "abstract";
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(key);
}

QString stepName(int step)
{
    return step == 3 ? QStringLiteral("the counters") : QStringLiteral("a tumor or abstract row");
}

} // namespace

void NoteLocked(db::Connection& connection, LockedRow row, std::int64_t key)
{
    if (!connection.inTransaction())
        return;
    QVariantHash& notes = connection.transactionNotes();
    const QString name = nameOf(row, key);
    if (notes.contains(name))
        return;
    const int highest = notes.value(kStep, 0).toInt();
    const int step = stepOf(row);
    if (highest > step)
        db::lockOrderBroken(name + " locked after " + stepName(highest));
    if (row == LockedRow::Case) {
        if (notes.contains(kHighestCase) && notes.value(kHighestCase).toLongLong() > key)
            db::lockOrderBroken(name + " locked after case " + notes.value(kHighestCase).toString());
        notes[kHighestCase] = qMax(notes.value(kHighestCase, QVariant::fromValue<qint64>(key)).toLongLong(), qint64(key));
    }
    notes[name] = true;
    notes[kStep] = qMax(highest, step);
}

void LockCaseRow(db::Connection& connection, std::int64_t patientId)
{
    if (!connection.inTransaction() || connection.transactionNotes().contains(nameOf(LockedRow::Case, patientId)))
        return;
    NoteLocked(connection, LockedRow::Case, patientId);
    if (connection.engine() == db::Engine::PostgreSQL)
        db::readLocked(connection, QStringLiteral("SELECT PatientID FROM PATIENTS WHERE PatientID = ?"),
                       {QVariant::fromValue<qint64>(patientId)});
}

void LockCaseRows(db::Connection& connection, std::int64_t patientId)
{
    if (!connection.inTransaction())
        return;
    LockCaseRow(connection, patientId);
    if (connection.engine() != db::Engine::PostgreSQL)
        return;
    const QVariantList id{QVariant::fromValue<qint64>(patientId)};
    for (const QVariantList& r :
         db::readLocked(connection, QStringLiteral("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = ? ORDER BY MedRefID"), id))
        NoteLocked(connection, LockedRow::Tumor, r.value(0).toLongLong());
    for (const QVariantList& r :
         db::readLocked(connection, QStringLiteral("SELECT AbsRefID FROM ABSTRACTS WHERE PatientID = ? ORDER BY AbsRefID"), id))
        NoteLocked(connection, LockedRow::Abstract, r.value(0).toLongLong());
}

void LockAbstractRows(db::Connection& connection, std::int64_t absRefId)
{
    if (!connection.inTransaction())
        return;
    const QVariantList id{QVariant::fromValue<qint64>(absRefId)};
    const qint64 patientId =
        connection.scalar(QStringLiteral("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = ?"), id).toLongLong();
    if (patientId > 0)
        LockCaseRow(connection, patientId);
    NoteLocked(connection, LockedRow::Abstract, absRefId);
    if (connection.engine() == db::Engine::PostgreSQL)
        db::readLocked(connection, QStringLiteral("SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID = ?"), id);
}

void LockCounters(db::Connection& connection)
{
    if (!connection.inTransaction())
        return;
    QVariantHash& notes = connection.transactionNotes();
    if (notes.contains(kCounters))
        return;
    if (connection.engine() == db::Engine::PostgreSQL)
        db::readLocked(connection, QStringLiteral("SELECT BaseIDName FROM BaseIDs ORDER BY BaseIDName"));
    notes[kCounters] = true;
    notes[kStep] = 3;
}

} // namespace quendle::core
