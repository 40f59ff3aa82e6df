#pragma once

#include "platform/print/PrintSurface.h"

#include <QPainter>

class QPrinter;

namespace quendle::print {

// The print surface over a QPrinter: a real printer, or a PDF file when the printer's output
// format is PDF. The printer must outlive the surface.
class PrinterSurface : public PrintSurface {
public:
    explicit PrinterSurface(QPrinter& printer);
    ~PrinterSurface() override;

    // The printer's name; "PDF" for PDF output to a file; empty when no printer is installed.
    QString deviceName() const override;
    // Where the printer prints: its location, or the file of PDF output.
    QString port() const override;

protected:
    void beginJob(QPageSize::PageSizeId paper) override;
    void beginNextPage() override;
    void finishJob() override;
    void abortJob() override;
    void drawText(double x, double y, const QString& text, const PrintFont& font) override;
    double measureWidth(const QString& text, const PrintFont& font) const override;
    double averageWidth(const PrintFont& font) const override;
    double lineHeight(const PrintFont& font) const override;
    QSizeF printableSize() const override;

private:
    double dotsPerTwipX() const;
    double dotsPerTwipY() const;

    QPrinter& m_printer;
    QPainter m_painter;
};

// The program's printer, shared by every printout and by the printer set-up dialog.
QPrinter& programPrinter();

// A printer that prints to a file makes it private (0600) before the job fills it.
void preparePrinterOutput(QPrinter& printer);

} // namespace quendle::print
