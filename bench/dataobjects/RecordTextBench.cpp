// Record texts over the delivered layout: what an import or extract does per record.

#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordText.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "testsupport/BenchKeep.h"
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
    size_t k = 0, parsedRecord = 0;
    FieldValues parsed;
    for (auto _ : state) {
        parsed = parseRecordText(layout(), recs[k].text);
        quendle::bench::keep(parsed);
        parsedRecord = k;
        k = (k + 1) % recs.size();
    }
    if (parsed != recs[parsedRecord].values)
        state.SkipWithError("the record's text did not parse to the values it was made from");
}
BENCHMARK(ParseRecord);

void BuildRecord(benchmark::State& state)
{
    const auto& recs = records().records;
    size_t k = 0, builtRecord = 0;
    QString built;
    for (auto _ : state) {
        built = buildRecordText(layout(), recs[k].values, 1);
        quendle::bench::keep(built);
        builtRecord = k;
        k = (k + 1) % recs.size();
    }
    if (built != recs[builtRecord].text)
        state.SkipWithError("the record's values did not build the text they were read from");
}
BENCHMARK(BuildRecord);

void IndexOfField(benchmark::State& state)
{
    int index = 0;
    for (auto _ : state) {
        index = layout().IndexOfField(QStringLiteral("histtypeicdo3"));
        quendle::bench::keep(index);
    }
    if (index <= 0 || layout().FieldName(index).compare(QStringLiteral("HistTypeICDO3"), Qt::CaseInsensitive) != 0)
        state.SkipWithError("the field was not found by its name in small letters");
}
BENCHMARK(IndexOfField);

void SplitAndJoinTexts(benchmark::State& state)
{
    TextItems items;
    const QString text = layout().JoinTextFields(items);
    int filled = 0;
    QString joined;
    for (auto _ : state) {
        filled = layout().SplitTextFields(text, items);
        joined = layout().JoinTextFields(items);
        quendle::bench::keep(joined);
    }
    if (filled != layout().TextFieldCount() || filled == 0 || joined != text)
        state.SkipWithError("the long texts did not split and join back to the same text");
}
BENCHMARK(SplitAndJoinTexts);

} // namespace
