#include "main/records/WriteHold.h"

#include "main/core/DataServices.h"
#include "main/core/LockOrder.h"
#include "main/core/LogonState.h"
#include "main/records/CaseLog.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/error/ErrorNumbers.h"
#include "platform/ui/Prompter.h"


#include <exception>
#include <functional>
#include <utility>

namespace quendle::records {

namespace {

QString inUse(const QString& what, const QString& holder)
{
    if (holder.isEmpty())
        return what + QStringLiteral(" is in use by another user.");
    return what + QStringLiteral(" is in use by user %1.\n").arg(holder) +
        core::ClearMarksRemedy(core::MarkKind::Lock, holder.toUpper());
}

QVariant key(std::int64_t id)
{
    return QVariant::fromValue<qint64>(id);
}

} // namespace

RecordUnavailable::RecordUnavailable(Why why, Record record, const QString& text, QString title)
    : AppError(errnum::RecordUnavailable, QStringLiteral("WriteHold"), text), m_why(why), m_record(record),
      m_title(std::move(title))
{
}

void ShowUnavailable(const RecordUnavailable& refusal, ui::Prompter& prompter, const QString& lead)
{
    const QString before = refusal.why() == RecordUnavailable::Why::Changed ? QString() : lead;
    prompter.msgBox(before + refusal.description(), ui::Buttons::OK, ui::Icon::Critical, refusal.title());
}

bool ChangedSinceRead(const AppError& error)
{
    return error.number() == db::kRowChangedError;
}

RecordUnavailable CaseChanged(std::int64_t patientId, const QString& notDone)
{
    return RecordUnavailable(RecordUnavailable::Why::Changed, RecordUnavailable::Record::Case,
                             QStringLiteral("Case ID %1 has been changed by another user since it was opened.\n%2 "
                                            "Open the case again to see the change.")
                                 .arg(patientId)
                                 .arg(notDone));
}

RecordUnavailable AbstractChanged(std::int64_t absRefId)
{
    return RecordUnavailable(RecordUnavailable::Why::Changed, RecordUnavailable::Record::Abstract,
                             QStringLiteral("Abstract ID %1 has been changed by another user since it was opened.\n"
                                            "Nothing was saved. Open the abstract again to see the change.")
                                 .arg(absRefId));
}

RecordUnavailable CaseInUse(std::int64_t patientId, const QString& holder)
{
    return RecordUnavailable(RecordUnavailable::Why::InUse, RecordUnavailable::Record::Case,
                             inUse(QStringLiteral("Case ID %1").arg(patientId), holder));
}

RecordUnavailable AbstractInUse(std::int64_t absRefId, const QString& holder)
{
    return RecordUnavailable(RecordUnavailable::Why::InUse, RecordUnavailable::Record::Abstract,
                             inUse(QStringLiteral("Abstract ID %1").arg(absRefId), holder));
}

void RefuseNotPending()
{
    throw RecordUnavailable(RecordUnavailable::Why::NotPending, RecordUnavailable::Record::Abstract,
                            QStringLiteral("Selected abstract has already been disposed by another user."),
                            QStringLiteral("Abstract Not Pending"));
}

void RefuseAbstractGone(std::int64_t absRefId)
{
    throw RecordUnavailable(RecordUnavailable::Why::Gone, RecordUnavailable::Record::Abstract,
                            QStringLiteral("Unable to find Abstract ID %1.").arg(absRefId),
                            QStringLiteral("Lock Abstract"));
}

std::vector<QVariantList> ReadForWrite(const QString& select, const QVariantList& params)
{
    return db::readLocked(mainConnection(), select, params);
}

void StillAsRead(const QString& select, const QVariantList& params, const std::vector<QVariantList>& asRead,
                 const RecordUnavailable& refusal)
{
    if (!db::sameRows(ReadForWrite(select, params), asRead))
        throw refusal;
}

bool AbstractState::pending() const
{
    return status1 == dataobjects::kStatusPending || status2 > 0;
}

WriteHold::WriteHold() : WriteHold(core::DataServices()) {}

WriteHold::WriteHold(dataservices::DataServices& services) : m_services(services) {}

WriteHold::~WriteHold()
{
    try {
        release();
    } catch (const std::exception& e) {
        // A release the lost connection prevented is kept by the data services for the server's
        // return; anything else goes to the log.
        qWarning("A lock taken for a write could not be given back: %s", e.what());
    }
}

bool WriteHold::take(bool isCase, const QString& id, const std::function<void(const QString&)>& refuseInUse)
{
    const auto mark = [&] { return isCase ? m_services.caseHoldMark(id) : m_services.abstractHoldMark(id); };
    if (mark() != 0)
        return true;
    if (!(isCase ? m_services.lockCase(id) : m_services.lockAbstract(id)))
        refuseInUse(isCase ? m_services.caseLockedBy(id) : m_services.abstractLockedBy(id));
    if (const quint64 taken = mark())
        m_taken.push_back({isCase, id, taken});
    return false;
}

AbstractState WriteHold::abstract(std::int64_t absRefId)
{
    const QString id = QString::number(absRefId);
    const auto refuseInUse = [&](const QString& holder) { throw AbstractInUse(absRefId, holder); };
    auto& conn = mainConnection();
    core::NoteLocked(conn, core::LockedRow::Abstract, absRefId);
    const bool held = take(false, id, refuseInUse);
    const auto rows = db::readLocked(
        conn,
        QStringLiteral("SELECT Status1, Status2, PatientID, MedRefID, AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?"),
        {key(absRefId)});
    if (rows.empty())
        RefuseAbstractGone(absRefId);
    const QVariantList& row = rows.front();
    // A lock this program holds may have been released by an administrator since, and taken by
    // another user.
    if (held)
        stillOurs(false, id, row.value(4), refuseInUse);
    return {row.value(0).toInt(), row.value(1).toInt(), row.value(2).toLongLong(), row.value(3).toLongLong()};
}

AbstractState WriteHold::pendingAbstract(std::int64_t absRefId)
{
    const AbstractState state = abstract(absRefId);
    if (!state.pending())
        RefuseNotPending();
    return state;
}

AbstractState WriteHold::abstractAsRead(std::int64_t absRefId, const AbstractState& asRead)
{
    const AbstractState state = abstract(absRefId);
    if (state == asRead)
        return state;
    if (!state.pending())
        RefuseNotPending();
    throw AbstractChanged(absRefId);
}

void WriteHold::caseOf(std::int64_t patientId)
{
    const QString id = QString::number(patientId);
    const auto refuseInUse = [&](const QString& holder) { throw CaseInUse(patientId, holder); };
    auto& conn = mainConnection();
    core::NoteLocked(conn, core::LockedRow::Case, patientId);
    const bool held = take(true, id, refuseInUse);
    const auto rows =
        db::readLocked(conn, QStringLiteral("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?"), {key(patientId)});
    if (rows.empty())
        throw RecordUnavailable(RecordUnavailable::Why::Gone, RecordUnavailable::Record::Case,
                                QStringLiteral("Case ID %1 no longer exists.").arg(patientId));
    if (held)
        stillOurs(true, id, rows.front().value(0), refuseInUse);
}

void WriteHold::stillOurs(bool isCase, const QString& id, const QVariant& lockedBy,
                          const std::function<void(const QString&)>& refuseInUse)
{
    const QString holder = lockedBy.isNull() ? QString() : lockedBy.toString().trimmed();
    if (holder.compare(m_services.userID(), Qt::CaseInsensitive) == 0)
        return;
    // Released meanwhile: taken again for the window that holds it; another's: refused.
    if (!holder.isEmpty() || !(isCase ? m_services.lockCase(id) : m_services.lockAbstract(id)))
        refuseInUse(holder);
    // Taken again under a new mark: a lock this hold took stays its own to give back.
    const quint64 mark = isCase ? m_services.caseHoldMark(id) : m_services.abstractHoldMark(id);
    for (Taken& t : m_taken)
        if (t.isCase == isCase && t.id == id)
            t.mark = mark;
}

void WriteHold::tumorOf(std::int64_t patientId, std::int64_t medRefId)
{
    auto& conn = mainConnection();
    core::NoteLocked(conn, core::LockedRow::Tumor, medRefId);
    if (db::readLocked(conn, QStringLiteral("SELECT 1 FROM MEDICALSUM WHERE MedRefID = ? AND PatientID = ?"),
                       {key(medRefId), key(patientId)})
            .empty())
        throw RecordUnavailable(
            RecordUnavailable::Why::Gone, RecordUnavailable::Record::Tumor,
            QStringLiteral("The tumor (MedRefID %1) of case ID %2 no longer exists.").arg(medRefId).arg(patientId));
}

void WriteHold::release()
{
    const std::vector<Taken> taken = std::exchange(m_taken, {});
    std::exception_ptr failure;
    for (const Taken& t : taken) {
        try {
            // Given back only while it is still the lock taken here.
            if (t.isCase && m_services.caseHoldMark(t.id) == t.mark)
                m_services.unlockCase(t.id);
            else if (!t.isCase && m_services.abstractHoldMark(t.id) == t.mark)
                m_services.unlockAbstract(t.id);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quendle::records
