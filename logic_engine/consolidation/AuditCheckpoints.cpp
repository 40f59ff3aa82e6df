#include "logic_engine/consolidation/AuditCheckpoints.h"

#include "platform/db/Connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

#include <string>

namespace quendle::fennick {

namespace {

constexpr int kDefaultAutoCheckpoint = 1000;

sqlite3* rawHandle(db::Connection& c)
{
    if (c.engine() != db::Engine::SQLite || !c.isOpen() || !c.database().driver())
        return nullptr;
    const QVariant v = c.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace

AuditCheckpoints::AuditCheckpoints(db::Connection& connection, int pages) : m_connection(connection), m_pages(pages)
{
    sqlite3* handle = rawHandle(connection);
    if (!handle)
        return;
    const char* file = sqlite3_db_filename(handle, "main");
    if (!file || !*file)
        return;
    m_handle = handle;
    m_worker = std::thread(&AuditCheckpoints::work, this, std::string(file));
    // Replaces the automatic checkpoint of the connection.
    sqlite3_wal_hook(m_handle, &AuditCheckpoints::onCommit, this);
}

AuditCheckpoints::~AuditCheckpoints()
{
    if (!m_handle)
        return;
    // Only a handle still open gets its automatic checkpoint back (a closed one is gone).
    if (rawHandle(m_connection) == m_handle)
        sqlite3_wal_autocheckpoint(m_handle, kDefaultAutoCheckpoint);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

std::int64_t AuditCheckpoints::completed() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

int AuditCheckpoints::onCommit(void* self, sqlite3* handle, const char* database, int pages)
{
    auto* me = static_cast<AuditCheckpoints*>(self);
    if (pages >= 8 * me->m_pages) {
        sqlite3_wal_checkpoint_v2(handle, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= me->m_pages) {
        {
            std::lock_guard lock(me->m_mutex);
            me->m_due = true;
        }
        me->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void AuditCheckpoints::work(std::string path)
{
    sqlite3* own = nullptr;
    if (sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(own);
        own = nullptr;
    } else {
        sqlite3_busy_timeout(own, 5000);
        // A connection learns that the file keeps a write-ahead log only once it has read it;
        // until then a checkpoint does nothing and says it succeeded.
        sqlite3_exec(own, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_due || m_stop; });
        if (m_stop)
            break;
        m_due = false;
        lock.unlock();
        // Passive: never waits for the writer or readers; what it cannot copy now waits for the next turn.
        int logFrames = -1;
        int copiedFrames = -1;
        const bool done = own &&
            sqlite3_wal_checkpoint_v2(own, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames) == SQLITE_OK &&
            copiedFrames > 0;
        lock.lock();
        if (done)
            ++m_completed;
    }
    lock.unlock();
    sqlite3_close(own);
}

} // namespace quendle::fennick
