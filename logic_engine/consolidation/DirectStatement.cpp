/*
 * Wraps a statement already prepared by Qt's SQLite driver, taken from the query's result handle,
 * so that values are bound, stepped and read through the SQLite C API directly. The constructor
 * extracts the statement pointer and throws when there is none. Every bind call and step route a
 * non-OK result code through fail, which throws with the label and SQLite's own message. The usual
 * order is to bind, call step until it returns false while reading columns after each true, then
 * reset. The destructor also resets, so the borrowed statement goes back to its query rewound.
 */
#include "logic_engine/consolidation/DirectStatement.h"

#include "logic_engine/base/EngineError.h"

#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

namespace quendle::fennick {

DirectStatement::DirectStatement(const QSqlQuery& query, QString what) : m_what(std::move(what))
{
    // A query without a result object yields an invalid QVariant here, which ends in the throw
    // below.
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    // The type name check accepts only a SQLite handle, and constData then points at the stored
    // pointer itself.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        m_statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (!m_statement)
        throw AppError(-2147467259, QStringLiteral("Quendle"),
                       m_what + QStringLiteral(": the statement is not prepared."));
}

DirectStatement::~DirectStatement()
{
    // Leaves the statement that the query still owns rewound and without bound values.
    reset();
}

void DirectStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps earlier bindings, so they are cleared as well, which sets every
    // parameter back to NULL.
    sqlite3_clear_bindings(m_statement);
}

void DirectStatement::fail(int code) const
{
    // The message comes from the connection that owns the statement, giving text such as "label:
    // message (19)" for code 19.
    const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
    throw AppError(-2147467259, QStringLiteral("Quendle"),
                   m_what + QStringLiteral(": ") + text + QStringLiteral(" (") + QString::number(code) +
                       QLatin1Char(')'));
}

void DirectStatement::bind(int parameter, const QVariant& value)
{
    int rc = SQLITE_OK;
    // Both an invalid and a null QVariant bind NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_statement, parameter);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        // Bool binds as 0 or 1. ULongLong is not listed, so it falls to the text branch.
        case QMetaType::LongLong: rc = sqlite3_bind_int64(m_statement, parameter, value.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(m_statement, parameter, value.toDouble()); break;
        default: {
            const QString text = value.toString();
            // The length is given in bytes, so 5 characters pass 10. SQLITE_TRANSIENT makes SQLite
            // copy the temporary text.
            rc = text.isNull() ? sqlite3_bind_null(m_statement, parameter)
                               : sqlite3_bind_text16(m_statement, parameter, text.utf16(),
                                                     int(text.size() * qsizetype(sizeof(char16_t))), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void DirectStatement::bindInt(int parameter, std::int64_t value)
{
    if (const int rc = sqlite3_bind_int64(m_statement, parameter, value); rc != SQLITE_OK)
        fail(rc);
}

void DirectStatement::bindUtf8(int parameter, std::string_view text)
{
    // SQLITE_STATIC makes SQLite keep the pointer without copying it.
    if (const int rc = sqlite3_bind_text(m_statement, parameter, text.data(), int(text.size()), SQLITE_STATIC);
        rc != SQLITE_OK)
        fail(rc);
}

bool DirectStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Other codes, such as a busy or constraint result, throw. fail never returns, so no return
    // value is needed.
    fail(rc);
}

std::int64_t DirectStatement::columnInt(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString DirectStatement::columnText(int column) const
{
    const void* text = sqlite3_column_text16(m_statement, column);
    // The byte count is read after the UTF-16 fetch it describes and is halved to get characters.
    // A NULL column gives a null pointer and so a null QString.
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return text ? QString(static_cast<const QChar*>(text), bytes / int(sizeof(char16_t))) : QString();
}

} // namespace quendle::fennick
