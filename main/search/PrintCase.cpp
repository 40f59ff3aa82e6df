/*
 * Prints cases and abstracts. PrintRecords checks the ID and reads the patient, tumors or
 * abstracts the request needs. It writes them as text lines to a print file and hands the file to
 * PrintFileToPrinter, which lays the lines out page by page. Summaries are written and printed
 * first, then the abstracts, both through the same print file path. The progress and status
 * callbacks are called only when set.
 */
#include "main/search/PrintCase.h"

#include "main/core/ActionGuard.h"
#include "main/search/PrintFile.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/error/AppError.h"
#include "platform/print/PrintSurface.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QFile>
#include <cmath>
#include <limits>

namespace quendle::search {

namespace {

// Character columns where a prompt and its value start.
constexpr int kPromptColumn = 5;
constexpr int kValueColumn = 35;
// Checked before each line: once 60 lines have been counted the page is closed.
constexpr int kLinesPerPage = 59; // a page is full above this count

void printCentred(print::PrintSurface& p, const QString& text)
{
    p.setCurrentX(p.centredX(text));
    p.print(text);
}

void headerFont(print::PrintSurface& p)
{
    // Used for the two header lines of each record.
    p.setFontSize(12);
    p.setFontBold(true);
    p.setFontUnderline(true);
}

// The ID box's text as a whole number: a decimal rounds half to even; no number fails.
std::int32_t idNumber(const QString& id)
{
    bool ok = false;
    const double v = id.trimmed().toDouble(&ok);
    if (!ok)
        throw AppError(errnum::TypeMismatch, QStringLiteral("Quendle"), QStringLiteral("Type mismatch"));
    // Rounds with the current rounding mode: "2.5" gives 2 and "3.5" gives 4. "1e10" is beyond the
    // 32-bit range and raises an overflow error.
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        throw AppError(6, QStringLiteral("Quendle"), QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(r);
}

} // namespace

void PrintFileToPrinter(ui::Prompter& prompter, print::PrintSurface& printer, const QString& path,
                        const QString& endMarker, const PrintProgress& progress)
{
    const auto percent = [&](int p) {
        if (progress.percent)
            progress.percent(p);
    };
    QFile file(path);
    // This failure is thrown to the caller rather than told here.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(errnum::FileNotFound, QStringLiteral("Quendle"), QStringLiteral("File not found: ") + path);
    const qint64 size = file.size();
    // An empty file is told and left: no font is set and no document is started or ended.
    if (size == 0) {
        prompter.msgBox(QStringLiteral("Nothing to print.  Print cancelled."), ui::Buttons::OK, ui::Icon::Critical,
                        QStringLiteral("Print Abstract"));
        return;
    }
    // Decoded as Windows-1252 and split on CRLF. The last CRLF leaves an empty last entry, which
    // is dropped.
    QStringList lines = text::DecodeWindows1252(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the last line's end
    percent(0);
    try {
        print::PrintFont f;
        f.name = QStringLiteral("Arial");
        printer.setFont(f);
        headerFont(printer);
        printer.setPaperSize(QPageSize::Letter);
        // Lets pending non-input events, such as repaints, run before printing starts, without
        // taking the user's clicks.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // l counts lines on the page, k the header lines seen in the current record, shown the
        // last percent sent, and c the bytes consumed.
        int l = 0, k = 0, shown = 0;
        qint64 c = 0;
        QString header1, header2;
        for (int i = 0; i < lines.size(); ++i) {
            // At a page break: two blank lines, then the page number. It is centred on "Page "
            // alone, so the number hangs to the right. Then the new page, two blank lines, both
            // headers again and two more blanks, which is why l restarts at 6.
            if (l > kLinesPerPage) {
                printer.print();
                printer.print();
                const QString pageLine = QStringLiteral("Page ") + QString::number(printer.page());
                printer.setCurrentX(printer.centredX(QStringLiteral("Page ")));
                printer.print(pageLine);
                printer.newPage();
                printer.print();
                printer.print();
                printCentred(printer, header1);
                printCentred(printer, header2);
                printer.print();
                printer.print();
                l = 6;
            }
            const QString& line = lines[i];
            ++l;
            // The first two lines of each record are its headers, printed centred. The first comes
            // after two blank lines in the header font; after the second the font drops to 10
            // point, plain.
            if (k < 2) {
                ++k;
                if (k == 1) {
                    headerFont(printer);
                    printer.print();
                    printer.print();
                    l += 2;
                    header1 = line;
                }
                printCentred(printer, line);
                if (k == 2) {
                    header2 = line;
                    printer.setFontSize(10);
                    printer.setFontBold(false);
                    printer.setFontUnderline(false);
                }
            } else if (line.contains(endMarker)) {
                k = 0;
                l = 0;
                printer.setFontBold(true);
                printer.setFontUnderline(true);
                printCentred(printer, line);
                if (i + 1 < lines.size())
                    printer.newPage();
            } else if (!line.startsWith(QStringLiteral("   "))) {
                const int colon = int(line.indexOf(u':'));
                printer.setCurrentX(printer.columnX(kPromptColumn));
                printer.printInline(line.left(colon + 1).trimmed());
                printer.tab(kValueColumn);
                printer.print(line.mid(colon + 2).trimmed());
            } else {
                // A line indented by three spaces continues the value above, at the value column.
                printer.setCurrentX(printer.columnX(kValueColumn));
                printer.print(line.trimmed());
            }
            // Two bytes per line for the CRLF; Windows-1252 has one byte per character, so c
            // tracks the file's size. For a 1000-byte file, 506 bytes give 51%. Updates stop once
            // 100 is reached.
            c += line.size() + 2;
            if (shown < 100) {
                shown = int(std::nearbyint(double(c) / double(size) * 100.0));
                percent(shown);
            }
        }
        printer.endDoc();
    } catch (const AppError&) {
        printer.killDoc();
        ui::ShowDefaultPointer();
        prompter.msgBox(QStringLiteral("Default printer is not accepting the job.  Print cancelled."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Print Abstract"));
    }
}

bool PrintRecords(ui::Prompter& prompter, dataobjects::RecordObjectFactory& factory, print::PrintSurface& printer,
                  const PrintRequest& request, const QString& printFile, int fieldCount, const PrintProgress& progress)
{
    const auto status = [&](const QString& s) {
        if (progress.status)
            progress.status(s);
    };
    // Tells the refusal and returns false, so each check ends in a single return.
    const auto refuse = [&](const QString& text, const QString& title) {
        prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Critical, title);
        return false;
    };
    const QString& id = request.id;
    if (id.isEmpty())
        return refuse(QStringLiteral("Please enter an appropriate ID first."), QStringLiteral("Print"));
    const QString caseTitle = QStringLiteral("Print Case");
    // Appended to the messages for a missing tumor summary or abstract.
    const QString structureError = QStringLiteral("\nDatabase case structure error.") + id + u'.';
    try {
        // A bad ID raises here and is told by the catch at the end with the general message.
        const std::int32_t n = idNumber(id);
        std::unique_ptr<dataobjects::Patient> patient;
        std::unique_ptr<dataobjects::Tumor> tumors;
        std::unique_ptr<dataobjects::Abstracts> abstracts;
        // An Abstract request always reads its abstract. The other types read abstracts only when
        // includeAbstracts is set.
        const bool withAbstracts = request.type != PrintType::Abstract && request.includeAbstracts;
        switch (request.type) {
        // Patient and PatientAndTumors share the patient read; only PatientAndTumors also requires
        // tumors.
        case PrintType::PatientAndTumors:
        case PrintType::Patient:
            patient = factory.GetPatient(n);
            if (patient->IsEOF())
                return refuse(QStringLiteral("Case number ") + id + QStringLiteral(" not found."), caseTitle);
            if (request.type == PrintType::PatientAndTumors) {
                tumors = factory.GetTumors(-1, n);
                if (tumors->IsEOF())
                    return refuse(QStringLiteral("No Tumor Summary found for case number ") + id + structureError,
                                  caseTitle);
            }
            if (withAbstracts) {
                abstracts = factory.GetAbstracts(-1, n, -1);
                if (abstracts->IsEOF())
                    return refuse(QStringLiteral("No abstract found for case number ") + id + structureError, caseTitle);
            }
            break;
        case PrintType::Tumor:
            // Here the number is the tumor's MedRefID, and abstracts are read by it.
            tumors = factory.GetTumors(n, -1);
            if (tumors->IsEOF())
                return refuse(QStringLiteral("MedRefID =  ") + id + QStringLiteral(" not found."), caseTitle);
            if (withAbstracts) {
                abstracts = factory.GetAbstracts(-1, -1, n);
                if (abstracts->IsEOF())
                    return refuse(QStringLiteral("No abstract found for MedRefID ") + id + structureError, caseTitle);
            }
            break;
        case PrintType::Abstract:
            abstracts = factory.GetAbstracts(n, -1, -1);
            if (abstracts->IsEOF())
                return refuse(QStringLiteral("Abstract ID ") + id + QStringLiteral(" not found."),
                              QStringLiteral("Print Abstract"));
            break;
        }
        // Said once, before anything is formatted, rather than as a failure of each part.
        if (!printer.hasPrinter())
            return refuse(print::noPrinterMessage(), QStringLiteral("Print Abstract"));

        // The print lets window events run between its reads of the records: the idle log-out
        // waits for its end.
        core::LongJobGuard job;
        ui::HourglassGuard hourglass; // gone before a failure's message
        // Copied so the abstract formatting can report progress too.
        const auto percent = progress.percent;
        // Summaries are formatted and printed for every type but Abstract; the status names what
        // is being sent.
        if (request.type != PrintType::Abstract) {
            status(QStringLiteral("Formatting case summaries ..."));
            writePrintFile(printFile, [&](const PrintLineSink& sink) {
                FormatSummaries(tumors.get(), patient.get(), fieldCount, sink);
            });
            status(request.type == PrintType::PatientAndTumors ? QStringLiteral("Sending case summaries to printer ...")
                   : request.type == PrintType::Patient        ? QStringLiteral("Sending patient summary to printer ...")
                                                               : QStringLiteral("Sending tumor summary to printer ..."));
            PrintFileToPrinter(prompter, printer, printFile, QStringLiteral(">>> END OF "), progress);
        }
        // Abstracts go after any summaries, into the same print file, with their own end marker.
        if (abstracts) {
            const bool alone = request.type == PrintType::Abstract;
            status(alone ? QStringLiteral("Formatting ...") : QStringLiteral("Formatting case abstract(s) ..."));
            writePrintFile(printFile, [&](const PrintLineSink& sink) {
                FormatAbstracts(*abstracts, fieldCount, sink, percent);
            });
            status(alone ? QStringLiteral("Sending abstract to printer ...")
                         : QStringLiteral("Sending case abstract(s) to printer ..."));
            PrintFileToPrinter(prompter, printer, printFile, QStringLiteral("END OF ABSTRACT"), progress);
        }
        // Clears the status line once everything has been sent.
        status(QString());
        return true;
    } catch (const AppError& e) {
        prompter.msgBox(QStringLiteral("Error occurred while trying to print case/abstracts.\r\nError: ") +
                            e.description() + u'(' + QString::number(e.number()) + u')',
                        ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return false;
    }
}

} // namespace quendle::search
