#include "platform/db/Connection.h"
#include "platform/db/LockWait.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/Identifier.h"
#include "platform/db/NulText.h"
#include "platform/error/AppError.h"

#include <QDebug>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace quendle::db {

namespace {
std::atomic<int> g_connectionCounter{0};

// SQLite's primary result codes that name a lock.
constexpr qint64 kSqliteBusy = 5;
constexpr qint64 kSqliteLocked = 6;

const QString kFailedTransactionText =
    QStringLiteral("A write of this transaction failed; the transaction can only be rolled back.");

// The connections alive in this process.
std::mutex g_connectionsMutex;
std::vector<const Connection*>& liveConnections()
{
    static std::vector<const Connection*> live;
    return live;
}

LockWaitWatch& lockWaitWatch()
{
    static LockWaitWatch watch;
    return watch;
}

// The length of the wait the thread is in now (currentLockWaitLength).
thread_local std::chrono::milliseconds t_lockWaitLength{0};

// The busy timeout of new connections when not negative (setBusyTimeoutOfNewConnections).
std::atomic<int> g_newBusyTimeoutMs{-1};

// How long a wait for another program's write lock sleeps before it looks again.
constexpr auto kLockWaitStep = std::chrono::milliseconds(20);

// PostgreSQL: how long a statement waits for a lock another session holds.
constexpr int kServerLockWaitMs = 20000;

bool isSqliteString(const ConnectionString& cs)
{
    const QString provider = cs.value({"Provider"});
    const QString driver = cs.value({"Driver"});
    return provider.startsWith("Microsoft.Jet.OLEDB", Qt::CaseInsensitive) ||
           driver.compare("SQLite", Qt::CaseInsensitive) == 0 || driver.compare("QSQLITE", Qt::CaseInsensitive) == 0;
}

bool isPostgresString(const ConnectionString& cs)
{
    const QString driver = cs.value({"Driver"});
    return driver.compare("PostgreSQL", Qt::CaseInsensitive) == 0 || driver.compare("QPSQL", Qt::CaseInsensitive) == 0;
}

} // namespace

QString connectionLostText()
{
    return QStringLiteral("The connection to the registry database was lost: the database server stopped, restarted "
                          "or ended this workstation's session. Quendle connects again with your next action once the "
                          "server answers.");
}

QString databaseBusyText(HeldUp heldUp)
{
    const QString busy = QStringLiteral("The registry database is busy with another workstation's work and did not "
                                        "answer in time: ");
    switch (heldUp) {
    case HeldUp::Start:
        return busy + QStringLiteral("Quendle could not start. Try again in a moment.");
    case HeldUp::SignOn:
        return busy + QStringLiteral("you are not signed on. Try again in a moment.");
    case HeldUp::Load:
        return busy + QStringLiteral("Quendle did not finish loading. End it and start it again in a moment.");
    case HeldUp::OpenCase:
        return busy + QStringLiteral("the case was not opened. Try again in a moment.");
    case HeldUp::Save:
        break;
    }
    return busy + QStringLiteral("nothing was saved. Try again in a moment.");
}

QString writeConflictText()
{
    return QStringLiteral("Another user was saving the same records at the same moment.\nNothing was saved. Try "
                          "again.");
}

LockOrderWatch& lockOrderWatch()
{
    static LockOrderWatch watch;
    return watch;
}

LockOrderWatch setLockOrderWatch(LockOrderWatch watch)
{
    return std::exchange(lockOrderWatch(), std::move(watch));
}

void lockOrderBroken(const Connection& connection, const QString& what)
{
    if (lockOrderWatch())
        lockOrderWatch()(connection, what);
    else
        qWarning().noquote() << "A write on" << connection.databaseName() << "locked out of the lock order:" << what;
}

std::chrono::milliseconds currentLockWaitLength()
{
    return t_lockWaitLength;
}

void setBusyTimeoutOfNewConnections(int ms)
{
    g_newBusyTimeoutMs = ms;
}

void setLockWaitWatch(LockWaitWatch watch)
{
    lockWaitWatch() = std::move(watch);
}

Connection::Connection()
    : m_name(QString("quendle-db-%1").arg(g_connectionCounter.fetch_add(1)))
{
    if (const int ms = g_newBusyTimeoutMs; ms >= 0)
        m_busyTimeoutMs = ms;
    const std::lock_guard lock(g_connectionsMutex);
    liveConnections().push_back(this);
}

