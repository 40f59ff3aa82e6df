#pragma once

#include "platform/customlogic/CustomLogicHost.h"
#include "platform/script/Variant.h"

#include <cstdint>
#include <limits>

namespace quendle::fennick {

// Reading and writing audit-shaped rows by column name.
inline Variant cell(const customlogic::Table& rows, int r, const QString& column)
{
    return rows.value(r, column);
}
// The value as text, Null and Empty as "".
inline QString cellText(const customlogic::Table& rows, int r, const QString& column)
{
    return vb::textOf(rows.value(r, column));
}
inline void setCell(customlogic::Table& rows, int r, const QString& column, Variant v)
{
    rows.set(r, column, std::move(v));
}
inline int rowCount(const customlogic::Table& rows)
{
    return static_cast<int>(rows.rows.size());
}

// Keys are 64-bit; a row holds one beyond 32 bits as a Double, exact up to 2^53.
inline Variant keyVariant(std::int64_t key)
{
    return key >= std::numeric_limits<std::int32_t>::min() && key <= std::numeric_limits<std::int32_t>::max()
        ? Variant(static_cast<int>(key))
        : Variant(static_cast<double>(key));
}
// A key cell as the decision text writes it: a number as whole decimal digits, a text trimmed.
inline QString keyText(const Variant& v)
{
    if (!v.isNumber())
        return vb::trim(vb::textOf(v));
    return QString::number(vb::roundToEven(v.doubleValue(), std::numeric_limits<std::int64_t>::min() / 2,
                                           std::numeric_limits<std::int64_t>::max() / 2));
}

} // namespace quendle::fennick
