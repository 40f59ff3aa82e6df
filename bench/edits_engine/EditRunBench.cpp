// Batch runs of the demo metafile's largest edit set over generated abstracts, with the
// memory the process holds before and after (it must not grow from run to run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "edits_engine/runs/TMetaFile.h"

using namespace trelka;

namespace {

constexpr int kRecords = 10000;
// What the set finds in them: messages, and abstracts with at least one.
constexpr int64_t kMessagesPerRun = 16187;
constexpr int64_t kFlaggedPerRun = 8593;

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

// Abstracts of the demo layout: mostly valid, with some invalid codes, dates out of order and
// blank fields, so that the run takes every path.
std::vector<std::string> generate(RecordLayouts& layouts) {
    std::map<int32_t, std::pair<int32_t, int32_t>> at;  // item -> start, length
    for (const auto& f : layouts.fields())
        if (f.inUse() && f.layoutNumber == 1) at[f.localNumber] = {f.start, f.length};
    std::mt19937 rng(20260115);
    auto pick = [&](std::initializer_list<const char*> values) {
        auto it = values.begin();
        std::advance(it, rng() % values.size());
        return std::string(*it);
    };
    std::vector<std::string> out;
    out.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::string r(800, ' ');
        auto put = [&](int32_t item, const std::string& v) {
            auto [start, length] = at.at(item);
            r.replace(size_t(start - 1), v.size(), v.substr(0, size_t(length)));
        };
        int birthYear = 1920 + int(rng() % 80), dxYear = birthYear + 5 + int(rng() % 20);
        if (dxYear > 2024) dxYear = 2024;
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", birthYear, 1 + int(rng() % 12), 1 + int(rng() % 28));
        put(240, date);
        std::snprintf(date, sizeof date, "%04d%02d%02d", dxYear, 1 + int(rng() % 12), 1 + int(rng() % 28));
        put(390, date);
        std::snprintf(date, sizeof date, "%04d%02d%02d", dxYear + 1, 1 + int(rng() % 12), 1 + int(rng() % 28));
        put(1750, date);
        char age[8];
        std::snprintf(age, sizeof age, "%03d", dxYear - birthYear);
        put(230, rng() % 10 ? age : "999");
        put(10, pick({"A", "A", "A", "C", "X"}));
        put(30, pick({"1", "2", "2", "9"}));
        put(20, "000" + std::to_string(10000 + i));
        put(220, pick({"1", "2", "2", "1", "7"}));
        put(160, pick({"01", "02", "04", "99", "55"}));
        put(190, pick({"0", "0", "1", "9"}));
        put(150, pick({"1", "2", "3", "9"}));
        put(380, "00");
        char site[8];
        std::snprintf(site, sizeof site, "C%03d", int(rng() % 820));
        put(400, rng() % 3 ? "C509" : site);
        put(410, pick({"0", "1", "2", "9"}));
        put(522, pick({"8500", "8140", "8000", "9861", "8070"}));
        put(523, pick({"3", "3", "2", "3"}));
        put(440, pick({"1", "2", "3", "9", " "}));
        put(490, pick({"1", "1", "2", "8"}));
        put(500, pick({"1", "1", "4"}));
        put(610, pick({"00", "01", "02"}));
        put(1760, pick({"1", "4", "4"}));
        out.push_back(std::move(r));
    }
    return out;
}

struct Demo {
    TMetaFile m{QUENDLE_DEMO_METAFILE, nullptr, 0, nullptr};
    int32_t record = -1;
    int32_t set = 0;
    std::vector<std::string> cases;
    Demo() {
        m.errors().beginCall();
        m.records().alloc(6000, record);
        m.layouts().optInitRecordLayout(record, "Quendle Record A", 0);
        int32_t status = 0;
        m.edits().loadEditSet(set, "Quendle Demo - Codes and Dates", status, 1);
        cases = generate(m.layouts());
    }
};

}  // namespace

// One iteration runs the set over all 10,000 abstracts.
static void BatchRunOfTheLargestDemoSet(benchmark::State& state) {
    Demo d;
    int64_t messages = 0, refused = 0, flagged = 0;
    long before = 0;
    bool first = true;
    for (auto _ : state) {
        for (const auto& c : d.cases) {
            d.m.errors().beginCall();
            refused += d.m.records().update(d.record, c.c_str()) != 0;
            int32_t count = 0;
            refused += d.m.edits().runBatch(d.set, 1 | 2, count, 0, nullptr) != 0;
            messages += count;
            flagged += count > 0;
        }
        if (first) {  // after one full pass, every cache and pool has its working size
            state.PauseTiming();
            before = residentKb();
            first = false;
            state.ResumeTiming();
        }
    }
    // The generated abstracts are the same in every run (a fixed seed): so are the set's messages.
    if (refused != 0) {
        state.SkipWithError("the engine refused a record or a run of the set");
    } else if (messages != state.iterations() * kMessagesPerRun ||
               flagged != state.iterations() * kFlaggedPerRun) {
        state.SkipWithError("the set did not give the generated abstracts their messages");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["records/s"] = benchmark::Counter(double(state.iterations() * kRecords), benchmark::Counter::kIsRate);
    state.counters["messages/record"] = double(messages) / double(state.iterations() * kRecords);
    state.counters["rss_growth_kb"] = double(residentKb() - before);
}
BENCHMARK(BatchRunOfTheLargestDemoSet)->Unit(benchmark::kMillisecond)->Iterations(3);