Connection::~Connection()
{
    close();
    const std::lock_guard lock(g_connectionsMutex);
    std::erase(liveConnections(), this);
}

std::vector<const Connection*> Connection::withOpenTransaction()
{
    std::vector<const Connection*> open;
    const std::lock_guard lock(g_connectionsMutex);
    for (const Connection* c : liveConnections())
        if (c->m_inTransaction)
            open.push_back(c);
    return open;
}

void Connection::afterTransaction(std::function<void()> work)
{
    if (m_inTransaction && !m_clerkDecides)
        m_afterTransaction.push_back(std::move(work));
    else
        work();
}

void Connection::endTransaction()
{
    m_inTransaction = false;
    m_transactionFailed = false;
    m_transactionFailure = {};
    m_locks.clear();
    transactionEnded();
}

void Connection::transactionEnded()
{
    m_transactionNotes.clear();
    m_notesAtSavepoints.clear();
    // Work it adds runs at once: no transaction is open any more.
    for (const auto& work : std::exchange(m_afterTransaction, {}))
        work();
}

// SQLite's busy handler: waits for another program's write lock in short sleeps, up to the
// connection's wait, and gives up at once when the program is to end now.
int Connection::waitForLock(void* connection, int tries)
{
    auto* self = static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        self->m_lockWaitBegan = now;
    const LockWaitWatch& watch = lockWaitWatch();
    t_lockWaitLength = std::chrono::milliseconds(self->m_busyTimeoutMs);
    const bool giveUp = watch.giveUp && watch.giveUp();
    t_lockWaitLength = std::chrono::milliseconds(0);
    if (giveUp)
        return 0;
    const auto left = self->m_lockWaitBegan + std::chrono::milliseconds(self->m_busyTimeoutMs) - now;
    if (left <= std::chrono::steady_clock::duration::zero()) {
        if (watch.ranOut)
            watch.ranOut();
        return 0;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kLockWaitStep));
    return 1;
}

std::shared_ptr<Connection> Connection::connect(const QString& connectionString, OpenOptions options)
{
    auto c = std::make_shared<Connection>();
    c->open(connectionString, options);
    return c;
}

void Connection::open(const QString& connectionString, OpenOptions options)
{
    close();
    m_errors.clear();
    const ConnectionString cs(connectionString);
    if (isSqliteString(cs)) {
        m_engine = Engine::SQLite;
        m_dialect = Dialect(m_engine);
        m_connectionString = connectionString;
        openSqlite(cs.value({"Data Source", "Database", "DBQ"}), options);
    } else if (isPostgresString(cs)) {
        m_engine = Engine::PostgreSQL;
        m_dialect = Dialect(m_engine);
        m_connectionString = connectionString;
        m_db = QSqlDatabase::addDatabase("QPSQL", m_name);
        m_db.setHostName(cs.value({"Server", "Host"}));
        const QString port = cs.value({"Port"});
        if (!port.isEmpty())
            m_db.setPort(port.toInt());
        m_db.setDatabaseName(cs.value({"Database", "Initial Catalog"}));
        m_db.setUserName(cs.value(ConnectionString::userKeys()));
        m_db.setPassword(cs.value({"Password", "PWD"}));
        m_db.setConnectOptions("connect_timeout=20;application_name=Quendle");
        openPostgres();
    } else {
        const DriverError e{kGenericError, "Unknown provider in the connection string.", "Quendle", {}, 0};
        m_errors = {e};
        throw AppError(int(e.number), e.source, e.description);
    }
    ++m_sessionsOpened;
}

