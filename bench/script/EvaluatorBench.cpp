// Condition evaluation as the consolidation directives do it: one short expression per candidate
// row and piece, and now and then a long list expanded from a range of codes.
#include "platform/script/Evaluator.h"
#include "testsupport/BenchKeep.h"

#include <benchmark/benchmark.h>

namespace {

void ShortCondition(benchmark::State& state)
{
    const quendle::script::Evaluator ev;
    const QString text = QStringLiteral("\"4\"=1 OR \"4\"=3 OR \"4\"=4");
    bool held = false;
    for (auto _ : state) {
        held = ev.holds(text);
        quendle::bench::keep(held);
    }
    if (!held)
        state.SkipWithError("the condition's last term holds, but the condition did not");
}
BENCHMARK(ShortCondition);

void MidCondition(benchmark::State& state)
{
    const quendle::script::Evaluator ev;
    const QString text = QStringLiteral("MID(\"C509\",1,3)=\"C50\" AND NOT \"2\"=\"1\"");
    bool held = false;
    for (auto _ : state) {
        held = ev.holds(text);
        quendle::bench::keep(held);
    }
    if (!held)
        state.SkipWithError("both terms of the condition hold, but the condition did not");
}
BENCHMARK(MidCondition);

void ExpandedRange(benchmark::State& state)
{
    const quendle::script::Evaluator ev;
    QString text = QStringLiteral("\"8999\"=8000");
    for (int k = 8001; k < 8000 + state.range(0); ++k)
        text += QStringLiteral(" OR \"8999\"=") + QString::number(k);
    bool held = false;
    for (auto _ : state) {
        held = ev.holds(text);
        quendle::bench::keep(held);
    }
    state.SetComplexityN(state.range(0));
    // 8999 is in the range of 1000 codes from 8000, not in the range of 100.
    if (held != (8999 < 8000 + state.range(0)))
        state.SkipWithError("the code was not found in the range just when the range holds it");
}
BENCHMARK(ExpandedRange)->Arg(100)->Arg(1000);

} // namespace
