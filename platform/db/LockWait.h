#pragma once

#include <chrono>

namespace quendle::db {

// SQLite: the whole length of the wait for another program's write lock that the calling thread is
// in now (its connection's busy timeout), for a LockWaitWatch that measures waits against a time of
// its own; zero outside a wait.
std::chrono::milliseconds currentLockWaitLength();

// SQLite: the wait for another program's write lock of the connections made from now on, in place
// of kSqliteBusyTimeoutMs; negative gives the default back. Tests shorten the waits of connections
// the code under test opens for itself.
void setBusyTimeoutOfNewConnections(int ms);

} // namespace quendle::db
