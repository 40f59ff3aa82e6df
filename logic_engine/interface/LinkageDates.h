#pragma once

#include <QString>

#include <cstdint>

namespace quendle::fennick {

// The month distance of two yyyymmdd date texts (interval "m": the difference of
// year * 12 + month, day ignored, absolute). 99999999 when either year is "9999" or either month
// "99". A day "99" becomes "15" in the caller's text. A text that makes no calendar date raises
// 13; an interval other than "m" raises 5.
std::int32_t MonthsBetween(const QString& interval, QString& first, QString& second);

} // namespace quendle::fennick
