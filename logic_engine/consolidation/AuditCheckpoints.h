#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace quendle::db {
class Connection;
}

namespace quendle::fennick {

// Keeps the write-ahead log's checkpoints of a SQLite audit database off the writer's commits:
// a commit only appends to the log (and syncs it, as before), while a worker with a connection
// of its own copies the log back into the database once it has grown past `pages`. Should the
// worker fall far behind, a commit checkpoints as SQLite would, so the log stays bounded.
// Nothing is installed for PostgreSQL or a database without a file.
class AuditCheckpoints {
public:
    explicit AuditCheckpoints(db::Connection& connection, int pages = 1000);
    ~AuditCheckpoints();
    AuditCheckpoints(const AuditCheckpoints&) = delete;
    AuditCheckpoints& operator=(const AuditCheckpoints&) = delete;

    bool active() const { return m_handle != nullptr; }
    // Checkpoints of the worker that copied log pages back into the database (for tests).
    std::int64_t completed() const;

private:
    static int onCommit(void* self, sqlite3* handle, const char* database, int pages);
    void work(std::string path);

    db::Connection& m_connection;
    sqlite3* m_handle = nullptr;
    int m_pages;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    std::int64_t m_completed = 0;
    std::thread m_worker;
};

} // namespace quendle::fennick
