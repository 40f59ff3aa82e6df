#include "main/pending/PendingRemarks.h"

#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"

namespace quendle::pending {

namespace {

const QString kRemarks = QStringLiteral("REMARKS");

// The record of the notes, editable by its key.
db::Recordset openNotes(db::Connection& main, const NotesOf& of)
{
    if (of.patient)
        return db::Recordset::openTable(main, QStringLiteral("PATIENTS"), {QStringLiteral("PatientID")},
                                        QStringLiteral("PatientID = ?"), {of.patientId});
    return db::Recordset::openTable(main, QStringLiteral("MEDICALSUM"), {QStringLiteral("MedRefID")},
                                    QStringLiteral("PatientID = ? AND SeqNumCentr = ?"),
                                    {of.patientId, db::textValue(of.seqNumCentr)});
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

QString notesOnFile(db::Connection& main, const NotesOf& of)
{
    const db::Recordset row = openNotes(main, of);
    if (row.eof())
        refuseGone(of);
    return row.text(kRemarks);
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
    return notesOnFile(m_main, of);
}

std::optional<QString> PendingRemarks::saveNotes(const NotesOf& of, const QString& notes, const QString& asRead)
{
    try {
        return db::atomically(m_main, [&]() -> std::optional<QString> {
            db::Recordset row = openNotes(m_main, of);
            if (row.eof())
                refuseGone(of);
            const QString onFile = row.text(kRemarks);
            if (onFile != asRead)
                return onFile;
            row.setValue(kRemarks, notes.trimmed());
            row.update();
            return std::nullopt;
        });
    } catch (const AppError& e) {
        // Another user's save came between the read and the write: the guard wrote nothing.
        if (e.number() != int(db::kRowChangedError))
            throw;
    }
    return notesOnFile(m_main, of);
}

PendingNotes::Key PendingNotes::key(const NotesOf& of)
{
    return {of.patient, of.patientId, of.patient ? QString() : of.seqNumCentr};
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
    records::WriteHold hold;
    hold.caseOf(of.patientId);
    const std::optional<QString> onFile = PendingRemarks(records::mainConnection()).saveNotes(of, typed, shown.asRead);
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
