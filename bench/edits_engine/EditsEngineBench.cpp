// Hot paths of the engine's storage layer: field values, field writing and code lookups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/testkit/MetafileWriter.h"
#include "testsupport/BenchKeep.h"

using quendle::bench::keep;

using namespace trelka;

namespace {
// Builds the sample metafile image plus a 20,000-row code table indexed on its CODE column, so the
// lookup bench searches a large index; row i has the five-digit code and "Code i" as its name,
// e.g. i = 42 gives "00042" and "Code 42".
testkit::Bytes benchImage() {
    auto b = testkit::sampleMetafile();
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 20000; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%05d", i);
        rows.push_back({code, "Code " + std::to_string(i)});
    }
    b.addCodeTable("BIG.DBF", {{"CODE", 'C', 5}, {"NAME", 'C', 20}}, rows, {{"CODE", 0}});
    return b.build();
}

// A null value counts as a mismatch, so a field that reads as nothing fails the check instead of
// reaching strcmp.
bool same(const char* value, const char* expected) { return value && std::strcmp(value, expected) == 0; }

// Holds a metafile built from the bench image with one record allocated, filled and bound to the
// MAIN layout; record stays -1 until alloc writes the handle back.
struct Bound {
    TMetaFile m{benchImage(), nullptr};
    int32_t record = -1;
    // The record's values as read: the record type, the site and the first date.
    bool readsItsValues() {
        RecordLayouts& l = m.layouts();
        return same(l.fieldValue(10), "A") && same(l.fieldValue(30), "C010") &&
               same(l.fieldValue(40), "20050102");
    }
    // beginCall comes first, and update needs the handle that alloc writes into record; the layout
    // is bound only after the record holds its text.
    Bound() {
        m.errors().beginCall();
        m.records().alloc(104, record);
        // The text puts "A", "C010" and "20050102" where readsItsValues expects fields 10, 30 and
        // 40.
        m.records().update(record, "AOBRIEN    C010200501022222050102....");
        m.layouts().optInitRecordLayout(record, "MAIN", 0);
    }
};
}  // namespace

static void FieldValuesOfARecord(benchmark::State& state) {
    Bound b;
    const auto& fields = b.m.layouts().fields();
    int64_t read = 0, inUse = 0;
    // The in-use count is taken once, outside the timed loop, so the check expects iterations ×
    // inUse non-null reads.
    for (const auto& f : fields) inUse += f.inUse();
    for (auto _ : state) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].inUse()) {
                const char* value = b.m.layouts().fieldAccess(int32_t(i));
                keep(value);
                read += value != nullptr;
            }
    }
    if (read != state.iterations() * inUse || !b.readsItsValues())
        state.SkipWithError("a field of the record was not read, or not as the record holds it");
}
BENCHMARK(FieldValuesOfARecord);

// Six lookups per iteration, so the check expects six non-null values for each iteration.
static void FieldValueByLocalNumber(benchmark::State& state) {
    Bound b;
    int32_t locals[] = {10, 30, 40, 44, 50, 60};
    int64_t read = 0;
    for (auto _ : state)
        for (int32_t n : locals) {
            const char* value = b.m.layouts().fieldValue(n);
            keep(value);
            read += value != nullptr;
        }
    if (read != state.iterations() * 6 || !b.readsItsValues())
        state.SkipWithError("a field was not found by its number, or not read as the record holds it");
}
BENCHMARK(FieldValueByLocalNumber);

static void WriteDateThroughACode(benchmark::State& state) {
    Bound b;
    int32_t h = b.m.layouts().fieldHandle("DATE6", "S", "MAIN");
    int64_t refused = 0;
    for (auto _ : state) {
        // The same date is written on every iteration; any nonzero return is counted as a refusal.
        const int32_t rc = b.m.layouts().updateField(h, "072805", "D7");
        keep(rc);
        refused += rc != 0;
    }
    // The D7 date 07/28/05 stands in the field as 07/28/1905, read back in the general form.
    if (refused != 0 || !same(b.m.layouts().fieldAccess(h), "19050728"))
        state.SkipWithError("the date was not written into its field");
}
BENCHMARK(WriteDateThroughACode);

static void IndexedCodeLookup(benchmark::State& state) {
    Bound b;
    int i = 0;
    char key[8];
    int64_t missed = 0;
    std::optional<std::string> found;
    for (auto _ : state) {
        // The keys step by 7919 modulo 20000, which scatters them over the table: i = 0, 1, 3 give
        // "00000", "07919" and "03757". Because 7919 shares no factor with 20000, every code comes
        // up once before any repeats.
        std::snprintf(key, sizeof key, "%05d", (i++ * 7919) % 20000);
        found = b.m.index().strLookUp(key, "BIG.DBF.CODE", 1, 0, SeekExact);
        keep(found);
        missed += !found;
    }
    // Each code is in the table; the last one found is the row of the last code.
    const std::string name = "Code " + std::to_string(std::atoi(key));
    if (missed != 0 || !found || found->find(key) == std::string::npos ||
        found->find(name) == std::string::npos)
        state.SkipWithError("a code of the table was not found, or not its row");
}
BENCHMARK(IndexedCodeLookup);
