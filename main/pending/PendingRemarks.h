#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace quendle::db {
class Connection;
}

namespace quendle::pending {

// Whose notes: a patient's, or a tumour of the case by its MedRefID, with its central sequence
// number as the window shows it (matched as text).
struct NotesOf {
    bool patient = true;
    qlonglong patientId = 0;
    QString seqNumCentr; // the tumour's, as shown
    qlonglong medRefId = 0;
};

// The remarks (free text) of the records the pending window shows, read from and written to the
// main database. A record without remarks, or one not on file, reads as empty text.
class PendingRemarks {
public:
    explicit PendingRemarks(db::Connection& main) : m_main(main) {}

    QString abstractRemarks(qlonglong absRefId) const;
    QString patientRemarks(qlonglong patientId) const;
    // The case's tumour of that central sequence number, the number matched as text.
    QString tumorRemarks(qlonglong patientId, const QString& seqNumCentr) const;

    // The notes on file (Null reads as empty). A record no longer on file, or a tumour another user
    // has given another number since it was shown, raises RecordUnavailable.
    QString notes(const NotesOf& of) const;
    // Writes the notes trimmed, in one transaction, only over the record as shown and the notes read
    // before (asRead; Null and the empty text are one): inside it, first hold (the case held, its row
    // locked first), then the record is read again, locked. When another user saved other notes
    // since, nothing is written and the notes on file are the answer. A record no longer on file, or
    // a tumour another user has given another number since, raises RecordUnavailable, nothing
    // written.
    std::optional<QString> saveNotes(const NotesOf& of, const QString& notes, const QString& asRead,
                                     const std::function<void()>& hold = {});

private:
    db::Connection& m_main;
};

// The Notes window's road from the pending window, on the program's main connection. Before the
// window opens, the case is checked as a write checks it: another user's lock, a case or tumour no
// longer on file, or a tumour given another number, raises RecordUnavailable. The window opens on
// what the clerk typed for that record and could not save, else on the notes on file. A save writes
// only while the program holds the case (a lock only given back is taken again), checked inside the
// transaction that writes, only over the record as shown and the notes last put before the clerk;
// what the clerk typed stays kept until it is written or the clerk closes the window without saving
// it.
class PendingNotes {
public:
    // The text the Notes window opens on.
    QString open(const NotesOf& of);
    // nullopt when written. Otherwise another user saved other notes meanwhile: nothing was written,
    // the answer is the notes on file, and the next save writes over them.
    std::optional<QString> save(const NotesOf& of, const QString& typed);
    // The Notes window closed without Save: nothing typed is kept.
    void closedUnsaved(const NotesOf& of);

private:
    using Key = std::tuple<bool, qlonglong, qlonglong>; // patient or tumour, PatientID, MedRefID
    static Key key(const NotesOf& of);
    struct Shown {
        QString asRead;               // the notes on file last put before the clerk
        std::optional<QString> typed; // typed and not written yet
    };
    std::map<Key, Shown> m_shown;
};

} // namespace quendle::pending
