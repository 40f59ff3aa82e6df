// The helpers every imported record goes through: date conversion, justification, the code page.
#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "platform/text/Windows1252.h"

#include <benchmark/benchmark.h>

using namespace quendle;

static void ConvertDateShownToStored(benchmark::State& state)
{
    const QString dates[] = {"05/15/2003", "1/2/03", "02/29/2000", "13/99/2003", "ab/cd/efgh", "99/99/9999"};
    for (auto _ : state) {
        for (const QString& d : dates)
            benchmark::DoNotOptimize(core::ConvertDate(d, "M"));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(ConvertDateShownToStored);

static void ConvertDateStoredToShown(benchmark::State& state)
{
    const QString dates[] = {"20030515", "20039999", "19990230", "00000000"};
    for (auto _ : state) {
        for (const QString& d : dates)
            benchmark::DoNotOptimize(core::ConvertDate(d, "D"));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(ConvertDateStoredToShown);

static void JustifyIdentifier(benchmark::State& state)
{
    const QString id = " 12345 ";
    for (auto _ : state)
        benchmark::DoNotOptimize(core::strJustify(id, "Y", 10));
}
BENCHMARK(JustifyIdentifier);

static void DecodeRecord(benchmark::State& state)
{
    QByteArray record(3339, 'A');
    record[100] = '\xE9';
    for (auto _ : state)
        benchmark::DoNotOptimize(text::DecodeWindows1252(record));
    state.SetBytesProcessed(state.iterations() * record.size());
}
BENCHMARK(DecodeRecord);
