/*
 * Writes the log of one finished extract into a transaction the caller already has open, then
 * commits it. Each new row is numbered through a NextId callback.
 */
#include "main/extracts/ExchangeLog.h"

#include "main/core/NextId.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QDate>
#include <QFile>

namespace quendle::extracts {

namespace {

std::int64_t takeId(const NextId& nextId, const QString& counter)
{
    const std::int64_t id = nextId(counter);
    // A counter that yields zero or less stops the whole commit with an AppError.
    if (id <= 0)
        throw AppError(3251, QStringLiteral("Quendle"), QStringLiteral("No number could be taken for %1.").arg(counter));
    return id;
}

} // namespace

NextId ProgramNextId(db::Connection& main)
{
    // The lambda holds the connection by reference, so the connection must outlive the returned
    // NextId.
    return [&main](const QString& counter) { return core::GetNextBaseIDOn(main, counter, {}); };
}

void CommitExchange(db::Connection& main, db::Transaction& log, const NextId& nextId,
                    const std::optional<ExchangeRun>& run, const std::vector<ExchangeDetail>& details,
                    const QString& fileName, const std::function<void()>& alongside)
{
    try {
        if (run) {
            // The run row is written first so that its id can be stored as XCHGID in each detail
            // row. Details are written only when a run is given.
            const std::int64_t logId = takeId(nextId, QStringLiteral("XCHGLOG"));
            main.execute(
                QStringLiteral("INSERT INTO XCHGLOG (XCHGLOGID, RegType, RegistryID, DXDateFrom, DxDateTo, "
                               "ReceiveState, SendState, TotalCount, ExtractDate, ExtractType) VALUES (?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?)"),
                {qint64(logId), run->regType, run->registryId, run->dxDateFrom, run->dxDateTo, run->receiveState,
                 run->sendingStateEntry.left(2), qint64(details.size()), QDate::currentDate(), run->extractType});
            for (const ExchangeDetail& d : details)
                main.execute(QStringLiteral("INSERT INTO XCHGDETAIL (DETAILID, MedRefID, PatientID, AbsRefID, XCHGID) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {qint64(takeId(nextId, QStringLiteral("XCHGDETAIL"))), d.tumor, d.patient, d.abstract,
                              qint64(logId)});
        }
        // This runs before the commit, so a throw from it also skips the commit and removes the
        // file.
        if (alongside)
            alongside();
        log.commit();
    } catch (...) {
        // Any failure, whatever its type, deletes the written file and rethrows the same exception
        // to the caller.
        QFile::remove(fileName);
        throw;
    }
}

} // namespace quendle::extracts
