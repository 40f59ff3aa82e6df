#pragma once

#include "main/core/Connections.h"

#include <QString>
#include <functional>

namespace quendle::db {
class Connection;
}

namespace quendle::core {

// What GetNextBaseID waits and asks with; tests replace them.
struct NextIdHooks {
    AskYesNo ask;                          // the retry question (Yes = true); defaults to the prompter
    std::function<void(int ms)> sleep;     // defaults to a real sleep
    std::function<double()> random;        // in [0, 1); defaults to the program's generator
    std::function<void()> tick;            // activity count per pass; defaults to TickActivity
};

// Issues the next value of a named counter of BaseIDs: the counter plus 1, 0 when the name
// has no row, -1 when the user gave up. Inside a transaction every counter is locked first, in the
// one lock order (LockCounters), and the counter is read and written once; any failure ends the
// transaction and reaches the caller. Outside one, a conditional write (only if the counter still
// holds what was read) that lost the race retries silently six times after 500 ms plus up to
// 500 ms, then asks whether to go on; an error on the first read reaches the caller.
qint64 GetNextBaseID(const QString& baseIdName, const NextIdHooks& hooks);
// The same on a given connection (another workstation's, in tests).
qint64 GetNextBaseIDOn(db::Connection& connection, const QString& baseIdName, const NextIdHooks& hooks);

} // namespace quendle::core
