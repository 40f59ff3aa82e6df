/*
 * Builds the extract wizard's SQL text from field entries. A field entry is a fixed-column string
 * made by FieldEntry::Make from a NAACCR layout and read back by the FieldEntry accessors.
 * EntryTable maps an entry to Abstracts, Patients or MedicalSum, with a "_digit" suffix for any
 * table digit other than 1, and JoinClause links the chosen tables. WizardQuery keeps the
 * statement in parts (selectList, fromList, joins, rowSelection, orderBy) so that AddToSql,
 * EnterOrderStep and OrderChanged can each rebuild sql. BuildQuery has to run first, because it
 * alone sets selectList. The last helpers wrap a statement for counting and work out the move
 * buttons' state.
 */
#include "main/adhoc/WizardQuery.h"

#include "platform/dataobjects/NAACCRInfo.h"

namespace quendle::adhoc {

namespace FieldEntry {

namespace {

// Room for any length and start column of a record (at most 32765 columns); a field of 10000 or
// more columns would not fit the length's four, but the output reads both from the layout.
constexpr int kLengthWidth = 4;
// Five characters hold any start up to 99999, above the record's 32765 columns.
constexpr int kStartWidth = 5;

// column is 1-based; the text is cut to width and overwrites the same number of characters, so the
// entry keeps its length while the slot lies inside it.
void put(QString& entry, int column, int width, const QString& text)
{
    const QString value = text.left(width);
    entry.replace(column - 1, value.size(), value);
}

QString slot(const QString& entry, int column, int width)
{
    return entry.mid(column - 1, width);
}

} // namespace

QString Make(const dataobjects::NAACCRInfo& layout, int i)
{
    // Slots, by 1-based column: title 1–99, name 100–119, table digits 130, 132 and 133, item
    // 134–137, data type 140, length 142–145, prompt kind 146, start 148–152, patient flag
    // 155–156, tumor flag 157–158.
    QString entry(kLength, u' ');
    put(entry, 1, 99, layout.FieldTitle(i));
    put(entry, 100, 20, layout.FieldName(i));
    put(entry, 130, 1, QString::number(layout.AbstractTableNumber(i)));
    put(entry, 132, 1, QString::number(layout.TumorTableNumber(i)));
    put(entry, 133, 1, QString::number(layout.PatientTableNumber(i)));
    put(entry, 134, 4, QString::number(layout.ItemNumber(i)));
    put(entry, 140, 1, layout.DataType(i));
    put(entry, 142, kLengthWidth, QString::number(layout.FieldLength(i)));
    put(entry, 146, 1, layout.PromptKind(i));
    put(entry, 148, kStartWidth, QString::number(layout.FieldStart(i)));
    // -1 marks true and 0 false; IsPatient and IsTumor look only for a trimmed "-1".
    put(entry, 155, 2, layout.IsPatientField(i) ? QStringLiteral("-1") : QStringLiteral("0"));
    put(entry, 157, 2, layout.IsTumorField(i) ? QStringLiteral("-1") : QStringLiteral("0"));
    return entry;
}

// Reads only the first 50 of the 99 title columns.
QString Title(const QString& entry) { return slot(entry, 1, 50).trimmed(); }
QString Name(const QString& entry) { return slot(entry, 100, 20).trimmed(); }
// Index 129 is column 130; a short entry gives a null QChar instead of reading past the end.
QChar AbstractTable(const QString& entry) { return entry.size() > 129 ? entry.at(129) : QChar(); }
QChar TumorTable(const QString& entry) { return entry.size() > 131 ? entry.at(131) : QChar(); }
QChar PatientTable(const QString& entry) { return entry.size() > 132 ? entry.at(132) : QChar(); }
// The justification is the slot Make fills from the layout's DataType.
QString Justification(const QString& entry) { return slot(entry, 140, 1); }
// Text that is not a number gives 0 through toInt.
int Length(const QString& entry) { return slot(entry, 142, kLengthWidth).trimmed().toInt(); }
QString PromptKind(const QString& entry) { return slot(entry, 146, 1); }
int Start(const QString& entry) { return slot(entry, 148, kStartWidth).trimmed().toInt(); }
bool IsPatient(const QString& entry) { return slot(entry, 155, 2).trimmed() == u"-1"; }
bool IsTumor(const QString& entry) { return slot(entry, 157, 2).trimmed() == u"-1"; }
bool IsLongText(const QString& entry) { return PromptKind(entry) == u"X"; }

} // namespace FieldEntry

namespace {

QString numbered(const QString& base, QChar digit)
{
    // For example, digit '1' gives "Patients" and '2' gives "Patients_2".
    return digit == u'1' ? base : base + u'_' + digit;
}

} // namespace

QString EntryTable(const QString& entry, bool abstracts)
{
    // In abstracts mode, a long-text entry (prompt kind X) always maps to the unnumbered
    // Abstracts, where Remarks lives.
    if (abstracts)
        return FieldEntry::IsLongText(entry) ? QStringLiteral("Abstracts")
                                             : numbered(QStringLiteral("Abstracts"), FieldEntry::AbstractTable(entry));
    // Patient is tested before tumor; an entry that is neither gives an empty table, and
    // EntryColumn then yields ".Name".
    if (FieldEntry::IsPatient(entry))
        return numbered(QStringLiteral("Patients"), FieldEntry::PatientTable(entry));
    if (FieldEntry::IsTumor(entry))
        return numbered(QStringLiteral("MedicalSum"), FieldEntry::TumorTable(entry));
    return {};
}

QString EntryColumn(const QString& entry, bool abstracts)
{
    return EntryTable(entry, abstracts) + u'.' + FieldEntry::Name(entry);
}

// Links the first table with each later one; two later tables are never linked directly. tables is
// changed in place: MedicalSum is appended when a MedicalSum_2 link needs it. For example,
// {Patients, MedicalSum_2} gives " WHERE (Patients.PatientID = MedicalSum.PatientID AND
// MedicalSum_2.MedRefID = MedicalSum.MedRefID)". The loop then reaches the appended MedicalSum,
// whose condition is already there.
QString JoinClause(QStringList& tables, bool abstracts, bool addToSqlWording)
{
    QString text = QStringLiteral(" WHERE (");
    bool any = false;
    auto add = [&](const QString& condition, bool onlyIfMissing) {
        // Duplicates are found by plain substring search on the clause built so far.
        if (onlyIfMissing && text.contains(condition))
            return;
        if (any)
            text += QStringLiteral(" AND ");
        text += condition;
        any = true;
    };
    auto pair = [](const QString& a, const QString& b, const char* x, const char* y) {
        // Matches the two names in either order.
        return (a == QLatin1String(x) && b == QLatin1String(y)) || (a == QLatin1String(y) && b == QLatin1String(x));
    };
    for (qsizetype k = 1; k < tables.size(); ++k) {
        const QString first = tables.front();
        const QString other = tables[k];
        if (abstracts) {
            // In abstracts mode, every other table joins the first on AbsRefID, whatever its name.
            add(first + QStringLiteral(".AbsRefID = ") + other + QStringLiteral(".AbsRefID"), false);
            continue;
        }
        const QString tumorLink = QStringLiteral("MedicalSum_2.MedRefID = MedicalSum.MedRefID");
        if (pair(first, other, "Patients", "Patients_2")) {
            add(QStringLiteral("Patients.PatientId = Patients_2.PatientID"), true);
        } else if (pair(first, other, "Patients", "MedicalSum")) {
            add(QStringLiteral("Patients.PatientID = MedicalSum.PatientID"), true);
        } else if (pair(first, other, "Patients_2", "MedicalSum")) {
            add(QStringLiteral("Patients_2.PatientID = MedicalSum.PatientID"), true);
        } else if (pair(first, other, "Patients_2", "MedicalSum_2")) {
            // Patients_2 reaches MedicalSum_2 through MedicalSum, so MedicalSum must be in the
            // table list too.
            add(QStringLiteral("Patients_2.PatientID = MedicalSum.PatientID"), true);
            add(tumorLink, true);
            if (!tables.contains(QStringLiteral("MedicalSum")))
                tables << QStringLiteral("MedicalSum");
        } else if (pair(first, other, "Patients", "MedicalSum_2")) {
            add(QStringLiteral("Patients.PatientID = MedicalSum.PatientID"), true);
            add(addToSqlWording ? QStringLiteral("MedicalSum.MedRefID = MedicalSum_2.MedRefID") : tumorLink, true);
            if (!tables.contains(QStringLiteral("MedicalSum")))
                tables << QStringLiteral("MedicalSum");
        } else if (pair(first, other, "MedicalSum", "MedicalSum_2")) {
            add(QStringLiteral("MedicalSum.MedRefID = MedicalSum_2.MedRefID"), true);
        }
    }
    // No pair links (tables numbered 3 and above): " WHERE ()" would not run, so no clause.
    return any ? text + u')' : QString();
}

bool WizardQuery::BuildQuery()
{
    // whereTables is reset only in abstracts mode; otherwise it keeps tables added by criteria
    // until ClearCriteria empties it.
    tables = abstracts ? QStringList{QStringLiteral("Abstracts")} : QStringList{};
    if (abstracts)
        whereTables = {QStringLiteral("Abstracts")};
    remarks = false;
    QStringList columns;
    QStringList seen;
    for (const QString& entry : std::as_const(selected)) {
        // All long-text entries share one Abstracts.Remarks column: the first adds it and goes on
        // to register its table, and later ones are skipped entirely.
        if (abstracts && FieldEntry::IsLongText(entry)) {
            if (columns.contains(QStringLiteral("Abstracts.Remarks")))
                continue;
            columns << QStringLiteral("Abstracts.Remarks");
            remarks = true;
        }
        const QString table = EntryTable(entry, abstracts);
        if (!seen.contains(table)) {
            seen << table;
            if (!tables.contains(table))
                tables << table;
            if (!whereTables.contains(table))
                whereTables << table;
        }
        if (!FieldEntry::IsLongText(entry))
            columns << table + u'.' + FieldEntry::Name(entry);
    }
    // Checked after the loop, so an empty selection has already reset tables and remarks but
    // leaves sql as it was.
    if (selected.isEmpty())
        return false;
    // JoinClause may append MedicalSum to tables, which must happen before fromList is joined so
    // that the linking table is in FROM.
    joins = tables.size() >= 2 ? JoinClause(tables, abstracts) : QString();
    selectList = columns.join(QStringLiteral(", "));
    fromList = tables.join(QStringLiteral(", "));
    sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + fromList + joins;
    // Abstracts mode always filters on Status1 > 97, joined with AND when a WHERE is already
    // there.
    if (abstracts)
        sql += sql.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" AND Status1 > 97")
                                                                          : QStringLiteral(" WHERE Status1 > 97");
    return true;
}

