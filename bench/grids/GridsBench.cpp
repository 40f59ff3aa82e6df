// The field grids of a case window at the dictionary's largest size (500 fields): setting a
// grid up, comparing two grids, and the model behind the table view over a filled grid.
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"
#include "testsupport/BenchKeep.h"

#include <benchmark/benchmark.h>

using namespace quendle::core;

namespace {

struct Dictionary {
    int FieldCount() const { return 500; }
    QString FieldName(int i) const { return QStringLiteral("Field") + QString::number(i); }
    QString FieldTitle(int i) const { return QStringLiteral("Title of field ") + QString::number(i); }
    int ItemNumber(int i) const { return 1000 + i; }
    // 400 tumour fields, none of them of prompting "X".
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

// The grid's rows: the header and one per tumour field.
constexpr int kTumorGridRows = 1 + 400;

} // namespace

static void FillTumorFieldGrid500(benchmark::State& state)
{
    const Dictionary dict;
    FieldGrid g(QStringLiteral("GridNum1"));
    for (auto _ : state) {
        FillTumorFieldGrid(g, true, dict);
        benchmark::DoNotOptimize(g.rows());
    }
    if (g.rows() != kTumorGridRows || g.text(kTumorGridRows - 1, FieldGridColumn::Name) != "Field499")
        state.SkipWithError("the grid does not list every tumour field");
}
BENCHMARK(FillTumorFieldGrid500);

static void LoadCompareGrid500(benchmark::State& state)
{
    const FieldGrid a = filledGrid(false);
    const FieldGrid b = filledGrid(true);
    const Dictionary dict;
    int matchedRows = 0, unmatchedRows = 0;
    qsizetype missingFields = 0;
    for (auto _ : state) {
        FieldGrid matched(QStringLiteral("grdmatch"), 1, 5, 0, 0);
        FieldGrid unmatched(QStringLiteral("grdUnMatch"), 1, 5, 0, 0);
        QStringList missing;
        LoadCompareGrid(a, b, matched, unmatched, missing, dict);
        matchedRows = matched.rows();
        unmatchedRows = unmatched.rows();
        missingFields = missing.size();
        quendle::bench::keep(matchedRows);
    }
    state.SetItemsProcessed(state.iterations() * (a.rows() - 1));
    // Every 7th field differs (57 of the 400); none is empty in both. Each result has its header row.
    if (a.rows() != kTumorGridRows || matchedRows != 1 + 400 - 57 || unmatchedRows != 1 + 57 || missingFields != 0)
        state.SkipWithError("the fields were not sorted into matched and unmatched");
}
BENCHMARK(LoadCompareGrid500);

static void SelectRowsShiftRange(benchmark::State& state)
{
    FieldGrid g = filledGrid(false);
    for (auto _ : state)
        SelectRows(g, 1, g.rows() - 1, 1);
    int marked = 0;
    for (int r = 1; r < g.rows(); ++r)
        marked += g.text(r, FieldGridColumn::Marked) == "X";
    if (g.rows() != kTumorGridRows || marked != kTumorGridRows - 1)
        state.SkipWithError("the range did not mark every field row");
}
BENCHMARK(SelectRowsShiftRange);

static void TableModelReadsAFilledGrid(benchmark::State& state)
{
    FieldGrid g = filledGrid(false);
    FieldGridTableModel model(g);
    QVariant lastValue;
    for (auto _ : state) {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < 2; ++c) {
                const QModelIndex index = model.index(r, c);
                lastValue = model.data(index);
                quendle::bench::keep(lastValue);
                benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
            }
    }
    // The header row is the view's: the model's last row is field row 400, its value 400 % 13.
    if (model.rowCount() != kTumorGridRows - 1 || lastValue.toString() != QString::number(400 % 13))
        state.SkipWithError("the model does not show the grid's field rows and values");
}
BENCHMARK(TableModelReadsAFilledGrid);
