#include "platform/print/PrintSurface.h"

#include "platform/error/AppError.h"

#include <cmath>

namespace quendle::print {

QString pdfPrinterHint()
{
    return QStringLiteral("To keep the printout as a file, choose File > Printer Setup and, in the print dialog, the "
                          "printer \"Print to File (PDF)\" with the file to write; then print again.");
}

QString noPrinterMessage()
{
    return QStringLiteral("No printer is set up on this workstation.\n\n") + pdfPrinterHint();
}

void PrintSurface::setPaperSize(QPageSize::PageSizeId paper)
{
    m_paper = paper;
}

double PrintSurface::centredX(const QString& text) const
{
    // std::nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(scaleWidth() / 2.0) - std::nearbyint(textWidth(text) / 2.0);
}

template <typename Step>
void PrintSurface::guarded(Step step)
{
    try {
        step();
    } catch (const AppError&) {
        killDoc();
        throw;
    }
}

void PrintSurface::resetJob()
{
    m_jobOpen = false;
    m_page = 1;
    m_x = 0;
    m_y = 0;
}

void PrintSurface::ensureJob()
{
    if (m_jobOpen)
        return;
    beginJob(m_paper);
    m_jobOpen = true;
    m_page = 1;
}

void PrintSurface::breakPageIfFull()
{
    if (m_y > 0 && m_y + textHeight() > scaleHeight()) {
        // The text keeps its column on the new page.
        const double x = m_x;
        newPage();
        m_x = x;
    }
}

void PrintSurface::print(const QString& text)
{
    guarded([&] {
        ensureJob();
        breakPageIfFull();
        if (!text.isEmpty())
            drawText(m_x, m_y, text, m_font);
        lineEnded();
    });
    m_x = 0;
    m_y += textHeight();
}

void PrintSurface::printInline(const QString& text)
{
    guarded([&] {
        ensureJob();
        breakPageIfFull();
        if (!text.isEmpty())
            drawText(m_x, m_y, text, m_font);
    });
    m_x += textWidth(text);
}

void PrintSurface::tab(int column)
{
    const double x = columnX(std::max(1, column));
    if (m_x > x)
        print();
    m_x = x;
}

void PrintSurface::newPage()
{
    guarded([&] {
        ensureJob();
        beginNextPage();
    });
    ++m_page;
    m_x = 0;
    m_y = 0;
}

void PrintSurface::endDoc()
{
    if (!m_jobOpen)
        return;
    resetJob();
    guarded([&] { finishJob(); });
}

void PrintSurface::killDoc()
{
    if (!m_jobOpen)
        return;
    resetJob();
    abortJob();
}

} // namespace quendle::print
