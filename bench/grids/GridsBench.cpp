// The field grids of a case window at the dictionary's largest size (500 fields): setting a
// grid up, comparing two grids, and the model behind the table view over a filled grid.
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"

#include <benchmark/benchmark.h>

using namespace quendle::core;

namespace {

struct Dictionary {
    int FieldCount() const { return 500; }
    QString FieldName(int i) const { return QStringLiteral("Field") + QString::number(i); }
    QString FieldTitle(int i) const { return QStringLiteral("Title of field ") + QString::number(i); }
    int ItemNumber(int i) const { return 1000 + i; }
    bool IsTumorField(int i) const { return i % 5 != 0; }
    bool IsPatientField(int i) const { return i % 5 == 0; }
    QString PromptKind(int i) const { return i % 50 == 0 ? QStringLiteral("X") : QStringLiteral("S"); }
};

FieldGrid filledGrid(bool changeEvery7th)
{
    FieldGrid g(QStringLiteral("GridNum1"));
    FillTumorFieldGrid(g, true, Dictionary{});
    for (int r = 1; r < g.rows(); ++r)
        g.setText(r, FieldGridColumn::Value,
                  (changeEvery7th && r % 7 == 0) ? QStringLiteral("other") : QString::number(r % 13));
    return g;
}

} // namespace

static void FillTumorFieldGrid500(benchmark::State& state)
{
    const Dictionary dict;
    FieldGrid g(QStringLiteral("GridNum1"));
    for (auto _ : state) {
        FillTumorFieldGrid(g, true, dict);
        benchmark::DoNotOptimize(g.rows());
    }
}
BENCHMARK(FillTumorFieldGrid500);

static void LoadCompareGrid500(benchmark::State& state)
{
    const FieldGrid a = filledGrid(false);
    const FieldGrid b = filledGrid(true);
    const Dictionary dict;
    for (auto _ : state) {
        FieldGrid matched(QStringLiteral("grdmatch"), 1, 5, 0, 0);
        FieldGrid unmatched(QStringLiteral("grdUnMatch"), 1, 5, 0, 0);
        QStringList missing;
        LoadCompareGrid(a, b, matched, unmatched, missing, dict);
        benchmark::DoNotOptimize(matched.rows());
    }
    state.SetItemsProcessed(state.iterations() * (a.rows() - 1));
}
BENCHMARK(LoadCompareGrid500);

static void SelectRowsShiftRange(benchmark::State& state)
{
    FieldGrid g = filledGrid(false);
    for (auto _ : state)
        SelectRows(g, 1, g.rows() - 1, 1);
}
BENCHMARK(SelectRowsShiftRange);

static void TableModelReadsAFilledGrid(benchmark::State& state)
{
    FieldGrid g = filledGrid(false);
    FieldGridTableModel model(g);
    for (auto _ : state) {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < 2; ++c) {
                const QModelIndex index = model.index(r, c);
                benchmark::DoNotOptimize(model.data(index));
                benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
            }
    }
}
BENCHMARK(TableModelReadsAFilledGrid);
