#pragma once

#include <chrono>

namespace quendle::db {

// SQLite: the whole length of the wait for another program's write lock that the calling thread is
// in now (its connection's busy timeout), for a LockWaitWatch that measures waits against a time of
// its own; zero outside a wait.
std::chrono::milliseconds currentLockWaitLength();

} // namespace quendle::db
