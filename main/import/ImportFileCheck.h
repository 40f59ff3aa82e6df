#pragma once

#include "platform/ui/Prompter.h"

#include <QString>
#include <cstdint>

namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::import {

// What a file check found: the facts the import windows show, or why the file is refused.
struct FileFacts {
    QString fileName;
    std::int32_t totalRecords = 0;
    std::int16_t framing = 1;   // 1 records back to back, 2 each record followed by CR LF
    QString type;               // the type letter read (upper-cased for a NAACCR file)
    bool projectIds = false;    // a digit 1-9 among the first record's twenty project-id columns
    bool refused = false;
    QString message;            // the refusal, as shown
    QString title;
    ui::Icon icon = ui::Icon::None;

    QString totalText() const { return QString::number(totalRecords) + ' '; }
    QString typeText() const { return type + ' '; }
    QString crlfText() const { return framing == 2 ? QStringLiteral(" Yes") : QStringLiteral(" No"); }
    QString projectText() const { return projectIds ? QStringLiteral(" Yes") : QStringLiteral(" No"); }
};

// The check of a NAACCR abstract file against the layout: it exists and opens, its record
// version equals version, its type letter is A, I or C (any case), its length is a whole number
// of type-A records (L, or L + 2 when byte L + 1 is CR). Reads only the first record's bytes.
FileFacts CheckImportFile(const QString& path, const dataobjects::NAACCRInfo& layout, const QString& version);

// The check of a special import file: type letter D, M or H (upper case) in column 1, then the
// same length and framing test. A one-record file without a line end counts as one record.
FileFacts CheckFile(const QString& path, const dataobjects::NAACCRInfo& layout);

// The description of a special file's type letter ("Patient Summary Import", ...); empty for
// another letter.
QString SpecialTypeDescription(const QString& letter);

// Shows a refusal through the prompter (nothing for a file that passed).
void ShowRefusal(ui::Prompter& prompter, const FileFacts& facts);

} // namespace quendle::import