// PATIENTID and ABSREFID values go in unquoted, and every other value is quoted. For example,
// value O'BRIEN with op "=" gives "<table>.<name> = 'O''BRIEN'". The criterion also becomes
// rowSelection, and its table is added to whereTables.
QString WizardQuery::Criterion(const QString& entry, const QString& op, const QString& value)
{
    const QString table = EntryTable(entry, abstracts);
    const QString name = FieldEntry::Name(entry).toUpper();
    // A quote typed in the value is doubled, so that O'BRIEN stays one value.
    const QString shown = name == u"PATIENTID" || name == u"ABSREFID"
        ? value
        : u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
    rowSelection = table + u'.' + FieldEntry::Name(entry) + u' ' + op + u' ' + shown;
    if (!whereTables.contains(table))
        whereTables << table;
    return rowSelection;
}

bool WizardQuery::AddToSql(const QString& criteria)
{
    if (criteria.isEmpty())
        return false;
    rowSelection = criteria;
    // With fewer than two criteria tables, the joins from BuildQuery are kept; JoinClause may add
    // MedicalSum to whereTables, which then reaches fromList.
    if (whereTables.size() >= 2)
        joins = JoinClause(whereTables, abstracts, true);
    // The criteria follow the join clause as AND (...), or start the WHERE when there is none.
    const QString part = joins.isEmpty() ? QStringLiteral(" WHERE ") + criteria : QStringLiteral(" AND (") + criteria + u')';
    if (!whereTables.isEmpty())
        fromList = whereTables.join(QStringLiteral(", "));
    sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + fromList + joins + part;
    if (abstracts)
        sql += QStringLiteral(" AND status1 > 97");
    return true;
}

