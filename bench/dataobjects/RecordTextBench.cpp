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

// The checks below state what a record's text and values must be from the values the generator
// put in, apart from the parsing and building they check.

// A value the generator put in as a record's text reads back: numbers ("Y") with the zeros their
// field pads them with; the generator's values carry no blanks at either end.
QString storedForm(int i, const QString& given)
{
    if (!given.isEmpty() && layout().DataType(i) == QLatin1String("Y"))
        return given.rightJustified(layout().FieldLength(i), QLatin1Char('0'));
    return given;
}

// The same value as its field carries it in the text: a date (yyyymmdd) as MMDDYYYY, "R"
// right-justified and the rest left-justified in blanks.
QString fieldText(int i, const QString& given)
{
    const QString stored = storedForm(i, given);
    const int length = layout().FieldLength(i);
    if (layout().IsDate(i) && !stored.isEmpty())
        return stored.mid(4, 2) + stored.mid(6, 2) + stored.left(4);
    if (layout().DataType(i) == QLatin1String("R"))
        return stored.rightJustified(length, QLatin1Char(' '));
    return stored.leftJustified(length, QLatin1Char(' '));
}

QString projectIdsText(const FieldValues& given)
{
    return given.projectIds.leftJustified(NAACCRInfo::ProjectIdCount, QLatin1Char(' '));
}

// The values a whole record's text reads back as: "" where the generator put nothing, Null for a
// field without a place in the text.
FieldValues expectedValues(const FieldValues& given)
{
    FieldValues expected(layout().FieldCount());
    for (int i = 1; i <= layout().FieldCount(); ++i)
        if (layout().IsPositioned(i))
            expected.set(i, storedForm(i, given.text(i)));
    expected.projectIds = projectIdsText(given);
    return expected;
}

// The record text of kind 1 (A) that carries the values; the generator puts the record type and
// version in as fields.
QString expectedText(const FieldValues& given)
{
    QString text(layout().RecordLengthA(), QLatin1Char(' '));
    for (int i = 1; i <= layout().FieldCount(); ++i)
        if (layout().IsPositioned(i))
            text.replace(layout().FieldStart(i) - 1, layout().FieldLength(i), fieldText(i, given.text(i)));
    text.replace(layout().ProjectIDsStart() - 1, NAACCRInfo::ProjectIdCount, projectIdsText(given));
    return text;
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
    if (parsed != expectedValues(recs[parsedRecord].given))
        state.SkipWithError("the record's text did not parse to the values the generator put in");
}
BENCHMARK(ParseRecord);

void BuildRecord(benchmark::State& state)
{
    const auto& recs = records().records;
    size_t k = 0, builtRecord = 0;
    QString built;
    for (auto _ : state) {
        built = buildRecordText(layout(), recs[k].given, 1);
        quendle::bench::keep(built);
        builtRecord = k;
        k = (k + 1) % recs.size();
    }
    if (built != expectedText(recs[builtRecord].given))
        state.SkipWithError("the values the generator put in did not build the text that carries them");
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
