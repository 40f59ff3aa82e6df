#include "platform/db/ReadOnlyExecutor.h"

#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace quendle::db {

namespace {

bool isHiddenColumn(const char* table, const char* column)
{
    if (!column)
        return false;
    const QString c = QString::fromUtf8(column);
    if (c.compare("ADMINPASS", Qt::CaseInsensitive) == 0)
        return true;
    return c.compare("PASSWORD", Qt::CaseInsensitive) == 0 && table &&
           QString::fromUtf8(table).compare("USERS", Qt::CaseInsensitive) == 0;
}

int readOnlyAuthorizer(void*, int action, const char* a1, const char* a2, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        return isHiddenColumn(a1, a2) ? SQLITE_IGNORE : SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

sqlite3* sqliteHandle(Connection& conn)
{
    const QVariant v = conn.database().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

[[noreturn]] void refuse(const QString& text)
{
    throw AppError(int(kGenericError), "Quendle", text);
}

// Walks the text, calling sink(kind, token) for identifiers ('i') and ';' (';').
template <typename F>
void scan(const QString& s, F&& sink)
{
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'') { // string literal, '' escapes
            sink('o', QString());
            ++i;
            while (i < n) {
                if (s[i] == '\'') {
                    if (i + 1 < n && s[i + 1] == '\'') { i += 2; continue; }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == '"' || c == '[' || c == '`') { // quoted identifier
            const QChar close = c == '[' ? QChar(']') : c;
            const int start = ++i;
            while (i < n && s[i] != close)
                ++i;
            sink('i', s.mid(start, i - start));
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const int end = s.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == '$') { // PostgreSQL dollar quoting: $tag$ ... $tag$
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_'))
                ++j;
            if (j < n && s[j] == '$') {
                const QString tag = s.mid(i, j - i + 1);
                sink('o', QString());
                const int end = s.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
            } else {
                i = j;
            }
        } else if (c == ';') {
            sink(';', QString());
            ++i;
        } else if (c.isLetter() || c == '_') {
            const int start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == '_'))
                ++i;
            sink('i', s.mid(start, i - start));
        } else {
            if (!c.isSpace())
                sink('o', QString(c));
            ++i;
        }
    }
}

} // namespace

bool ReadOnlyExecutor::isSingleStatement(const QString& sql)
{
    bool before = false; // a token before the first ';'
    bool seenSemicolon = false;
    bool after = false; // a token after it
    scan(sql, [&](char kind, const QString&) {
        if (kind == ';')
            seenSemicolon = true;
        else if (seenSemicolon)
            after = true;
        else
            before = true;
    });
    return before && !after;
}

QStringList ReadOnlyExecutor::identifiers(const QString& sql)
{
    QStringList out;
    scan(sql, [&](char kind, const QString& token) {
        if (kind == 'i')
            out << token.toUpper();
    });
    return out;
}

Recordset ReadOnlyExecutor::run(const QString& sql, const QVariantList& params)
{
    if (!isSingleStatement(sql))
        refuse("Only one SELECT statement can be run here.");
    const QStringList words = identifiers(sql);
    if (words.isEmpty() || (words.first() != "SELECT" && words.first() != "WITH" && words.first() != "VALUES"))
        refuse("Only a SELECT statement can be run here.");
    QString statement = sql.trimmed();
    while (statement.endsWith(';'))
        statement.chop(1);

    if (m_conn.engine() == Engine::SQLite) {
        sqlite3* h = sqliteHandle(m_conn);
        if (!h)
            refuse("The database handle is not available.");
        sqlite3_set_authorizer(h, readOnlyAuthorizer, nullptr);
        try {
            Recordset rs = Recordset::open(m_conn, statement, params, CursorKind::Static);
            sqlite3_set_authorizer(h, nullptr, nullptr);
            return rs;
        } catch (...) {
            sqlite3_set_authorizer(h, nullptr, nullptr);
            throw;
        }
    }

    const bool reader = m_conn.scalar("SELECT 1 FROM pg_roles WHERE rolname = ? AND pg_has_role(current_user, oid, 'MEMBER')",
                                      {QString(kReaderRole)})
                            .isValid();
    if (!reader) {
        // Without the reader role a column cannot be hidden from a query: refuse statements that
        // name one and blank result columns that carry one (SELECT * FROM USERS).
        for (const QString& w : words)
            if (w == "PASSWORD" || w == "ADMINPASS")
                refuse("The query may not read password columns.");
    }
    const bool ownTransaction = !m_conn.inTransaction();
    if (ownTransaction)
        m_conn.exec("BEGIN TRANSACTION READ ONLY");
    else
        m_conn.savepoint("quendle_readonly");
    try {
        if (!ownTransaction)
            m_conn.exec("SET TRANSACTION READ ONLY");
        if (reader)
            m_conn.exec(QString("SET LOCAL ROLE ") + kReaderRole);
        Recordset rs = Recordset::open(m_conn, statement, params, CursorKind::Static);
        if (ownTransaction) {
            m_conn.exec("ROLLBACK");
        } else {
            // Rolling back to the savepoint also undoes READ ONLY and the role.
            m_conn.rollbackToSavepoint("quendle_readonly");
            m_conn.releaseSavepoint("quendle_readonly");
        }
        rs.blankColumns({"PASSWORD", "ADMINPASS"});
        return rs;
    } catch (...) {
        try {
            if (ownTransaction)
                m_conn.exec("ROLLBACK");
            else {
                m_conn.rollbackToSavepoint("quendle_readonly");
                m_conn.releaseSavepoint("quendle_readonly");
            }
        } catch (...) {
        }
        throw;
    }
}

void ReadOnlyExecutor::grantReaderRole(Connection& c)
{
    if (c.engine() != Engine::PostgreSQL)
        return;
    const QString role = kReaderRole;
    if (!c.scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {role}).isValid()) {
        // Another session may make it at the same moment.
        c.exec("DO $$ BEGIN CREATE ROLE " + role + " NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
    }
    c.exec("GRANT " + role + " TO CURRENT_USER");
    c.exec("GRANT USAGE ON SCHEMA public TO " + role);
    c.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
    c.exec("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO " + role);
    for (const QString& table : c.tables()) {
        if (!isPlainIdentifier(table))
            continue;
        const QStringList columns = c.columns(table);
        QStringList visible;
        for (const QString& col : columns)
            if (!isHiddenColumn(table.toUtf8().constData(), col.toUtf8().constData()))
                visible << col;
        if (visible.size() == columns.size())
            continue;
        c.exec("REVOKE SELECT ON " + table + " FROM " + role);
        if (!visible.isEmpty())
            c.exec("GRANT SELECT (" + visible.join(", ") + ") ON " + table + " TO " + role);
    }
}

} // namespace quendle::db
