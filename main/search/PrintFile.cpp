/*
 * Builds the text of the print file and writes it in one pass. FormatSummaries and FormatAbstracts
 * walk a record set from its current row to its end and hand each line of each section to a
 * PrintLineSink. writeFields chooses which fields a record prints, and printFieldLines and
 * printNotesLines wrap them through wrapPrintLine. writePrintFile supplies the sink that encodes
 * each line and appends it to the file at once, so nothing is buffered between formatting and
 * writing. CategoryValue looks a code up in the validation table cache and returns its label in
 * brackets.
 */
#include "main/search/PrintFile.h"

#include "main/core/Configuration.h"
#include "main/lookups/ValidationTables.h"
#include "platform/config/PrivateFiles.h"
#include "platform/config/ProgramFolder.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Dialect.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace quendle::search {

namespace {

// The width of a wrapped text's first line; each continuation line holds kLineWidth minus its
// indent characters behind the indent.
constexpr int kLineWidth = 65;
// One column past the 11 characters of "[ NOTES ]: ", which matches field lines, whose indent is
// the title length plus 3, one past ": ".
constexpr int kNotesIndent = 12;
const QString kSeparator = QStringLiteral("  -  ");

// An absent value prints as empty text.
QString valueText(const dataobjects::FieldValue& v)
{
    return v.value_or(QString());
}

// The field lines of the fields a record owns (and, for abstracts, its long texts).
void writeFields(const dataobjects::RecordObject& record, int fieldCount, bool abstract, const PrintLineSink& sink)
{
    // The cast is not checked, so a caller passing abstract = true must pass an Abstracts object;
    // FieldStart is read through it.
    const auto* abstracts = abstract ? static_cast<const dataobjects::Abstracts*>(&record) : nullptr;
    for (int f = 1; f <= fieldCount; ++f) {
        // Fields are numbered 1 to fieldCount. An abstract prints every field of kind "X" whoever
        // owns it, and an owned field only when its start is above zero; a summary prints every
        // field the record owns.
        const bool printed = abstracts ? record.FieldKind(f) == u"X" ||
                                             (abstracts->FieldStart(f).toLongLong() > 0 && record.IsOwnField(f))
                                       : record.IsOwnField(f);
        if (!printed)
            continue;
        for (const QString& line : printFieldLines(record.FieldTitle(f), record.Fields(f)))
            sink(line);
    }
}

void writeNotes(const dataobjects::RecordObject& record, const PrintLineSink& sink, const QString& endLine)
{
    for (const QString& line : printNotesLines(record.Fields(QStringLiteral("REMARKS"))))
        sink(line);
    // A blank line always separates the notes from the end line that PrintFileToPrinter looks for.
    sink(QString());
    sink(endLine);
}

} // namespace

QStringList wrapPrintLine(const QString& text, int indent)
{
    if (text.size() <= kLineWidth)
        return {text};
    // Kept at 1 or more: with a width of 0, rest.mid(width) would never shorten rest and the loop
    // would not end.
    const int width = std::max(1, kLineWidth - indent);
    QStringList lines;
    QString first = text.left(kLineWidth);
    // text[kLineWidth] is in range because text is longer than kLineWidth. Example: a 70-character
    // text with indent 10 gives its first 65 characters plus "-" when character 65 is not a blank,
    // then 10 blanks and the last 5 characters.
    if (text[kLineWidth] != u' ')
        first += u'-';
    lines << first;
    QString rest = text.mid(kLineWidth);
    while (!rest.isEmpty()) {
        QString line = QString(indent, u' ') + rest.left(width);
        // The size test keeps rest[width] in range, and a last piece that fits gets no hyphen.
        if (rest.size() > width && rest[width] != u' ')
            line += u'-';
        lines << line;
        rest = rest.mid(width);
    }
    return lines;
}

QStringList printFieldLines(const QString& title, const dataobjects::FieldValue& value)
{
    const QString t = title.trimmed();
    // Example: title "Site " with value "C50" gives "Site: C50"; with an empty or absent value it
    // gives "Site: ***". The indent of 7 places continuation lines one column past "Site: ".
    const QString text = (value && !value->isEmpty() ? t + QStringLiteral(": ") + *value : t + QStringLiteral(": ***"))
                             .trimmed();
    return wrapPrintLine(text, int(t.size()) + 3);
}

QStringList printNotesLines(const dataobjects::FieldValue& remarks)
{
    return wrapPrintLine((QStringLiteral("[ NOTES ]: ") + valueText(remarks)).trimmed(), kNotesIndent);
}

void FormatSummaries(dataobjects::Tumor* tumors, dataobjects::Patient* patient, int fieldCount,
                     const PrintLineSink& sink)
{
    QString name;
    if (patient) {
        patient->SetDisplayValues(true);
        // Kept for the tumour headers; without a patient they carry an empty name.
        name = valueText(patient->Fields(QStringLiteral("Namex")));
        sink(QStringLiteral("Patient Summary"));
        sink(QStringLiteral("Name: ") + name + kSeparator + QStringLiteral("Case ID: ") +
             valueText(patient->Fields(QStringLiteral("PATIENTID"))));
        sink(QString());
        writeFields(*patient, fieldCount, false, sink);
        writeNotes(*patient, sink, QStringLiteral(">>> END OF Patient Summary <<<"));
    }
    if (!tumors)
        return;
    tumors->SetDisplayValues(true);
    // Reads from the current row on, so a set already at its end writes no tumour sections.
    while (!tumors->IsEOF()) {
        sink(QStringLiteral("Tumor Summary for ") + name + kSeparator + QStringLiteral("Case ID: ") +
             valueText(tumors->Fields(QStringLiteral("PATIENTID"))));
        sink(QStringLiteral("Tumor Sequence: ") + valueText(tumors->Fields(QStringLiteral("SeqNumCentr"))) + kSeparator +
             QStringLiteral("Primary Site: ") + valueText(tumors->Fields(QStringLiteral("PSITE"))));
        sink(QString());
        writeFields(*tumors, fieldCount, false, sink);
        writeNotes(*tumors, sink, QStringLiteral(">>> END OF Tumor Summary <<<"));
        // The move must come after the section; without it the loop would write the same row
        // forever.
        tumors->MoveNext();
    }
}

