/*
 * Reads the delivered validation-code data: schema.sql is split into statements and each CREATE
 * TABLE is read into a definition, then every CSV file of the folder is parsed and checked against
 * the definition of the same name. loadFolder drives this and fills three member lists that the
 * lookups and accessors read afterwards; it clears them first, so a failed load leaves only what
 * was read up to the failure. The static helpers parse text, build INSERT text with one
 * placeholder per column, turn empty fields into Null and find repeated keys, for callers that
 * load or check the data.
 */
#include "setup/lib/ValidationData.h"

#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"
#include "platform/text/Csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace quendle::reference {

namespace {

// Lets every parser take a null error pointer when the caller wants only the true or false result.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Splits a comma-separated list at depth 0 of parentheses.
QStringList splitTopLevel(const QString& text)
{
    QStringList parts;
    int depth = 0;
    QString current;
    // Depth counts open parentheses so commas inside a constraint's column list stay in one part;
    // for example "id TEXT, PRIMARY KEY (a, b)" gives "id TEXT" and "PRIMARY KEY (a, b)".
    for (QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == u',' && depth == 0) {
            // Each part is trimmed, so the caller's startsWith checks see the keyword as the first
            // text.
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part has no comma after it; it is added only when non-blank, so a trailing comma
    // adds no empty part.
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// The names between the first "(" and its ")" of a constraint such as "PRIMARY KEY (a, b)".
QStringList constraintColumns(const QString& part)
{
    // Takes the text from the first "(" to the last ")", so "UNIQUE (Code, Year)" gives "Code" and
    // "Year"; text without both parentheses in that order gives an empty list.
    const qsizetype open = part.indexOf(u'(');
    const qsizetype close = part.lastIndexOf(u')');
    if (open < 0 || close < open)
        return {};
    QStringList names;
    for (const QString& n : part.mid(open + 1, close - open - 1).split(u','))
        names << n.trimmed();
    return names;
}

// schema.sql without its "--" comments (the file holds no string literals with "--").
QString withoutComments(const QString& sql)
{
    QStringList lines;
    for (const QString& line : sql.split(u'\n')) {
        // Cuts each line at its first "--" but keeps the line itself, so the statement text keeps
        // its line layout.
        const qsizetype at = line.indexOf(QLatin1String("--"));
        lines << (at < 0 ? line : line.left(at));
    }
    return lines.join(u'\n');
}

}  // namespace

int ValidationTable::columnIndex(const QString& column) const
{
    // Linear search returning the first match; since parseCsv refuses repeated names in any letter
    // case, there is at most one.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ValidationData::parseCsv(const QByteArray& bytes, ValidationTable& table, QString* error)
{
    // The whole byte array is taken as UTF-8 before the CSV reader sees it.
    const QString text = QString::fromUtf8(bytes);
    // The table is emptied first so its contents never mix with an earlier parse; on failure it
    // holds what was read before the bad record.
    table.comments.clear();
    table.columns.clear();
    table.rows.clear();

    text::CsvText csv;
    try {
        // An error the CSV reader throws, such as an unterminated quote, becomes a false result
        // carrying the reader's message.
        csv = text::readCsv(text, QString());
    } catch (const AppError& e) {
        setError(error, e.description());
        return false;
    }
    table.comments = csv.comments;
    bool haveHeader = false;
    for (const text::CsvRecord& record : csv.records) {
        const QStringList& fields = record.fields;
        const int recordLine = record.line;
        // The first record is the header; every later record is a data row.
        if (!haveHeader) {
            QStringList seen;
            for (const QString& c : fields) {
                // Header names are trimmed before the checks, while data fields are kept exactly
                // as read.
                const QString name = c.trimmed();
                if (name.isEmpty()) {
                    setError(error, QStringLiteral("line %1: empty column name").arg(recordLine));
                    return false;
                }
                // Repeats are found without letter case, so "Code" and "CODE" count as one column,
                // matching how columnIndex looks names up.
                for (const QString& s : seen)
                    if (s.compare(name, Qt::CaseInsensitive) == 0) {
                        setError(error, QStringLiteral("line %1: column %2 repeated").arg(recordLine).arg(name));
                        return false;
                    }
                seen << name;
            }
            table.columns = seen;
            haveHeader = true;
        } else {
            // Each row must have exactly the header's field count, so an index from columnIndex is
            // valid in any row, as duplicateKeys relies on.
            if (fields.size() != table.columns.size()) {
                setError(error, QStringLiteral("line %1: %2 fields, the header has %3")
                                    .arg(recordLine)
                                    .arg(fields.size())
                                    .arg(table.columns.size()));
                return false;
            }
            table.rows << fields;
        }
    }
    // Text holding only comments, or nothing, has no records and so no header.
    if (!haveHeader) {
        setError(error, QStringLiteral("no header row"));
        return false;
    }
    return true;
}

bool ValidationData::parseSchema(const QString& sql, QList<TableDefinition>& definitions, QStringList& statements,
                                 QString* error)
{
    // Both outputs are cleared first; on failure they hold the statements and definitions read
    // before the bad one.
    definitions.clear();
    statements.clear();
    // Anchored at both ends with dot matching line breaks, so the greedy body group runs from the
    // first "(" to the statement's last ")" across lines; group 1 is the table name.
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+TABLE\\s+(\\S+)\\s*\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);

    // Comments are removed before splitting at ";", so a semicolon inside a comment cannot split a
    // statement.
    for (const QString& raw : withoutComments(sql).split(u';')) {
        const QString statement = raw.trimmed();
        if (statement.isEmpty())
            continue;
        // Every non-empty statement is kept in file order, CREATE INDEX and the like included,
        // although only CREATE TABLE statements are read further.
        statements << statement;
        if (!statement.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch m = createTable.match(statement);
        if (!m.hasMatch() || !db::isPlainIdentifier(m.captured(1))) {
            // Only the first 60 characters of the statement go into the message.
            setError(error, QStringLiteral("cannot read the statement: %1").arg(statement.left(60)));
            return false;
        }
        TableDefinition def;
        def.name = m.captured(1);
        def.statement = statement;
        // Each top-level part is either a table constraint or a column definition whose first word
        // is the column name, so "Code TEXT NOT NULL" gives "Code".
        for (const QString& part : splitTopLevel(m.captured(2))) {
            if (part.startsWith(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)) {
                def.key = constraintColumns(part);
            } else if (part.startsWith(QLatin1String("UNIQUE"), Qt::CaseInsensitive)) {
                def.uniques << constraintColumns(part);
            } else {
                const QString column = part.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
                if (!db::isPlainIdentifier(column)) {
                    setError(error, QStringLiteral("%1: cannot read the column definition %2").arg(def.name, part));
                    return false;
                }
                def.columns << column;
            }
        }
        // Each PRIMARY KEY column must be one of the defined columns, compared without letter
        // case.
        for (const QString& k : def.key)
            if (!def.columns.contains(k, Qt::CaseInsensitive)) {
                setError(error, QStringLiteral("%1: key column %2 not defined").arg(def.name, k));
                return false;
            }
        definitions << def;
    }
    return true;
}

bool ValidationData::loadFolder(const QString& folder, QString* error)
{
    // All three lists are cleared before anything is read, so a failed load never leaves data from
    // an earlier folder.
    m_tables.clear();
    m_definitions.clear();
    m_statements.clear();

    const QDir dir(folder);
    QFile schema(dir.filePath(QStringLiteral("schema.sql")));
    if (!schema.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read %1: %2").arg(schema.fileName(), schema.errorString()));
        return false;
    }
    QString schemaError;
    // The schema is read before any CSV because each CSV is checked against its definitions.
    if (!parseSchema(QString::fromUtf8(schema.readAll()), m_definitions, m_statements, &schemaError)) {
        setError(error, QStringLiteral("%1: %2").arg(schema.fileName(), schemaError));
        return false;
    }

    // Only regular files matching *.csv, sorted by name, so the tables list has a stable order.
    const QStringList files = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    for (const QString& fileName : files) {
        ValidationTable t;
        // completeBaseName drops only the last suffix, so the table name is the file name without
        // ".csv".
        t.name = QFileInfo(fileName).completeBaseName();
        if (!db::isPlainIdentifier(t.name)) {
            setError(error, QStringLiteral("%1: the table name is not a plain identifier").arg(fileName));
            return false;
        }
        QFile f(dir.filePath(fileName));
        if (!f.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString()));
            return false;
        }
        QString csvError;
        if (!parseCsv(f.readAll(), t, &csvError)) {
            setError(error, QStringLiteral("%1: %2").arg(fileName, csvError));
            return false;
        }
        // A CSV whose name matches no CREATE TABLE, compared without letter case, stops the load.
        const TableDefinition* def = definition(t.name);
        if (!def) {
            setError(error, QStringLiteral("%1: schema.sql has no table %2").arg(fileName, t.name));
            return false;
        }
        // Every header column must be a plain identifier and a column of the definition; the CSV
        // may leave out defined columns.
        for (const QString& c : t.columns)
            if (!db::isPlainIdentifier(c) || !def->columns.contains(c, Qt::CaseInsensitive)) {
                setError(error, QStringLiteral("%1: table %2 has no column %3").arg(fileName, def->name, c));
                return false;
            }
        m_tables << t;
    }
    // The reverse check: each CREATE TABLE must have had a CSV, so no defined table is left
    // without its data file.
    for (const TableDefinition& def : std::as_const(m_definitions))
        if (!table(def.name)) {
            setError(error, QStringLiteral("no data file %1.csv for the table of schema.sql").arg(def.name));
            return false;
        }
    return true;
}

const ValidationTable* ValidationData::table(const QString& name) const
{
    // The returned pointer points into m_tables and stays valid only until the next loadFolder
    // clears the list.
    for (const ValidationTable& t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TableDefinition* ValidationData::definition(const QString& name) const
{
    // Same lookup over the definitions, with the same pointer lifetime.
    for (const TableDefinition& d : m_definitions)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QString ValidationData::insertStatement(const ValidationTable& table)
{
    // Names go straight into the statement text, so any name that is not a plain identifier gives
    // an empty result, as does a table with no columns.
    if (!db::isPlainIdentifier(table.name) || table.columns.isEmpty())
        return {};
    QStringList marks;
    for (const QString& c : table.columns) {
        if (!db::isPlainIdentifier(c))
            return {};
        // One placeholder per column in header order, so a row's fields bind by position.
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.name, table.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QVariant ValidationData::bindValue(const QString& field)
{
    // An empty field binds as a null QVariant, which the database stores as Null; any other text
    // binds as itself.
    return field.isEmpty() ? QVariant() : QVariant(field);
}

QStringList ValidationData::duplicateKeys(const ValidationTable& table, const QStringList& keyColumns)
{
    QList<int> indexes;
    for (const QString& k : keyColumns) {
        const int at = table.columnIndex(k);
        // A key column missing from the table gives an empty list, the same result as no
        // duplicates.
        if (at < 0)
            return {};
        indexes << at;
    }
    QHash<QString, int> counts;
    QStringList duplicates;
    for (const QStringList& row : table.rows) {
        QStringList parts;
        for (int at : indexes)
            parts << row[at];
        // Fields are joined by "|"; for key columns Code and Year, two rows holding A and 2020
        // both give "A|2020".
        const QString key = parts.join(u'|');
        // Reporting when a count reaches exactly 2 lists each repeated key once, however often it
        // occurs, in the order its second occurrence appears.
        if (++counts[key] == 2)
            duplicates << key;
    }
    return duplicates;
}

QString ValidationData::folderIn(const QString& root)
{
    // For root "/opt/q" this gives "/opt/q/data/validation".
    return QDir(root).filePath(QStringLiteral("data/validation"));
}

}  // namespace quendle::reference
