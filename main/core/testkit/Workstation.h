#pragma once

#include "platform/db/Engine.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QString>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace quendle::core::testing {

// Another workstation, in a child process: a connection and a program state of its own on the
// test's registry, signed on as user. Each time the test says go it runs one of its actions and
// tells what it saw: the action's own words, then the boxes it showed and any break of the lock
// order, one a line. An action scripts its own answers on the prompter it is given.
class Workstation {
public:
    using Action = std::function<QString(ui::ScriptedPrompter& prompter)>;

    Workstation(const QString& connectionString, const QString& user, std::vector<Action> actions);
    ~Workstation();
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    bool started() const { return m_pid > 0 && m_session >= 0; }
    // PostgreSQL: the server session of its connection; 0 on SQLite.
    qint64 session() const { return m_session; }
    // Runs the action numbered action; outcome() waits for its end.
    void go(int action);
    QString outcome();

private:
    pid_t m_pid = -1;
    int m_go = -1;
    int m_said = -1;
    qint64 m_session = -1;
};

// One workstation's action, for runAtOnce: session is the server session that waits (its main
// connection's when not given).
struct Started {
    Workstation& workstation;
    int action;
    qint64 session = -1;
};

// Two workstations' actions at the same moment, in a set order. On PostgreSQL another program holds
// the rows lockingRead locks (on the database of connectionString) while the first is started and
// waited on until it waits for a lock, then the second likewise; then the rows are let go, so that
// each waits where its lock order makes it wait. On SQLite both simply start at once. Both are
// started whatever happens, so that both tell their outcome (Workstation::outcome); one that never
// waited fails the test.
void runAtOnce(db::Engine engine, const QString& connectionString, const QString& lockingRead, Started first,
               Started second);

} // namespace quendle::core::testing
