#pragma once

#include <QLatin1Char>
#include <QString>
#include <cstdint>
#include <random>

namespace quendle::dataobjects::testkit {

// mt19937's sequence is fixed by the standard, so generated data is the same on every platform.
struct Rng {
    explicit Rng(std::uint32_t seed) : g(seed) {}
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(g() % static_cast<std::uint32_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(double p) { return p > 0 && (g() / 4294967296.0) < p; }
    std::mt19937 g;
};

// A date as stored: yyyymmdd.
inline QString storedDate(int year, int month, int day)
{
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

} // namespace quendle::dataobjects::testkit
