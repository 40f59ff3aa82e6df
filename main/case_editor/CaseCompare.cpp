/*
 * Builds, saves and prints the comparison of two field grids. RunComparison resets the unmatched
 * and matched result grids to their heading rows, then fills them and the missing list through
 * core::LoadCompareGrid. CompareFileLines turns a result into text lines, and WriteCompareFile
 * stores them at CompareFilePath in Windows-1252 with CR LF line ends. PrintCompareFile reads that
 * file back, splits it into pages with CompareFilePages and sends each line to the print surface.
 * Printing therefore shows whatever was last written to the file, not the result held in memory.
 */
#include "main/case_editor/CaseCompare.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/config/PrivateFiles.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/print/PrintSurface.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quendle::case_editor {

namespace {
namespace C = core::CompareGridColumn;

const QString kValueHeading = QStringLiteral("[Field Value]");

// Field rows of a result grid (row 0 is the heading).
void appendSection(QStringList& lines, const core::FieldGrid& grid, const QString& none, const QString& between)
{
    // A grid holding only its heading row yields the single "none" line in place of field lines.
    if (grid.rows() < 2) {
        lines << none;
        return;
    }
    // Each line reads title, first value, separator, second value, e.g. "Sex:  1  <>  2" in the
    // unmatched section.
    for (int r = 1; r < grid.rows(); ++r)
        lines << grid.text(r, C::Title) + QStringLiteral(":  ") + grid.text(r, C::FirstValue) + between +
                     grid.text(r, C::SecondValue);
}
} // namespace

QString CompareGridTag(int gridNumber)
{
    // Grid number 2 gives " G2 - ".
    return QStringLiteral(" G%1 - ").arg(gridNumber);
}

QString FirstValueHeading(const CompareRequest& request)
{
    // A comparison opened from the pending window labels its first column without a grid tag.
    if (request.opener == CompareOpener::Pending)
        return QStringLiteral(" [ Pending Grid ] ");
    return CompareGridTag(request.first.gridNumber) + kValueHeading;
}

QString SecondValueHeading(const CompareRequest& request)
{
    return CompareGridTag(request.second.gridNumber) + kValueHeading;
}

void SetCompareGrid(core::FieldGrid& grid, const QString& firstHeading, const QString& secondHeading)
{
    // The grid is cut back to its heading row, so rows from an earlier comparison are dropped, and
    // every heading cell is blanked before the three named headings are set.
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setCols(C::Count);
    for (int c = 0; c < C::Count; ++c)
        grid.setText(0, c, QString());
    grid.setText(0, C::Name, QString::fromUtf16(core::kFieldTitleHeader));
    grid.setText(0, C::FirstValue, firstHeading);
    grid.setText(0, C::SecondValue, secondHeading);
    grid.setColWidth(C::Name, core::kFieldNameColWidth);
    grid.setColWidth(C::FirstValue, core::kFieldValueColWidth);
    grid.setColWidth(C::SecondValue, core::kFieldValueColWidth);
    // Title and Item keep a hidden width but still hold text; appendSection reads Title for each
    // printed line.
    grid.setColWidth(C::Title, core::kHiddenColWidth);
    grid.setColWidth(C::Item, core::kHiddenColWidth);
    grid.setColAlignment(C::FirstValue, core::FieldGrid::Alignment::Left);
    grid.setColAlignment(C::SecondValue, core::FieldGrid::Alignment::Left);
}

void RunComparison(const CompareRequest& request, const dataobjects::NAACCRInfo& info, CompareResult& result,
                   const std::function<void(int)>& progress)
{
    result.missing.clear();
    const QString first = FirstValueHeading(request);
    const QString second = SecondValueHeading(request);
    SetCompareGrid(result.unmatched, first, second);
    SetCompareGrid(result.matched, first, second);
    // Without both source grids the result keeps heading rows only and an empty missing list, so
    // the file shows the three "No ... fields" lines.
    if (request.first.grid && request.second.grid)
        core::LoadCompareGrid(*request.first.grid, *request.second.grid, result.matched, result.unmatched,
                              result.missing, info, progress);
    result.title = QStringLiteral("Comparison between ") + request.first.caption + QStringLiteral(" and ") +
                   request.second.caption;
}

