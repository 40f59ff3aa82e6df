#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

namespace quendle::db {
class Connection;
class Transaction;
}

namespace quendle::extracts {

using NextId = std::function<std::int64_t(const QString& counter)>;

// The program's counters of BaseIDs on the connection, asking the user when they stay locked.
NextId ProgramNextId(db::Connection& main);

// One interstate exchange run in XCHGLOG; answers its key.
struct ExchangeRun {
    QString regType;
    QString registryId;
    QString dxDateFrom;
    QString dxDateTo;
    QString receiveState;
    QString sendingStateEntry; // its first two characters are the sending state
    std::int64_t totalCount = 0;
    QString extractType;       // "Consolidated records" or "Facility records"
};
std::int64_t WriteExchangeLog(db::Connection& main, const NextId& nextId, const ExchangeRun& run);

// A record sent in an exchange.
struct ExchangeDetail {
    QVariant tumor;
    QVariant patient;
    QVariant abstract; // Null for consolidated records
};

// Writes one XCHGDETAIL row per record sent and commits the run's log; on any failure the
// written extract file is removed (the log rolls back with the transaction).
void CommitExchange(db::Connection& main, db::Transaction& log, const NextId& nextId, std::int64_t logId,
                    const std::vector<ExchangeDetail>& details, const QString& fileName);

} // namespace quendle::extracts