// rowSelection becomes the whole WHERE or AND fragment here, not just the criteria, because
// StatementWithoutOrder appends it as it is.
void WizardQuery::EnterOrderStep(const QStringList& orderEntries, const QString& criteria)
{
    QStringList references;
    for (const QString& entry : orderEntries) {
        if (abstracts) {
            references << EntryColumn(entry, true);
        } else if (FieldEntry::IsTumor(entry)) {
            references << numbered(QStringLiteral("MedicalSum"), FieldEntry::TumorTable(entry)) + u'.' + FieldEntry::Name(entry);
        } else if (FieldEntry::IsPatient(entry)) {
            references << numbered(QStringLiteral("Patients"), FieldEntry::PatientTable(entry)) + u'.' + FieldEntry::Name(entry);
        }
    }
    // Abstracts mode joins with ", " and the other mode with a bare ",".
    orderBy = references.join(abstracts ? QStringLiteral(", ") : QStringLiteral(","));
    if (!criteria.isEmpty()) {
        rowSelection = joins.isEmpty() ? QStringLiteral(" WHERE ") + criteria : QStringLiteral(" AND (") + criteria + u')';
        if (abstracts)
            rowSelection += QStringLiteral(" AND status1 > 97");
    } else if (abstracts) {
        rowSelection = joins.isEmpty() ? QStringLiteral(" WHERE status1 > 97") : QStringLiteral(" AND Status1 > 97");
    } else {
        rowSelection.clear();
    }
    sql = StatementWithoutOrder() + (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy);
}

