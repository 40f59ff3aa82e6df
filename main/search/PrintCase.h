#pragma once

#include <QString>
#include <functional>

namespace quendle::dataobjects {
class RecordObjectFactory;
}
namespace quendle::print {
class PrintSurface;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::search {

// The print window's print types (its option buttons' indexes).
enum class PrintType { PatientAndTumors = 0, Abstract = 1, Patient = 2, Tumor = 3 };

struct PrintRequest {
    PrintType type = PrintType::PatientAndTumors;
    QString id; // as typed
    bool includeAbstracts = true;
};

// What a print run shows while it works: the status line and the progress percentage.
struct PrintProgress {
    std::function<void(const QString& status)> status;
    std::function<void(int percent)> percent;
};

// Sends a print file to the printer, one job: every section on a new page under its two header
// lines centred (12 points, bold, underlined), the field lines in two columns (prompt at column 5,
// value at column 35, 10 points), continuation lines at column 35; after 60 lines a page line
// "Page n" and the header lines again on a new page; the section's end line centred, bold and
// underlined. endMarker ends a section (">>> END OF " or "END OF ABSTRACT"). An empty file is
// refused with its message; a printer that refuses the job is reported and the job abandoned.
// Other failures (the file cannot be read) are raised.
void PrintFileToPrinter(ui::Prompter& prompter, print::PrintSurface& printer, const QString& path,
                        const QString& endMarker, const PrintProgress& progress = {});

// The print button: looks the records up (every not-found message before anything is written),
// writes the print file and prints it, summaries and abstracts as two jobs. Failures are shown in
// the general message; returns false when the print did not run to its end.
bool PrintRecords(ui::Prompter& prompter, dataobjects::RecordObjectFactory& factory, print::PrintSurface& printer,
                  const PrintRequest& request, const QString& printFile, int fieldCount,
                  const PrintProgress& progress = {});

} // namespace quendle::search
