/*
 * Turns a query result into text and files. ValueText formats single values, DefinedSizes and
 * SeedColumns work out default fixed-column positions, and bxRecordset runs a read-only statement
 * and writes its result as XML, delimited, fixed-column or NAACCR lines. Every file goes through
 * WholeFile, which encodes lines as Windows-1252 with CRLF endings and replaces the target only on
 * commit. XML writing reads rows by index, while the line layouts walk the recordset's cursor from
 * its current row to the end. Failures surface as AppError exceptions.
 */
#include "main/adhoc/RecordsetWriter.h"

#include "platform/config/PrivateFiles.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/NulText.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <optional>

namespace quendle::adhoc {

namespace {

// Source name attached to every AppError thrown from this file.
const QString kSource = QStringLiteral("Quendle");

// Never returns: each write failure becomes a PathFileAccessError naming the file and the device's
// reason.
[[noreturn]] void failWrite(const QString& fileName, const QString& reason)
{
    throw AppError(errnum::PathFileAccessError, kSource, QStringLiteral("Could not write %1: %2").arg(fileName, reason));
}

// Writes value over the line from column start (1-based), at most width characters and never
// past the line's end.
void place(QString& line, int start, int width, const QString& value)
{
    // A start before 1 or past the line, or a width of zero or less, writes nothing. Example: a
    // 10-character line, start 9, width 5, value "abcdef": room is min(5, 2) = 2 and n is 2, so
    // columns 9 and 10 become "ab".
    if (start < 1 || start > line.size() || width <= 0)
        return;
    const int room = std::min<int>(width, int(line.size()) - start + 1);
    const int n = std::min<int>(room, int(value.size()));
    // Replacing n characters with n characters keeps the line at its fixed length.
    line.replace(start - 1, n, value.left(n));
}

// One line of the given length per row from the current one, each field placed at its columns;
// a field that starts past the line's end is left out.
void writePlacedLines(db::Recordset& rs, const QString& fileName, const std::vector<int>& start,
                      const std::vector<int>& width, int length)
{
    WholeFile out(fileName);
    // The loop consumes the cursor, which stands at eof afterwards.
    for (; !rs.eof(); rs.moveNext()) {
        // Each line starts as spaces, so gaps between fields and short values stay blank-padded.
        QString line(qsizetype(length), u' ');
        for (size_t f = 0; f < start.size(); ++f)
            if (start[f] <= length)
                place(line, start[f], width[f], ValueText(rs.value(int(f))));
        out.writeLine(line);
    }
    // Commit comes only after the last row, so a throw part way leaves the target file as it was.
    out.commit();
}

// Whitespace is trimmed first: " 12 " gives 12, while "", "1.5" or "12a" give no value.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The XML type of a field from the values it holds.
QString xmlType(const db::Recordset& rs, int field, int rowCount)
{
    QString kind;
    for (int r = 0; r < rowCount; ++r) {
        const QVariant v = rs.valueAt(r, field);
        if (v.isNull())
            continue;
        QString k;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
            k = QStringLiteral("int");
            break;
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            k = QStringLiteral("i8");
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            k = QStringLiteral("float");
            break;
        case QMetaType::Bool:
            k = QStringLiteral("boolean");
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            k = QStringLiteral("dateTime");
            break;
        default:
            k = QStringLiteral("string");
        }
        if (kind.isEmpty())
            kind = k;
        else if (kind != k)
            return QStringLiteral("string");
    }
    return kind.isEmpty() ? QStringLiteral("string") : kind;
}

// Must begin with a letter or underscore, then hold only letters, digits, underscores, hyphens or
// dots: "Name_1" passes, while "2nd" and "first name" do not.
bool isXmlName(const QString& name)
{
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.';
    });
}

// Dates and times are written in ISO form, whatever the locale used by ValueText; booleans are
// written as True or False.
QString xmlValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return ValueText(value);
    }
}

} // namespace

// Null gives an empty string. Doubles keep up to 15 significant digits, so 0.1 prints as 0.1 and
// 1e20 as 1e+20. Byte arrays are decoded from Windows-1252, and dates use the current locale's
// short format.
QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return text::DecodeWindows1252(value.toByteArray());
    default:
        return value.toString();
    }
}

