/*
 * Builds a grouped landscape report over generated rows, then times three things: laying it out
 * into pages for 1,000 and 50,000 rows, painting its first page into an image, and writing a
 * two-column listing through a recording print surface. Each benchmark keeps the result of its
 * last iteration and checks it after timing. The pagination benchmark checks it with misprinted,
 * which counts detail and footer bands and reads the page-number labels. The paint benchmark looks
 * for any non-white pixel. The listing benchmark checks the single job's line count and first
 * line, and a failed check ends the run with SkipWithError.
 */
#include "platform/print/RecordingPrintSurface.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <optional>

using namespace quendle::report;

namespace {

// A landscape listing of many rows and fifteen columns, grouped, with sums.
ReportDefinition makeReport(int rows)
{
    ReportDefinition r("rptBench");
    r.setOrientation(Orientation::Landscape);
    r.addSection(SectionKind::ReportHeader, "Section4", 800).addLabel("lblTitle", {0, 0, 9000, 400}, "Bench");
    r.addSection(SectionKind::PageHeader, "Section2", 300).addLabel("Label1", {0, 0, 2000, 285}, "Group");
    // The group header breaks on column "G", so a new group starts wherever the value of G
    // changes.
    Section& gh = r.addGroupHeader("Section6", 300, {"G"});
    gh.addTextBox("txtG", {0, 0, 2000, 285}, "G");
    Section& d = r.addSection(SectionKind::Detail, "Section1", 300);
    // cols holds "G" followed by C0 to C14. Detail box c sits at x = c * 800 with width 780, so
    // the fifteen boxes span 0 to 11980.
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
        // G is i / 100, so rows 0 to 99 form group 0 and rows 100 to 199 form group 1: 1,000 rows
        // give 10 groups and 50,000 give 500.
        QVariantList v{i / 100};
        for (int c = 0; c < 15; ++c)
            v << (i * 7 + c) % 1000;
        data.addRow(v);
    }
    r.setDataSource(std::move(data));
    return r;
}

// What is wrong with a document laid out from makeReport(rows) (empty when nothing): every row
// printed once in a detail band, a group footer for every hundred rows, the last page numbered
// as the last of all.
std::string misprinted(const Document& doc, int rows)
{
    int details = 0, footers = 0;
    for (const Page& page : doc.pages) {
        details += page.count(QStringLiteral("Section1"));
        footers += page.count(QStringLiteral("Section7"));
    }
    const QStringList numbers = doc.textsOf(QStringLiteral("lblPage"));
    // This is the text the last page's label must show, for example "Page 25 of 25" in a 25-page
    // document.
    const QString last = QStringLiteral("Page %1 of %1").arg(doc.pageCount());
    if (details != rows)
        return "the rows were not each printed once";
    // Rounds up to whole groups: 1,000 rows need 10 footers and 1,050 rows would need 11.
    if (footers != (rows + 99) / 100)
        return "a group did not end with its sums";
    // At least two pages are required, and there must be exactly one lblPage text per page.
    if (doc.pageCount() < 2 || numbers.size() != doc.pageCount() || numbers.last() != last)
        return "the pages were not numbered as " + last.toStdString();
    return {};
}

void BM_Paginate(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const ReportDefinition r = makeReport(rows);
    Document doc;
    for (auto _ : state) {
        // Reassigned on each iteration, so after the loop doc holds the last layout, which is the
        // one checked.
        doc = paginate(r);
        benchmark::DoNotOptimize(doc.pages.data());
    }
    // Reports throughput as rows laid out: iterations times the row count.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (const std::string wrong = misprinted(doc, rows); !wrong.empty())
        state.SkipWithError(wrong.c_str());
}
BENCHMARK(BM_Paginate)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name};
    // Painting into a QImage here runs under a QGuiApplication, so one is created once if none
    // exists and kept in the static.
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    const Document doc = paginate(makeReport(40));
    QImage image(1100, 850, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        // A scale of 100/1440 maps 1440 report units to 100 pixels, so the 1100 x 850 image covers
        // 15840 x 12240 units.
        paintPage(p, doc.pages.front(), 100.0 / 1440, 100.0 / 1440);
    }
    // Some ink on the page; the search stops at the first pixel found.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = line[x] != qRgb(255, 255, 255);
    }
    if (!inked)
        state.SkipWithError("the page was painted blank");
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_RecordListing(benchmark::State& state)
{
    std::optional<quendle::print::RecordingPrintSurface> printer;
    for (auto _ : state) {
        // emplace replaces the surface on each iteration, so jobs do not pile up across rounds and
        // the last surface is left for the check.
        quendle::print::RecordingPrintSurface& p = printer.emplace();
        for (int i = 0; i < state.range(0); ++i) {
            p.tab(5);
            p.printInline(QStringLiteral("Prompt %1:").arg(i));
            p.tab(35);
            p.print(QStringLiteral("value"));
        }
        p.endDoc();
        benchmark::DoNotOptimize(p.jobs().data());
    }
    // One job of every line, the prompt and its value on each.
    qint64 lines = 0;
    if (printer && printer->jobs().size() == 1)
        for (const quendle::print::PrintedPage& page : printer->jobs().front().pages)
            lines += qint64(page.lines.size());
    // When the job count is not one, lines stays 0 and the first test already fails, so the job
    // and page are dereferenced only once lines equals the row count.
    if (lines != state.range(0) || printer->jobs().front().pages.front().lines.front().text() != "Prompt 0: value")
        state.SkipWithError("the listing did not print each line in one job");
}
BENCHMARK(BM_RecordListing)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
