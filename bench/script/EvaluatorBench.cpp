// Condition evaluation as the consolidation directives do it: one short expression per candidate
// row and piece, and now and then a long list expanded from a range of codes.
#include "platform/script/Evaluator.h"

#include <benchmark/benchmark.h>

namespace {

void ShortCondition(benchmark::State& state)
{
    const quendle::script::Evaluator ev;
    const QString text = QStringLiteral("\"4\"=1 OR \"4\"=3 OR \"4\"=4");
    for (auto _ : state)
        benchmark::DoNotOptimize(ev.holds(text));
}
BENCHMARK(ShortCondition);

void MidCondition(benchmark::State& state)
{
    const quendle::script::Evaluator ev;
    const QString text = QStringLiteral("MID(\"C509\",1,3)=\"C50\" AND NOT \"2\"=\"1\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(ev.holds(text));
}
BENCHMARK(MidCondition);

void ExpandedRange(benchmark::State& state)
{
    const quendle::script::Evaluator ev;
    QString text = QStringLiteral("\"8999\"=8000");
    for (int k = 8001; k < 8000 + state.range(0); ++k)
        text += QStringLiteral(" OR \"8999\"=") + QString::number(k);
    for (auto _ : state)
        benchmark::DoNotOptimize(ev.holds(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ExpandedRange)->Arg(100)->Arg(1000);

} // namespace
