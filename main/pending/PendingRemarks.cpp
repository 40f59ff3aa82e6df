#include "main/pending/PendingRemarks.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

namespace quendle::pending {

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

void PendingRemarks::savePatientRemarks(qlonglong patientId, const QString& remarks)
{
    db::atomically(m_main, [&] {
        m_main.execute(QStringLiteral("UPDATE PATIENTS SET remarks = ? WHERE PatientID = ?"),
                       {remarks.trimmed(), patientId});
    });
}

void PendingRemarks::saveTumorRemarks(qlonglong patientId, const QString& seqNumCentr, const QString& remarks)
{
    db::atomically(m_main, [&] {
        m_main.execute(QStringLiteral("UPDATE MEDICALSUM SET remarks = ? WHERE PatientID = ? AND SeqNumCentr = ?"),
                       {remarks.trimmed(), patientId, db::textValue(seqNumCentr)});
    });
}

} // namespace quendle::pending
