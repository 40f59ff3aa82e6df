#pragma once

#include "main/fieldgrid/FieldGrid.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::print {
class PrintSurface;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::case_editor {

// The window that opened a comparison (the values of giActiveCaseForm).
enum class CompareOpener { UpdateCase = 1, Pending = 2, ViewCase = 3 };

// One side of a comparison: a field grid of the opener, its grid number (1 to 3; 0 for the
// pending abstract's grid) and the caption of the frame around it.
struct CompareSide {
    const core::FieldGrid* grid = nullptr;
    int gridNumber = 0;
    QString caption;
};

struct CompareRequest {
    CompareOpener opener = CompareOpener::UpdateCase;
    CompareSide first;
    CompareSide second;
    std::int64_t caseId = 0;
};

// The comparison as the window shows and prints it: the result grids (grdUnMatch, grdmatch), the
// fields empty in both, and the title naming the two grids.
struct CompareResult {
    core::FieldGrid& unmatched;
    core::FieldGrid& matched;
    QStringList missing;
    QString title;
};

// " G1 - " .. " G3 - " by grid number.
QString CompareGridTag(int gridNumber);
// The empty result grid: the heading row, the column widths and the headings of the value columns.
void SetCompareGrid(core::FieldGrid& grid, const QString& firstHeading, const QString& secondHeading);
// The headings of the two value columns for a request.
QString FirstValueHeading(const CompareRequest& request);
QString SecondValueHeading(const CompareRequest& request);

// Compares the two sides (fields matched by dictionary index through a map); progress gets the
// percentage done. Raises AppError for a grid row without a readable index.
// result's grids are set up afresh first.
void RunComparison(const CompareRequest& request, const dataobjects::NAACCRInfo& info, CompareResult& result,
                   const std::function<void(int)>& progress = {});

// The lines of the comparison's print file, without line ends.
QStringList CompareFileLines(const CompareResult& result, CompareOpener opener, std::int64_t caseId);
// PRINT/COMPARE.PRT under the program folder.
QString CompareFilePath();
// Replaces the file with the lines, in Windows-1252, each ended by CR LF; the folder is made when
// missing. Raises AppError when the file cannot be written.
void WriteCompareFile(const QString& path, const QStringList& lines);

// The printed pages of a file's lines: each page four empty lines, then at most 61 lines of the
// file, each without its outer blanks.
inline constexpr int kCompareTopLines = 4;
inline constexpr int kCompareMaxLineCount = 64;
QList<QStringList> CompareFilePages(const QStringList& fileLines);

// Prints the file: the lines at column 5 in fontName at 10 points on Letter, paged as
// CompareFilePages. No printer, an empty file and a refused job are each shown; true when printed.
bool PrintCompareFile(ui::Prompter& prompter, print::PrintSurface& printer, const QString& path,
                      const QString& fontName);

} // namespace quendle::case_editor
