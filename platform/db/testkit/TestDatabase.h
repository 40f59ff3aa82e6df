#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Engine.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace quendle::db::testkit {

// The engines the database tests run on: SQLite always, PostgreSQL when QUENDLE_TEST_PG
// holds a server connection string.
std::vector<Engine> testEngines();

// A fresh, empty database for one test: a temporary SQLite file, or a PostgreSQL database
// with a unique name, dropped again (with its sessions) when the object goes.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return m_engine; }
    const QString& connectionString() const { return m_connectionString; }
    // A new open connection to the database.
    std::shared_ptr<Connection> connect() const;
    // A connection string for another fresh database beside this one (same engine), made on
    // first use and dropped with this object. Name is a plain word ("control", ...).
    QString extraDatabase(const QString& name);
    // A folder that lives as long as the object.
    QString tempPath() const { return m_dir.path(); }

private:
    QString makePostgresDatabase(const QString& suffix);

    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connectionString;
    std::vector<QString> m_pgDatabases;
};

// "Driver=PostgreSQL;...;Database=NAME" from the QUENDLE_TEST_PG server string with the name replaced.
QString postgresConnectionString(const QString& database);
// The QUENDLE_TEST_PG server string without its database, for code that makes databases of its own.
QString postgresServer();

// PostgreSQL: the server out of reach of a workstation, as while it restarts: the session of the
// workstation's connection is ended and new sessions to its database are refused until back() or
// the object's end. Made through a session of the server's own database.
class ServerOutOfReach {
public:
    explicit ServerOutOfReach(Connection& workstation);
    ~ServerOutOfReach();
    ServerOutOfReach(const ServerOutOfReach&) = delete;
    ServerOutOfReach& operator=(const ServerOutOfReach&) = delete;
    // The workstation's session is ended again, new ones still refused.
    void endSession(Connection& workstation);
    void back();

private:
    std::shared_ptr<Connection> m_admin;
    QString m_database;
};

// Databases that the code under test makes on the QUENDLE_TEST_PG server, named from a prefix of
// their own (PREFIX_main, PREFIX_control, ...): the prefix is unique ("STEM_" and a random part),
// and every database whose name starts with it is dropped, with its sessions, when the object goes.
class ServerDatabases {
public:
    explicit ServerDatabases(const QString& stem);
    ~ServerDatabases();
    ServerDatabases(const ServerDatabases&) = delete;
    ServerDatabases& operator=(const ServerDatabases&) = delete;

    const QString& prefix() const { return m_prefix; }

private:
    QString m_prefix;
};

} // namespace quendle::db::testkit
