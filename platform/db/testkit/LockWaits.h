#pragma once

#include "platform/db/Connection.h"

#include <QThread>

namespace quendle::db::testkit {

// PostgreSQL: the server session pid waits for a lock another session holds (asked on watcher);
// false when it did not within twenty seconds.
inline bool waitsForALock(Connection& watcher, qint64 pid)
{
    for (int i = 0; i < 800; ++i) {
        if (watcher.scalar("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?", {pid}).toString() == "Lock")
            return true;
        QThread::msleep(25);
    }
    return false;
}

// The server session of a connection.
inline qint64 sessionOf(Connection& connection)
{
    return connection.scalar("SELECT pg_backend_pid()").toLongLong();
}

} // namespace quendle::db::testkit
