#pragma once

#include "platform/script/Variant.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace quendle::db {
class Dialect;
}

namespace quendle::fennick {

// A value read from the database as the engine's Variant (Null stays Null; dates become text).
Variant fromSql(const QVariant& v);
// A whole number read from the database; nullopt for Null. A value that is no whole number
// raises 13.
std::optional<std::int64_t> optionalInteger(const QVariant& v);
std::optional<QString> optionalText(const QVariant& v);

// A Variant bound to an audit column, by the column's kind (its name's prefix): "dtm" a
// timestamp, "lng"/"int" a whole number, "str" text; Empty and Null bind NULL. A value the column
// cannot take raises 13.
QVariant toSql(const Variant& v, const QString& column, const db::Dialect& dialect);
// The kind of a column by its name's prefix, for writers that bind the same columns often.
enum class SqlKind { Timestamp, Whole, Text, Other };
SqlKind columnKind(const QString& column);
QVariant toSql(const Variant& v, SqlKind kind, const db::Dialect& dialect);

} // namespace quendle::fennick
