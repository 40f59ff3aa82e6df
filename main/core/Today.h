#pragma once

#include <QDate>
#include <optional>

namespace quendle::core {

// Today's date as the program sees it: the system date, unless tests fix it.
QDate Today();
void SetTodayForTesting(std::optional<QDate> date);

} // namespace quendle::core
