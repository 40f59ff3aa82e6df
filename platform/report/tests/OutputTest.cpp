#include "platform/error/AppError.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "platform/ui/Prompter.h"
#include "testsupport/FileModes.h"
#include "testsupport/PdfPrinter.h"
#include "testsupport/QtPrinters.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::report;

namespace {

Document sampleDocument(Orientation orientation, int rows)
{
    ReportDefinition r("rptSample");
    r.setTitle("Sample Report");
    r.setOrientation(orientation);
    r.addSection(SectionKind::ReportHeader, "Section4", 600)
        .addLabel("lblTitle", {0, 0, 9000, 420}, "Sample Report")
        .setFontSize(14.25)
        .setBold()
        .setAlignment(Alignment::Center);
    Section& d = r.addSection(SectionKind::Detail, "Section1", 300);
    d.addTextBox("txtName", {0, 0, 3000, 285}, "Name");
    d.addLine("Line1", 0, 290, 9000, 290);
    r.addSection(SectionKind::PageFooter, "Section3", 400).addLabel("lblPage", {7000, 100, 2000, 285}, "Page %p of %P");
    DataTable data({"Name"});
    for (int i = 0; i < rows; ++i)
        data.addRow({QStringLiteral("Row %1").arg(i)});
    r.setDataSource(data);
    return paginate(r);
}

} // namespace

TEST(ReportOutput, WritesAPdfWithOnePagePerPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Document doc = sampleDocument(Orientation::Portrait, 90);
    ASSERT_EQ(doc.pageCount(), 3);
    const QString path = dir.filePath("sample.pdf");
    {
        const testsupport::UsualUmask umask;
        writePdf(doc, path);
    }
    EXPECT_EQ(testsupport::modeOf(path), 0600u); // reports name patients
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(testsupport::PdfPrinter::pageCount(bytes), 3);
}

TEST(ReportOutput, PrintsThroughAPrinterInLandscape)
{
    testsupport::PdfPrinter pdf;
    QPrinter& printer = pdf.printer();
    const Document doc = sampleDocument(Orientation::Landscape, 10);
    {
        const testsupport::UsualUmask umask;
        printDocument(doc, printer); // printing to a file
    }
    EXPECT_EQ(testsupport::modeOf(pdf.path()), 0600u);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(printer.fullPage());
    const QByteArray bytes = pdf.bytes();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(testsupport::PdfPrinter::pageCount(bytes), 1);
}

TEST(ReportOutput, UnwritablePdfIsReported)
{
    const Document doc = sampleDocument(Orientation::Portrait, 1);
    EXPECT_THROW(writePdf(doc, "/nonexistent-folder/x/report.pdf"), AppError);
}

TEST(ReportOutput, PreviewWindowCarriesTitleAndPageSetup)
{
    auto doc = std::make_shared<const Document>(sampleDocument(Orientation::Landscape, 5));
    std::unique_ptr<QPrintPreviewDialog> dialog(createPreviewDialog(doc, nullptr));
    EXPECT_EQ(dialog->windowTitle(), "Sample Report");
    EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(dialog->printer()->fullPage());
}

TEST(ReportOutput, PreviewPaintsEveryPage)
{
    ReportDefinition r("rptSample");
    r.setTitle("DataReport1");
    r.setOrientation(Orientation::Landscape);
    r.addSection(SectionKind::Detail, "Section1", 300).addTextBox("txtName", {0, 0, 3000, 285}, "Name");
    DataTable data({"Name"});
    for (int i = 0; i < 60; ++i)
        data.addRow({QStringLiteral("Row %1").arg(i)});
    r.setDataSource(data);
    QPrintPreviewDialog* dialog = showPreview(r, nullptr, PreviewMode::Modeless);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "DataReport1");
    auto* widget = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), paginate(r).pageCount());
    EXPECT_EQ(widget->pageCount(), 2);
    delete dialog;
}

// A modal preview waits for its reader as a question does: while it is up a question is shown
// (the idle log-out waits for it), and once nobody is left to answer (a termination signal) it
// closes at once, as its close box would.
TEST(ReportOutput, AModalPreviewIsAQuestionNobodysAnswerCloses)
{
    ReportDefinition r("rptSample");
    r.setTitle("DataReport1");
    r.addSection(SectionKind::Detail, "Section1", 300).addTextBox("txtName", {0, 0, 3000, 285}, "Name");
    DataTable data({"Name"});
    data.addRow({QStringLiteral("Row 1")});
    r.setDataSource(data);
    bool shownAsAQuestion = false;
    bool stayed = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&stayed] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            stayed = true;
            preview->reject();
        }
    });
    QTimer::singleShot(0, &deadline, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        shownAsAQuestion = preview && preview->isVisible() && ui::questionShown();
        deadline.start(20000);
        ui::setNobodyToAnswer(true);
    });
    const auto answeredBefore = ui::questionsAnswered();
    EXPECT_EQ(showPreview(r, nullptr, PreviewMode::Modal), nullptr);
    ui::setNobodyToAnswer(false);
    EXPECT_TRUE(shownAsAQuestion);
    EXPECT_FALSE(stayed);
    EXPECT_EQ(ui::questionsAnswered(), answeredBefore + 1);
    EXPECT_FALSE(ui::questionShown());
}

namespace {

// Columns of the image that hold ink between two rows.
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom)
{
    int first = image.width(), last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

TEST(ReportOutput, PaintsTextsWhereTheirAlignmentPutsThem)
{
    Page page;
    const Font font{"Arial", 10};
    // Boxes 1440 twips wide at 100 dots per inch: 100 dots, rows 0-40, 50-90, 100-140 dots.
    page.texts.push_back(TextItem{{0, 0, 1440, 576}, "ab", font, Alignment::Left, "S", "left"});
    page.texts.push_back(TextItem{{0, 720, 1440, 576}, "ab", font, Alignment::Right, "S", "right"});
    page.texts.push_back(TextItem{{0, 1440, 1440, 576}, "ab", font, Alignment::Center, "S", "centre"});
    page.lines.push_back(LineItem{QLine(0, 2160, 1440, 2160), 15, "S", "Line1"});
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        paintPage(p, page, 100.0 / 1440, 100.0 / 1440);
    }
    const auto [l1, l2] = inkColumns(image, 0, 40);
    const auto [r1, r2] = inkColumns(image, 50, 90);
    const auto [c1, c2] = inkColumns(image, 100, 140);
    EXPECT_LT(l1, 5);
    EXPECT_LT(l2, 40);
    EXPECT_GT(r1, 60);
    EXPECT_LE(r2, 101);
    EXPECT_NEAR((c1 + c2) / 2.0, 50, 4);
    const auto [line1, line2] = inkColumns(image, 148, 152);
    EXPECT_LE(line1, 1);
    EXPECT_GE(line2, 99);
}
