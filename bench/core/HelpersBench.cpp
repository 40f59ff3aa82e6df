// The helpers every imported record goes through: date conversion, justification, the code page.
#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "platform/text/Windows1252.h"
#include "testsupport/BenchKeep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

using namespace quendle;

// Six shown dates are converted each pass, and the last pass's results are compared with the
// stored forms.
static void ConvertDateShownToStored(benchmark::State& state)
{
    // Covers a full date, a short one, a leap day, an out-of-range month and day, letters, and all
    // nines.
    const QString dates[] = {"05/15/2003", "1/2/03", "02/29/2000", "13/99/2003", "ab/cd/efgh", "99/99/9999"};
    // Two-digit years take the current century.
    const QString stored[] = {"20030515", "20030102", "20000229", "20031399", "", "99999999"};
    // "13/99/2003" must come back as "20031399" and "ab/cd/efgh" as an empty string, so the
    // conversion keeps numeric parts without range checks and yields empty for letters.
    std::array<QString, 6> converted;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            converted[i] = core::ConvertDate(dates[i], "M");
            bench::keep(converted[i]);
        }
    }
    // Six conversions per iteration.
    state.SetItemsProcessed(state.iterations() * 6);
    if (!std::equal(converted.begin(), converted.end(), stored))
        state.SkipWithError("a shown date was not converted to its stored form");
}
BENCHMARK(ConvertDateShownToStored);

static void ConvertDateStoredToShown(benchmark::State& state)
{
    // "19990230" must show as "02/99/1999": day 30 of February comes back as 99, while "20039999"
    // keeps both nines.
    const QString dates[] = {"20030515", "20039999", "19990230", "00000000"};
    const QString shown[] = {"05/15/2003", "99/99/2003", "02/99/1999", "00/00/0000"};
    std::array<QString, 4> converted;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            converted[i] = core::ConvertDate(dates[i], "D");
            bench::keep(converted[i]);
        }
    }
    // Four conversions per iteration.
    state.SetItemsProcessed(state.iterations() * 4);
    if (!std::equal(converted.begin(), converted.end(), shown))
        state.SkipWithError("a stored date was not converted to its shown form");
}
BENCHMARK(ConvertDateStoredToShown);

static void JustifyIdentifier(benchmark::State& state)
{
    // Blanks on both sides; the expected "0000012345" means they are dropped and zeros pad the
    // left to ten characters.
    const QString id = " 12345 ";
    QString justified;
    for (auto _ : state) {
        justified = core::strJustify(id, "Y", 10);
        bench::keep(justified);
    }
    if (justified != "0000012345")
        state.SkipWithError("the identifier was not justified with zeros to ten characters");
}
BENCHMARK(JustifyIdentifier);

static void DecodeRecord(benchmark::State& state)
{
    // A 3,339-byte record of 'A' with one byte 0xE9 at offset 100, which Windows-1252 maps to
    // U+00E9.
    QByteArray record(3339, 'A');
    record[100] = '\xE9';
    QString text;
    for (auto _ : state) {
        text = text::DecodeWindows1252(record);
        bench::keep(text);
    }
    // Throughput is counted in record bytes.
    state.SetBytesProcessed(state.iterations() * record.size());
    // The decoded text must have the same length, the accented character at 100, and 'A'
    // everywhere else.
    if (text.size() != record.size() || text[100] != QChar(0x00E9) || text.count(u'A') != record.size() - 1)
        state.SkipWithError("the record was not decoded character for character");
}
BENCHMARK(DecodeRecord);
