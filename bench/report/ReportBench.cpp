#include "platform/print/RecordingPrintSurface.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace quendle::report;

namespace {

// A landscape listing of many rows and fifteen columns, grouped, with sums.
ReportDefinition makeReport(int rows)
{
    ReportDefinition r("rptBench");
    r.setOrientation(Orientation::Landscape);
    r.addSection(SectionKind::ReportHeader, "Section4", 800).addLabel("lblTitle", {0, 0, 9000, 400}, "Bench");
    r.addSection(SectionKind::PageHeader, "Section2", 300).addLabel("Label1", {0, 0, 2000, 285}, "Group");
    Section& gh = r.addGroupHeader("Section6", 300, {"G"});
    gh.addTextBox("txtG", {0, 0, 2000, 285}, "G");
    Section& d = r.addSection(SectionKind::Detail, "Section1", 300);
    QStringList cols{"G"};
    for (int c = 0; c < 15; ++c) {
        cols << QStringLiteral("C%1").arg(c);
        d.addTextBox(QStringLiteral("t%1").arg(c), {c * 800, 0, 780, 285}, cols.last()).setAlignment(Alignment::Right);
    }
    Section& gf = r.addGroupFooter("Section7", 300);
    for (int c = 0; c < 15; ++c)
        gf.addFunction(QStringLiteral("s%1").arg(c), {c * 800, 0, 780, 285}, FunctionKind::Sum, cols[c + 1]);
    r.addSection(SectionKind::PageFooter, "Section3", 400).addLabel("lblPage", {0, 0, 3000, 285}, "Page %p of %P");
    DataTable data(cols);
    data.reserveRows(rows);
    for (int i = 0; i < rows; ++i) {
        QVariantList v{i / 100};
        for (int c = 0; c < 15; ++c)
            v << (i * 7 + c) % 1000;
        data.addRow(v);
    }
    r.setDataSource(std::move(data));
    return r;
}

void BM_Paginate(benchmark::State& state)
{
    const ReportDefinition r = makeReport(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Document doc = paginate(r);
        benchmark::DoNotOptimize(doc.pages.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Paginate)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    const Document doc = paginate(makeReport(40));
    QImage image(1100, 850, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        paintPage(p, doc.pages.front(), 100.0 / 1440, 100.0 / 1440);
    }
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_RecordListing(benchmark::State& state)
{
    for (auto _ : state) {
        quendle::print::RecordingPrintSurface p;
        for (int i = 0; i < state.range(0); ++i) {
            p.tab(5);
            p.printInline(QStringLiteral("Prompt %1:").arg(i));
            p.tab(35);
            p.print(QStringLiteral("value"));
        }
        p.endDoc();
        benchmark::DoNotOptimize(p.jobs().data());
    }
}
BENCHMARK(BM_RecordListing)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