void FormatAbstracts(dataobjects::Abstracts& abstracts, int fieldCount, const PrintLineSink& sink,
                     const std::function<void(int percent)>& progress)
{
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    report(0);
    const int total = abstracts.RecordCount();
    int percent = 0;
    int written = 0;
    abstracts.SetDisplayValues(true);
    while (!abstracts.IsEOF()) {
        ++written;
        QString header = QStringLiteral("Name: ") + valueText(abstracts.Fields(QStringLiteral("NAMEX"))).trimmed();
        const dataobjects::FieldValue patientId = abstracts.Fields(QStringLiteral("PATIENTID"));
        // The Case ID part is left out when PATIENTID is absent, blank or "0".
        if (patientId && !patientId->trimmed().isEmpty() && patientId->trimmed() != u"0")
            header += kSeparator + QStringLiteral("Case ID: ") + *patientId;
        sink(header);
        sink(QStringLiteral("Abstract ID: ") + valueText(abstracts.Fields(QStringLiteral("ABSREFID"))) + kSeparator +
             QStringLiteral("Tumor Sequence: ") + valueText(abstracts.Fields(QStringLiteral("SeqNumCentr"))) +
             kSeparator + QStringLiteral("Hospital ID: ") + valueText(abstracts.Fields(QStringLiteral("REPHOSP"))));
        sink(QString());
        writeFields(abstracts, fieldCount, true, sink);
        sink(QString());
        sink(QStringLiteral(">>> END OF ABSTRACT <<<"));
        abstracts.MoveNext();
        // Example with 3 abstracts: reports 33, 67 and 100, then 100 again below. Once a report
        // reaches 99 no more are made in the loop. With a count of 0 only 0 and 100 are reported.
        if (percent < 99 && total > 0) {
            percent = int(std::nearbyint(double(written) / double(total) * 100.0));
            report(percent);
        }
    }
    report(100);
}

QString printFilePath()
{
    return config::ProgramPath({QString::fromUtf16(core::kPrintFolder), QStringLiteral("Brixabst.PRT")});
}

void writePrintFile(const QString& path, const std::function<void(const PrintLineSink&)>& write)
{
    QFile::remove(path);
    QFile file(path);
    if (!config::OpenPrivateFile(file, QIODevice::WriteOnly))
        throw AppError(errnum::PathNotFound, QStringLiteral("Quendle"), QStringLiteral("Path not found: ") + path);
    // The sink raises on the first failed write, which leaves both write and this function; the
    // lines already written stay in the file.
    write([&](const QString& line) {
        if (file.write(text::EncodeWindows1252(line + QStringLiteral("\r\n"))) < 0)
            throw AppError(57, QStringLiteral("Quendle"), QStringLiteral("Device I/O error: ") + file.errorString());
    });
    // Flushing here makes a failure of the buffered data raise an AppError instead of passing
    // unnoticed when the file closes.
    if (!file.flush())
        throw AppError(57, QStringLiteral("Quendle"), QStringLiteral("Device I/O error: ") + file.errorString());
}

QString CategoryValue(std::int16_t itemNumber, const QString& currentValue)
{
    return CategoryValue(itemNumber, currentValue, core::validationTableCache());
}

QString CategoryValue(std::int16_t itemNumber, const QString& currentValue, core::ValidationTableCache& cache)
{
    // The count of the item's rows; the loop below reads that many rows from cache.FoundFirstRow
    // on.
    const int rows = core::FindValidationTable(itemNumber, cache);
    if (rows <= 0)
        return QString();
    // A facility's code is stored with more or fewer leading zeros in the abstracts than in the
    // hospital table: codes that differ only in them name one facility.
    bool facility = false;
    // Bounded by kMaxEntries as well as TableCount. The first entry with the item number decides
    // whether codes are compared as facility codes.
    for (int i = 0; i < cache.TableCount && i < core::ValidationTableCache::kMaxEntries; ++i)
        if (cache.TableItemNo[i] == itemNumber) {
            facility = cache.TableName[i].trimmed().compare(u"HOSPCODES", Qt::CaseInsensitive) == 0;
            break;
        }
    const auto key = [facility](const QString& code) {
        return facility ? db::Dialect::codeWithoutLeadingZeros(code) : code.trimmed();
    };
    QString result;
    const QString wanted = key(currentValue);
    // Each code is cut to kCodeLength before it is compared. The loop does not stop at a match, so
    // the last matching row's label is the one returned.
    for (int r = cache.FoundFirstRow; r < cache.FoundFirstRow + rows; ++r)
        if (key(cache.RowCode[r].left(core::ValidationTableCache::kCodeLength)) == wanted)
            result = QStringLiteral(" (") + cache.RowLabel[r].left(core::ValidationTableCache::kLabelLength).trimmed() +
                     QStringLiteral(")");
    return result;
}

} // namespace quendle::search
