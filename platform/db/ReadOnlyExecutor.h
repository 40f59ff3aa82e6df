#pragma once

#include "platform/db/Recordset.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace quendle::db {

class Connection;

// Runs one query written by a user (query tool, extract wizard) so that it can only read, and
// never the credential columns (USERS.PASSWORD, ADMINPASS). Safety never depends on reading the
// user's text: the statement runs on a connection of the executor's own.
//
// SQLite: the database file opened read-only, with an authorizer that allows reads of the
// registry's tables and an allow-list of functions (credential columns read as Null), length
// limits, and a progress handler that ends a query running too long; all inside the query
// program QuendleQuery (beside the running program), which is ended at the time limit or on
// Cancel, since a single function call of SQLite cannot be stopped from outside.
// PostgreSQL: signed on as the login role quendle_reader (user from the main connection string
// replaced; its password from the caller or the libpq password file), which the setup step grants
// SELECT on the allowed columns only; each statement runs alone through the extended protocol in
// a READ ONLY transaction with a statement timeout, and is rolled back. Advisory locks are refused.
//
// Both engines: a row limit and a limit on the size of the result. Every refusal or failure is
// an AppError with a plain message. A run waits without blocking the caller's questions: it
// asks cancelRequested (when given) about every 50 ms, and stops the statement when told to.
// PostgreSQL: a reader session the server ended while a query ran, or one that cannot be opened
// while the server is out of reach (asked on the connection given, which must outlive the
// executor), fails with the ConnectionLost error (connectionLostText()), the server's words going
// to the log only; a query is never sent again. A session found ended before a query is sent is
// opened again, and the query runs.
class ReadOnlyExecutor {
public:
    using CancelRequested = std::function<bool()>;
    // The number of the AppError a cancelled run ends with ("User interrupt occurred").
    static constexpr int kCancelled = 18;

    struct Limits {
        int timeoutMs = 30'000;
        int maxRows = 100'000;
        qint64 maxResultBytes = qint64(64) << 20;
        int maxValueBytes = 16 << 20; // SQLite: longest text or blob a query may make
    };

    explicit ReadOnlyExecutor(Connection& connection);
    // readerPassword: PostgreSQL only; empty leaves it to the libpq password file.
    ReadOnlyExecutor(Connection& connection, Limits limits, QString readerPassword = {});
    ~ReadOnlyExecutor();
    ReadOnlyExecutor(const ReadOnlyExecutor&) = delete;
    ReadOnlyExecutor& operator=(const ReadOnlyExecutor&) = delete;

    // Runs one statement that returns rows; values are bound to its '?' marks in order.
    // Throws AppError when the statement is refused, fails, exceeds a limit or is cancelled.
    Recordset run(const QString& sql, const QVariantList& params = {}, const CancelRequested& cancelRequested = {});

    // PostgreSQL: makes the login role quendle_reader when missing (safe when several sessions
    // do it at once) and gives it, in this database, SELECT on every table of the public schema
    // except the credential columns; views and later tables are not granted. Run after the
    // schema is made (again after tables are added); a no-op on SQLite. Needs CREATEROLE the
    // first time on a server.
    static void grantReaderRole(Connection& connection);
    static constexpr const char* kReaderRole = "quendle_reader";

    // The reader's connection string: the main one with the reader's user and no password.
    static QString readerConnectionString(const QString& mainConnectionString);

    // The query program's work: reads one request from its standard input, runs it and writes
    // the answer to its standard output. Its exit code.
    static int serveQueryProgram();

    struct Backend;

private:
    std::unique_ptr<Backend> m_backend;
};

} // namespace quendle::db
