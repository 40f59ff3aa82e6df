#include "platform/db/ReadOnlyExecutor.h"

#include "platform/db/Connection.h"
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

    // PostgreSQL cannot hide a column from a query, so a statement naming one is refused and
    // result columns that carry one are blanked (SELECT * FROM USERS).
    for (const QString& w : words)
        if (w == "PASSWORD" || w == "ADMINPASS")
            refuse("The query may not read password columns.");
    const bool ownTransaction = !m_conn.inTransaction();
    if (ownTransaction)
        m_conn.exec("BEGIN TRANSACTION READ ONLY");
    else
        m_conn.savepoint("quendle_readonly");
    try {
        if (!ownTransaction)
            m_conn.exec("SET TRANSACTION READ ONLY"); // fails inside a writing transaction: refused
        Recordset rs = Recordset::open(m_conn, statement, params, CursorKind::Static);
        if (ownTransaction) {
            m_conn.exec("ROLLBACK");
        } else {
            // Rolling back to the savepoint also undoes the READ ONLY setting.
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

} // namespace quendle::db