QStringList CompareFileLines(const CompareResult& result, CompareOpener opener, std::int64_t caseId)
{
    QStringList lines;
    // The pending opener puts the case ID on the title line; the other openers put it on a line of
    // its own above the title.
    if (opener == CompareOpener::Pending) {
        lines << result.title + QStringLiteral("  [Case ID: ") + QString::number(caseId) + QStringLiteral("]");
    } else {
        lines << QStringLiteral("Case ID: ") + QString::number(caseId);
        lines << result.title;
    }
    lines << QString() << QStringLiteral("<<< UNMATCHED FIELDS SECTION >>>");
    appendSection(lines, result.unmatched, QStringLiteral("    [ No unmatched fields.]"), QStringLiteral("  <>  "));
    lines << QString() << QStringLiteral("<<< MATCHED FIELDS SECTION >>>");
    appendSection(lines, result.matched, QStringLiteral("    [ No matched fields.]"), QStringLiteral("  =  "));
    lines << QString() << QStringLiteral("<<< MISSING FIELDS SECTION >>>");
    if (result.missing.isEmpty())
        lines << QStringLiteral("    [ No missing fields.]");
    else
        lines << result.missing;
    lines << QString() << QStringLiteral("<<< END OF COMPARISON >>>");
    return lines;
}

QString CompareFilePath()
{
    return core::AppSubfolderPath(core::kPrintFolder, QStringLiteral("COMPARE.PRT"));
}

void WriteCompareFile(const QString& path, const QStringList& lines)
{
    // The returned flag of mkpath is not checked; if the folder cannot be made, the open below
    // fails instead.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!config::OpenPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(errnum::PathFileAccessError, QStringLiteral("WriteCompareFile"), QStringLiteral("Path/File access error: ") + path);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += text::EncodeWindows1252(line) + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw AppError(57, QStringLiteral("WriteCompareFile"), QStringLiteral("Device I/O error: ") + path);
}

QList<QStringList> CompareFilePages(const QStringList& fileLines)
{
    QList<QStringList> pages;
    // The count starts above the limit so the first line opens a page. Each page then starts at 4
    // and takes lines while the count is at most 64: 61 lines, after 4 blank ones. An empty input
    // gives no pages.
    int counter = kCompareMaxLineCount + 1; // the first line opens the first page
    for (const QString& line : fileLines) {
        if (counter > kCompareMaxLineCount) {
            pages.append(QStringList());
            for (int i = 0; i < kCompareTopLines; ++i)
                pages.last() << QString();
            counter = kCompareTopLines;
        }
        ++counter;
        // Trimming removes the leading blanks of lines such as "    [ No matched fields.]" on
        // paper.
        pages.last() << line.trimmed();
    }
    return pages;
}

bool PrintCompareFile(ui::Prompter& prompter, print::PrintSurface& printer, const QString& path,
                      const QString& fontName)
{
    // The printer is checked before the file is opened, so this message wins over a missing file.
    if (!printer.hasPrinter()) {
        prompter.msgBox(QStringLiteral("No printer is installed") + QStringLiteral("\n\n") + print::pdfPrinterHint(),
                        ui::Buttons::OK, ui::Icon::None);
        return false;
    }
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // A file that could not be opened passes this check and is raised inside the try, where it
    // ends in the job-refused message.
    if (opened && file.size() == 0) {
        prompter.msgBox(QStringLiteral("Nothing to print.  Print cancelled."), ui::Buttons::OK, ui::Icon::Critical,
                        QStringLiteral("Print Abstract"));
        return false;
    }
    // The print lets window events run: the idle log-out waits for its end.
    core::LongJobGuard job;
    try {
        if (!opened)
            throw AppError(errnum::FileNotFound, QStringLiteral("PrintCompareFile"), QStringLiteral("File not found: ") + path);
        QStringList lines = text::DecodeWindows1252(file.readAll()).split(QStringLiteral("\r\n"));
        // Without this, the CR LF after the last line would print one extra blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // the last line's end
        printer.setFontName(fontName);
        printer.setFontSize(10);
        printer.setFontBold(false);
        printer.setFontUnderline(false);
        printer.setPaperSize(QPageSize::Letter);
        // Pending non-input events run here; the guard above keeps the idle log-out waiting
        // meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QList<QStringList> pages = CompareFilePages(lines);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (p > 0)
                printer.newPage();
            for (const QString& line : pages[p]) {
                // Blank lines, both page tops and section gaps, are printed without the tab.
                if (line.isEmpty()) {
                    printer.print();
                    continue;
                }
                printer.tab(5);
                printer.print(line);
            }
        }
        printer.endDoc();
        return true;
    } catch (const std::exception&) {
        // A failure after the job has opened cancels that job, so no partial document reaches the
        // printer.
        if (printer.jobOpen())
            printer.killDoc();
        prompter.msgBox(QStringLiteral("Default printer is not accepting the job.  Print cancelled."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Print Comparison"));
        return false;
    }
}

} // namespace quendle::case_editor
