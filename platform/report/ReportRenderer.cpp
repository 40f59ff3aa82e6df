#include "platform/report/ReportRenderer.h"

#include "platform/config/PrivateFiles.h"
#include "platform/error/AppError.h"
#include "platform/print/PrintFonts.h"
#include "platform/print/PrinterSurface.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace quendle::report {

namespace {


QFont toQFont(const Font& f)
{
    return print::printFont(f.family, f.pointSize > 0 ? f.pointSize : 8.25, f.bold, f.italic, f.underline);
}

int horizontalFlag(Alignment a)
{
    switch (a) {
    case Alignment::Center: return Qt::AlignHCenter;
    case Alignment::Right: return Qt::AlignRight;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

} // namespace

void paintPage(QPainter& painter, const Page& page, double sx, double sy)
{
    painter.save();
    for (const LineItem& l : page.lines) {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(1.0, l.width * sx));
        painter.setPen(pen);
        painter.drawLine(QLineF(l.line.x1() * sx, l.line.y1() * sy, l.line.x2() * sx, l.line.y2() * sy));
    }
    painter.setPen(Qt::black);
    for (const TextItem& t : page.texts) {
        if (t.text.isEmpty())
            continue;
        const QFont font = toQFont(t.font);
        painter.setFont(font);
        const QRectF r(t.rect.x() * sx, t.rect.y() * sy, t.rect.width() * sx, t.rect.height() * sy);
        int flags = horizontalFlag(t.alignment) | Qt::AlignTop | Qt::TextDontClip;
        // Wrap only where the box has room for a second line: a one-line box keeps its text whole
        // rather than losing the wrapped part below it.
        const QFontMetricsF fm(font, painter.device());
        if (r.height() >= 2 * fm.lineSpacing() || t.text.contains(QLatin1Char('\n')))
            flags |= Qt::TextWordWrap;
        painter.drawText(r, flags, t.text);
    }
    painter.restore();
}

void renderDocument(const Document& document, QPagedPaintDevice& device)
{
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        print::preparePrinterOutput(*printer);
    QPainter painter;
    if (!painter.begin(&device))
        throw AppError(errnum::PrinterError, QStringLiteral("Report"), QStringLiteral("Printer error: the printer cannot start."));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double sx = device.logicalDpiX() / 1440.0;
    const double sy = device.logicalDpiY() / 1440.0;
    for (size_t i = 0; i < document.pages.size(); ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw AppError(errnum::PrinterError, QStringLiteral("Report"),
                           QStringLiteral("Printer error: the printer cannot start a new page."));
        }
        paintPage(painter, document.pages[i], sx, sy);
    }
    if (!painter.end())
        throw AppError(errnum::PrinterError, QStringLiteral("Report"), QStringLiteral("Printer error: the job did not finish."));
}

void printDocument(const Document& document, QPrinter& printer)
{
    printer.setPageLayout(document.pageLayout());
    printer.setFullPage(true);
    printer.setDocName(document.title);
    renderDocument(document, printer);
}

void writePdf(const Document& document, const QString& path)
{
    config::PreparePrivateFile(path);
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(document.pageLayout());
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Quendle"));
    renderDocument(document, writer);
    if (!QFileInfo(path).isFile())
        throw AppError(errnum::PrinterError, QStringLiteral("Report"), QStringLiteral("The file %1 was not written.").arg(path));
}

} // namespace quendle::report
