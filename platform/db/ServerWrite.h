#pragma once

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
// Runs sql with params; on Done rows holds the count of rows it changed, on Failed error holds the
// server's error as Qt's driver reports it.
ServerWrite writeWithValues(const QSqlDatabase& database, const QString& sql, const QVariantList& params, int& rows,
                            QSqlError& error);

} // namespace quendle::db
