#include "platform/dataobjects/LayoutDatabase.h"

#include "platform/dataobjects/LayoutCsv.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace quendle::dataobjects {

namespace {

const QString kSource = QStringLiteral("NAACCRInfo");

// Column types of the layout table, in the order of layoutColumns().
const char* const kLayoutColumnTypes[] = {
    "INTEGER NOT NULL PRIMARY KEY", // EntrySequence
    "INTEGER NOT NULL",             // NAACCR_Item_No
    "VARCHAR(50)",                  // ItemName
    "VARCHAR(20) NOT NULL",         // FieldName
    "VARCHAR(100) NOT NULL",        // Description
    "INTEGER NOT NULL",             // ColumnStart
    "INTEGER NOT NULL",             // FieldLength
    "VARCHAR(1) NOT NULL",          // Justification
    "VARCHAR(1) NOT NULL",          // Prompting
    "VARCHAR(50)",                  // promptingvalue
    "SMALLINT NOT NULL",            // PatGrid
    "SMALLINT NOT NULL",            // PatTable
    "SMALLINT NOT NULL",            // MedGrid
    "SMALLINT NOT NULL",            // MedTable
    "SMALLINT NOT NULL",            // QndAbsTable
    "VARCHAR(10)",                  // EntryCheck
    "VARCHAR(100)",                 // LookupSpec
    "SMALLINT NOT NULL",            // IsProtected
    "VARCHAR(100)",                 // UnknownValues
    "INTEGER",                      // ParentItem
};

QVariant flag(bool b) { return b ? -1 : 0; }

QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

int numberOf(const QVariant& v, const QString& column, int sequence)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok)
        throw AppError(errnum::TypeMismatch, kSource,
                       QStringLiteral("The layout row %1 has a %2 that is not a number.").arg(sequence).arg(column));
    return n;
}

} // namespace

void writeLayoutTables(db::Connection& control, const std::vector<LayoutRow>& rows, const LayoutSettings& settings)
{
    const QString table = db::checkedIdentifier(settings.dictionaryTable);
    const QStringList columns = layoutColumns();
    QStringList defs;
    for (int c = 0; c < columns.size(); ++c)
        defs << columns[c] + QLatin1Char(' ') + QLatin1String(kLayoutColumnTypes[c]);
    control.createTable(table, defs.join(QStringLiteral(", ")));
    control.createTable(QLatin1String(kLayoutSettingsTable),
                        QStringLiteral("Name VARCHAR(50) NOT NULL PRIMARY KEY, Value VARCHAR(255)"));

    QStringList marks;
    for (int c = 0; c < columns.size(); ++c)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const LayoutRow& r : rows) {
        control.execute(insert, {r.entrySequence, r.itemNumber, db::textValue(r.itemName), db::textValue(r.fieldName),
                                 db::textValue(r.description), r.columnStart, r.fieldLength,
                                 db::textValue(r.justification), db::textValue(r.prompting),
                                 r.promptingValue.isEmpty() ? QVariant() : QVariant(r.promptingValue), flag(r.patGrid),
                                 r.patTable, flag(r.medGrid), r.medTable, r.absTable, db::textValue(r.entryCheck),
                                 db::textValue(r.lookupSpec), flag(r.isProtected), db::textValue(r.unknownValues),
                                 r.parentItem == 0 ? QVariant() : QVariant(r.parentItem)});
    }
    const QString insertValue =
        QStringLiteral("INSERT INTO %1 (Name, Value) VALUES (?, ?)").arg(QLatin1String(kLayoutSettingsTable));
    for (const auto& [name, value] : layoutSettingsValues(settings))
        control.execute(insertValue, {name, db::textValue(value)});
}

LayoutSettings readLayoutSettings(db::Connection& control)
{
    std::vector<std::pair<QString, QString>> values;
    QSqlQuery q = control.exec(QStringLiteral("SELECT Name, Value FROM %1").arg(QLatin1String(kLayoutSettingsTable)));
    while (q.next())
        values.emplace_back(q.value(0).toString(), textOf(q.value(1)));
    return layoutSettingsFromValues(values, QStringLiteral("The table %1").arg(QLatin1String(kLayoutSettingsTable)));
}

std::vector<LayoutRow> readLayoutRows(db::Connection& control, const QString& layoutTable)
{
    const QString table = db::checkedIdentifier(layoutTable);
    const QStringList columns = layoutColumns();
    QSqlQuery q = control.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY EntrySequence")
                                   .arg(columns.join(QStringLiteral(", ")), table));
    std::vector<LayoutRow> rows;
    while (q.next()) {
        LayoutRow r;
        r.entrySequence = numberOf(q.value(0), columns[0], 0);
        const int s = r.entrySequence;
        r.itemNumber = numberOf(q.value(1), columns[1], s);
        r.itemName = textOf(q.value(2));
        r.fieldName = textOf(q.value(3)).trimmed();
        r.description = textOf(q.value(4));
        r.columnStart = numberOf(q.value(5), columns[5], s);
        r.fieldLength = numberOf(q.value(6), columns[6], s);
        r.justification = textOf(q.value(7)).trimmed();
        r.prompting = textOf(q.value(8)).trimmed();
        r.promptingValue = q.value(9).isNull() ? QString() : q.value(9).toString().trimmed();
        r.patGrid = numberOf(q.value(10), columns[10], s) != 0;
        r.patTable = numberOf(q.value(11), columns[11], s);
        r.medGrid = numberOf(q.value(12), columns[12], s) != 0;
        r.medTable = numberOf(q.value(13), columns[13], s);
        r.absTable = numberOf(q.value(14), columns[14], s);
        r.entryCheck = textOf(q.value(15)).trimmed();
        r.lookupSpec = textOf(q.value(16)).trimmed();
        r.isProtected = numberOf(q.value(17), columns[17], s) != 0;
        r.unknownValues = textOf(q.value(18)).trimmed();
        r.parentItem = numberOf(q.value(19), columns[19], s);
        rows.push_back(std::move(r));
    }
    return rows;
}

NAACCRInfo loadLayoutFromDatabase(db::Connection& control)
{
    const LayoutSettings settings = readLayoutSettings(control);
    return NAACCRInfo::load(readLayoutRows(control, settings.dictionaryTable), settings);
}

} // namespace quendle::dataobjects
