#include "main/core/Today.h"

namespace quendle::core {

namespace {
std::optional<QDate>& fixedToday()
{
    static std::optional<QDate> d;
    return d;
}
} // namespace

QDate Today()
{
    return fixedToday() ? *fixedToday() : QDate::currentDate();
}

void SetTodayForTesting(std::optional<QDate> date)
{
    fixedToday() = date;
}

} // namespace quendle::core
