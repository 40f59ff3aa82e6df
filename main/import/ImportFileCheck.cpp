/*
 * Checks an import file before it is listed or imported, reading only its first record and one
 * byte more. CheckImportFile tests a NAACCR abstract file (exists, opens, version letter, type
 * letter, length); CheckFile tests a special import file (type letter in column 1, then length).
 * Both share measure for the record count and framing and hasProjectIds for the project columns.
 * Each failing step returns through refuse with the message to show, so the first failing test
 * decides. ShowRefusal then puts that message in a box.
 */
#include "main/import/ImportFileCheck.h"

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QFileInfo>

namespace quendle::import {

namespace {

// One character of the bytes at a 1-based column; empty when the file is shorter.
QString charAt(const QByteArray& head, int column)
{
    // Columns are 1-based, so column 1 is byte 0; a column past the bytes read gives an empty
    // string rather than reading beyond them.
    if (column < 1 || column > head.size())
        return {};
    return QString(QChar(text::Windows1252ToUnicode(static_cast<unsigned char>(head[column - 1]))));
}

// Keeps whatever facts were filled in before the failing step and marks the refusal; the default
// box is a critical one titled Import.
FileFacts refuse(FileFacts facts, const QString& message, const QString& title = QStringLiteral("Import"),
                 ui::Icon icon = ui::Icon::Critical)
{
    facts.refused = true;
    facts.message = message;
    facts.title = title;
    facts.icon = icon;
    return facts;
}

// Framing from the byte after the first record, then the count; false when the length is not
// a whole number of records of that framing.
bool measure(const QByteArray& head, qint64 size, int length, FileFacts& facts)
{
    if (length <= 0 || size <= 0)
        return false;
    // Example: record length 100 with byte 101 a CR gives a unit of 102, so a 1020-byte file holds
    // 10 records with framing 2; a 1000-byte file with no CR there holds 10 with framing 1. A
    // one-record file of exactly 100 bytes has no byte 101, so it counts as unframed.
    const bool crlf = head.size() > length && head[length] == '\r';
    const qint64 unit = crlf ? length + 2 : length;
    // A size that is not a multiple of the unit, or a count above INT32_MAX, returns false before
    // facts is touched.
    if (size % unit != 0 || size / unit > INT32_MAX)
        return false;
    facts.framing = crlf ? 2 : 1;
    facts.totalRecords = static_cast<std::int32_t>(size / unit);
    return true;
}

bool hasProjectIds(const QByteArray& head, int start)
{
    for (int p = start; p < start + dataobjects::NAACCRInfo::ProjectIdCount; ++p) {
        // Only the bytes read are looked at: a column past the head is skipped, and 0 or a blank
        // does not count as a project id.
        if (p >= 1 && p <= head.size() && head[p - 1] >= '1' && head[p - 1] <= '9')
            return true;
    }
    return false;
}

// The first record and the byte after it.
bool readHead(QFile& file, int length, QByteArray& head)
{
    // A negative length still reads one byte; at end of file read returns fewer bytes without an
    // error, so a short file passes here and is caught by the later checks.
    head = file.read(qMax(length, 0) + 1);
    return file.error() == QFileDevice::NoError;
}

} // namespace

FileFacts CheckImportFile(const QString& path, const dataobjects::NAACCRInfo& layout, const QString& version)
{
    FileFacts facts;
    const QFileInfo info(path);
    // A missing path is shown as an information box with its own title rather than a critical one.
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return refuse(facts, path + " does not exist. Please select another file for import.",
                      QStringLiteral("Quendle Import"), ui::Icon::Information);
    facts.fileName = path;
    const int length = layout.RecordLength(1);
    QFile file(path);
    QByteArray head;
    if (!file.open(QIODevice::ReadOnly) || !readHead(file, length, head))
        return refuse(facts, "Unable to open " + path + ". Can not import this file.\r\nError: " + file.errorString() +
                                 "(" + QString::number(int(file.error())) + ")");
    const QString v = charAt(head, layout.VersionStart());
    // The version is the single character at VersionStart, compared exactly with the caller's
    // string.
    if (v != version)
        return refuse(facts, "Invalid version number " + v + " in " + path + ".  Can not import this file.");
    const QString type = charAt(head, layout.RecordTypeStart()).toUpper();
    if (type != "A" && type != "I" && type != "C")
        return refuse(facts, path + " does not identify a valid NAACCR record type (A,I, or C).  Can not import this file.");
    // Length is tested last, so a file with a wrong version or type is refused for that even when
    // its size is also wrong.
    if (!measure(head, file.size(), length, facts))
        return refuse(facts, path + " has wrong length for record size.  Can not import this file.");
    facts.type = type;
    facts.projectIds = hasProjectIds(head, layout.ProjectIDsStart());
    return facts;
}

QString SpecialTypeDescription(const QString& letter)
{
    if (letter == "D")
        return QStringLiteral("Patient Summary Import");
    if (letter == "M")
        return QStringLiteral("Tumor Summary Import");
    if (letter == "H")
        return QStringLiteral("Hospital Abstract Import");
    return {};
}

FileFacts CheckFile(const QString& path, const dataobjects::NAACCRInfo& layout)
{
    FileFacts facts;
    facts.fileName = path;
    const int length = layout.RecordLength(1);
    QFile file(path);
    QByteArray head;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) ||
        !readHead(file, length, head))
        return refuse(facts, "Unable to open " + path + ".  File import terminated.");
    QString letter = charAt(head, 1);
    // An empty first column is shown as a blank in the message; a blank has no description, so the
    // file is refused below.
    if (letter.isEmpty())
        letter = QStringLiteral(" ");
    // Only exact upper-case D, M or H have a description, so any other letter, lower case
    // included, is refused.
    if (SpecialTypeDescription(letter).isEmpty())
        return refuse(facts, "Invalid import type identifier '" + letter + "' in " + path +
                                 ".  This file can not be imported.");
    facts.type = letter;
    if (!measure(head, file.size(), length, facts))
        return refuse(facts, path + " has wrong length for record size.  This file can not be imported.");
    facts.projectIds = hasProjectIds(head, layout.ProjectIDsStart());
    return facts;
}

void ShowRefusal(ui::Prompter& prompter, const FileFacts& facts)
{
    // A file that passed is not refused, so nothing is shown for it.
    if (facts.refused)
        prompter.msgBox(facts.message, ui::Buttons::OK, facts.icon, facts.title);
}

} // namespace quendle::import
