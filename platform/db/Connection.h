#pragma once

#include "platform/db/Dialect.h"
#include "platform/db/Engine.h"
#include "platform/db/ServerWrite.h"
#include "platform/db/StatementCache.h"
#include "platform/db/TableLocks.h"
#include "platform/error/AppError.h"
#include "platform/error/ErrorNumbers.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {

// One entry of a connection's error list, in the form the error messages print.
struct DriverError {
    qint64 number = 0;
    QString description;
    QString source;
    QString sqlState;
    qint64 nativeError = 0;
};

// Number and text of the failed optimistic update, as the program reports them.
inline constexpr qint64 kRowChangedError = -2147217864;
inline constexpr qint64 kGenericError = errnum::GenericError;

// A bound value holding text: a null QString binds as SQL NULL, so text that must compare as
// text (possibly empty) goes through this.
inline QVariant textValue(const QString& s)
{
    return s.isNull() ? QVariant(QString("")) : QVariant(s);
}

// The text of the error a statement ends with when the server's session of its connection was
// lost, or the server cannot be reached to open one again (errnum::ConnectionLost).
QString connectionLostText();
inline bool isConnectionLost(const AppError& error)
{
    return error.number() == errnum::ConnectionLost;
}

// What a busy embedded database held up, for the words that tell the user.
enum class HeldUp : int {
    Save,   // a change: nothing was saved (the error's own text)
    Start,  // the program's start, which ends
    SignOn, // a sign-on: the user is not signed on
    Load,   // the main window's load after the sign-on, which stops
    OpenCase, // a case's opening for update: the case was not opened
};
// The text of the error a statement ends with when the embedded database stayed locked by
// another program's write for longer than kSqliteBusyTimeoutMs (errnum::DatabaseBusy), in words
// that fit what it held up.
QString databaseBusyText(HeldUp heldUp = HeldUp::Save);
inline bool isDatabaseBusy(const AppError& error)
{
    return error.number() == errnum::DatabaseBusy;
}
// The text of the error a statement ends with when the database server broke its transaction for
// another workstation's write to the same rows at the same moment (a deadlock or a serialization
// failure; errnum::WriteConflict). The server's own words go to the log only.
QString writeConflictText();
inline bool isWriteConflict(const AppError& error)
{
    return error.number() == errnum::WriteConflict;
}
// A failure said in the program's own plain words, needing no place or number: a lost connection,
// a registry busy with another's write, or another's write to the same rows at the same moment.
inline bool isPlainFailure(const AppError& error)
{
    return isConnectionLost(error) || isDatabaseBusy(error) || isWriteConflict(error);
}

// SQLite: how long a statement waits for another connection's write to end.
inline constexpr int kSqliteBusyTimeoutMs = 15000;

// SQLite: what the program asks of a statement's wait for another program's write lock, on the
// thread of the waiting statement. While giveUp says so, the wait ends at once (the statement fails
// as busy): the program is to end now and waits for nobody; it is asked between the wait's short
// sleeps. ranOut is told when a wait has run its whole time and given up. Empty ones are not asked.
struct LockWaitWatch {
    std::function<bool()> giveUp;
    std::function<void()> ranOut;
};
void setLockWaitWatch(LockWaitWatch watch);

class Connection;
// A write transaction on connection locked a table or a row against the program's one lock order:
// told to the watch when one is set (the tests fail on it), else to the log. Gives back the watch
// it replaces.
using LockOrderWatch = std::function<void(const Connection& connection, const QString& what)>;
LockOrderWatch setLockOrderWatch(LockOrderWatch watch);
void lockOrderBroken(const Connection& connection, const QString& what);