void Connection::openSqlite(const QString& path, OpenOptions options)
{
    if (path.isEmpty() || (!options.createIfMissing && !QFileInfo::exists(path))) {
        const DriverError e{kGenericError, "Could not find file '" + path + "'.", "SQLite", {}, 0};
        m_errors = {e};
        m_connectionString.clear();
        throw AppError(int(e.number), e.source, e.description);
    }
    m_db = QSqlDatabase::addDatabase("QSQLITE", m_name);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
    if (!m_db.open()) {
        const QSqlError err = m_db.lastError();
        m_connectionString.clear();
        close();
        fail(err);
    }
    m_open = true;
    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (auto* sqlite = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite3_busy_handler(sqlite, &Connection::waitForLock, this);
    exec("PRAGMA journal_mode=WAL").finish();
    exec("PRAGMA foreign_keys=OFF").finish();
}

void Connection::openPostgres()
{
    if (!m_db.open()) {
        const QSqlError err = m_db.lastError();
        m_connectionString.clear();
        close();
        fail(err);
    }
    m_open = true;
    exec("SET client_min_messages = warning");
    exec("SET datestyle = 'ISO, MDY'");
    // A lock held by a long job of another workstation makes a write fail after a while
    // instead of freezing this one for good.
    setSessionLockWait();
    // Kept statements are planned for their values each time, as fresh ones are: a plan made
    // once for any value would follow the table's figures of that moment (an import's tables
    // grow inside one transaction, unseen by the statistics).
    if (scalar("SHOW server_version_num").toInt() >= 120000) {
        exec("SET plan_cache_mode = force_custom_plan");
        m_serverStatements.setCustomPlans(true);
    }
}

void Connection::close()
{
    m_sessionLockWaitMs = -1;
    m_failed.reset();
    m_kept.clear();
    m_serverStatements.forget();
    m_serverStatements.setCustomPlans(false);
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_open = false;
    m_lost = false;
    // What waited for a transaction closed with the connection (its reports) runs now; it may be the
    // destructor's closing, which raises nothing.
    try {
        endTransaction();
    } catch (...) {
        qWarning("A report that waited for the end of a transaction failed as the connection closed.");
    }
}

QString Connection::redactedConnectionString() const
{
    return ConnectionString::withoutCredentials(m_connectionString, ConnectionString::Credentials::Hide);
}

void Connection::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = std::max(ms, 0);
}

void Connection::setSessionLockWait()
{
    int wanted = kServerLockWaitMs;
    if (m_lockWaitDeadline) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*m_lockWaitDeadline - std::chrono::steady_clock::now());
        // Zero would wait for ever.
        wanted = int(std::clamp<std::int64_t>(left.count(), 1, kServerLockWaitMs));
    }
    // Outside the server's transaction only: a setting changed inside one goes with its rollback
    // (that of a transaction ended here whose ROLLBACK is the statement about to be sent among them).
    if (wanted == m_sessionLockWaitMs || serverTransaction(m_db) != ServerTransaction::None)
        return;
    // Sent by itself: a statement through exec() comes here first.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SET lock_timeout = %1").arg(wanted)))
        fail(q.lastError());
    m_sessionLockWaitMs = wanted;
}

