#include "platform/error/AppError.h"
#include "platform/print/PrinterSurface.h"
#include "platform/print/RecordingPrintSurface.h"
#include "testsupport/ExpectAppError.h"
#include "testsupport/FileModes.h"
#include "testsupport/PdfPrinter.h"
#include "testsupport/QtPrinters.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::print;
using quendle::testsupport::expectAppError;

TEST(RecordingPrintSurface, KeepsLinesWithTheirPlaceAndFont)
{
    RecordingPrintSurface p;
    p.setFont({"Arial", 12, true, false, true});
    p.print();
    p.print("HEADER");
    p.setFont({"Arial", 10});
    p.setCurrentX(500);
    p.print("indented");
    EXPECT_EQ(p.page(), 1);
    EXPECT_TRUE(p.jobOpen());
    p.endDoc();

    ASSERT_EQ(p.jobs().size(), 1u);
    const PrintedPage& page = p.jobs()[0].pages.at(0);
    EXPECT_EQ(page.texts(), (QStringList{"", "HEADER", "indented"}));
    EXPECT_TRUE(page.lines[0].pieces.empty());
    const PrintedText& header = page.lines[1].pieces.at(0);
    EXPECT_EQ(header.y, 288); // below one 12-point line
    EXPECT_EQ(header.x, 0);
    EXPECT_TRUE(header.font.bold);
    EXPECT_TRUE(header.font.underline);
    EXPECT_EQ(page.lines[2].pieces.at(0).x, 500);
    EXPECT_EQ(page.lines[2].y, 576);
    EXPECT_EQ(p.jobPapers(), std::vector<QPageSize::PageSizeId>{QPageSize::Letter});
}

TEST(RecordingPrintSurface, PagesCountWithinAJobAndRestartWithTheNext)
{
    RecordingPrintSurface p;
    p.print("one");
    p.newPage();
    EXPECT_EQ(p.page(), 2);
    EXPECT_EQ(p.currentY(), 0);
    p.print("two");
    p.endDoc();
    EXPECT_EQ(p.page(), 1);
    EXPECT_FALSE(p.jobOpen());
    p.endDoc(); // nothing printed: no job
    p.setPaperSize(QPageSize::A4);
    p.print("next job");
    p.endDoc();

    ASSERT_EQ(p.jobs().size(), 2u);
    ASSERT_EQ(p.jobs()[0].pages.size(), 2u);
    EXPECT_EQ(p.jobs()[0].pages[0].texts(), QStringList{"one"});
    EXPECT_EQ(p.jobs()[0].pages[1].texts(), QStringList{"two"});
    EXPECT_EQ(p.jobs()[1].pages.at(0).texts(), QStringList{"next job"});
    EXPECT_EQ(p.jobPapers()[1], QPageSize::A4);
}

TEST(RecordingPrintSurface, ColumnsPutPromptAndValueOnOneLineOrTheNext)
{
    RecordingPrintSurface p; // 10 points: a column is 100 twips
    p.tab(5);
    p.printInline("Name:");
    p.tab(35);
    p.print("SMITH");
    p.tab(5);
    p.printInline("A prompt long enough to pass column 35:");
    p.tab(35);
    p.print("value");
    p.endDoc();

    const PrintedPage& page = p.jobs().at(0).pages.at(0);
    ASSERT_EQ(page.lines.size(), 3u);
    EXPECT_EQ(page.lines[0].text(), "Name: SMITH");
    EXPECT_EQ(page.lines[0].pieces[0].x, 400);
    EXPECT_EQ(page.lines[0].pieces[1].x, 3400);
    EXPECT_EQ(page.lines[1].text(), "A prompt long enough to pass column 35:");
    EXPECT_EQ(page.lines[2].text(), "value");
    EXPECT_EQ(page.lines[2].pieces[0].x, 3400);
}

TEST(RecordingPrintSurface, CentresWithHalvesRoundedToEven)
{
    RecordingPrintSurface p; // printable width 11520: half is 5760
    EXPECT_EQ(p.centredX("abc"), 5760 - 150);
    p.setFontSize(10.5); // 105 twips a character: five make 525, half 262.5 rounds to 262
    EXPECT_EQ(p.centredX("abcde"), 5760 - 262);
    p.setFontSize(9.5); // three make 285, half 142.5 rounds to 142
    EXPECT_EQ(p.centredX("abc"), 5760 - 142);
}

