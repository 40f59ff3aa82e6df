/*
 * Runs another workstation as a forked child process that talks to the test over two pipes. The
 * parent writes action numbers as raw ints down one pipe. The child writes back first its server
 * session as a raw qint64, then one NUL-terminated UTF-8 text for each action. The constructor
 * forks and blocks until the session arrives, go sends an action, outcome reads up to the NUL, and
 * the destructor closes the action pipe so the child ends. runAtOnce adds two connections of its
 * own on PostgreSQL to hold rows, so that each child can be seen queued on a lock in turn.
 */
#include "main/core/testkit/Workstation.h"

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

namespace quendle::core::testing {

namespace {

// A short write counts as a failure; partial writes are not retried.
bool writeAll(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size) == ssize_t(size);
}

// The child leaves only through _exit, which skips atexit handlers and static destructors in the
// forked copy of the test program.
[[noreturn]] void work(const QString& connectionString, const QString& user,
                       const std::vector<Workstation::Action>& actions, int go, int said)
{
    // The parent's connections stay the parent's: this process talks through its own.
    auto connection = db::Connection::connect(connectionString);
    auto& s = coreState();
    s.gconMain = connection;
    s.gobjRecordFactory.reset();
    // The program keeps the ID padded to three characters, so "ZZ" becomes "ZZ ".
    s.gstrUserID = user.leftJustified(3, QLatin1Char(' '));
    s.gstrLogonUserID = user;
    DataServices().setMainConnection(connection);
    DataServices().setUserID(user);
    auto prompts = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompts);
    QStringList broken;
    db::setLockOrderWatch([&](const db::Connection&, const QString& what) { broken << what; });
    // SQLite reports 0 rather than -1, so started() holds there too; -1 means the child never got
    // this far.
    const qint64 session =
        connection->engine() == db::Engine::PostgreSQL ? connection->scalar("SELECT pg_backend_pid()").toLongLong() : 0;
    // The parent's constructor is blocked reading this value; if the write fails the child exits
    // 1, the parent's read comes up short and its session becomes -1.
    if (!writeAll(said, &session, sizeof session))
        ::_exit(1);
    int action = 0;
    // The loop ends when the parent closes its end and read returns 0, which the destructor does.
    while (::read(go, &action, sizeof action) == sizeof action) {
        // Cleared per action, so an outcome carries only that action's boxes and lock-order
        // breaks.
        prompts->clear();
        broken.clear();
        QString text;
        try {
            // A number out of range makes at() throw std::out_of_range, which is reported below as
            // "failed: ...".
            text = actions.at(size_t(action))(*prompts);
        } catch (const std::exception& e) {
            text = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
        }
        for (const auto& m : prompts->messages())
            text += "\n" + m.text();
        for (const QString& b : broken)
            text += "\nlock order: " + b;
        const QByteArray bytes = text.toUtf8();
        // The +1 sends the NUL that QByteArray keeps after its data; outcome() stops reading at
        // it.
        if (!writeAll(said, bytes.constData(), size_t(bytes.size()) + 1))
            break;
    }
    ::_exit(0);
}

} // namespace

// If a pipe cannot be made, m_pid stays -1, started() is false and the destructor does nothing.
Workstation::Workstation(const QString& connectionString, const QString& user, std::vector<Action> actions)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0)
        return;
    if (::pipe(fromChild) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        work(connectionString, user, actions, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_go = toChild[1];
    m_said = fromChild[0];
    // This blocks until the child has connected and written its session, so a started workstation
    // is ready for go().
    if (m_pid > 0 && ::read(m_said, &m_session, sizeof m_session) != sizeof m_session)
        m_session = -1;
}

Workstation::~Workstation()
{
    // Closing m_go first makes the child's read see end of file and _exit(0); only then can
    // waitpid return.
    if (m_pid <= 0)
        return;
    ::close(m_go);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    ::close(m_said);
}

void Workstation::go(int action)
{
    // A failed write clears the session so started() reports false afterwards.
    if (!writeAll(m_go, &action, sizeof action))
        m_session = -1;
}

void runAtOnce(db::Engine engine, const QString& connectionString, const QString& lockingRead, Started first,
               Started second)
{
    // SQLite has no row lock to watch, so the two actions are simply sent back to back.
    if (engine != db::Engine::PostgreSQL) {
        first.workstation.go(first.action);
        second.workstation.go(second.action);
        return;
    }
    // Started.session overrides the child's main session when another of its connections is the
    // one that waits.
    const auto sessionOf = [](const Started& s) { return s.session >= 0 ? s.session : s.workstation.session(); };
    auto holder = db::testkit::connectAsAnotherProgram(connectionString);
    auto watcher = db::testkit::connectAsAnotherProgram(connectionString);
    holder->beginTrans();
    // The holder's open transaction keeps the rows locked until the commit below.
    holder->exec(lockingRead);
    first.workstation.go(first.action);
    const bool firstWaits = db::testkit::waitsForALock(*watcher, sessionOf(first));
    second.workstation.go(second.action);
    // If the first never waited, the second is not checked and counts as not having waited, though
    // it is still sent.
    const bool secondWaits = firstWaits && db::testkit::waitsForALock(*watcher, sessionOf(second));
    // The commit releases the rows, and the two workstations proceed in the order they queued.
    holder->commitTrans();
    EXPECT_TRUE(firstWaits) << "the first workstation never waited";
    EXPECT_TRUE(secondWaits) << "the second workstation never waited";
}

// Reads one byte at a time until the NUL, or until end of file or an error, which returns whatever
// text came before.
QString Workstation::outcome()
{
    QByteArray text;
    char c = 0;
    while (::read(m_said, &c, 1) == 1 && c != '\0')
        text += c;
    return QString::fromUtf8(text);
}

} // namespace quendle::core::testing
