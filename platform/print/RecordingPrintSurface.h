#pragma once

#include "platform/print/PrintSurface.h"

#include <QStringList>
#include <vector>

namespace quendle::print {

struct PrintedText {
    double x = 0;
    double y = 0;
    QString text;
    PrintFont font;
};

// One printed line: the texts printed on it (none for a blank line).
struct PrintedLine {
    double y = 0;
    std::vector<PrintedText> pieces;
    // The pieces' texts joined by one blank.
    QString text() const;
};

struct PrintedPage {
    std::vector<PrintedLine> lines;
    QStringList texts() const; // text() of every line
};

struct PrintJob {
    std::vector<PrintedPage> pages;
};

// A printer for tests: keeps every job as pages of lines instead of printing.
// Metrics are simple and exact: every character is half the font size wide (a 10-point character
// 100 twips), a line is 1.2 times the font size high (240 twips at 10 points); the printable area is
// Letter less a quarter inch on each side unless set.
class RecordingPrintSurface : public PrintSurface {
public:
    explicit RecordingPrintSurface(QString deviceName = QStringLiteral("Recording Printer"),
                                   QString port = QStringLiteral("REC:"));

    QString deviceName() const override { return m_device; }
    QString port() const override { return m_port; }
    void setPrintableArea(const QSizeF& twips) { m_area = twips; }

    // Jobs ended by endDoc(), and the pages of the job still open.
    const std::vector<PrintJob>& jobs() const { return m_jobs; }
    const PrintJob& openJob() const { return m_open; }
    // Jobs abandoned by killDoc() or a failure, as far as they got.
    const std::vector<PrintJob>& abortedJobs() const { return m_aborted; }
    // The paper each ended job was started on.
    const std::vector<QPageSize::PageSizeId>& jobPapers() const { return m_papers; }

    // From the (n+1)-th text printed on, the printer refuses (AppError 482), as a printer that
    // fails in the middle of a job; -1 never fails.
    void failAfterTexts(int n) { m_failAfter = n; }

protected:
    void beginJob(QPageSize::PageSizeId paper) override;
    void beginNextPage() override;
    void finishJob() override;
    void abortJob() override;
    void drawText(double x, double y, const QString& text, const PrintFont& font) override;
    void lineEnded() override;
    double measureWidth(const QString& text, const PrintFont& font) const override;
    double averageWidth(const PrintFont& font) const override;
    double lineHeight(const PrintFont& font) const override;
    QSizeF printableSize() const override { return m_area; }

private:
    void flushLine();

    QString m_device;
    QString m_port;
    QSizeF m_area{12240 - 720, 15840 - 720};
    std::vector<PrintJob> m_jobs;
    std::vector<PrintJob> m_aborted;
    std::vector<QPageSize::PageSizeId> m_papers;
    PrintJob m_open;
    QPageSize::PageSizeId m_openPaper = QPageSize::Letter;
    PrintedLine m_line;
    bool m_lineHasText = false;
    int m_texts = 0;
    int m_failAfter = -1;
};

} // namespace quendle::print