void Connection::fail(const QSqlError& error)
{
    if (m_open && sessionEnded(error))
        loseSession(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    DriverError e;
    e.source = engineName(m_engine);
    e.description = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString native = error.nativeErrorCode();
    bool numeric = false;
    const qint64 n = native.toLongLong(&numeric);
    // SQLITE_BUSY (any extended code of it) after the wait: another program's write, named in
    // plain words; SQLite's own go to the log.
    if (m_engine == Engine::SQLite && numeric && (n & 0xff) == kSqliteBusy) {
        qWarning().noquote()
            << QStringLiteral("The database %1 stayed locked: %2 (%3)").arg(m_db.databaseName(), e.description).arg(n);
        e = {errnum::DatabaseBusy, databaseBusyText(), "Quendle", {}, n};
        m_errors = {e};
        throw AppError(int(e.number), e.source, e.description);
    }
    // SQLITE_LOCKED waits for nothing: a conflict inside this connection (a table still being read
    // by one of its statements), a fault of the program that keeps SQLite's words.
    if (m_engine == Engine::SQLite && numeric && (n & 0xff) == kSqliteLocked)
        qWarning().noquote() << "A statement on the database" << m_db.databaseName()
                             << "conflicts with another of its own connection:" << e.description << n;
    if (m_engine == Engine::SQLite) {
        e.nativeError = numeric ? n : 0;
        e.number = numeric ? n : kGenericError;
    } else {
        e.sqlState = native; // libpq reports the SQLSTATE
        e.number = kGenericError;
        // Another's write to the same rows (a deadlock, a serialization failure) or a row lock
        // held past the wait: the server's words go to the log, and the transaction is over.
        const bool conflict = native == QLatin1String("40P01") || native == QLatin1String("40001");
        if (conflict || native == QLatin1String("55P03")) {
            qWarning().noquote() << QStringLiteral("The server refused a statement on %1 (%2): %3")
                                        .arg(m_db.databaseName(), native, e.description.simplified());
            e = conflict ? DriverError{errnum::WriteConflict, writeConflictText(), "Quendle", native, 0}
                         : DriverError{errnum::DatabaseBusy, databaseBusyText(), "Quendle", native, 0};
            if (m_inTransaction) {
                m_transactionFailed = true;
                m_transactionFailure = e;
            }
        }
    }
    m_errors = {e};
    throw AppError(int(e.number), e.source, e.description);
}

void Connection::throwTransactionFailure()
{
    const DriverError e = m_transactionFailure.number != 0
        ? m_transactionFailure
        : DriverError{kGenericError, kFailedTransactionText, engineName(m_engine), {}, 0};
    m_errors = {e};
    throw AppError(int(e.number), e.source, e.description);
}

QString nulTextRefusal()
{
    return QStringLiteral("The text holds a NUL character (code 0), which cannot be searched for or stored. Remove "
                          "it and try again.");
}

bool holdsNul(QStringView text)
{
    return text.contains(QChar(0));
}

void refuseNul(QStringView text)
{
    if (holdsNul(text))
        throw AppError(kNulTextError, QStringLiteral("Quendle"), nulTextRefusal());
}

bool Connection::sessionEnded(const QSqlError& error) const
{
    if (m_engine != Engine::PostgreSQL)
        return false;
    const QString state = error.nativeErrorCode();
    // Connection exceptions (08...) and the server shutting down or not yet taking sessions
    // (57P01-57P03); otherwise libpq's own view of the link.
    return error.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("08")) ||
        state.startsWith(QLatin1String("57P0")) || serverSessionEnded(m_db);
}

void Connection::throwLost()
{
    const DriverError e{errnum::ConnectionLost, connectionLostText(), "Quendle", {}, 0};
    m_errors = {e};
    throw AppError(int(e.number), e.source, e.description);
}

void Connection::loseSession(const QString& driverText)
{
    m_lost = true;
    qWarning().noquote() << "The server ended the session of database" << m_db.databaseName() << ":"
                         << driverText.simplified();
    throwLost();
}

void Connection::reopen()
{
    const QString connectionString = m_connectionString;
    try {
        open(connectionString);
    } catch (const AppError& e) {
        // Still the program's connection: the next statement tries again.
        close();
        m_connectionString = connectionString;
        m_engine = Engine::PostgreSQL;
        m_dialect = Dialect(m_engine);
        m_open = true;
        m_lost = true;
        qWarning().noquote() << "The database server cannot be reached:" << e.description().simplified();
        throwLost();
    }
    runWorkWhenBack();
}

void Connection::whenBack(const QString& key, std::function<void(Connection&)> work)
{
    const auto same = std::find_if(m_whenBack.begin(), m_whenBack.end(), [&](const auto& w) { return w.key == key; });
    if (same != m_whenBack.end())
        same->work = std::move(work);
    else
        m_whenBack.push_back({key, std::move(work)});
}

void Connection::runWorkWhenBack()
{
    if (m_whenBack.empty())
        return;
    // However this run came about (a session opened again by a statement, a retry, an ending), rows
    // another session holds keep it waiting briefly, not the 20 seconds of a statement; a deadline
    // set already (the caller's own brief wait) stands.
    const LockWaitDeadline before = m_lockWaitDeadline;
    if (!before)
        m_lockWaitDeadline = std::chrono::steady_clock::now() + kWorkWhenBackLockWait;
    const auto restore = qScopeGuard([this, before] { m_lockWaitDeadline = before; });
    // Taken out first: the work's own statements run on this connection, and work it leaves
    // again (lost once more) waits for the next session.
    std::vector<WorkWhenBack> waiting;
    waiting.swap(m_whenBack);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        try {
            waiting[i].work(*this);
        } catch (const AppError& e) {
            if (!isConnectionLost(e)) {
                qWarning().noquote() << "Work left for the server failed:" << e.description().simplified();
                continue;
            }
            for (std::size_t j = i; j < waiting.size(); ++j)
                if (std::none_of(m_whenBack.begin(), m_whenBack.end(),
                                 [&](const auto& w) { return w.key == waiting[j].key; }))
                    m_whenBack.push_back(std::move(waiting[j]));
            throw;
        }
    }
}