// A database connection on Qt SQL. Used from one thread; each object has its own Qt
// connection name. Failures are thrown as quendle::AppError and kept in errors().
//
// PostgreSQL: when the server's session ends under an open connection (the server restarted or
// was stopped, a failover, an administrator ended it), the next statement finds it before it is
// sent: outside a transaction a session is opened again with the same connection string and the
// statement runs, with nothing said; inside one the statement fails with the ConnectionLost error,
// and so does every later one until the transaction ends: it is gone. A statement the loss cut
// short after it was sent fails with the same error and is never sent again (it may have run), and
// so does every statement while the server cannot be reached to open a session again.
//
// PostgreSQL: a statement the server refuses for a deadlock or a serialization failure has ended
// its whole transaction: it fails with the WriteConflict error, and so does every later statement
// (a savepoint's rollback included) until the transaction is rolled back; nothing is retried inside
// it. A wait for a row another's transaction holds ends after 20 seconds (sooner past a deadline,
// setLockWaitDeadline) with the DatabaseBusy error, which ends the transaction the same way. A
// COMMIT the server refuses (a serialization failure found at the end, a transaction it had already
// failed) ends the transaction too, nothing of it kept: commitTrans raises, and the connection's
// next statement runs as on a fresh one.
//
// SQLite: a statement waits kSqliteBusyTimeoutMs for a write lock another program holds; when it
// is still held the statement fails with the DatabaseBusy error, SQLite's own words going to the
// log only. A table locked by another statement of the same connection (SQLITE_LOCKED, no wait)
// is a fault of the program: it fails with SQLite's own number and words, also logged.
class Connection {
public:
    struct OpenOptions {
        bool createIfMissing = false; // SQLite: make the file when it does not exist
    };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=PATH", "Driver=SQLite;Database=PATH"
    // or "Driver=PostgreSQL;Server=...;Port=...;Database=...;User=...;Password=...".
    void open(const QString& connectionString, OpenOptions options);
    void open(const QString& connectionString) { open(connectionString, OpenOptions{}); }
    static std::shared_ptr<Connection> connect(const QString& connectionString, OpenOptions options);
    static std::shared_ptr<Connection> connect(const QString& connectionString) { return connect(connectionString, OpenOptions{}); }
    void close();
    // Opened and not closed since; a connection whose server session was lost stays open.
    bool isOpen() const { return m_open; }
    // The server's session was found lost and not opened again yet.
    bool sessionLost() const { return m_lost; }
    // How many sessions were opened on this connection: a session opened again after a loss counts,
    // so what was said of one loss is not taken for a later one.
    quint64 sessionsOpened() const { return m_sessionsOpened; }
    // What every statement does first, for work that runs statements of its own on database():
    // refuses a closed connection, and on PostgreSQL finds a lost session and opens one again
    // (see above).
    void ensureSession();
    // Work that could not reach the server because the session was lost, or that the server
    // refused (a lock or mark to give back): run on the session opened again, before the statement
    // that opens it, and by retryWorkWhenBack. Work under a key already waiting replaces it. Work
    // reports its own failures; one the loss cuts short again stays, with the rest, for the next
    // session. Every run of it waits for rows another session's open transaction holds no longer
    // than kWorkWhenBackLockWait in all, or a deadline already set (setLockWaitDeadline): the
    // program does nothing else meanwhile. Work whose row is still held keeps itself for a later try.
    void whenBack(const QString& key, std::function<void(Connection&)> work);
    bool workWaitsForServer() const { return !m_whenBack.empty(); }
    static constexpr std::chrono::milliseconds kWorkWhenBackLockWait{1500};
    // A try of the waiting work that waits for no statement: opens the lost session again, which
    // runs it, or runs it on the session there is. Nothing runs inside a transaction, which the
    // work would join: false then, and when nothing waits. ConnectionLost while the server is
    // still out of reach; the work stays.
    bool retryWorkWhenBack();

    Engine engine() const { return m_engine; }
    QString mode() const { return modeText(m_engine); }
    const Dialect& dialect() const { return m_dialect; }
    // The string it was opened with. Never log or show it: use redactedConnectionString().
    const QString& connectionString() const { return m_connectionString; }
    QString redactedConnectionString() const;
    // SQLite: the database file; PostgreSQL: the database name.
    QString databaseName() const { return m_db.databaseName(); }
    QSqlDatabase database() const { return m_db; }
    // SQLite: the wait of this connection's statements for another's write lock, in place of
    // kSqliteBusyTimeoutMs (tests shorten it). Nothing on PostgreSQL.
    void setBusyTimeout(int ms);
    // PostgreSQL: the waits of the statements sent from now on for a row or a table another session
    // holds end at the deadline, in place of the 20 seconds above (a millisecond once it has passed):
    // the program's endings set it, so that another's open transaction holds none of them up for long.
    // A transaction's statements wait as its first did. std::nullopt gives the 20 seconds back; a
    // session opened again keeps the deadline. Nothing on SQLite.
    using LockWaitDeadline = std::optional<std::chrono::steady_clock::time_point>;
    void setLockWaitDeadline(LockWaitDeadline deadline) { m_lockWaitDeadline = deadline; }
    LockWaitDeadline lockWaitDeadline() const { return m_lockWaitDeadline; }

