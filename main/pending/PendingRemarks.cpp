#include "main/pending/PendingRemarks.h"

#include "main/core/LockOrder.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"

namespace quendle::pending {

namespace {

// The notes' record as the window shows it: a patient by its PatientID, a tumour by its MedRefID
// in its case, with its number.
QString selectOf(const NotesOf& of)
{
    return of.patient ? QStringLiteral("SELECT REMARKS FROM PATIENTS WHERE PatientID = ?")
                      : QStringLiteral("SELECT REMARKS, SeqNumCentr FROM MEDICALSUM WHERE MedRefID = ? AND PatientID = ?");
}

QVariantList paramsOf(const NotesOf& of)
{
    if (of.patient)
        return {of.patientId};
    return {of.medRefId, of.patientId};
}

[[noreturn]] void refuseGone(const NotesOf& of)
{
    using records::RecordUnavailable;
    if (of.patient)
        throw RecordUnavailable(RecordUnavailable::Why::Gone, RecordUnavailable::Record::Case,
                                QStringLiteral("Case ID %1 no longer exists.").arg(of.patientId));
    throw RecordUnavailable(RecordUnavailable::Why::Gone, RecordUnavailable::Record::Tumor,
                            QStringLiteral("The tumor (sequence %1) of case ID %2 no longer exists.")
                                .arg(of.seqNumCentr)
                                .arg(of.patientId));
}

// Another user's renumbering (Case Structure) gave the tumour shown another number: its notes are
// no longer those of the tumour the clerk reads of that number.
[[noreturn]] void refuseRenumbered(const NotesOf& of, const QString& now)
{
    using records::RecordUnavailable;
    throw RecordUnavailable(RecordUnavailable::Why::Changed, RecordUnavailable::Record::Tumor,
                            QStringLiteral("The tumor shown with sequence %1 of case ID %2 has been given %3 by "
                                           "another user since it was shown.")
                                .arg(of.seqNumCentr)
                                .arg(of.patientId)
                                .arg(now.isEmpty() ? QStringLiteral("no sequence number")
                                                   : QStringLiteral("sequence %1").arg(now)));
}

// The notes of the record as shown, from its rows as read; a record gone or renumbered is refused.
QString notesOfRows(const NotesOf& of, const std::vector<QVariantList>& rows)
{
    if (rows.empty())
        refuseGone(of);
    const QVariantList& row = rows.front();
    if (!of.patient) {
        const QString now = row.value(1).toString().trimmed();
        if (now != of.seqNumCentr.trimmed())
            refuseRenumbered(of, now);
    }
    return row.value(0).toString();
}

} // namespace

QString PendingRemarks::abstractRemarks(qlonglong absRefId) const
{
    return m_main.scalar(QStringLiteral("SELECT remarks FROM ABSTRACTS WHERE AbsRefID = ?"), {absRefId}).toString();
}

QString PendingRemarks::patientRemarks(qlonglong patientId) const
{
    return m_main.scalar(QStringLiteral("SELECT remarks FROM PATIENTS WHERE PatientID = ?"), {patientId}).toString();
}

QString PendingRemarks::tumorRemarks(qlonglong patientId, const QString& seqNumCentr) const
{
    return m_main
        .scalar(QStringLiteral("SELECT remarks FROM MEDICALSUM WHERE PatientID = ? AND SeqNumCentr = ?"),
                {patientId, db::textValue(seqNumCentr)})
        .toString();
}

QString PendingRemarks::notes(const NotesOf& of) const
{
    return notesOfRows(of, db::RowsAsRead::read(m_main, selectOf(of), paramsOf(of)).rows());
}

std::optional<QString> PendingRemarks::saveNotes(const NotesOf& of, const QString& notes, const QString& asRead,
                                                 const std::function<void()>& hold)
{
    return db::atomically(m_main, [&]() -> std::optional<QString> {
        if (hold)
            hold();
        if (!of.patient)
            core::NoteLocked(m_main, core::LockedRow::Tumor, of.medRefId);
        const QString onFile = notesOfRows(of, db::readLocked(m_main, selectOf(of), paramsOf(of)));
        if (onFile != asRead)
            return onFile;
        const QString update = of.patient ? QStringLiteral("UPDATE PATIENTS SET REMARKS = ? WHERE PatientID = ?")
                                          : QStringLiteral("UPDATE MEDICALSUM SET REMARKS = ? WHERE MedRefID = ?");
        m_main.execute(update, {db::textValue(notes.trimmed()), of.patient ? of.patientId : of.medRefId});
        return std::nullopt;
    });
}

PendingNotes::Key PendingNotes::key(const NotesOf& of)
{
    return {of.patient, of.patientId, of.patient ? 0 : of.medRefId};
}

QString PendingNotes::open(const NotesOf& of)
{
    records::WriteHold hold;
    hold.caseOf(of.patientId);
    const QString onFile = PendingRemarks(records::mainConnection()).notes(of);
    Shown& shown = m_shown[key(of)];
    if (shown.typed)
        return *shown.typed;
    shown.asRead = onFile;
    return onFile;
}

std::optional<QString> PendingNotes::save(const NotesOf& of, const QString& typed)
{
    const Key k = key(of);
    Shown& shown = m_shown[k];
    shown.typed = typed.trimmed();
    // The case held: a lock an administrator gave back is taken again, to stay the window's; then
    // checked again inside the transaction that writes, its row locked before the tumour's.
    records::WriteHold hold;
    hold.caseOf(of.patientId);
    const std::optional<QString> onFile = PendingRemarks(records::mainConnection())
                                              .saveNotes(of, typed, shown.asRead, [&] { hold.caseOf(of.patientId); });
    if (!onFile) {
        m_shown.erase(k);
        return std::nullopt;
    }
    // Put before the clerk with the refusal: the next save writes over them.
    shown.asRead = *onFile;
    return onFile;
}

void PendingNotes::closedUnsaved(const NotesOf& of)
{
    m_shown.erase(key(of));
}

} // namespace quendle::pending