TEST(RecordingPrintSurface, PrintingBelowTheBottomStartsANewPage)
{
    RecordingPrintSurface p;
    p.setPrintableArea({11520, 2400}); // ten 10-point lines
    for (int i = 1; i <= 24; ++i)
        p.print(QString::number(i));
    p.tab(5); // the 25th line breaks the page but keeps its column
    p.printInline("25");
    p.tab(35);
    p.print("x");
    p.endDoc();
    const PrintJob& job = p.jobs().at(0);
    ASSERT_EQ(job.pages.size(), 3u);
    EXPECT_EQ(job.pages[0].lines.size(), 10u);
    EXPECT_EQ(job.pages[1].texts().first(), "11");
    EXPECT_EQ(job.pages[1].lines.front().y, 0);
    EXPECT_EQ(job.pages[2].lines.size(), 5u);
    EXPECT_EQ(job.pages[2].lines.back().text(), "25 x");
    EXPECT_EQ(job.pages[2].lines.back().pieces.at(0).x, 400);
}

TEST(RecordingPrintSurface, AFailingPrinterAbandonsTheJobAndTheNextJobStartsAfresh)
{
    RecordingPrintSurface p;
    p.failAfterTexts(2);
    p.print("a");
    p.newPage();
    p.print("b");
    expectAppError(482, [&] { p.print("c"); });
    EXPECT_FALSE(p.jobOpen());
    EXPECT_EQ(p.page(), 1);
    EXPECT_TRUE(p.jobs().empty());
    ASSERT_EQ(p.abortedJobs().size(), 1u);
    EXPECT_EQ(p.abortedJobs()[0].pages.size(), 2u);

    p.failAfterTexts(-1); // the printer is back: the next job prints from page 1
    p.print("d");
    p.endDoc();
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].pages.size(), 1u);
    EXPECT_EQ(p.jobs()[0].pages[0].texts(), QStringList{"d"});
}

TEST(RecordingPrintSurface, KillDocAbandonsTheJob)
{
    RecordingPrintSurface p;
    p.print("draft");
    p.killDoc();
    p.endDoc();
    EXPECT_TRUE(p.jobs().empty());
    EXPECT_EQ(p.abortedJobs().size(), 1u);
}

TEST(PrinterSurface, PrintsPagesToAPdfPrinter)
{
    const testsupport::UsualUmask umask;
    testsupport::PdfPrinter pdfPrinter("listing.pdf");
    PrinterSurface p(pdfPrinter.printer());
    EXPECT_EQ(p.deviceName(), "PDF");
    EXPECT_EQ(p.port(), pdfPrinter.path());
    EXPECT_TRUE(p.hasPrinter());

    p.setFont({"Arial", 12, true, false, true});
    EXPECT_GT(p.scaleWidth(), 10000);  // Letter less the printer's margins
    EXPECT_LT(p.scaleWidth(), 12240);
    EXPECT_GT(p.textHeight(), 240);    // a 12-point line is at least 12 points
    EXPECT_GT(p.textWidth("MMMM"), p.textWidth("M"));
    EXPECT_GT(p.averageCharWidth(), 0);
    p.print();
    p.setCurrentX(p.centredX("CASE SUMMARY"));
    p.print("CASE SUMMARY");
    p.setFont({"Arial", 10});
    p.tab(5);
    p.printInline("Name:");
    p.tab(35);
    p.print("SMITH, JOHN");
    p.newPage();
    p.print("Page two");
    EXPECT_EQ(p.page(), 2);
    p.endDoc();
    EXPECT_EQ(testsupport::modeOf(pdfPrinter.path()), 0600u); // a listing names patients

    const QByteArray pdf = pdfPrinter.bytes();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(testsupport::PdfPrinter::pageCount(pdf), 2);
}

TEST(PrinterSurface, NoPrinterMeansNoDeviceAndARefusedJob)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat); // PDF output with no file: nowhere to print
    PrinterSurface p(printer);
    EXPECT_FALSE(p.hasPrinter());
    EXPECT_THROW(p.print("x"), AppError);
    EXPECT_FALSE(p.jobOpen());
}
