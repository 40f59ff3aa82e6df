#pragma once

#include <QString>

namespace quendle::db {
class Connection;
}

namespace quendle::pending {

// The remarks (free text) of the records the pending window shows, read from and written to the
// main database. A record without remarks, or one not on file, reads as empty text.
class PendingRemarks {
public:
    explicit PendingRemarks(db::Connection& main) : m_main(main) {}

    QString abstractRemarks(qlonglong absRefId) const;
    QString patientRemarks(qlonglong patientId) const;
    // The case's tumour of that central sequence number, the number matched as text.
    QString tumorRemarks(qlonglong patientId, const QString& seqNumCentr) const;

    // Each writes the remarks trimmed, in one transaction.
    void savePatientRemarks(qlonglong patientId, const QString& remarks);
    void saveTumorRemarks(qlonglong patientId, const QString& seqNumCentr, const QString& remarks);

private:
    db::Connection& m_main;
};

} // namespace quendle::pending
