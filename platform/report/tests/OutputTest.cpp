#include "platform/error/AppError.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include "platform/report/tests/QtPrinters.h"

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

int pdfPageCount(const QByteArray& pdf)
{
    return static_cast<int>(pdf.count("/Type /Page\n")) + static_cast<int>(pdf.count("/Type /Page ")) +
           static_cast<int>(pdf.count("/Type /Page/"));
}

} // namespace

TEST(ReportOutput, WritesAPdfWithOnePagePerPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Document doc = sampleDocument(Orientation::Portrait, 90);
    ASSERT_EQ(doc.pageCount(), 3);
    const QString path = dir.filePath("sample.pdf");
    writePdf(doc, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(pdfPageCount(bytes), 3);
}

TEST(ReportOutput, PrintsThroughAPrinterInLandscape)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const Document doc = sampleDocument(Orientation::Landscape, 10);
    printDocument(doc, printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(printer.fullPage());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(bytes), 1);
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
