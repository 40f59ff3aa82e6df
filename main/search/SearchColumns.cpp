/*
 * Manages the case search's configurable output columns, stored in SearchOutputColumns as one set
 * for all users. readOutputColumns feeds BuildOutputColumnLists, which turns the stored fields
 * into the select lists and FROM clauses of the patient and abstract queries, and
 * AddConfiguredColumnHeaders gives the matching list headers. SaveOutputColumns writes the list's
 * widths back onto the stored rows by position. The columns window loads its list with
 * loadColumnChoices, which can also return the rows it read, and saveColumnChoices replaces the
 * stored columns only while those rows are unchanged. ColumnChoiceList keeps the window's order
 * and the state of its move buttons.
 */
#include "main/search/SearchColumns.h"

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSet>
#include <set>

namespace quendle::search {

namespace {

// The source named in this file's errors.
const QString kSource = QStringLiteral("BuildOutputColumnLists");

// A configured field: in the layout and a plain name, since it is written into the statement.
int layoutIndex(const dataobjects::NAACCRInfo& layout, const QString& field)
{
    // Names are pasted into SQL text, so only identifier-shaped names are looked up; any other
    // name is refused as if it were not in the layout. An index of 0 or below means not found.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString name = field.trimmed();
    const int i = plain.match(name).hasMatch() ? layout.IndexOfField(name) : 0;
    if (i <= 0)
        throw AppError(errnum::ItemNotFound, kSource, "The output column " + name + " is not a field of the record layout.");
    return i;
}

QString tableName(const QString& first, int number)
{
    // Table 1 keeps the bare name: PATIENTS, then PATIENTS_2, and so on.
    return number == 1 ? first : first + QStringLiteral("_%1").arg(number);
}

// "FROM FIRST [JOIN FIRST_n ON ...] WHERE " over the numbered tables the fields use.
QString fromClause(const QString& first, const QString& key, const std::set<int>& numbers)
{
    // Example: ABSTRACTS keyed on AbsRefID over tables {1, 3} gives "FROM ABSTRACTS LEFT JOIN
    // ABSTRACTS_3 ON ABSTRACTS.AbsRefID = ABSTRACTS_3.AbsRefID WHERE ". A LEFT JOIN keeps rows
    // that have no row in the numbered table. The caller must append the condition.
    QString from = "FROM " + first;
    for (int n : numbers) {
        if (n <= 1)
            continue;
        const QString t = tableName(first, n);
        from += " LEFT JOIN " + t + " ON " + first + "." + key + " = " + t + "." + key;
    }
    return from + " WHERE ";
}

// A field missing from one query's tables still gets a column of its name, so both queries return
// the same columns in the same order.
const QString kBlankColumn = QStringLiteral("'   ' AS ");

} // namespace

std::vector<OutputColumnRow> readOutputColumns(db::Connection& main)
{
    QSqlQuery q = main.exec(QStringLiteral("SELECT FieldName, FieldWidth, Sequence FROM SearchOutputColumns "
                                           "ORDER BY Sequence"));
    std::vector<OutputColumnRow> rows;
    while (q.next())
        rows.push_back({q.value(0).toString().trimmed(), q.value(1).isNull() ? 500 : q.value(1).toInt(),
                        q.value(2).toInt()});
    return rows;
}

OutputColumnLists BuildOutputColumnLists(const std::vector<OutputColumnRow>& rows, const dataobjects::NAACCRInfo& layout)
{
    OutputColumnLists lists;
    QStringList patient, abstract;
    std::set<int> patientTables, abstractTables;
    for (const OutputColumnRow& row : rows) {
        const int i = layoutIndex(layout, row.fieldName);
        // The stored list takes the layout's own spelling of the name, not the stored one.
        const QString name = db::checkedIdentifier(layout.FieldName(i));
        lists.fields << name;
        lists.widths.push_back(row.width);
        const int p = layout.PatientTableNumber(i);
        // Only patient tables 1 and 2 and abstract tables 1 to 3 are read; any other number gives
        // a blank column. Table 1 goes into the sets but is never joined, since it is the FROM
        // table.
        if (p == 1 || p == 2) {
            patient << tableName(QStringLiteral("PATIENTS"), p) + "." + name;
            patientTables.insert(p);
        } else {
            patient << kBlankColumn + name;
        }
        const int a = layout.AbstractTableNumber(i);
        if (a >= 1 && a <= 3) {
            abstract << tableName(QStringLiteral("ABSTRACTS"), a) + "." + name;
            abstractTables.insert(a);
        } else {
            abstract << kBlankColumn + name;
        }
    }
    lists.patientColumns = patient.join(QStringLiteral(", "));
    lists.abstractColumns = abstract.join(QStringLiteral(", "));
    lists.patientFrom = fromClause(QStringLiteral("PATIENTS"), QStringLiteral("PatientID"), patientTables);
    // Rows with STATUS1 of 100 or more are left out of the abstract query; the trailing AND
    // requires the caller to append a further condition.
    lists.abstractFrom = fromClause(QStringLiteral("ABSTRACTS"), QStringLiteral("AbsRefID"), abstractTables) +
                         QStringLiteral("ABSTRACTS.STATUS1 < 100 AND ");
    return lists;
}

std::vector<ResultHeader> AddConfiguredColumnHeaders(const OutputColumnLists& lists, const dataobjects::NAACCRInfo& layout,
                                                     int listWidth)
{
    // The two fixed headers come first, so configured fields start at index 2; SaveOutputColumns
    // skips two widths for this reason.
    std::vector<ResultHeader> headers{{QStringLiteral("ID"), listWidth / 10, false},
                                      {QStringLiteral("Type"), listWidth / 6, false}};
    for (int n = 0; n < lists.fields.size(); ++n) {
        // Each field is checked again, so lists built from another layout raise an AppError here.
        const int i = layoutIndex(layout, lists.fields[n]);
        const QString code = layout.DataType(i).trimmed();
        const bool right = code == u"Y";
        // A field without a stored width gets 500.
        const int width = n < int(lists.widths.size()) ? lists.widths[std::size_t(n)] : 500;
        if (lists.fields[n].compare(QLatin1String("NAMEX"), Qt::CaseInsensitive) == 0)
            headers.push_back({QStringLiteral("Name"), 1500, right});
        else if (code == u"D")
            headers.push_back({layout.FieldTitle(i) + QString(50, u' ') + "D", width, right});
        else
            headers.push_back({layout.FieldTitle(i), width, right});
    }
    return headers;
}

std::vector<ResultHeader> defaultResultHeaders(int listWidth)
{
    // Integer division: with a list 6000 wide, ID and Social Security get 600, Type and Name 1000
    // each.
    return {{QStringLiteral("ID"), listWidth / 10, false},
            {QStringLiteral("Type"), listWidth / 6, false},
            {QStringLiteral("Name"), listWidth / 6, false},
            {QStringLiteral("Social Security"), listWidth / 10, false},
            {QStringLiteral("Birth Date") + QString(20, u' ') + "D", listWidth / 10, false}};
}

db::RowsAsRead readStoredColumns(db::Connection& main)
{
    return db::RowsAsRead::read(main, QStringLiteral("SELECT FieldName, Sequence FROM SearchOutputColumns "
                                                     "ORDER BY Sequence, FieldName"));
}

std::vector<ColumnChoice> loadColumnChoices(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                            db::RowsAsRead* stored)
{
    // The same read is handed back through stored, so that a later save can check that nothing has
    // changed since.
    const db::RowsAsRead asRead = readStoredColumns(main);
    std::vector<ColumnChoice> choices;
    QSet<QString> configured;
    // Names are compared upper-cased, so a field differing only in case is listed once.
    for (const QVariantList& row : asRead.rows()) {
        const QString fieldName = row.at(0).toString().trimmed();
        choices.push_back({fieldName, true});
        configured.insert(fieldName.toUpper());
    }
    for (int i = 1; i <= layout.FieldCount(); ++i) {
        const QString name = layout.FieldName(i).trimmed();
        if (layout.PatientTableNumber(i) > 0 && layout.ItemNumber(i) < 9999 && layout.ItemNumber(i) != 20 &&
            !configured.contains(name.toUpper())) {
            // Also recorded here, so a name the layout holds twice is offered once.
            configured.insert(name.toUpper());
            choices.push_back({name, false});
        }
    }
    if (stored)
        *stored = asRead;
    return choices;
}

bool saveColumnChoices(db::Connection& main, const std::vector<ColumnChoice>& choices, const QString& logonUserId,
                       const db::RowsAsRead& stored)
{
    db::Transaction tx(main);
    // The table before the columns are checked: a save at the same moment over the same columns
    // waits for this one and then finds them changed, even where none were stored (no row to lock).
    db::lockTable(main, QStringLiteral("SearchOutputColumns"));
    // Compares the rows now in the table with the ones the window read. Returning before the
    // commit leaves nothing committed.
    if (stored.recheck(main) != db::RowsAsRead::Now::AsRead)
        return false;
    // Deletes every user's rows. Sequence is the place in the whole list, unchecked entries
    // included, so gaps can occur: A checked, B not, C checked gives 0 and 2. The order is kept
    // because reads sort on Sequence.
    main.execute(QStringLiteral("DELETE FROM SearchOutputColumns"));
    for (std::size_t place = 0; place < choices.size(); ++place) {
        if (!choices[place].checked)
            continue;
        main.execute(QStringLiteral("INSERT INTO SearchOutputColumns (userid, FieldName, FieldWidth, Sequence) "
                                    "VALUES (?, ?, 500, ?)"),
                     {db::textValue(logonUserId), db::textValue(choices[place].fieldName), qint64(place)});
    }
    tx.commit();
    return true;
}

void SaveOutputColumns(db::Connection& main, const std::vector<int>& headerWidths)
{
    // The first two widths belong to ID and Type; with no more there is nothing to save.
    if (headerWidths.size() <= 2)
        return;
    std::vector<OutputColumnRow> rows;
    try {
        rows = readOutputColumns(main);
    } catch (const AppError&) {
        return;
    }
    // Header column 2 pairs with stored row 0; the loop stops at whichever list ends first.
    for (std::size_t k = 2, r = 0; k < headerWidths.size() && r < rows.size(); ++k, ++r) {
        try {
            main.execute(QStringLiteral("UPDATE SearchOutputColumns SET FieldWidth = ? WHERE FieldName = ?"),
                         {headerWidths[k], db::textValue(rows[r].fieldName)});
        } catch (const AppError&) {
            // A width that cannot be written keeps its old value; the others still go in.
        }
    }
}

} // namespace quendle::search