    // Transactions. Only one level; savepoints serve nested work.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }
    // The registry is in exclusive use, so no other workstation waits on the transaction open on
    // this connection: a question that decides it may come inside it (ClerkDecidesTransaction).
    bool clerkDecidesTransaction() const { return m_inTransaction && m_clerkDecides; }
    // The connections of this process that have a transaction open now.
    static std::vector<const Connection*> withOpenTransaction();
    // Runs work once the transaction open now has ended (committed, rolled back or closed with the
    // connection), in the order given; at once when none is open, and at once inside a transaction
    // the clerk decides (ClerkDecidesTransaction), where it comes before the clerk's decision. The
    // report of a failure of work joined to a caller's transaction comes after the caller has undone
    // it, never while the transaction holds the registry for others.
    void afterTransaction(std::function<void()> work);
    // Marks the open transaction failed, as a write joined to it without a savepoint failed:
    // from then on the connection refuses every statement, and commitTrans() rolls back and
    // raises, until rollbackTrans() ends the transaction. PostgreSQL does the same after any
    // failed statement; SQLite would otherwise keep the failed write's first half.
    void failTransaction();
    bool transactionFailed() const { return m_transactionFailed; }
    // The server broke the open transaction (WriteConflict): no statement of it can run again.
    bool transactionBroken() const { return m_transactionFailure.number != 0; }
    // Notes a write keeps for as long as the transaction open now lasts (what it has locked so
    // far); cleared when the transaction ends. Going back to a savepoint, which on PostgreSQL lets
    // go of the locks taken after it but keeps those taken before, brings back the notes made
    // before it.
    QVariantHash& transactionNotes() { return m_transactionNotes; }
    // What the open write transaction locks, for the lock-order watch: every statement's own locks
    // are noted as it is sent (locksOf); work that locks without a statement of its own (SQLite,
    // whose write transaction holds the whole database already) notes them here. Nothing outside a
    // transaction.
    void noteHeld(const QString& table, Held held);
    // The open transaction holds a lock on the table itself (whole, or for its rows).
    bool holdsTable(const QString& table) const { return m_inTransaction && m_locks.holdsTable(table); }
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // Runs one statement with values bound to its '?' marks in order. An invalid QVariant or a
    // null QString binds NULL (see textValue).
    QSqlQuery exec(const QString& sql, const QVariantList& params = {}, bool forwardOnly = true);
    // Runs a statement and returns the number of rows it changed. On PostgreSQL its values travel
    // apart from the text where their kinds allow.
    int execute(const QString& sql, const QVariantList& params = {});
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Runs a SELECT and hands each row to read, in order. read only reads the row: it runs no
    // statement on this connection. On PostgreSQL a statement with values is kept prepared.
    void readRows(const QString& sql, const QVariantList& params, const std::function<void(const QSqlQuery&)>& read);
    // Number of rows a SELECT returns, counted by the database.
    qint64 count(const QString& selectSql, const QVariantList& params = {});
    // Runs a statement with values on its prepared form kept in cache, a caller's own for work
    // repeated row by row, with the connection's checks and error list. The caller reads the
    // result before another statement runs on this connection.
    QSqlQuery& runPrepared(StatementCache& cache, const QString& sql, const QVariantList& params);
    // Runs statements separated by ';' (no values), as in the schema files.
    void executeScript(const QString& script);

    // Catalog; names compared without regard to case.
    QStringList tables() const;
    bool tableExists(const QString& name) const;
    QString catalogTableName(const QString& name) const; // the catalog's spelling, or empty
    QStringList columns(const QString& table) const;
    void dropTable(const QString& name);
    // CREATE TABLE name (columns), the columns written as in the schema files (@IDENTITY@, ...).
    void createTable(const QString& name, const QString& columns);
    // PostgreSQL: CREATE DATABASE name on this connection's server, ordering and comparing text
    // by its bytes (the "C" collation), as SQLite does, whatever the server's own locale.
    void createDatabase(const QString& name);

    // The errors of the last failed operation (empty after clearErrors()).
    const QList<DriverError>& errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

