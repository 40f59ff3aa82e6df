#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

namespace quendle::db {

// PostgreSQL: writes with values sent apart from their text, in one round trip. Qt's driver writes
// every value into the text of an EXECUTE, which the server parses and evaluates value by value on
// each run; a wide row (hundreds of columns, a text of its own for each set of columns given)
// spends most of its time there.
enum class ServerWrite {
    NotHere, // the statement or a value is of a kind left to Qt's driver
    Done,
    Failed,
};

// The write statements one connection keeps prepared on the server under names of its own: each
// text is parsed once, not on every run. Forgotten when the connection closes.
class ServerStatements {
public:
    static constexpr qsizetype kLimit = 256;
    struct Named {
        QByteArray name;
        quint64 lastUse = 0;
        bool planOnce = false; // planned once, whatever the session's rule
    };
    // The session plans every run of a prepared statement afresh (plan_cache_mode).
    void setCustomPlans(bool on) { m_customPlans = on; }
    bool customPlans() const { return m_customPlans; }
    // The connection closed: the server has let go of them.
    void forget() { m_named.clear(); }
    // A table changed: a statement keeps the types it was prepared with, so each is let go of on
    // the server, and prepared again when next used.
    void release(const QSqlDatabase& database);

private:
    friend ServerWrite writeWithValues(const QSqlDatabase&, ServerStatements&, const QString&, const QVariantList&,
                                       int&, QSqlError&);
    QHash<QByteArray, Named> m_named; // by the statement's text
    quint64 m_uses = 0;
    bool m_customPlans = false;
};

// PostgreSQL: the server has ended the session of database (its link closed, seen without a round
// trip), with libpq's words in why when given. False for a database of another driver.
bool serverSessionEnded(const QSqlDatabase& database, QString* why = nullptr);

// PostgreSQL: the state of the server's transaction on database, once the results still due have
// been read: none, open, or failed by one of its statements, so that the server can only roll it
// back (its COMMIT would answer with a rollback, not an error). Unknown for another driver.
enum class ServerTransaction { Unknown, None, Open, Failed };
ServerTransaction serverTransaction(const QSqlDatabase& database);

// Runs sql with params; on Done rows holds the count of rows it changed, on Failed error holds the
// server's error as Qt's driver reports it.
ServerWrite writeWithValues(const QSqlDatabase& database, ServerStatements& statements, const QString& sql,
                            const QVariantList& params, int& rows, QSqlError& error);

} // namespace quendle::db
