#include "main/core/NextId.h"

#include "main/core/CoreState.h"
#include "main/core/LockOrder.h"
#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QThread>
#include <random>

namespace quendle::core {

namespace {

double defaultRandom()
{
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

struct Attempt {
    bool done = false;
    qint64 value = 0;
    int errorNumber = 0;
    QString errorText;
};

// Outside a transaction: one read and one conditional write (only over the value read), each a
// statement of its own, so that a try that failed or lost the race can be made again.
Attempt tryOnce(db::Connection& c, const QString& name, bool firstPass)
{
    Attempt a;
    QVariant current;
    if (firstPass) {
        current = c.scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = ?", {name}); // errors reach the caller
    } else {
        try {
            current = c.scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = ?", {name});
        } catch (const AppError& e) {
            a.errorNumber = e.number();
            a.errorText = e.description();
            return a;
        }
    }
    if (!current.isValid()) {
        a.done = true; // no counter of that name
        a.value = 0;
        return a;
    }
    const qint64 next = current.toLongLong() + 1;
    try {
        db::Transaction tx(c);
        const int n = c.execute("UPDATE BaseIDs SET BaseID = ? WHERE BaseIDName = ? AND BaseID = ?",
                                {next, name, current.toLongLong()});
        tx.commit();
        if (n == 1) {
            a.done = true;
            a.value = next;
        } else {
            a.errorNumber = int(db::kRowChangedError);
            a.errorText = "Row cannot be located for updating. Some values may have been changed since it was last read.";
        }
    } catch (const AppError& e) {
        a.errorNumber = e.number();
        a.errorText = e.description();
    }
    return a;
}

// Inside a transaction: every counter locked first, in the one lock order, then one read and one
// write. No other writer can come between them, so nothing is tried again; a failure (another's
// write at the same moment, a counter kept locked past the wait, a lost connection) ends the
// transaction and reaches the caller, which says it once, after the rollback.
qint64 takeInTransaction(db::Connection& conn, const QString& name)
{
    LockCounters(conn);
    const QVariant current = conn.scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = ?", {name});
    if (!current.isValid())
        return 0; // no counter of that name
    const qint64 next = current.toLongLong() + 1;
    conn.execute("UPDATE BaseIDs SET BaseID = ? WHERE BaseIDName = ?", {next, name});
    return next;
}

// The program's retry question: Yes and No, no icon.
bool askToRetry(const QString& text, const QString& title)
{
    return ui::prompter().msgBox(text, ui::Buttons::YesNo, ui::Icon::None, title) == ui::Answer::Yes;
}

} // namespace

qint64 GetNextBaseID(const QString& baseIdName, const NextIdHooks& hooks)
{
    auto& conn = coreState().gconMain;
    if (!conn)
        throw AppError(errnum::ObjectNotSet, "GetNextBaseID", "Object variable or With block variable not set");
    return GetNextBaseIDOn(*conn, baseIdName, hooks);
}

qint64 GetNextBaseIDOn(db::Connection& conn, const QString& baseIdName, const NextIdHooks& hooks)
{
    const auto tick = hooks.tick ? hooks.tick : [] { TickActivity(); };
    if (conn.inTransaction()) {
        tick();
        return takeInTransaction(conn, baseIdName);
    }
    const auto sleep = hooks.sleep ? hooks.sleep : [](int ms) { QThread::msleep(ms); };
    const auto random = hooks.random ? hooks.random : defaultRandom;
    const auto pause = [&] {
        sleep(500);
        sleep(int(random() * 500 + 0.5));
    };
    const AskYesNo ask = hooks.ask ? hooks.ask : askToRetry;
    int retries = 0;
    bool firstPass = true;
    for (;;) {
        tick();
        const Attempt a = tryOnce(conn, baseIdName, firstPass);
        firstPass = false;
        if (a.done)
            return a.value;
        if (retries <= 5) {
            ++retries;
            pause();
            continue;
        }
        const QString error = "Error: " + a.errorText + "(" + QString::number(a.errorNumber) + ")";
        const QString question = "Cannot lock BASEIDs table to update " + baseIdName + ".\nDo you want to retry?" + error;
        if (!ask(question, "Quendle"))
            return -1;
        retries = 0;
        pause();
    }
}

} // namespace quendle::core