    // Records the error and throws it as an AppError.
    [[noreturn]] void fail(const QSqlError& error);

private:
    void openSqlite(const QString& path, OpenOptions options);
    void openPostgres();
    // Marks the session lost and throws the ConnectionLost error. driverText, the server's own
    // words, goes to the log only.
    [[noreturn]] void loseSession(const QString& driverText);
    [[noreturn]] void throwLost();
    // Raises the error that failed the open transaction, again.
    [[noreturn]] void throwTransactionFailure();
    // Opens a session again with the same connection string, then runs the work waiting for
    // it; ConnectionLost when it cannot.
    void reopen();
    void runWorkWhenBack();
    // The statement just failed because the session ended.
    bool sessionEnded(const QSqlError& error) const;
    // Frees the last failed statement, unless the server's transaction failed (see m_failed).
    void releaseFailed();
    // Refuses a statement on a closed connection, or one whose text or values hold NUL.
    void checkStatement(const QString& sql, const QVariantList& params);
    // PostgreSQL: runs a statement with values on its kept prepared form, for a caller that
    // reads the result before any other statement runs on this connection.
    QSqlQuery& runKept(const QString& sql, const QVariantList& params);

    QString m_name;
    QString m_connectionString;
    Engine m_engine = Engine::SQLite;
    Dialect m_dialect{Engine::SQLite};
    QSqlDatabase m_db;
    bool m_open = false;
    bool m_lost = false;
    quint64 m_sessionsOpened = 0;
    struct WorkWhenBack {
        QString key;
        std::function<void(Connection&)> work;
    };
    std::vector<WorkWhenBack> m_whenBack;
    bool m_inTransaction = false;
    bool m_transactionFailed = false;
    // The error that broke the open transaction, raised again by every later statement of it.
    DriverError m_transactionFailure;
    bool m_clerkDecides = false;
    QVariantHash m_transactionNotes;
    // The notes as they were at each savepoint still open, innermost last.
    std::vector<std::pair<QString, QVariantHash>> m_notesAtSavepoints;
    TransactionLocks m_locks;
    std::vector<std::function<void()>> m_afterTransaction;
    // The open transaction is over (committed, rolled back, or refused by the server at its COMMIT):
    // nothing of it, a mark of its failure included, stays on the connection.
    void endTransaction();
    void transactionEnded();
    friend class ClerkDecidesTransaction;
    // SQLite: how long a statement waits for another program's write lock.
    int m_busyTimeoutMs = kSqliteBusyTimeoutMs;
    // PostgreSQL: the deadline of the lock waits (setLockWaitDeadline), and the wait the session has
    // now in milliseconds (-1: none set yet).
    LockWaitDeadline m_lockWaitDeadline;
    int m_sessionLockWaitMs = -1;
    // Gives the session the wait for locks that statements sent now are to have.
    void setSessionLockWait();
    std::chrono::steady_clock::time_point m_lockWaitBegan;
    static int waitForLock(void* connection, int tries);
    QList<DriverError> m_errors;
    // The last failed statement, kept until the next statement is sent, or while the transaction it
    // failed stays open on PostgreSQL, whose server frees its prepared form only once that is rolled
    // back: until the statement after the ROLLBACK succeeds.
    std::shared_ptr<QSqlQuery> m_failed;
    // PostgreSQL: statements with values kept prepared by their text. Qt's driver makes each
    // QSqlQuery a PREPARE, an EXECUTE and a DEALLOCATE, three round trips to the server; a kept
    // one costs one EXECUTE. Only statements whose result is read before the call returns are
    // kept (execute, scalar, count, readRows): a QSqlQuery handed to a caller may still be read
    // when the same text runs again, so it is never one of these.
    StatementCache m_kept;
    // PostgreSQL: the writes execute() sends with their values apart, prepared once.
    ServerStatements m_serverStatements;
};

// While it lives, the transaction open on the connection waits on the clerk by design: the registry
// is in exclusive use (an import's confirmation decides its transaction, and the boxes of its
// linkage come inside it), so nobody else waits on it.
class ClerkDecidesTransaction {
public:
    explicit ClerkDecidesTransaction(Connection& connection) : m_conn(connection) { m_conn.m_clerkDecides = true; }
    ~ClerkDecidesTransaction() { m_conn.m_clerkDecides = false; }
    ClerkDecidesTransaction(const ClerkDecidesTransaction&) = delete;
    ClerkDecidesTransaction& operator=(const ClerkDecidesTransaction&) = delete;

private:
    Connection& m_conn;
};

} // namespace quendle::db
