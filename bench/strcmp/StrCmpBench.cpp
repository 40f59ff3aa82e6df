// Comparison and Soundex costs of the string library over realistic surnames and given names.
#include "strcmp/Sorvald.h"
#include "testsupport/BenchKeep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Names of 4 to 15 letters, upper and mixed case, with near-miss spellings next to each other.
const char* const kNames[] = {
    "SMITH", "SMYTH", "JOHNSON", "JONSON", "JOHNSTON", "WILLIAMS", "WILLIAMSON", "BROWN",
    "BRAUN", "JONES", "GARCIA", "GARZA", "MILLER", "MUELLER", "DAVIS", "DAVIES",
    "RODRIGUEZ", "RODRIGUES", "MARTINEZ", "MARTINES", "HERNANDEZ", "FERNANDEZ", "LOPEZ", "LOPES",
    "GONZALEZ", "GONZALES", "WILSON", "WILLSON", "ANDERSON", "ANDERSEN", "THOMAS", "THOMPSON",
    "TAYLOR", "TAILOR", "MOORE", "MOOR", "JACKSON", "JAKSON", "MARTIN", "MARTYN",
    "LEE", "LEIGH", "PEREZ", "THOMPSEN", "WHITE", "WIGHT", "HARRIS", "HARRISON",
    "SANCHEZ", "SANCHES", "CLARK", "CLARKE", "RAMIREZ", "RAMIRES", "LEWIS", "LOUIS",
    "ROBINSON", "ROBINSEN", "WALKER", "WALKOWSKI", "YOUNG", "YOUNGER", "ALLEN", "ALLAN",
    "KOWALCZYK", "KOWALCZIK", "SZCZEPANSKI", "SCHEPANSKI", "MACDONALD", "MCDONALD", "OCONNOR", "O'CONNOR",
    "VANDERBILT", "VANDERBILDT", "CHRISTENSEN", "CHRISTIANSEN", "FITZGERALD", "FITZGERRALD", "Margaret", "Margarette",
    "Elizabeth", "Elisabeth", "Katherine", "Catherine", "Christopher", "Kristopher", "Jonathan", "Johnathan",
    "Stephanie", "Stefanie", "Alexander", "Alexandra", "Nicholas", "Nikolas", "Jennifer", "Jenifer",
    "Bartholomew", "Maximilian", "Gwendolyn", "Guadalupe", "Konstantinos", "Anastasia", "Evangeline", "Wilhelmina"};

constexpr std::size_t kCount = sizeof kNames / sizeof kNames[0];

// Every name against its neighbour (often a near-miss spelling) and against a name further
// down the list (usually unlike), so both match-heavy and sparse cases are timed.
struct Pair {
    const char* first;
    const char* second;
};

struct Pairs {
    Pair items[2 * kCount];
    Pairs()
    {
        for (std::size_t i = 0; i < kCount; ++i) {
            items[2 * i] = {kNames[i], kNames[(i + 1) % kCount]};
            items[2 * i + 1] = {kNames[i], kNames[(i + 37) % kCount]};
        }
    }
};

bool near(double value, double expected)
{
    return std::fabs(value - expected) < 1e-6;
}

// What is wrong with the scores of the pairs compared (empty when nothing): each from 0 to 1, the
// first pair's (SMITH, SMYTH) as its type gives it.
std::string misscored(const double* scores, std::size_t compared, std::uint32_t type)
{
    if (!std::all_of(scores, scores + compared, [](double s) { return s >= 0 && s <= 1; }))
        return "a score is not from 0 to 1";
    // Jaro, Jaro-Winkler and the three rescaled ones; exact and by parts only know they differ.
    const double smith[] = {0, 0.866667, 0.893333, 0.68, 0.84, 0.52};
    if (compared > 0 && (type < 6 ? !near(scores[0], smith[type]) : scores[0] >= 1))
        return "SMITH and SMYTH were not scored as the type scores them";
    return {};
}

// One comparison per iteration.
void BM_CRStrCmp(benchmark::State& state)
{
    static const Pairs pairs;
    const auto type = static_cast<std::uint32_t>(state.range(0));
    std::array<double, 2 * kCount> scores{};
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs.items[i];
        scores[i] = LINK_CRStrCmp(p.first, p.second, type);
        quendle::bench::keep(scores[i]);
        i = i + 1 == 2 * kCount ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
    const std::size_t compared = std::min<std::size_t>(std::size_t(state.iterations()), 2 * kCount);
    if (const std::string wrong = misscored(scores.data(), compared, type); !wrong.empty())
        state.SkipWithError(wrong.c_str());
}
BENCHMARK(BM_CRStrCmp)->DenseRange(0, 6)->ArgName("type");

void BM_Soundex(benchmark::State& state)
{
    char codes[kCount][5] = {};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LINK_Soundex(kNames[i], codes[i]));
        benchmark::ClobberMemory();
        i = (i + 1) % kCount;
    }
    state.SetItemsProcessed(state.iterations());
    // Each name's code: its first letter, then three digits; SMITH and SMYTH both S530.
    const std::size_t coded = std::min<std::size_t>(std::size_t(state.iterations()), kCount);
    for (std::size_t k = 0; k < coded; ++k) {
        const char* c = codes[k];
        if (std::strlen(c) != 4 || c[0] != std::toupper(static_cast<unsigned char>(kNames[k][0])) ||
            !std::all_of(c + 1, c + 4, [](char d) { return d >= '0' && d <= '9'; })) {
            state.SkipWithError("a name was not given its letter and three digits");
            return;
        }
    }
    if (coded >= 2 && (std::strcmp(codes[0], "S530") != 0 || std::strcmp(codes[1], "S530") != 0))
        state.SkipWithError("SMITH and SMYTH were not both coded S530");
}
BENCHMARK(BM_Soundex);

// Identifier comparison on nine-digit texts of equal length (the parts path of type 6).
void BM_IdentifierByParts(benchmark::State& state)
{
    const char* const ids[] = {"123456789", "123456798", "923456789", "123956789", "123456789", "987654321"};
    std::array<double, 6> scores{};
    std::size_t i = 0;
    for (auto _ : state) {
        scores[i % 6] = LINK_CRStrCmp(ids[i % 6], ids[(i + 1) % 6], 6);
        quendle::bench::keep(scores[i % 6]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    // The last two digits swapped cost a little; the first two parts both changed leave nothing.
    if (state.iterations() >= 6 && (!near(scores[0], 0.9625) || !near(scores[2], 0)))
        state.SkipWithError("the identifiers were not scored by the parts that differ");
}
BENCHMARK(BM_IdentifierByParts);

} // namespace