// Keeps the rowSelection fragment from EnterOrderStep and rebuilds only the order; every entry
// gives a reference through EntryColumn.
void WizardQuery::OrderChanged(const QStringList& orderEntries)
{
    QStringList references;
    for (const QString& entry : orderEntries)
        references << EntryColumn(entry, abstracts);
    orderBy = references.join(QStringLiteral(", "));
    sql = StatementWithoutOrder() + (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy);
}

void WizardQuery::ClearCriteria()
{
    rowSelection.clear();
    // whereTables is emptied before BuildQuery, so it is rebuilt from the selected entries alone.
    whereTables.clear();
    BuildQuery();
}

QString WizardQuery::StatementWithoutOrder() const
{
    return QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + fromList + joins + rowSelection;
}

// Trailing semicolons and the spaces around them are stripped, since the inner statement is
// wrapped in parentheses. For example, "SELECT a FROM t ;" with count(*) gives "SELECT count(*)
// FROM (\nSELECT a FROM t\n) wizard_rows".
QString OverStatement(const QString& what, const QString& sql, const QString& after)
{
    QString inner = sql.trimmed();
    while (inner.endsWith(u';'))
        inner = inner.chopped(1).trimmed();
    // On lines of their own, so that a closing comment of the statement stays inside.
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM (\n") + inner + QStringLiteral("\n) wizard_rows") +
        after;
}

QString CountStatement(const QString& sql)
{
    return OverStatement(QStringLiteral("count(*)"), sql);
}

QStringList SplitTableList(const QString& text)
{
    // Splits on the exact ", " that fromList and whereTables are joined with; an empty text gives
    // a list holding one empty string.
    return text.split(QStringLiteral(", "));
}

// Returns {up, down}. With no entries, the state stays as it was. With the first entry selected,
// Up is off. With the last one, only Up is on. With a middle one, a click turns both on and a key
// keeps them as they were.
MoveButtons MoveButtonsAfter(ListEvent event, bool firstSelected, bool lastSelected, int count, MoveButtons now)
{
    if (count <= 0)
        return now;
    if (firstSelected) {
        // A click on the only entry leaves Move Down as it was; a key enables it.
        return {false, event == ListEvent::KeyDown || count >= 2 ? true : now.down};
    }
    if (lastSelected)
        return {true, false};
    return event == ListEvent::Click ? MoveButtons{true, true} : now;
}

} // namespace quendle::adhoc
