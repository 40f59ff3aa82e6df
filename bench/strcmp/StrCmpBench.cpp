// Comparison and Soundex costs of the string library over realistic surnames and given names.
#include "strcmp/Sorvald.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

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

// One comparison per iteration.
void BM_CRStrCmp(benchmark::State& state)
{
    static const Pairs pairs;
    const auto type = static_cast<std::uint32_t>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs.items[i];
        benchmark::DoNotOptimize(LINK_CRStrCmp(p.first, p.second, type));
        i = i + 1 == 2 * kCount ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CRStrCmp)->DenseRange(0, 6)->ArgName("type");

void BM_Soundex(benchmark::State& state)
{
    char code[5];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LINK_Soundex(kNames[i], code));
        benchmark::ClobberMemory();
        i = (i + 1) % kCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Soundex);

// Identifier comparison on nine-digit texts of equal length (the parts path of type 6).
void BM_IdentifierByParts(benchmark::State& state)
{
    const char* const ids[] = {"123456789", "123456798", "923456789", "123956789", "123456789", "987654321"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LINK_CRStrCmp(ids[i % 6], ids[(i + 1) % 6], 6));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdentifierByParts);

} // namespace
