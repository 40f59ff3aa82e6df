#include "platform/dataobjects/LayoutCsv.h"

#include "platform/error/AppError.h"
#include "platform/text/Csv.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace quendle::dataobjects {

namespace {

const QString kSource = QStringLiteral("LayoutCsv");

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(errnum::FileNotFound, kSource, QStringLiteral("Could not open the layout file %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// Header name (upper-cased) -> column position.
QHash<QString, int> headerMap(const QStringList& header)
{
    QHash<QString, int> m;
    for (int i = 0; i < header.size(); ++i)
        m.insert(header[i].trimmed().toUpper(), i);
    return m;
}

class RowReader {
public:
    RowReader(const QString& path, const QHash<QString, int>& columns, const QStringList& fields, int line)
        : m_path(path), m_columns(columns), m_fields(fields), m_line(line)
    {
    }
    QString text(const char* column, bool required = true) const
    {
        const int pos = m_columns.value(QString::fromLatin1(column).toUpper(), -1);
        if (pos < 0) {
            if (required)
                throw AppError(errnum::InvalidProcedureCall, kSource, QStringLiteral("%1 has no column %2.").arg(m_path, QLatin1String(column)));
            return {};
        }
        return pos < m_fields.size() ? m_fields[pos] : QString();
    }
    int number(const char* column, bool required = true) const
    {
        const QString t = text(column, required).trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            throw AppError(errnum::TypeMismatch, kSource,
                           QStringLiteral("%1 line %2: %3 \"%4\" is not a number.").arg(m_path).arg(m_line).arg(QLatin1String(column), t));
        return v;
    }
    bool flag(const char* column, bool required = true) const { return number(column, required) != 0; }

private:
    const QString& m_path;
    const QHash<QString, int>& m_columns;
    const QStringList& m_fields;
    int m_line;
};

} // namespace

QStringList layoutColumns()
{
    return {QStringLiteral("EntrySequence"), QStringLiteral("NAACCR_Item_No"), QStringLiteral("ItemName"),
            QStringLiteral("FieldName"),     QStringLiteral("Description"),    QStringLiteral("ColumnStart"),
            QStringLiteral("FieldLength"),   QStringLiteral("Justification"),  QStringLiteral("Prompting"),
            QStringLiteral("promptingvalue"), QStringLiteral("PatGrid"),       QStringLiteral("PatTable"),
            QStringLiteral("MedGrid"),       QStringLiteral("MedTable"),       QStringLiteral("QndAbsTable"),
            QStringLiteral("EntryCheck"),    QStringLiteral("LookupSpec"),     QStringLiteral("IsProtected"),
            QStringLiteral("UnknownValues"), QStringLiteral("ParentItem")};
}

std::vector<LayoutRow> readLayoutCsv(const QString& path)
{
    const std::vector<text::CsvRecord> lines = text::readCsv(readText(path), path).records;
    if (lines.empty())
        throw AppError(errnum::InvalidProcedureCall, kSource, QStringLiteral("%1 is empty.").arg(path));
    const QHash<QString, int> columns = headerMap(lines.front().fields);
    std::vector<LayoutRow> rows;
    rows.reserve(lines.size() - 1);
    for (size_t k = 1; k < lines.size(); ++k) {
        const RowReader in(path, columns, lines[k].fields, lines[k].line);
        LayoutRow r;
        r.entrySequence = in.number("EntrySequence");
        r.itemNumber = in.number("NAACCR_Item_No");
        r.itemName = in.text("ItemName", false);
        r.fieldName = in.text("FieldName").trimmed();
        r.description = in.text("Description");
        r.columnStart = in.number("ColumnStart");
        r.fieldLength = in.number("FieldLength");
        r.justification = in.text("Justification").trimmed();
        r.prompting = in.text("Prompting").trimmed();
        const QString pv = in.text("promptingvalue", false).trimmed();
        r.promptingValue = pv.isEmpty() ? QString() : pv; // empty reads as Null
        r.patGrid = in.flag("PatGrid");
        r.patTable = in.number("PatTable");
        r.medGrid = in.flag("MedGrid");
        r.medTable = in.number("MedTable");
        r.absTable = in.number("QndAbsTable");
        r.entryCheck = in.text("EntryCheck", false).trimmed();
        r.lookupSpec = in.text("LookupSpec", false).trimmed();
        r.isProtected = in.flag("IsProtected", false);
        r.unknownValues = in.text("UnknownValues", false).trimmed();
        r.parentItem = in.number("ParentItem", false);
        rows.push_back(std::move(r));
    }
    return rows;
}

LayoutSettings readLayoutSettingsCsv(const QString& path)
{
    const std::vector<text::CsvRecord> lines = text::readCsv(readText(path), path).records;
    std::vector<std::pair<QString, QString>> values;
    for (size_t k = 1; k < lines.size(); ++k)
        if (lines[k].fields.size() >= 2)
            values.emplace_back(lines[k].fields[0], lines[k].fields[1]);
    return layoutSettingsFromValues(values, path);
}

NAACCRInfo readLayoutFolder(const QString& folder)
{
    const QDir d(folder);
    return NAACCRInfo::load(readLayoutCsv(d.filePath(QStringLiteral("layout.csv"))),
                            readLayoutSettingsCsv(d.filePath(QStringLiteral("layout-settings.csv"))));
}

LayoutSettings layoutSettingsFromValues(const std::vector<std::pair<QString, QString>>& nameValues,
                                        const QString& source)
{
    QHash<QString, QString> values;
    for (const auto& [name, value] : nameValues)
        values.insert(name.trimmed().toUpper(), value.trimmed());
    auto text = [&](const char* name) {
        const QString key = QString::fromLatin1(name).toUpper();
        if (!values.contains(key))
            throw AppError(errnum::InvalidProcedureCall, kSource, QStringLiteral("%1 has no value %2.").arg(source, QLatin1String(name)));
        return values.value(key);
    };
    auto number = [&](const char* name) {
        bool ok = false;
        const int v = text(name).toInt(&ok);
        if (!ok)
            throw AppError(errnum::TypeMismatch, kSource, QStringLiteral("%1: %2 is not a number.").arg(source, QLatin1String(name)));
        return v;
    };
    LayoutSettings s;
    s.dictionaryTable = text("DictionaryTable");
    s.version = text("Version");
    s.versionStart = number("VersionStart");
    s.recordTypeStart = number("RecordTypeStart");
    s.projectIdsStart = number("ProjectIDsStart");
    s.recordLengthA = number("RecordLengthA");
    s.recordLengthC = number("RecordLengthC");
    s.recordLengthI = number("RecordLengthI");
    s.tumorTableCount = number("TumorTableCount");
    s.abstractTableCount = number("AbstractTableCount");
    s.editsLayout = text("EditsLayout");
    s.altEditsLayout = text("AltEditsLayout");
    s.editsMetafile = text("EditsMetafile");
    return s;
}

std::vector<std::pair<QString, QString>> layoutSettingsValues(const LayoutSettings& s)
{
    const auto n = [](int v) { return QString::number(v); };
    return {{QStringLiteral("DictionaryTable"), s.dictionaryTable},
            {QStringLiteral("Version"), s.version},
            {QStringLiteral("VersionStart"), n(s.versionStart)},
            {QStringLiteral("RecordTypeStart"), n(s.recordTypeStart)},
            {QStringLiteral("ProjectIDsStart"), n(s.projectIdsStart)},
            {QStringLiteral("RecordLengthA"), n(s.recordLengthA)},
            {QStringLiteral("RecordLengthC"), n(s.recordLengthC)},
            {QStringLiteral("RecordLengthI"), n(s.recordLengthI)},
            {QStringLiteral("TumorTableCount"), n(s.tumorTableCount)},
            {QStringLiteral("AbstractTableCount"), n(s.abstractTableCount)},
            {QStringLiteral("EditsLayout"), s.editsLayout},
            {QStringLiteral("AltEditsLayout"), s.altEditsLayout},
            {QStringLiteral("EditsMetafile"), s.editsMetafile}};
}

} // namespace quendle::dataobjects