// Each field starts at 1. A field found in the layout at an index above 0 with a positive length
// takes that length. Otherwise it takes the longest ValueText over all rows, at least 1. Example:
// values "ab" and "abcd" with no layout give 4; a field of only nulls gives 1.
std::vector<int> DefinedSizes(const db::Recordset& result, const dataobjects::NAACCRInfo* layout)
{
    const int fields = result.fieldCount();
    const int rows = result.recordCount();
    std::vector<int> sizes(size_t(fields), 1);
    for (int f = 0; f < fields; ++f) {
        // With no layout the index is 0, which counts as not found.
        const int index = layout ? layout->IndexOfField(result.fieldName(f)) : 0;
        if (index > 0 && layout->FieldLength(index) > 0) {
            sizes[size_t(f)] = layout->FieldLength(index);
            continue;
        }
        int widest = 1;
        for (int r = 0; r < rows; ++r)
            widest = std::max<int>(widest, int(ValueText(result.valueAt(r, f)).size()));
        sizes[size_t(f)] = widest;
    }
    return sizes;
}

// Lays the fields end to end from column 1, each width capped at kMaxSeededWidth. Example: sizes 3
// and 10 give starts 1 and 4 with widths 3 and 10. Throws when a field would end past
// kMaxFixedLineLength; the 64-bit start keeps the running sum from overflowing.
std::vector<ColumnDef> SeedColumns(const db::Recordset& result, const dataobjects::NAACCRInfo* layout)
{
    const std::vector<int> sizes = DefinedSizes(result, layout);
    std::vector<ColumnDef> columns;
    columns.reserve(sizes.size());
    qint64 start = 1;
    for (int f = 0; f < result.fieldCount(); ++f) {
        const int width = std::min(sizes[size_t(f)], kMaxSeededWidth);
        if (start + width > kMaxFixedLineLength)
            throw AppError(6, kSource,
                           QStringLiteral("The fields of this result are too wide for fixed columns: a line may hold "
                                          "at most %1 characters.")
                               .arg(kMaxFixedLineLength));
        columns.push_back({result.fieldName(f), QString::number(start), QString::number(width)});
        start += width;
    }
    return columns;
}

// Stable sort on numeric start: starts that are not whole numbers go after all numeric ones and
// keep their order among themselves. Example: starts "5", "x", "1" become "1", "5", "x".
void SortColumnsByStart(std::vector<ColumnDef>& columns)
{
    std::stable_sort(columns.begin(), columns.end(), [](const ColumnDef& a, const ColumnDef& b) {
        const auto x = wholeNumber(a.start);
        const auto y = wholeNumber(b.start);
        if (x && y)
            return *x < *y;
        return x.has_value() && !y.has_value();
    });
}

// True only when there are exactly as many columns as fields and each field name appears once
// among the column names; a duplicated name in the grid or in the result makes it false.
bool ColumnsFitResult(const std::vector<ColumnDef>& columns, const db::Recordset& result)
{
    if (columns.size() != size_t(result.fieldCount()))
        return false;
    QStringList names;
    for (const ColumnDef& c : columns)
        names << c.fieldName;
    for (int f = 0; f < result.fieldCount(); ++f)
        if (names.count(result.fieldName(f)) != 1)
            return false;
    return true;
}

// Opens for writing at once and throws if that fails, so every constructed WholeFile is open.
WholeFile::WholeFile(const QString& fileName)
    : m_file(fileName)
{
    if (!config::OpenPrivateFile(m_file, QIODevice::WriteOnly))
        failWrite(fileName, m_file.errorString());
}

// Each line becomes Windows-1252 bytes plus CR LF; a short write throws at once.
void WholeFile::writeLine(const QString& line)
{
    QByteArray bytes = text::EncodeWindows1252(line);
    bytes.append("\r\n", 2);
    if (m_file.write(bytes) != bytes.size())
        failWrite(m_file.fileName(), m_file.errorString());
}

void WholeFile::commit()
{
    if (!m_file.commit())
        failWrite(m_file.fileName(), m_file.errorString());
}

// SQL holding a NUL character is refused before it reaches the database. The cancel callback goes
// to the executor, and the new result replaces any earlier one.
void bxRecordset::OpenRecordset(const QString& strSQL, db::Connection& conDB,
                                const std::function<bool()>& cancelRequested)
{
    db::refuseNul(strSQL);
    db::ReadOnlyExecutor reader(conDB);
    m_rs = reader.run(strSQL, {}, cancelRequested);
}

