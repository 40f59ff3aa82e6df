#pragma once

#include "platform/db/Engine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quendle::db {

// Every SQL form that differs between the two engines. Methods return SQL fragments with '?'
// placeholders; values are always bound by the caller.
class Dialect {
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    // substr(expr, start, length), 1-based.
    QString substring(const QString& expr, const QString& start, const QString& length) const;
    // Text concatenation of the given expressions.
    QString concat(const QStringList& parts) const;
    // "expr LIKE ? ESCAPE '\'", case-insensitive for ASCII on both engines. Bind likeContains(),
    // likePrefix() or an escaped pattern.
    QString likeInsensitive(const QString& expr) const;
    // "expr LIKE ? ESCAPE '\'", case-sensitive on PostgreSQL; SQLite's LIKE ignores case.
    QString like(const QString& expr) const;
    // upper(expr) = upper(?)
    QString equalsInsensitive(const QString& expr) const;
    // a = b, where two Nulls count as equal.
    QString nullSafeEquals(const QString& a, const QString& b) const;
    // Today's date as 8-character text yyyymmdd.
    QString todayText() const;
    // A date or timestamp expression as 8-character text yyyymmdd.
    QString dateText(const QString& expr) const;
    // An expression as text (for comparing numbers with text columns).
    QString castText(const QString& expr) const;
    // True when a text item is blank, whether stored as Null, the empty text or blanks; the same
    // on both engines.
    static QString isBlank(const QString& expr);
    // A code without the blanks around it and its leading zeros ("0" for zeros only, Null for
    // Null), so that codes that differ only in leading zeros compare equal; the same on both
    // engines. codeWithoutLeadingZeros is the same rule for a value in hand, to bind against it.
    static QString withoutLeadingZeros(const QString& expr);
    static QString codeWithoutLeadingZeros(const QString& code);
    // An ORDER BY term that sorts Null below every value (first ascending, last descending), the
    // same on both engines; PostgreSQL alone sorts Null above every value by default.
    QString orderTerm(const QString& expr, bool descending = false) const;
    // SQL followed by a row limit.
    QString limit(const QString& sql, int rows) const;
    // A SELECT whose rows stay locked against other writers until the transaction ends (PostgreSQL:
    // FOR UPDATE; SQLite's write transaction holds the whole database already). No aggregate,
    // DISTINCT or GROUP BY.
    QString lockingRead(const QString& select) const;
    // Column type of an identity key column, with its PRIMARY KEY.
    QString identityColumnType() const;
    // An INSERT that leaves an existing row alone: "INSERT INTO t (c..) VALUES (?..) ON CONFLICT (k..) DO NOTHING".
    QString insertIgnore(const QString& table, const QStringList& columns, const QStringList& conflictColumns) const;
    // Bound value of a timestamp as stored in the engine's column.
    QVariant timestampValue(const QDateTime& t) const;
    // Statement that starts a write transaction.
    QString beginWriteTransaction() const;

    // Escapes %, _ and \ for a LIKE pattern written with ESCAPE '\'.
    static QString escapeLike(const QString& value);
    static QString likeContains(const QString& value) { return '%' + escapeLike(value) + '%'; }
    static QString likePrefix(const QString& value) { return escapeLike(value) + '%'; }

    // Replaces the engine tokens of the schema files (@IDENTITY@, @TIMESTAMP@, @BLOB@).
    QString expandSchema(QString ddl) const;

private:
    Engine m_engine;
};

} // namespace quendle::db
