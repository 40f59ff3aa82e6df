// Record texts over the delivered layout: what an import or extract does per record.

#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordText.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "testsupport/DeliveredLayout.h"

#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace quendle::dataobjects;
using namespace quendle::dataobjects::testkit;

namespace {

const NAACCRInfo& layout()
{
    static const NAACCRInfo info = quendle::testsupport::deliveredLayout();
    return info;
}

const GeneratedFile& records()
{
    static const GeneratedFile f = [] {
        GeneratorOptions o;
        o.patients = 200;
        o.fillAllFields = true;
        return generateRecordFile(layout(), o);
    }();
    return f;
}

void ParseRecord(benchmark::State& state)
{
    const auto& recs = records().records;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseRecordText(layout(), recs[k].text));
        k = (k + 1) % recs.size();
    }
}
BENCHMARK(ParseRecord);

void BuildRecord(benchmark::State& state)
{
    const auto& recs = records().records;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildRecordText(layout(), recs[k].values, 1));
        k = (k + 1) % recs.size();
    }
}
BENCHMARK(BuildRecord);

void IndexOfField(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(layout().IndexOfField(QStringLiteral("histtypeicdo3")));
}
BENCHMARK(IndexOfField);

void SplitAndJoinTexts(benchmark::State& state)
{
    TextItems items;
    const QString text = layout().JoinTextFields(items);
    for (auto _ : state) {
        layout().SplitTextFields(text, items);
        benchmark::DoNotOptimize(layout().JoinTextFields(items));
    }
}
BENCHMARK(SplitAndJoinTexts);

} // namespace