bool Connection::retryWorkWhenBack()
{
    if (m_whenBack.empty() || m_inTransaction || !m_open)
        return false;
    // A lost session opened again runs the work first; a live one runs it here.
    ensureSession();
    runWorkWhenBack();
    return true;
}

void Connection::ensureSession()
{
    if (!m_open) {
        const DriverError e{3704, "Operation is not allowed when the object is closed.", "Quendle", {}, 0};
        m_errors = {e};
        throw AppError(int(e.number), e.source, e.description);
    }
    if (m_engine != Engine::PostgreSQL)
        return;
    // libpq notices a session the server ended (its last words wait on the link) without a
    // round trip, so nothing of the statement has been sent yet.
    QString why;
    if (!m_lost && serverSessionEnded(m_db, &why)) {
        if (m_inTransaction)
            loseSession(why); // the transaction went with the session
        m_lost = true;
        qWarning().noquote() << "The server ended the session of database" << m_db.databaseName()
                             << "while it was idle; opening a new one:" << why.simplified();
    }
    if (m_lost) {
        if (m_inTransaction)
            throwLost();
        reopen();
    }
}

void Connection::releaseFailed()
{
    // Freeing a failed prepared statement sends a DEALLOCATE of Qt's driver, which drops the rows
    // of a statement still being read: so it goes before the next statement is sent, never after.
    // A failed transaction refuses it: it then waits for the ROLLBACK, which reads no rows.
    if (m_failed && (m_engine != Engine::PostgreSQL || serverTransaction(m_db) != ServerTransaction::Failed))
        m_failed.reset();
}

void Connection::checkStatement(const QString& sql, const QVariantList& params)
{
    ensureSession();
    if (m_transactionFailed)
        throwTransactionFailure();
    releaseFailed();
    const auto textHoldsNul = [](const QVariant& v) {
        return v.metaType().id() == QMetaType::QString && holdsNul(v.toString());
    };
    if (holdsNul(sql) || std::any_of(params.begin(), params.end(), textHoldsNul)) {
        const DriverError e{kNulTextError, nulTextRefusal(), "Quendle", {}, 0};
        m_errors = {e};
        throw AppError(int(e.number), e.source, e.description);
    }
    if (m_engine == Engine::PostgreSQL && !m_inTransaction)
        setSessionLockWait();
    // What the statement is about to lock, as the server will lock it, for the lock-order watch.
    if (m_inTransaction)
        for (const TableHeld& lock : locksOf(sql))
            m_locks.note(*this, lock.table, lock.held);
}

