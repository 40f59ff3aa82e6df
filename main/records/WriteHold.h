#pragma once

#include "platform/error/AppError.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

namespace quendle::dataservices {
class DataServices;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::records {

// A record a write needs that another user holds, that is gone, that another user has disposed
// of, or that another user changed and saved since the window read it (the write would put the
// window's values over that change). Its description is the whole message, said plainly under its
// title.
class RecordUnavailable : public AppError {
public:
    enum class Why { InUse, Gone, NotPending, Changed };
    enum class Record { Abstract, Case, Tumor };
    RecordUnavailable(Why why, Record record, const QString& text, QString title = QStringLiteral("Quendle"));
    Why why() const { return m_why; }
    Record record() const { return m_record; }
    const QString& title() const { return m_title; }
    // The abstract itself can no longer be worked: another user disposed of it, or it is gone.
    bool abstractLeft() const
    {
        return m_record == Record::Abstract && (m_why == Why::Gone || m_why == Why::NotPending);
    }

private:
    Why m_why;
    Record m_record;
    QString m_title;
};

// Shows the refusal in one box, without place or number; lead (what was not done) before it. A
// change another user made says itself what was not done: no lead.
void ShowUnavailable(const RecordUnavailable& refusal, ui::Prompter& prompter, const QString& lead = {});

// The record layer's guard refused a write: the record was changed since it was read.
bool ChangedSinceRead(const AppError& error);
// The refusal of a write over another user's change of the case or the abstract since the window
// read it; notDone says what was not done ("Nothing was saved.").
RecordUnavailable CaseChanged(std::int64_t patientId, const QString& notDone = QStringLiteral("Nothing was saved."));
RecordUnavailable AbstractChanged(std::int64_t absRefId);
// The refusal of a case another user holds: "Case ID n is in use by user X." and the remedy.
RecordUnavailable CaseInUse(std::int64_t patientId, const QString& holder);
// The same for an abstract: "Abstract ID n is in use by user X." and the remedy.
RecordUnavailable AbstractInUse(std::int64_t absRefId, const QString& holder);

// "Selected abstract has already been disposed by another user." under "Abstract Not Pending".
[[noreturn]] void RefuseNotPending();
// "Unable to find Abstract ID n." under "Lock Abstract".
[[noreturn]] void RefuseAbstractGone(std::int64_t absRefId);

// What a write's decision stood on when the clerk was asked (a state, a number, a count, a lock's
// holder), read again inside the transaction that writes, after the last box. The rows stay locked
// as read until that transaction ends, so that the check and the write are one on both engines.
std::vector<QVariantList> ReadForWrite(const QString& select, const QVariantList& params = {});
// Goes on only while select, read as ReadForWrite reads it, still gives the rows asRead; otherwise
// raises refusal, and the caller writes nothing. Values compare as stored, a Null only with a Null.
void StillAsRead(const QString& select, const QVariantList& params, const std::vector<QVariantList>& asRead,
                 const RecordUnavailable& refusal);

// An abstract's state as stored.
struct AbstractState {
    int status1 = 0;
    int status2 = 0;
    std::int64_t patientId = 0;
    std::int64_t medRefId = 0;
    bool pending() const;
    bool operator==(const AbstractState&) const = default;
};

// The locks one write needs for as long as it runs, so that nothing is written on a record another
// user holds: a lock this program holds already (the window's own) is used as it is; one taken
// here is given back when the hold ends, unless the program took the same lock again since (a
// window it opened). Each check raises RecordUnavailable and writes nothing. Inside the transaction
// that writes, the rows are locked as read, in the one lock order (core/LockOrder.h): the case
// before its tumours and abstracts (an abstract being filed into it among them).
class WriteHold {
public:
    WriteHold();
    explicit WriteHold(dataservices::DataServices& services);
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

    // Holds the abstract and reads its state under the lock.
    AbstractState abstract(std::int64_t absRefId);
    // Holds the abstract, which must still be pending.
    AbstractState pendingAbstract(std::int64_t absRefId);
    // Holds the abstract, which must still be as read: one another user filed since is refused as
    // disposed of, one still pending as changed.
    AbstractState abstractAsRead(std::int64_t absRefId, const AbstractState& asRead);
    // Holds the case, which must still exist.
    void caseOf(std::int64_t patientId);
    // The case's tumour must still exist (a tumour is held through its case).
    void tumorOf(std::int64_t patientId, std::int64_t medRefId);
    // Gives back what this hold took; the destructor does it too, quietly.
    void release();

private:
    // Takes the lock unless the program holds it already (true then); raises when another holds it.
    bool take(bool isCase, const QString& id, const std::function<void(const QString&)>& refuseInUse);
    // A lock the program held already is still its own in the database; raises when not.
    void stillOurs(bool isCase, const QString& id, const QVariant& lockedBy,
                   const std::function<void(const QString&)>& refuseInUse);

    struct Taken {
        bool isCase = false;
        QString id;
        quint64 mark = 0;
    };
    dataservices::DataServices& m_services;
    std::vector<Taken> m_taken;
};

} // namespace quendle::records
