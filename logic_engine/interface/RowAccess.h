#pragma once

#include "platform/customlogic/CustomLogicHost.h"
#include "platform/script/Variant.h"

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

} // namespace quendle::fennick
