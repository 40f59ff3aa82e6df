#include "platform/print/RecordingPrintSurface.h"

#include "platform/error/AppError.h"

namespace quendle::print {

QString PrintedLine::text() const
{
    QStringList parts;
    for (const PrintedText& p : pieces)
        parts.append(p.text);
    return parts.join(QLatin1Char(' '));
}

QStringList PrintedPage::texts() const
{
    QStringList out;
    for (const PrintedLine& l : lines)
        out.append(l.text());
    return out;
}

RecordingPrintSurface::RecordingPrintSurface(QString deviceName, QString port)
    : m_device(std::move(deviceName)), m_port(std::move(port))
{
}

void RecordingPrintSurface::beginJob(QPageSize::PageSizeId paper)
{
    m_open = PrintJob{};
    m_open.pages.emplace_back();
    m_openPaper = paper;
    m_line = PrintedLine{};
    m_lineHasText = false;
}

void RecordingPrintSurface::flushLine()
{
    if (m_lineHasText)
        m_open.pages.back().lines.push_back(std::move(m_line));
    m_line = PrintedLine{};
    m_lineHasText = false;
}

void RecordingPrintSurface::beginNextPage()
{
    flushLine();
    m_open.pages.emplace_back();
}

void RecordingPrintSurface::finishJob()
{
    flushLine();
    m_jobs.push_back(std::move(m_open));
    m_papers.push_back(m_openPaper);
    m_open = PrintJob{};
}

void RecordingPrintSurface::abortJob()
{
    flushLine();
    m_aborted.push_back(std::move(m_open));
    m_open = PrintJob{};
}

void RecordingPrintSurface::drawText(double x, double y, const QString& text, const PrintFont& font)
{
    if (m_failAfter >= 0 && m_texts >= m_failAfter)
        throw AppError(errnum::PrinterError, QStringLiteral("Printer"), QStringLiteral("Printer error"));
    ++m_texts;
    if (!m_lineHasText)
        m_line.y = y;
    m_line.pieces.push_back(PrintedText{x, y, text, font});
    m_lineHasText = true;
}

void RecordingPrintSurface::lineEnded()
{
    if (!m_lineHasText)
        m_line.y = currentY();
    m_open.pages.back().lines.push_back(std::move(m_line));
    m_line = PrintedLine{};
    m_lineHasText = false;
}

double RecordingPrintSurface::measureWidth(const QString& text, const PrintFont& font) const
{
    return text.size() * averageWidth(font);
}

double RecordingPrintSurface::averageWidth(const PrintFont& font) const
{
    return font.size * 10.0;
}

double RecordingPrintSurface::lineHeight(const PrintFont& font) const
{
    return font.size * 24.0;
}

} // namespace quendle::print
