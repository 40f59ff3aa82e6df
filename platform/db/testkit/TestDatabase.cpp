/*
 * Gives each test an empty database of its own: a file in a temporary folder for SQLite, or a
 * uniquely named database on the server that QUENDLE_TEST_PG names for PostgreSQL. TestDatabase
 * records each server database it creates and drops them with FORCE when it ends. ServerOutOfReach
 * uses an administrative session on the server string to turn ALLOW_CONNECTIONS off for a
 * workstation's database and end that workstation's session, then turns connections back on in
 * back() or its destructor. ServerDatabases drops every database whose name starts with its random
 * prefix. All destructors swallow exceptions.
 */
#include "platform/db/testkit/TestDatabase.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <stdexcept>

namespace quendle::db::testkit {

namespace {
// Shared by all TestDatabase objects in the process. Together with the process id and a random
// part, it keeps names made in one run apart even when two use the same suffix.
std::atomic<int> g_counter{0};

QString serverString()
{
    return qEnvironmentVariable("QUENDLE_TEST_PG");
}
} // namespace

std::vector<Engine> testEngines()
{
    std::vector<Engine> engines{Engine::SQLite};
    // SQLite is always listed first, and PostgreSQL only when the variable is set and not empty.
    if (!serverString().isEmpty())
        engines.push_back(Engine::PostgreSQL);
    return engines;
}

QString postgresServer()
{
    QStringList parts;
    // Splits on ';' and drops empty parts, then removes every part whose key, trimmed and compared
    // ignoring case, is Database. For example, "Driver=PostgreSQL;Server=h; database =x;" becomes
    // "Driver=PostgreSQL;Server=h".
    for (const QString& part : serverString().split(';', Qt::SkipEmptyParts))
        if (part.section('=', 0, 0).trimmed().compare("Database", Qt::CaseInsensitive) != 0)
            parts << part;
    return parts.join(';');
}

QString postgresConnectionString(const QString& database)
{
    // The server part has no Database key left, so the result names exactly one database.
    return postgresServer() + ";Database=" + database;
}

// The admin connection uses the raw server string rather than the workstation's, because the
// workstation's database is about to refuse new sessions.
ServerOutOfReach::ServerOutOfReach(Connection& workstation)
    : m_admin(Connection::connect(serverString())), m_database(workstation.databaseName())
{
    // New sessions are refused before the session is ended, so a reconnect between the two steps
    // is already turned away.
    m_admin->exec("ALTER DATABASE " + m_database + " ALLOW_CONNECTIONS false");
    endSession(workstation);
}

ServerOutOfReach::~ServerOutOfReach()
{
    // back() can throw, and a destructor must not.
    try {
        back();
    } catch (...) {
    }
}

void ServerOutOfReach::endSession(Connection& workstation)
{
    // The pid is read through the workstation's own session. pg_terminate_backend with a 10000 ms
    // timeout waits for that process to exit, and a false result becomes an exception.
    const QVariant pid = workstation.scalar("SELECT pg_backend_pid()");
    // Waits until the server process has ended.
    if (!m_admin->scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool())
        throw std::runtime_error("the session could not be ended");
}

void ServerOutOfReach::back()
{
    // A null admin connection means back() has already run, so a later call or the destructor does
    // nothing.
    if (!m_admin)
        return;
    m_admin->exec("ALTER DATABASE " + m_database + " ALLOW_CONNECTIONS true");
    m_admin.reset();
}

// The prefix is the stem, "_", and the first 10 of the 32 hex digits of a random UUID.
ServerDatabases::ServerDatabases(const QString& stem)
    : m_prefix(stem + "_" + QUuid::createUuid().toString(QUuid::Id128).left(10))
{
}

ServerDatabases::~ServerDatabases()
{
    if (serverString().isEmpty())
        return;
    try {
        Connection admin;
        admin.open(serverString());
        // Lowered to match the folded names the server keeps. The trailing "_" limits matches to
        // names of the form PREFIX_something. Both the length and the text are bound as values.
        const QString start = m_prefix.toLower() + "_";
        QStringList names;
        // All names are collected first and dropped only after the read over pg_database has
        // finished.
        admin.readRows("SELECT datname FROM pg_database WHERE left(datname, ?) = ?", {int(start.size()), start},
                       [&](const QSqlQuery& q) { names << q.value(0).toString(); });
        for (const QString& name : names)
            admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (...) {
    }
}

TestDatabase::TestDatabase(Engine engine) : m_engine(engine)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    if (engine == Engine::SQLite) {
        m_connectionString = "Driver=SQLite;Database=" + m_dir.filePath("test.sqlite");
        // Creates the file now, so that later opens of this string without createIfMissing find
        // it.
        Connection c;
        c.open(m_connectionString, {.createIfMissing = true});
    } else {
        m_connectionString = makePostgresDatabase("main");
    }
}

QString TestDatabase::makePostgresDatabase(const QString& suffix)
{
    // For example, "qtest_4711_0_<8 hex digits>_main"; the suffix is lowered.
    const QString name = QString("qtest_%1_%2_%3_%4")
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_counter.fetch_add(1))
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8))
                             .arg(suffix.toLower());
    Connection admin;
    admin.open(serverString());
    admin.createDatabase(name);
    // Recorded only after createDatabase has returned, so the destructor drops only databases that
    // were made.
    m_pgDatabases.push_back(name);
    return postgresConnectionString(name);
}

QString TestDatabase::extraDatabase(const QString& name)
{
    if (m_engine == Engine::SQLite) {
        // Each name gets its own file beside test.sqlite; asking again for the same name returns
        // the same string and reopens that file.
        const QString cs = "Driver=SQLite;Database=" + m_dir.filePath(name + ".sqlite");
        Connection c;
        c.open(cs, {.createIfMissing = true});
        return cs;
    }
    return makePostgresDatabase(name);
}

TestDatabase::~TestDatabase()
{
    // With SQLite nothing is recorded here; the files go with m_dir.
    if (m_pgDatabases.empty())
        return;
    try {
        Connection admin;
        admin.open(serverString());
        for (const QString& name : m_pgDatabases)
            admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (...) {
    }
}

std::shared_ptr<Connection> TestDatabase::connect() const
{
    // Every call opens a separate connection with the stored string.
    return Connection::connect(m_connectionString);
}

} // namespace quendle::db::testkit