namespace {
bool changesSchema(const QString& sql)
{
    const QStringView head = QStringView(sql).trimmed();
    for (const char* verb : {"CREATE", "ALTER", "DROP"})
        if (head.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

QSqlQuery& Connection::runKept(const QString& sql, const QVariantList& params)
{
    // Texts that vary (lists of marks, spliced names) would pile up on the server: a full cache
    // starts afresh.
    if (m_kept.size() >= 256)
        m_kept.clear();
    return runPrepared(m_kept, sql, params);
}

QSqlQuery& Connection::runPrepared(StatementCache& cache, const QString& sql, const QVariantList& params)
{
    checkStatement(sql, params);
    QSqlError error;
    QSqlQuery* q = cache.prepared(m_db, sql, error);
    if (!q)
        fail(error);
    for (int i = 0; i < params.size(); ++i)
        q->bindValue(i, params.at(i));
    if (!q->exec()) {
        // Prepared afresh next time (its table may have changed); kept, as in exec(), until a
        // later statement succeeds.
        const QSqlError err = q->lastError();
        m_failed = cache.take(sql);
        fail(err);
    }
    m_failed.reset();
    return *q;
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    checkStatement(sql, params);
    QSqlQuery q(m_db);
    q.setForwardOnly(forwardOnly);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql)) {
            const QSqlError err = q.lastError();
            m_failed = std::make_shared<QSqlQuery>(std::move(q));
            fail(err);
        }
        for (const QVariant& v : params)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        const QSqlError err = q.lastError();
        m_failed = std::make_shared<QSqlQuery>(std::move(q));
        fail(err);
    }
    m_failed.reset();
    // A kept statement may read a table whose columns changed: the server would refuse to run
    // it with another result, so every kept one is prepared afresh.
    if (params.isEmpty() && changesSchema(sql)) {
        m_kept.clear();
        m_serverStatements.release(m_db);
    }
    return q;
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    if (m_engine == Engine::PostgreSQL && !params.isEmpty()) {
        checkStatement(sql, params);
        int rows = 0;
        QSqlError error;
        switch (writeWithValues(m_db, m_serverStatements, sql, params, rows, error)) {
        case ServerWrite::Done:
            m_failed.reset();
            return rows;
        case ServerWrite::Failed:
            fail(error);
        case ServerWrite::NotHere:
            break;
        }
        QSqlQuery& q = runKept(sql, params);
        const int n = q.numRowsAffected();
        q.finish();
        m_failed.reset();
        return n;
    }
    QSqlQuery q = exec(sql, params);
    return q.numRowsAffected();
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    if (m_engine == Engine::PostgreSQL && !params.isEmpty()) {
        QSqlQuery& q = runKept(sql, params);
        QVariant value;
        if (q.next())
            value = q.value(0);
        q.finish();
        m_failed.reset();
        return value;
    }
    QSqlQuery q = exec(sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

void Connection::readRows(const QString& sql, const QVariantList& params,
                          const std::function<void(const QSqlQuery&)>& read)
{
    if (m_engine != Engine::PostgreSQL || params.isEmpty()) {
        QSqlQuery q = exec(sql, params);
        while (q.next())
            read(q);
        // Rows cut short by a failure (the session lost while reading) are not all the rows.
        if (q.lastError().type() != QSqlError::NoError)
            fail(q.lastError());
        return;
    }
    runKept(sql, params);
    // Out of the cache while it is read: the same text run meanwhile gets a statement of its own.
    const std::shared_ptr<QSqlQuery> q = m_kept.take(sql);
    const auto putBack = qScopeGuard([&] {
        q->finish();
        m_kept.putBack(sql, q);
    });
    while (q->next())
        read(*q);
    if (q->lastError().type() != QSqlError::NoError)
        fail(q->lastError());
    m_failed.reset();
}

qint64 Connection::count(const QString& selectSql, const QVariantList& params)
{
    return scalar("SELECT COUNT(*) FROM (" + selectSql + ") q_count", params).toLongLong();
}

void Connection::executeScript(const QString& script)
{
    // Statements end at ';' outside quotes; '--' comments run to the end of the line.
    QString current;
    bool inQuote = false;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!inQuote && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n')
                ++i;
            current += '\n';
            continue;
        }
        if (c == '\'')
            inQuote = !inQuote;
        if (c == ';' && !inQuote) {
            if (!current.trimmed().isEmpty())
                exec(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        exec(current.trimmed());
}

void Connection::beginTrans()
{
    if (m_inTransaction)
        throw AppError(int(kGenericError), engineName(m_engine), "A transaction is already open on this connection.");
    exec(m_dialect.beginWriteTransaction());
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw AppError(int(kGenericError), engineName(m_engine), "No transaction is open on this connection.");
    // PostgreSQL answers the COMMIT of a transaction one of its statements failed with a rollback,
    // not an error: it is refused here as the failure it is.
    if (!m_transactionFailed && !m_lost && serverTransaction(m_db) == ServerTransaction::Failed)
        m_transactionFailed = true;
    if (m_transactionFailed) {
        const DriverError failure = m_transactionFailure.number != 0
            ? m_transactionFailure
            : DriverError{kGenericError, kFailedTransactionText, engineName(m_engine), {}, 0};
        rollbackTrans();
        m_errors = {failure};
        throw AppError(int(failure.number), failure.source, failure.description);
    }
    try {
        exec("COMMIT");
    } catch (...) {
        // The server refused the COMMIT (a serialization failure, a lost session) and has ended
        // the transaction; SQLite keeps it open when busy. Either way it is rolled back here, past
        // the mark the refusal left, so that the flags and the database agree and the next
        // statement runs.
        const QList<DriverError> refusal = m_errors;
        m_transactionFailed = false;
        m_transactionFailure = {};
        if (!m_lost && serverTransaction(m_db) != ServerTransaction::None) {
            try {
                exec("ROLLBACK");
            } catch (...) {
            }
        }
        m_errors = refusal;
        endTransaction();
        throw;
    }
    endTransaction();
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        throw AppError(int(kGenericError), engineName(m_engine), "No transaction is open on this connection.");
    m_inTransaction = false;
    m_transactionFailed = false;
    m_transactionFailure = {};
    // The server undid the transaction when the session ended.
    if (!m_lost) {
        try {
            exec("ROLLBACK");
        } catch (const AppError& e) {
            if (!isConnectionLost(e)) {
                endTransaction();
                throw;
            }
        }
    }
    endTransaction();
}

void Connection::failTransaction()
{
    if (!m_inTransaction)
        throw AppError(int(kGenericError), engineName(m_engine), "No transaction is open on this connection.");
    m_transactionFailed = true;
}

void Connection::savepoint(const QString& name)
{
    exec("SAVEPOINT " + checkedIdentifier(name));
    m_locks.savepoint(name);
    m_notesAtSavepoints.emplace_back(name, m_transactionNotes);
}

namespace {
// The innermost savepoint of that name, or end.
auto savepointNamed(std::vector<std::pair<QString, QVariantHash>>& savepoints, const QString& name)
{
    const auto it =
        std::find_if(savepoints.rbegin(), savepoints.rend(), [&](const auto& s) { return s.first == name; });
    return it == savepoints.rend() ? savepoints.end() : std::prev(it.base());
}
} // namespace

void Connection::releaseSavepoint(const QString& name)
{
    exec("RELEASE SAVEPOINT " + checkedIdentifier(name));
    m_locks.releaseSavepoint(name);
    // The savepoint and those made after it are gone; what was noted since stays.
    const auto it = savepointNamed(m_notesAtSavepoints, name);
    if (it != m_notesAtSavepoints.end())
        m_notesAtSavepoints.erase(it, m_notesAtSavepoints.end());
}

void Connection::rollbackToSavepoint(const QString& name)
{
    exec("ROLLBACK TO SAVEPOINT " + checkedIdentifier(name));
    m_locks.rollbackToSavepoint(name);
    // The savepoint stays; those made after it are gone.
    const auto it = savepointNamed(m_notesAtSavepoints, name);
    if (it == m_notesAtSavepoints.end()) {
        m_transactionNotes.clear();
        return;
    }
    m_transactionNotes = it->second;
    m_notesAtSavepoints.erase(std::next(it), m_notesAtSavepoints.end());
}

void Connection::noteHeld(const QString& table, Held held)
{
    if (m_inTransaction)
        m_locks.note(*this, table, held);
}

QStringList Connection::tables() const
{
    if (!isOpen())
        return {};
    // Reading the catalog may open a lost session again, as a statement would.
    auto& self = const_cast<Connection&>(*this);
    self.ensureSession();
    const QStringList names = m_db.tables(QSql::Tables);
    QString why;
    if (serverSessionEnded(m_db, &why))
        self.loseSession(why);
    return names;
}

QString Connection::catalogTableName(const QString& name) const
{
    for (const QString& t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

bool Connection::tableExists(const QString& name) const
{
    return !catalogTableName(name).isEmpty();
}

QStringList Connection::columns(const QString& table) const
{
    const QString actual = catalogTableName(table);
    if (actual.isEmpty())
        return {};
    const QSqlRecord rec = m_db.record(actual);
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

void Connection::createTable(const QString& name, const QString& columns)
{
    exec("CREATE TABLE " + checkedIdentifier(name) + " (" + m_dialect.expandSchema(columns) + ")");
}

void Connection::createDatabase(const QString& name)
{
    if (m_engine != Engine::PostgreSQL)
        throw AppError(int(kGenericError), engineName(m_engine), "Only a database server makes databases.");
    // A collation other than the template's needs the pristine template. From version 15 a
    // cluster may order by ICU by default, so the provider is named too.
    QString sql = "CREATE DATABASE " + checkedIdentifier(name) + " TEMPLATE template0 LC_COLLATE 'C'";
    if (scalar("SHOW server_version_num").toInt() >= 150000)
        sql += " LOCALE_PROVIDER libc";
    exec(sql);
}

void Connection::dropTable(const QString& name)
{
    exec("DROP TABLE " + checkedIdentifier(name));
}

} // namespace quendle::db
