#include "platform/print/PrinterSurface.h"

#include "platform/config/PrivateFiles.h"
#include "platform/error/AppError.h"
#include "platform/print/PrintFonts.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>

namespace quendle::print {

namespace {


QFont toQFont(const PrintFont& f)
{
    return printFont(f.name, f.size, f.bold, f.italic, f.underline);
}

[[noreturn]] void printerError(const QString& what)
{
    throw AppError(errnum::PrinterError, QStringLiteral("Printer"), QStringLiteral("Printer error: %1").arg(what));
}

} // namespace

PrinterSurface::PrinterSurface(QPrinter& printer) : m_printer(printer) {}

PrinterSurface::~PrinterSurface()
{
    // A job left open is abandoned rather than sent half-made.
    PrinterSurface::abortJob();
}

QString PrinterSurface::deviceName() const
{
    if (m_printer.outputFormat() == QPrinter::PdfFormat)
        return m_printer.outputFileName().isEmpty() ? QString() : QStringLiteral("PDF");
    return m_printer.printerName();
}

QString PrinterSurface::port() const
{
    if (m_printer.outputFormat() == QPrinter::PdfFormat)
        return m_printer.outputFileName();
    return QPrinterInfo::printerInfo(m_printer.printerName()).location();
}

double PrinterSurface::dotsPerTwipX() const { return m_printer.logicalDpiX() / kTwipsPerInch; }
double PrinterSurface::dotsPerTwipY() const { return m_printer.logicalDpiY() / kTwipsPerInch; }

void PrinterSurface::beginJob(QPageSize::PageSizeId paper)
{
    if (deviceName().isEmpty())
        printerError(QStringLiteral("no printer is installed."));
    m_printer.setPageSize(QPageSize(paper));
    m_printer.setPageOrientation(QPageLayout::Portrait);
    m_printer.setFullPage(false);
    preparePrinterOutput(m_printer);
    if (!m_painter.begin(&m_printer))
        printerError(QStringLiteral("the printer is not accepting the job."));
}

void PrinterSurface::beginNextPage()
{
    if (!m_printer.newPage())
        printerError(QStringLiteral("the printer cannot start a new page."));
}

void PrinterSurface::finishJob()
{
    if (!m_painter.end())
        printerError(QStringLiteral("the job did not finish."));
}

void PrinterSurface::abortJob()
{
    if (m_painter.isActive()) {
        m_printer.abort();
        m_painter.end();
    }
}

void PrinterSurface::drawText(double x, double y, const QString& text, const PrintFont& font)
{
    const QFont qf = toQFont(font);
    m_painter.setFont(qf);
    m_painter.setPen(Qt::black);
    const QFontMetricsF fm(qf, &m_printer);
    // The position is the top of the text; QPainter draws from the baseline.
    m_painter.drawText(QPointF(x * dotsPerTwipX(), y * dotsPerTwipY() + fm.ascent()), text);
}

double PrinterSurface::measureWidth(const QString& text, const PrintFont& font) const
{
    return QFontMetricsF(toQFont(font), &m_printer).horizontalAdvance(text) / dotsPerTwipX();
}

double PrinterSurface::averageWidth(const PrintFont& font) const
{
    return QFontMetricsF(toQFont(font), &m_printer).averageCharWidth() / dotsPerTwipX();
}

double PrinterSurface::lineHeight(const PrintFont& font) const
{
    return QFontMetricsF(toQFont(font), &m_printer).lineSpacing() / dotsPerTwipY();
}

QSizeF PrinterSurface::printableSize() const
{
    QPageLayout layout = m_printer.pageLayout();
    if (!m_painter.isActive()) {
        layout.setPageSize(QPageSize(paperSize()));
        layout.setOrientation(QPageLayout::Portrait);
    }
    const QRectF points = layout.paintRect(QPageLayout::Point);
    return QSizeF(points.width() * 20.0, points.height() * 20.0);
}

QPrinter& programPrinter()
{
    // Never destroyed: it must not outlive the application object's teardown in a static destructor.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void preparePrinterOutput(QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        config::PreparePrivateFile(printer.outputFileName());
}

} // namespace quendle::print
