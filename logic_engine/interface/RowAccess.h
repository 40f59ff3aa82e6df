#pragma once

#include "platform/customlogic/CustomLogicHost.h"
#include "platform/script/Variant.h"

#include <cstdint>
#include <limits>

namespace quendle::fennick {

// Names equal ignoring case, as the rows' own lookup compares them; ASCII is compared here and
// anything else is left to the full comparison, so that the answer stays the same.
inline bool sameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    const char16_t* x = reinterpret_cast<const char16_t*>(a.utf16());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.utf16());
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t p = x[i], q = y[i];
        if (p == q)
            continue;
        if (p >= 0x80 || q >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (p >= u'A' && p <= u'Z')
            p = char16_t(p + 32);
        if (q >= u'A' && q <= u'Z')
            q = char16_t(q + 32);
        if (p != q)
            return false;
    }
    return true;
}
// Index of a column, ignoring case; -1 when absent (the rows' own lookup, cheaper).
inline int columnOf(const customlogic::Table& rows, const QString& name)
{
    for (qsizetype i = 0; i < rows.columns.size(); ++i)
        if (sameName(rows.columns[i], name))
            return static_cast<int>(i);
    return -1;
}

// Reading and writing audit-shaped rows by column name.
inline Variant cell(const customlogic::Table& rows, int r, const QString& column)
{
    const int c = columnOf(rows, column);
    if (c < 0 || r < 0 || r >= int(rows.rows.size()) || c >= int(rows.rows[size_t(r)].size()))
        return Variant();
    return rows.rows[size_t(r)][size_t(c)];
}
// The value as text, Null and Empty as "".
inline QString cellText(const customlogic::Table& rows, int r, const QString& column)
{
    return vb::textOf(cell(rows, r, column));
}
inline void setCell(customlogic::Table& rows, int r, const QString& column, Variant v)
{
    const int c = columnOf(rows, column);
    if (c < 0) {
        rows.set(r, column, std::move(v));
        return;
    }
    auto& row = rows.rows.at(size_t(r));
    if (int(row.size()) <= c)
        row.resize(size_t(rows.columns.size()));
    row[size_t(c)] = std::move(v);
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
