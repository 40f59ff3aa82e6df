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
    if (id <= 0)
        throw AppError(3251, QStringLiteral("Quendle"), QStringLiteral("No number could be taken for %1.").arg(counter));
    return id;
}

} // namespace

NextId ProgramNextId(db::Connection& main)
{
    return [&main](const QString& counter) { return core::GetNextBaseIDOn(main, counter, {}); };
}

std::int64_t WriteExchangeLog(db::Connection& main, const NextId& nextId, const ExchangeRun& run)
{
    const std::int64_t id = takeId(nextId, QStringLiteral("XCHGLOG"));
    main.execute(QStringLiteral("INSERT INTO XCHGLOG (XCHGLOGID, RegType, RegistryID, DXDateFrom, DxDateTo, ReceiveState, "
                                "SendState, TotalCount, ExtractDate, ExtractType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {qint64(id), run.regType, run.registryId, run.dxDateFrom, run.dxDateTo, run.receiveState,
                  run.sendingStateEntry.left(2), qint64(run.totalCount), QDate::currentDate(), run.extractType});
    return id;
}

void CommitExchange(db::Connection& main, db::Transaction& log, const NextId& nextId, std::int64_t logId,
                    const std::vector<ExchangeDetail>& details, const QString& fileName)
{
    try {
        for (const ExchangeDetail& d : details)
            main.execute(QStringLiteral("INSERT INTO XCHGDETAIL (DETAILID, MedRefID, PatientID, AbsRefID, XCHGID) VALUES "
                                        "(?, ?, ?, ?, ?)"),
                         {qint64(takeId(nextId, QStringLiteral("XCHGDETAIL"))), d.tumor, d.patient, d.abstract,
                          qint64(logId)});
        log.commit();
    } catch (...) {
        QFile::remove(fileName);
        throw;
    }
}

} // namespace quendle::extracts
