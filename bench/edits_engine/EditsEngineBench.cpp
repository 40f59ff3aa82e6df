// Hot paths of the engine's storage layer: field values, field writing and code lookups.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/testkit/MetafileWriter.h"

using namespace trelka;

namespace {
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

struct Bound {
    TMetaFile m{benchImage(), nullptr};
    int32_t record = -1;
    Bound() {
        m.errors().beginCall();
        m.records().alloc(104, record);
        m.records().update(record, "AOBRIEN    C010200501022222050102....");
        m.layouts().optInitRecordLayout(record, "MAIN", 0);
    }
};
}  // namespace

static void FieldValuesOfARecord(benchmark::State& state) {
    Bound b;
    const auto& fields = b.m.layouts().fields();
    for (auto _ : state) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].inUse()) benchmark::DoNotOptimize(b.m.layouts().fieldAccess(int32_t(i)));
    }
}
BENCHMARK(FieldValuesOfARecord);

static void FieldValueByLocalNumber(benchmark::State& state) {
    Bound b;
    int32_t locals[] = {10, 30, 40, 44, 50, 60};
    for (auto _ : state)
        for (int32_t n : locals) benchmark::DoNotOptimize(b.m.layouts().fieldValue(n));
}
BENCHMARK(FieldValueByLocalNumber);

static void WriteDateThroughACode(benchmark::State& state) {
    Bound b;
    int32_t h = b.m.layouts().fieldHandle("DATE6", "S", "MAIN");
    for (auto _ : state) benchmark::DoNotOptimize(b.m.layouts().updateField(h, "072805", "D7"));
}
BENCHMARK(WriteDateThroughACode);

static void IndexedCodeLookup(benchmark::State& state) {
    Bound b;
    int i = 0;
    char key[8];
    for (auto _ : state) {
        std::snprintf(key, sizeof key, "%05d", (i++ * 7919) % 20000);
        benchmark::DoNotOptimize(b.m.index().strLookUp(key, "BIG.DBF.CODE", 1, 0, SeekExact));
    }
}
BENCHMARK(IndexedCodeLookup);
