#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
class Transaction;
}

namespace quendle::extracts {

using NextId = std::function<std::int64_t(const QString& counter)>;

// The program's counters of BaseIDs on the connection, asking the user when they stay locked.
NextId ProgramNextId(db::Connection& main);

// One interstate exchange run in XCHGLOG.
struct ExchangeRun {
    QString regType;
    QString registryId;
    QString dxDateFrom;
    QString dxDateTo;
    QString receiveState;
    QString sendingStateEntry; // its first two characters are the sending state
    QString extractType;       // "Consolidated records" or "Facility records"
};

// A record sent in an exchange.
struct ExchangeDetail {
    QVariant tumor;
    QVariant patient;
    QVariant abstract; // Null for consolidated records
};

// Finishes an extract whose file is written, in the open transaction log: the exchange's XCHGLOG
// row when there is one (its total the records sent), one XCHGDETAIL row per record sent, then
// alongside (work that stands or falls with the extract), then the commit. On any failure the
// extract file is removed and the log rolls back with the transaction.
void CommitExchange(db::Connection& main, db::Transaction& log, const NextId& nextId,
                    const std::optional<ExchangeRun>& run, const std::vector<ExchangeDetail>& details,
                    const QString& fileName, const std::function<void()>& alongside = {});

} // namespace quendle::extracts
