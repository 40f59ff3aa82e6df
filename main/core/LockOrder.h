#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::core {

// The one order in which every write transaction locks the rows it writes or stands on, on every
// road, so that two workstations' writes never wait on each other in a circle:
//   1. the case rows (PATIENTS), by PatientID;
//   2. then the rows of those cases and of the abstracts being filed into them: tumour summaries
//      (MEDICALSUM) and abstracts (ABSTRACTS); never a case row after one of these;
//   3. then the counters (BaseIDs): all of them at once, by name; never a row of 1 or 2 after them.
// Table groups (LOCKMANAGER) are locked by name, in transactions of their own.
// A table lock (the sign-on's on USERS, a write's that checks a key or name is free: db::lockTable)
// comes before any row of its table in the same transaction, and a locking read takes its table
// first, for rows (db::readLocked): a write that locked a row and then asked for its table could wait
// in a circle on one that took the table first.
// On SQLite the write transaction holds the whole database from its start, so the order only shows
// on PostgreSQL; it is noted and checked on both: each connection notes what its statements lock
// (db::TransactionLocks) against the tables' order below, and the rows noted here by key.
enum class LockedRow { Case, Tumor, Abstract };

// Gives the connections' watch the order of the tables above: PATIENTS, then the case's other
// rows (its numbered tables, MEDICALSUM..., ABSTRACTS...), then BaseIDs; LOCKMANAGER alone. Made
// once, with the program's state.
void WatchLockOrder();

// Notes a row the transaction open on connection locks now (a locking read or a write of it),
// checking it against the order; nothing outside a transaction. A row noted before is no new lock.
void NoteLocked(db::Connection& connection, LockedRow row, std::int64_t key);

// Locks the case's row alone, first, for a write that checks an abstract it files into the case
// before the case itself (so that the refusals keep their order). Nothing when the case is gone.
void LockCaseRow(db::Connection& connection, std::int64_t patientId);

// Locks the case's row, then its tumour summaries by MedRefID and its abstracts by AbsRefID: for a
// write that takes a counter before it changes rows of the case (an audited save).
void LockCaseRows(db::Connection& connection, std::int64_t patientId);

// Locks the tumour summaries or abstracts (as row says) that select gives, their key first, noting
// each: for a write that is to change or delete rows it has not locked yet. The rows as read.
std::vector<QVariantList> LockRowsOf(db::Connection& connection, LockedRow row, const QString& select,
                                     const QVariantList& params);

// Locks the abstract's row, after the row of the case it is filed into (when it is): for a write
// of the abstract alone that takes a counter before it changes the abstract (an audited save).
void LockAbstractRows(db::Connection& connection, std::int64_t absRefId);

// Locks every counter, by name, once in the transaction open on connection.
void LockCounters(db::Connection& connection);

} // namespace quendle::core
