#pragma once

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

} // namespace quendle::core::testing
