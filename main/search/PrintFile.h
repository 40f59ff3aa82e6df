#pragma once

#include "platform/dataobjects/RecordText.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace quendle::core {
struct ValidationTableCache;
}
namespace quendle::dataobjects {
class Abstracts;
class Patient;
class Tumor;
} // namespace quendle::dataobjects

namespace quendle::search {

// Lines as they are written, one call per line (without its line end).
using PrintLineSink = std::function<void(const QString& line)>;

// The wrapping rule of the print file's field and notes lines: a text of up to 65 characters is
// one line; a longer one is cut into its first 65 characters, then pieces of 65 - indent
// characters behind indent blanks; a cut that does not fall before a blank is marked with "-".
// The piece width is at least 1, whatever the indent.
QStringList wrapPrintLine(const QString& text, int indent);
// A field's line(s): the trimmed title, ": " and the value, or ": ***" for an absent or empty
// value; the whole trimmed and wrapped behind the title's length plus 3.
QStringList printFieldLines(const QString& title, const dataobjects::FieldValue& value);
// The notes line(s) of a summary: "[ NOTES ]: " and the remark, trimmed, wrapped behind 12 blanks.
QStringList printNotesLines(const dataobjects::FieldValue& remarks);

// The sections of a case: the patient summary when a patient is given, then one tumour summary
// per row of the tumour set from its current row on. fieldCount: the dictionary's field count.
void FormatSummaries(dataobjects::Tumor* tumors, dataobjects::Patient* patient, int fieldCount,
                     const PrintLineSink& sink);
// One section per abstract from the set's current row on; progress gets the percentage written
// after each abstract (while below 99) and 100 at the end.
void FormatAbstracts(dataobjects::Abstracts& abstracts, int fieldCount, const PrintLineSink& sink,
                     const std::function<void(int percent)>& progress = {});

// The print file: PRINT/Brixabst.PRT under the program folder.
QString printFilePath();
// Writes a print file: the old file deleted (a failure ignored), then the lines written as
// they come, in Windows-1252, each ended by CR LF. Raises AppError when the file cannot be
// created or written; what was written until then stays.
void writePrintFile(const QString& path, const std::function<void(const PrintLineSink&)>& write);

// " (" + the label of the value in the item's validation table + ")", or "" when the item has
// no table or the table no such code (the last matching row wins).
QString CategoryValue(std::int16_t itemNumber, const QString& currentValue);
QString CategoryValue(std::int16_t itemNumber, const QString& currentValue, core::ValidationTableCache& cache);

} // namespace quendle::search