namespace quendle::search {

void ColumnChoiceList::setChecked(int index, bool checked)
{
    // An index outside the list is ignored.
    if (index >= 0 && index < int(m_choices.size()))
        m_choices[std::size_t(index)].checked = checked;
}

void ColumnChoiceList::moveUp()
{
    const int n = int(m_choices.size());
    if (m_highlighted < 0 || m_highlighted >= n)
        return;
    // At the top nothing moves and Up disables itself.
    if (m_highlighted == 0) {
        m_upEnabled = false;
        return;
    }
    m_upEnabled = true;
    // Down is re-enabled only when the entry was not the last one. Example with 3 entries and the
    // middle one highlighted: both buttons are enabled, entries 0 and 1 swap, and the highlight
    // becomes 0.
    if (m_highlighted != n - 1)
        m_downEnabled = true;
    std::swap(m_choices[std::size_t(m_highlighted)], m_choices[std::size_t(m_highlighted - 1)]);
    --m_highlighted;
}

void ColumnChoiceList::moveDown()
{
    const int n = int(m_choices.size());
    if (m_highlighted < 0 || m_highlighted >= n)
        return;
    if (m_highlighted == n - 1) {
        m_downEnabled = false;
        return;
    }
    m_downEnabled = true;
    // Up is re-enabled only when the entry was not the first one.
    if (m_highlighted != 0)
        m_upEnabled = true;
    std::swap(m_choices[std::size_t(m_highlighted)], m_choices[std::size_t(m_highlighted + 1)]);
    ++m_highlighted;
}

void checkOutputColumnsReadable(db::Connection& main)
{
    // The rows are discarded; only whether the query raises matters.
    main.exec(QStringLiteral("SELECT * FROM SearchOutputColumns"));
}

} // namespace quendle::search