// bxType is cast to SaveLayout, and a value matching no case writes nothing. The last string is
// the delimiter for Delimited and the record type for NAACCR. NAACCR needs a layout and throws
// ObjectNotSet without one.
void bxRecordset::SaveToFile(const QString& strFileName, int bxType, const QString& strDelimiterOrNAACCRRecordType,
                             const std::vector<ColumnDef>& columns, const dataobjects::NAACCRInfo* layout)
{
    switch (SaveLayout(bxType)) {
    case SaveLayout::XML:
        SaveAsXML(strFileName);
        break;
    case SaveLayout::FixedColumns:
        SaveAsFixedColumns(strFileName, columns);
        break;
    case SaveLayout::Delimited:
        SaveAsDelimited(strFileName, strDelimiterOrNAACCRRecordType);
        break;
    case SaveLayout::NAACCR:
        if (!layout)
            throw AppError(errnum::ObjectNotSet, kSource, QString::fromUtf16(kNAACCRSaveError));
        SaveAsNAACCR(strFileName, strDelimiterOrNAACCRRecordType, *layout);
        break;
    }
}

void bxRecordset::SaveAsXML(const QString& fileName)
{
    const int fields = m_rs.fieldCount();
    const int rows = m_rs.recordCount();
    const std::vector<int> sizes = DefinedSizes(m_rs, nullptr);
    // Sizes are taken without a layout, so each string field's maxLength is its longest displayed
    // text.
    WholeFile out(fileName);
    QXmlStreamWriter xml(&out.device());
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeNamespace(QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"), QStringLiteral("s"));
    xml.writeNamespace(QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"), QStringLiteral("dt"));
    xml.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:rowset"), QStringLiteral("rs"));
    xml.writeNamespace(QStringLiteral("#RowsetSchema"), QStringLiteral("z"));
    const QString s = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
    const QString dt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
    const QString rsNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
    const QString z = QStringLiteral("#RowsetSchema");

    // Field names that are not XML names travel as c0, c1, ... with the name in rs:name.
    QStringList attribute;
    for (int f = 0; f < fields; ++f)
        attribute << (isXmlName(m_rs.fieldName(f)) ? m_rs.fieldName(f) : QStringLiteral("c%1").arg(f));

    xml.writeStartElement(s, QStringLiteral("Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(s, QStringLiteral("ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    for (int f = 0; f < fields; ++f) {
        xml.writeStartElement(s, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), attribute[f]);
        // Only renamed fields carry rs:name; for the rest the attribute name already is the field
        // name.
        if (attribute[f] != m_rs.fieldName(f))
            xml.writeAttribute(rsNs, QStringLiteral("name"), m_rs.fieldName(f));
        // rs:number counts fields from 1.
        xml.writeAttribute(rsNs, QStringLiteral("number"), QString::number(f + 1));
        xml.writeAttribute(rsNs, QStringLiteral("nullable"), QStringLiteral("true"));
        xml.writeEmptyElement(s, QStringLiteral("datatype"));
        const QString type = xmlType(m_rs, f, rows);
        xml.writeAttribute(dt, QStringLiteral("type"), type);
        if (type == u"string")
            xml.writeAttribute(dt, QStringLiteral("maxLength"), QString::number(sizes[size_t(f)]));
        xml.writeEndElement();
    }
    xml.writeEmptyElement(s, QStringLiteral("extends"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // ElementType
    xml.writeEndElement(); // Schema

    // Each row is an empty z:row element whose attributes hold its non-null values; a null is left
    // out rather than written empty.
    xml.writeStartElement(rsNs, QStringLiteral("data"));
    for (int r = 0; r < rows; ++r) {
        xml.writeEmptyElement(z, QStringLiteral("row"));
        for (int f = 0; f < fields; ++f) {
            const QVariant v = m_rs.valueAt(r, f);
            if (!v.isNull())
                xml.writeAttribute(attribute[f], xmlValue(v));
        }
    }
    xml.writeEndElement(); // data
    xml.writeEndElement(); // xml
    // QXmlStreamWriter reports device errors only through hasError, so it is checked before
    // commit; on failure the target file is not replaced.
    if (xml.hasError())
        failWrite(fileName, out.device().errorString());
    out.commit();
}

void bxRecordset::SaveAsFixedColumns(const QString& fileName, const std::vector<ColumnDef>& columns)
{
    const int fields = m_rs.fieldCount();
    // Fewer columns than fields is refused. Extra columns are allowed, but then ColumnsFitResult
    // fails and pairing falls back to position.
    if (columns.size() < size_t(fields))
        throw AppError(errnum::SubscriptOutOfRange, kSource, QStringLiteral("The column positions do not match the fields of the result."));
    // Rows are paired with fields by name when the grid names them all, else by position.
    const bool byName = ColumnsFitResult(columns, m_rs);
    std::vector<int> start(static_cast<size_t>(fields)), width(static_cast<size_t>(fields));
    for (int f = 0; f < fields; ++f) {
        const ColumnDef* c = &columns[size_t(f)];
        // The search always finds a match here, since ColumnsFitResult checked that each field
        // name appears exactly once.
        if (byName)
            c = &*std::find_if(columns.begin(), columns.end(),
                               [&](const ColumnDef& d) { return d.fieldName == m_rs.fieldName(f); });
        const auto s = wholeNumber(c->start);
        const auto w = wholeNumber(c->width);
        // Start must be a whole number of at least 1 and width at least 0; a width of 0 leaves the
        // field out of every line.
        if (!s || !w || *s < 1 || *w < 0)
            throw AppError(errnum::TypeMismatch, kSource,
                           QStringLiteral("The column position of %1 is not valid: it needs a start of 1 or more and "
                                          "a width of 0 or more.")
                               .arg(m_rs.fieldName(f)));
        start[size_t(f)] = *s;
        width[size_t(f)] = *w;
    }
    // The line ends where the grid's last row ends (the grid is kept sorted by start).
    qint64 length = 0;
    if (fields > 0) {
        const ColumnDef& last = columns[size_t(fields) - 1];
        // Example: a last row with start 20 and width 5 gives a length of 25; a start or width
        // that is not a number counts as 0.
        length = qint64(wholeNumber(last.start).value_or(0)) + wholeNumber(last.width).value_or(0);
    }
    if (length > kMaxFixedLineLength)
        throw AppError(6, kSource,
                       QStringLiteral("The columns are too wide: a line may hold at most %1 characters.")
                           .arg(kMaxFixedLineLength));
    // The length was checked against kMaxFixedLineLength, so it fits in an int.
    writePlacedLines(m_rs, fileName, start, width, int(length));
}

// Writes one line per row from the cursor's current position. Values are joined with the delimiter
// as they are, without quoting, and nulls give empty fields.
void bxRecordset::SaveAsDelimited(const QString& fileName, const QString& delimiter)
{
    const int fields = m_rs.fieldCount();
    WholeFile out(fileName);
    QStringList values;
    for (; !m_rs.eof(); m_rs.moveNext()) {
        values.clear();
        for (int f = 0; f < fields; ++f)
            values << ValueText(m_rs.value(f));
        out.writeLine(values.join(delimiter));
    }
    out.commit();
}

void bxRecordset::SaveAsNAACCR(const QString& fileName, const QString& recordType,
                               const dataobjects::NAACCRInfo& layout)
{
    int length = 0;
    if (recordType == u"A")
        length = layout.RecordLengthA();
    else if (recordType == u"C")
        length = layout.RecordLengthC();
    else if (recordType == u"I")
        length = layout.RecordLengthI();
    else
        return;
    const int fields = m_rs.fieldCount();
    std::vector<int> start(static_cast<size_t>(fields)), width(static_cast<size_t>(fields));
    for (int f = 0; f < fields; ++f) {
        const int index = layout.IndexOfField(m_rs.fieldName(f));
        // Every field must name a layout item with a start of 1 or more, or the whole save fails
        // before the file is opened.
        if (index <= 0 || layout.FieldStart(index) < 1)
            throw AppError(errnum::InvalidProcedureCall, kSource, QString::fromUtf16(kNAACCRSaveError));
        start[size_t(f)] = layout.FieldStart(index);
        width[size_t(f)] = layout.FieldLength(index);
    }
    // A field whose layout start lies past the record length is left out by writePlacedLines.
    writePlacedLines(m_rs, fileName, start, width, int(length));
}

} // namespace quendle::adhoc
