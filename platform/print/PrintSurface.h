#pragma once

#include <QPageSize>
#include <QSizeF>
#include <QString>

namespace quendle::print {

// Positions and sizes are in twips (1/1440 inch) within the printable area, from its top-left corner.
constexpr double kTwipsPerInch = 1440.0;

struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const PrintFont&) const = default;
};

// Where no printer is set up: what to do instead (the print dialog's PDF printer saves a file),
// and the whole message that a printout shows instead of starting.
QString pdfPrinterHint();
QString noPrinterMessage();

// The printer as the program's printed listings use it: texts printed at a current position that
// moves to the next line after each print, a current font, new pages and the end of the job.
// The job starts with the first output; ending it sends it, and the next output starts a new job at
// page 1. Printing below the bottom of the page starts a new page first.
// Backends raise an AppError (number 482, "Printer error") when the printer refuses the job, a page or
// a text; the job is then abandoned, so that the next output starts a new one.
class PrintSurface {
public:
    virtual ~PrintSurface() = default;

    // The printer's name, empty when no printer is installed; and where it prints to.
    virtual QString deviceName() const = 0;
    virtual QString port() const = 0;
    bool hasPrinter() const { return !deviceName().isEmpty(); }

    const PrintFont& font() const { return m_font; }
    void setFont(const PrintFont& font) { m_font = font; }
    void setFontName(const QString& name) { m_font.name = name; }
    void setFontSize(double size) { m_font.size = size; }
    void setFontBold(bool bold) { m_font.bold = bold; }
    void setFontItalic(bool italic) { m_font.italic = italic; }
    void setFontUnderline(bool underline) { m_font.underline = underline; }

    // Paper for the next job (Letter unless set).
    QPageSize::PageSizeId paperSize() const { return m_paper; }
    void setPaperSize(QPageSize::PageSizeId paper);

    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    void setCurrentX(double x) { m_x = x; }
    void setCurrentY(double y) { m_y = y; }

    // The printable area.
    double scaleWidth() const { return printableSize().width(); }
    double scaleHeight() const { return printableSize().height(); }

    // Measures in the current font.
    double textWidth(const QString& text) const { return measureWidth(text, m_font); }
    double textHeight() const { return lineHeight(m_font); }
    double averageCharWidth() const { return averageWidth(m_font); }
    // Left edge of a print column: column 1 is the left edge of the printable area, each column
    // the width of an average character of the current font.
    double columnX(int column) const { return (column - 1) * averageCharWidth(); }
    // Where a text starts when centred: half the printable width minus half the text's width,
    // that half width rounded to a whole unit (halves to the even number).
    double centredX(const QString& text) const;

    // Prints the text at the current position, then moves to the start of the next line.
    void print(const QString& text = {});
    // Prints the text at the current position and stays on the line, just after it.
    void printInline(const QString& text);
    // Moves to a print column; to that column of the next line when the position is already past it.
    void tab(int column);

    void newPage();
    // The current page of the job.
    int page() const { return m_page; }
    // Ends the job and sends it to the printer; does nothing when nothing was printed.
    void endDoc();
    // Abandons the job: nothing of it is printed.
    void killDoc();
    bool jobOpen() const { return m_jobOpen; }

protected:
    virtual void beginJob(QPageSize::PageSizeId paper) = 0;
    virtual void beginNextPage() = 0;
    virtual void finishJob() = 0;
    virtual void abortJob() = 0;
    virtual void drawText(double x, double y, const QString& text, const PrintFont& font) = 0;
    // After a printed line ends, before the position moves down.
    virtual void lineEnded() {}
    virtual double measureWidth(const QString& text, const PrintFont& font) const = 0;
    virtual double averageWidth(const PrintFont& font) const = 0;
    virtual double lineHeight(const PrintFont& font) const = 0;
    virtual QSizeF printableSize() const = 0;

private:
    void ensureJob();
    void breakPageIfFull();
    void resetJob();
    // Runs a step of the job; a failure abandons the job before it is passed on.
    template <typename Step>
    void guarded(Step step);

    PrintFont m_font;
    QPageSize::PageSizeId m_paper = QPageSize::Letter;
    double m_x = 0;
    double m_y = 0;
    int m_page = 1;
    bool m_jobOpen = false;
};

} // namespace quendle::print
