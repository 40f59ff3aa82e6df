/*
 * Builds the pending-abstracts list. LoadListColumns checks configured names against the three
 * abstract tables, PendingCondition builds the parametrised WHERE text, and PendingListModel::load
 * reads only keys, Status2 and the default sort value in one query. Other cells are fetched per
 * page of kPageRows rows by ensurePage and cached by AbsRefID, so reordering or removing rows only
 * resets page flags. Sorting reads one column for every row and permutes keys and statuses
 * together. Free functions count pending abstracts per project, test one abstract's pending state
 * and save column widths.
 */
#include "main/pending/PendingList.h"

#include "main/core/Rights.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>

namespace quendle::pending {

namespace {

// Joined on AbsRefID in fromClause; each configured field must be a column of exactly one of them.
const char* const kAbstractTables[] = {"ABSTRACTS", "Abstracts_2", "Abstracts_3"};
// Twips for a configured column whose ColWidth is Null, and the width columnWidth reports for
// padding columns.
constexpr int kDefaultWidth = 1000;

QString cellText(const QVariant& v)
{
    // A Null value gives a null QString, which shownDate keeps empty.
    return v.isNull() ? QString() : v.toString();
}

// yyyymmdd as mm/dd/yyyy, as the list's date expression builds it (Null stays empty).
QString shownDate(const QString& stored)
{
    if (stored.isNull())
        return {};
    // Takes characters 4-5 as month, 6-7 as day and 0-3 as year.
    return stored.mid(4, 2) + '/' + stored.mid(6, 2) + '/' + stored.mid(0, 4);
}

bool readsAsNumber(const QString& s, double& value)
{
    bool ok = false;
    value = s.trimmed().toDouble(&ok);
    // A cell is a number only when its trimmed text parses fully as a double: " 12.5 " reads as
    // 12.5, while "12a" stays text.
    return ok && !s.trimmed().isEmpty();
}

// A cell's generic sort key, computed once per row rather than once per comparison.
struct SortKey {
    bool number = false;
    double value = 0;
    QString folded;
};

SortKey sortKey(const QString& s)
{
    SortKey k;
    k.number = readsAsNumber(s, k.value);
    // Only text keys are case-folded; number keys leave folded empty, because keyLess never reads
    // it for them.
    if (!k.number)
        k.folded = s.toCaseFolded();
    return k;
}

bool keyLess(const SortKey& a, const SortKey& b, bool descending)
{
    // Numbers compare by value, and a number comes before text in ascending order; text compares
    // folded. For example, "10", "9" and "abc" sort as 9, 10, abc, and descending gives abc, 10,
    // 9.
    int c = 0;
    if (a.number && b.number)
        c = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    else if (a.number != b.number)
        c = a.number ? -1 : 1;
    else
        c = a.folded.compare(b.folded);
    // Descending flips the strict comparison, so equal keys still keep their previous relative
    // order under stable_sort.
    return descending ? c > 0 : c < 0;
}

// The order of rows by their keys (stable).
std::vector<std::size_t> sortedOrder(const std::vector<SortKey>& keys, bool descending)
{
    // Sorts row indices rather than the rows; applyOrder then permutes m_keys and m_status by
    // them.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keyLess(keys[a], keys[b], descending); });
    return order;
}

} // namespace

PendingFilter& pendingFilter()
{
    // One filter for the whole process; LoadPendingAbstracts passes it to every load.
    static PendingFilter f;
    return f;
}

QString PendingReasonLabel(int status2)
{
    switch (status2) {
    case 1: return QStringLiteral("Sequence New Patient: ");
    case 2: return QStringLiteral("Patient Linkage: ");
    case 3: return QStringLiteral("Linkage Error:");
    case 4: return QStringLiteral("Tumor Linkage: ");
    case 8: return QStringLiteral("Data Item Consolidation: ");
    case 9: return QStringLiteral("Duplicate abstract: ");
    case 10: return QStringLiteral("Edit: ");
    case 11: return QStringLiteral("CS Calculation: ");
    case 12: return QStringLiteral("Sequence New Tumor: ");
    default: return {};
    }
}

QColor PendingReasonColour(int status2)
{
    switch (status2) {
    case 8: return QColor(255, 0, 0);
    case 9: return QColor(0, 0, 255);
    case 10: return QColor(0, 192, 0);
    case 11: return QColor(255, 0, 255);
    // Status2 values not listed, 0 included, draw in black.
    default: return QColor(0, 0, 0);
    }
}

int GenericCompare(const QString& a, const QString& b)
{
    // Asking keyLess both ways gives 0 for keys neither before the other; for example, "ABC" and
    // "abc" fold equal.
    const SortKey x = sortKey(a), y = sortKey(b);
    return keyLess(x, y, false) ? -1 : (keyLess(y, x, false) ? 1 : 0);
}

std::vector<ListColumn> LoadListColumns(db::Connection& main, const dataobjects::NAACCRInfo* layout)
{
    // The catalog's columns of the three tables, to check each configured name against.
    std::vector<std::pair<QString, QStringList>> tables;
    // The name returned by checkedTableName qualifies each expression; columns() is the list a
    // configured name is looked up in, ignoring case.
    for (const char* t : kAbstractTables)
        tables.emplace_back(db::checkedTableName(main, QString::fromLatin1(t)), main.columns(QString::fromLatin1(t)));

    // Slots 0 and 1 are the hidden AbsRefID and Status2 columns, with width 0; configured columns
    // start at index 2, which every accessor of the model relies on.
    std::vector<ListColumn> cols(2);
    cols[0] = {QStringLiteral("AbsRefID"), QStringLiteral("ABSTRACTS.AbsRefID"), 0, 0, false, 0, false};
    cols[1] = {QStringLiteral("Status2"), QStringLiteral("ABSTRACTS.Status2"), 0, 1, false, 0, false};
    auto q = main.exec(QStringLiteral(
        "SELECT FieldName, DefaultSort, DefaultSortOrder, ColWidth FROM tblPlistFields ORDER BY columnpos"));
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        QString owner;
        for (const auto& [table, columns] : tables) {
            if (!columns.contains(name, Qt::CaseInsensitive))
                continue;
            // A name found in two tables would be ambiguous in the joined SELECT, so it is
            // rejected instead of being qualified by the first table.
            if (!owner.isEmpty())
                throw AppError(errnum::ItemNotFound, QStringLiteral("LoadPendingAbstracts"),
                               QStringLiteral("Column %1 is in more than one abstract table.").arg(name));
            owner = table;
        }
        // Both checks must pass before the name is pasted into SQL text; any failure aborts the
        // whole load with an AppError.
        if (owner.isEmpty() || !db::isPlainIdentifier(name))
            throw AppError(errnum::ItemNotFound, QStringLiteral("LoadPendingAbstracts"),
                           QStringLiteral("Column %1 is not a column of the abstract tables.").arg(name));
        ListColumn c;
        c.header = name;
        c.expression = owner + '.' + name;
        c.width = q.value(3).isNull() ? kDefaultWidth : q.value(3).toInt();
        // The column sorts by itself. A date field's shown twin copies this index, so sorting by
        // the twin uses the stored yyyymmdd column.
        c.sortColumn = int(cols.size());
        c.defaultSort = q.value(1).toInt() != 0;
        c.sortOrder = q.value(2).isNull() ? 0 : q.value(2).toInt();
        // A missing layout or a field index of 0 means no date treatment; only a positive index
        // reaches IsDate.
        const int f = layout ? layout->IndexOfField(name) : 0;
        // A date field adds two columns: the stored one, hidden by width 0, and the twin, which
        // keeps the configured width and has no expression. ensurePage fills the twin from the
        // stored value, and the twin never holds the default sort.
        if (f > 0 && layout->IsDate(f)) {
            ListColumn shown = c;
            c.width = 0;
            shown.expression.clear();
            shown.dateShown = true;
            shown.defaultSort = false;
            cols.push_back(c);
            cols.push_back(shown);
        } else {
            cols.push_back(c);
        }
    }
    return cols;
}

SqlCondition PendingCondition(const db::Dialect& dialect, int projectId, const PendingFilter& filter)
{
    // Each project tests its own PROJECTn flag column, so an id outside 1..ProjectIdCount has no
    // column to test.
    if (projectId < 1 || projectId > dataobjects::NAACCRInfo::ProjectIdCount)
        throw AppError(errnum::ItemNotFound, QStringLiteral("LoadPendingAbstracts"),
                       QStringLiteral("Project %1 has no project column.").arg(projectId));
    SqlCondition c;
    if (!filter.name.isEmpty()) {
        // The name test comes first and ends in AND, so the fixed pending test always follows it;
        // the typed name travels only as a parameter.
        c.sql = dialect.like(QStringLiteral("ABSTRACTS.NAMEX")) + QStringLiteral(" AND ");
        c.params << db::Dialect::likePrefix(filter.name);
    }
    // Pending means Status2 above 0 or Status1 equal to 99, within a project whose flag is -1.
    // Only the range-checked int id is formatted into the text.
    c.sql += QStringLiteral("(ABSTRACTS.Status2 > 0 OR ABSTRACTS.Status1 = 99) AND ABSTRACTS.PROJECT%1 = -1").arg(projectId);
    // With only one bound set, no year filter applies. Otherwise the first four characters of
    // DxDate are compared with the bound values.
    if (!filter.yearFrom.isEmpty() && !filter.yearTo.isEmpty()) {
        const QString year = dialect.substring(QStringLiteral("ABSTRACTS.DxDate"), QStringLiteral("1"), QStringLiteral("4"));
        c.sql += QStringLiteral(" AND (%1 >= ? AND %1 <= ?)").arg(year);
        c.params << filter.yearFrom << filter.yearTo;
    }
    return c;
}

// ---- PendingListModel ----

PendingListModel::PendingListModel(QObject* parent) : QAbstractTableModel(parent) {}
PendingListModel::~PendingListModel() = default;

QString PendingListModel::fromClause() const
{
    // Inner joins, so an abstract missing from Abstracts_2 or Abstracts_3 is left out of every
    // query of the model.
    return QStringLiteral(" FROM ABSTRACTS JOIN Abstracts_2 ON Abstracts_2.AbsRefID = ABSTRACTS.AbsRefID"
                          " JOIN Abstracts_3 ON Abstracts_3.AbsRefID = ABSTRACTS.AbsRefID");
}

void PendingListModel::clear()
{
    // Keeps m_conn and m_condition; with m_columns empty, columnCount reports 0.
    beginResetModel();
    m_columns.clear();
    m_keys.clear();
    m_status.clear();
    m_cells.clear();
    m_pageLoaded.clear();
    endResetModel();
}

int PendingListModel::load(std::shared_ptr<db::Connection> main, int projectId, const PendingFilter& filter,
                           const dataobjects::NAACCRInfo* layout)
{
    // Cleared first, so a throw from LoadListColumns or PendingCondition leaves an empty list
    // rather than the previous one.
    clear();
    auto columns = LoadListColumns(*main, layout);
    auto condition = PendingCondition(main->dialect(), projectId, filter);

    // One query for what every row needs at once: key, reason and the default sort value.
    int sortCol = -1;
    // Index 1 never has defaultSort set, so the first configured column flagged in tblPlistFields
    // wins.
    for (int c = 1; c < int(columns.size()); ++c)
        if (columns[c].defaultSort) {
            sortCol = c;
            break;
        }
    QString select = QStringLiteral("SELECT ABSTRACTS.AbsRefID, ABSTRACTS.Status2");
    if (sortCol >= 0)
        select += ", " + columns[columns[sortCol].sortColumn].expression;
    // Only the key, the status and one sort value are read here; the other cells wait for
    // ensurePage.
    auto q = main->exec(select + fromClause() + " WHERE " + condition.sql, condition.params);
    std::vector<std::int64_t> keys;
    std::vector<int> status;
    std::vector<SortKey> sortValues;
    while (q.next()) {
        keys.push_back(q.value(0).toLongLong());
        status.push_back(q.value(1).toInt());
        if (sortCol >= 0)
            sortValues.push_back(sortKey(cellText(q.value(2))));
    }

    // New state is moved in only after the query has been read, inside one reset, so views never
    // see keys without their statuses.
    beginResetModel();
    m_conn = std::move(main);
    m_columns = std::move(columns);
    m_condition = std::move(condition);
    m_keys = std::move(keys);
    m_status = std::move(status);
    // Ceiling division: 401 rows with kPageRows 200 give 3 page flags, all unloaded.
    m_pageLoaded.assign((m_keys.size() + kPageRows - 1) / kPageRows, false);
    if (sortCol >= 0)
        applyOrder(sortedOrder(sortValues, m_columns[sortCol].sortOrder != 0));
    endResetModel();
    return int(m_keys.size());
}

void PendingListModel::applyOrder(const std::vector<std::size_t>& order)
{
    // New vectors are built so that keys and statuses move in step; order must be a permutation of
    // the current row indices.
    std::vector<std::int64_t> k(order.size());
    std::vector<int> s(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        k[i] = m_keys[order[i]];
        s[i] = m_status[order[i]];
    }
    m_keys = std::move(k);
    m_status = std::move(s);
}

void PendingListModel::ensurePage(int page) const
{
    // Const because cell and data call it, so the cache and flags are mutable. An out-of-range or
    // already loaded page returns at once.
    if (page < 0 || page >= int(m_pageLoaded.size()) || m_pageLoaded[page])
        return;
    m_pageLoaded[page] = true;
    const int first = page * kPageRows;
    const int last = std::min<int>(int(m_keys.size()), first + kPageRows);
    QStringList exprs;
    std::vector<int> fetched; // list column of each selected expression
    // Queries columns from 2 up that have an expression; date twins are derived from their stored
    // column.
    for (int c = 2; c < int(m_columns.size()); ++c)
        if (!m_columns[c].dateShown) {
            exprs << m_columns[c].expression;
            fetched.push_back(c);
        }
    QStringList marks;
    QVariantList params;
    for (int r = first; r < last; ++r) {
        // Rows already cached by key are not fetched again, for example ones that a removal or
        // sort moved into this page.
        if (m_cells.contains(m_keys[r]))
            continue;
        marks << QStringLiteral("?");
        params << QVariant::fromValue<qlonglong>(m_keys[r]);
    }
    // Every row of the page is already cached, so no query is needed.
    if (params.isEmpty())
        return;
    core::TickActivity();
    // AbsRefIDs are bound as at most kPageRows placeholders; only checked column expressions are
    // pasted into the text.
    const QString sql = "SELECT ABSTRACTS.AbsRefID" + (exprs.isEmpty() ? QString() : ", " + exprs.join(", ")) +
                        fromClause() + " WHERE ABSTRACTS.AbsRefID IN (" + marks.join(',') + ')';
    auto q = m_conn->exec(sql, params);
    while (q.next()) {
        const std::int64_t key = q.value(0).toLongLong();
        QStringList cells;
        // Each cached row holds at least kMinColumns entries, matching columnCount, so padding
        // columns also find an empty cell.
        for (int c = 0; c < std::max<int>(kMinColumns, int(m_columns.size())); ++c)
            cells << QString();
        cells[0] = QString::number(key);
        for (std::size_t i = 0; i < fetched.size(); ++i) {
            const int c = fetched[i];
            cells[c] = cellText(q.value(int(i) + 1));
            // A stored date column followed by its twin fills the twin in mm/dd/yyyy form; a Null
            // stored value leaves the twin empty.
            if (c + 1 < int(m_columns.size()) && m_columns[c + 1].dateShown)
                cells[c + 1] = shownDate(q.value(int(i) + 1).isNull() ? QString() : cells[c]);
        }
        m_cells.insert(key, cells);
    }
}

QString PendingListModel::cell(int row, int column) const
{
    if (row < 0 || row >= int(m_keys.size()) || column < 0)
        return {};
    // Columns 0 and 1, and any configured column headed Status2, are served from m_keys and
    // m_status, so paintPending shows without a fetch. Other columns load the row's page first.
    if (column == 0)
        return QString::number(m_keys[row]);
    if (column == 1)
        return QString::number(m_status[row]);
    if (column < int(m_columns.size()) && m_columns[column].header.compare(u"Status2", Qt::CaseInsensitive) == 0)
        return QString::number(m_status[row]);
    ensurePage(row / kPageRows);
    const auto it = m_cells.constFind(m_keys[row]);
    // A key that the page query did not return gives an empty cell.
    if (it == m_cells.constEnd() || column >= it->size())
        return {};
    return it->at(column);
}

int PendingListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int PendingListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // No columns until a load; after one, at least kMinColumns.
    return m_columns.empty() ? 0 : std::max<int>(kMinColumns, int(m_columns.size()));
}

QVariant PendingListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    // Every column except the key column takes the colour of the row's Status2.
    if (role == Qt::ForegroundRole && index.column() >= 1)
        return PendingReasonColour(m_status[index.row()]);
    return {};
}

QVariant PendingListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    // Hidden columns 0 and 1, and padding columns beyond the configured ones, have no header.
    if (section >= 2 && section < int(m_columns.size()))
        return m_columns[section].header;
    return {};
}

int PendingListModel::rowOf(std::int64_t absRefId) const
{
    // A linear search over the current order; -1 when the abstract is not listed.
    const auto it = std::find(m_keys.begin(), m_keys.end(), absRefId);
    return it == m_keys.end() ? -1 : int(it - m_keys.begin());
}

int PendingListModel::columnWidth(int column) const
{
    // Hidden columns report 0, and padding columns report kDefaultWidth.
    if (column < 2 || column >= int(m_columns.size()))
        return column < 2 ? 0 : kDefaultWidth;
    return m_columns[column].width;
}

void PendingListModel::setColumnWidth(int column, int twips)
{
    // Changes stay in memory until SavePListColumnWidths writes them out.
    if (column >= 2 && column < int(m_columns.size()))
        m_columns[column].width = twips;
}

int PendingListModel::columnHeaded(const QString& header) const
{
    for (int c = 2; c < int(m_columns.size()); ++c)
        if (m_columns[c].header.compare(header, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void PendingListModel::paintPending(int row, int status2)
{
    if (row < 0 || row >= int(m_keys.size()))
        return;
    // Only the in-memory status changes; the whole row repaints, because its colour covers every
    // column from 1.
    m_status[row] = status2;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void PendingListModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= int(m_keys.size()) || column < 2)
        return;
    // Loads the page first so the edit lands in the cached row. Being keyed by AbsRefID, the edit
    // survives sorts and removals until the next load clears the cache.
    ensurePage(row / kPageRows);
    auto it = m_cells.find(m_keys[row]);
    if (it == m_cells.end() || column >= it->size())
        return;
    (*it)[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void PendingListModel::removeRow(int row)
{
    if (row < 0 || row >= int(m_keys.size()))
        return;
    // The rows after it move up a page boundary: cells stay cached by key, so only the flags of
    // pages from here on are re-derived from the cache.
    beginRemoveRows({}, row, row);
    m_keys.erase(m_keys.begin() + row);
    m_status.erase(m_status.begin() + row);
    for (std::size_t p = row / kPageRows; p < m_pageLoaded.size(); ++p)
        m_pageLoaded[p] = false;
    // The flag vector shrinks when the last page empties; for example, removing one of 201 rows
    // leaves a single page.
    m_pageLoaded.resize((m_keys.size() + kPageRows - 1) / kPageRows);
    endRemoveRows();
}

int PendingListModel::defaultSortColumn() const
{
    // The same search load uses to pick its initial sort.
    for (int c = 1; c < int(m_columns.size()); ++c)
        if (m_columns[c].defaultSort)
            return c;
    return -1;
}

void PendingListModel::sortByHeader(int column)
{
    if (column < 2 || column >= int(m_columns.size()))
        return;
    // Always sorts in the configured direction, so a second click gives the same order.
    sortRows(m_columns[column].sortColumn, m_columns[column].sortOrder != 0);
}

void PendingListModel::sortRows(int sortColumn, bool descending)
{
    if (m_keys.empty())
        return;
    // One query reads the sort column of every listed row.
    QHash<std::int64_t, QString> values;
    // Re-runs the condition saved at load. A listed row that no longer matches gets an empty text
    // key, which sorts after numbers and before other text in ascending order.
    auto q = m_conn->exec("SELECT ABSTRACTS.AbsRefID, " + m_columns[sortColumn].expression + fromClause() +
                              " WHERE " + m_condition.sql,
                          m_condition.params);
    while (q.next())
        values.insert(q.value(0).toLongLong(), cellText(q.value(1)));
    std::vector<SortKey> sortValues;
    sortValues.reserve(m_keys.size());
    for (const auto key : m_keys)
        sortValues.push_back(sortKey(values.value(key)));
    beginResetModel();
    applyOrder(sortedOrder(sortValues, descending));
    // Cells stay cached by key, but page membership changed with the new order, so every page flag
    // is reset.
    std::fill(m_pageLoaded.begin(), m_pageLoaded.end(), false);
    endResetModel();
}

QString PendingListModel::tooltipText(int row) const
{
    if (row < 0 || row >= int(m_keys.size()))
        return {};
    QString text;
    for (int c = 1; c < columnCount(); ++c)
        if (c >= 2 && columnWidth(c) > 100)
            text += QStringLiteral("     ") + cell(row, c);
    return PendingReasonLabel(m_status[row]) + text;
}

// ---- Chooser, check, widths ----

QString PendingProjectLine::text() const
{
    return projectName + '\t' + QString::number(count) + QStringLiteral(" Abstract(s)");
}

std::vector<PendingProjectLine> LoadPendingProjects(db::Connection& main)
{
    core::TickActivity();
    std::vector<PendingProjectLine> lines;
    // Only projects of type 1 are listed, each starting with a count of 0.
    auto q = main.exec(QStringLiteral("SELECT PROJECTID, PROJECTNAME FROM PROJECTS WHERE PROJECTTYPE = 1 ORDER BY PROJECTID"));
    while (q.next())
        lines.push_back({q.value(0).toInt(), q.value(1).toString(), 0});
    QStringList sums;
    std::vector<std::size_t> counted;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int id = lines[i].projectId;
        if (id < 1 || id > dataobjects::NAACCRInfo::ProjectIdCount)
            continue; // no flag column: no abstract can belong to it
        sums << QStringLiteral("SUM(CASE WHEN PROJECT%1 = -1 THEN 1 ELSE 0 END)").arg(id);
        counted.push_back(i);
    }
    if (sums.isEmpty())
        return lines;
    // One scan of ABSTRACTS sums a CASE per project; result column j belongs to lines[counted[j]].
    auto c = main.exec("SELECT " + sums.join(", ") + " FROM ABSTRACTS WHERE (Status2 > 0 OR Status1 = 99)");
    if (c.next())
        for (std::size_t j = 0; j < counted.size(); ++j)
            lines[counted[j]].count = c.value(int(j)).toLongLong();
    return lines;
}

QString ProjectName(db::Connection& main, int projectId, bool* found)
{
    auto q = main.exec(QStringLiteral("SELECT PROJECTNAME FROM PROJECTS WHERE PROJECTID = ?"), {projectId});
    const bool ok = q.next();
    if (found)
        *found = ok;
    return ok ? q.value(0).toString() : QString();
}

int LoadPendingAbstracts(PendingListModel& list, std::shared_ptr<db::Connection> main, int projectId,
                         const dataobjects::NAACCRInfo* layout, ui::Prompter& prompter)
{
    try {
        core::TickActivity();
        bool found = false;
        // Only whether the project exists matters; the name itself is discarded.
        ProjectName(*main, projectId, &found);
        if (!found) {
            prompter.msgBox(QStringLiteral("Unable to identify project.  Pending load is terminated."), ui::Buttons::OK,
                            ui::Icon::Critical);
            return 0;
        }
        return list.load(std::move(main), projectId, pendingFilter(), layout);
    } catch (const AppError& e) {
        // Any AppError from the columns, the condition or a query clears the list and reports its
        // description and number.
        list.clear();
        prompter.msgBox(QStringLiteral("Error encounered in LoadPendingAbstracts.\nError: %1(%2)")
                            .arg(e.description())
                            .arg(e.number()),
                        ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return 0;
    }
}

int AbstractPendingState(db::Connection& main, std::int64_t absRefId, int* status2)
{
    core::TickActivity();
    auto q = main.exec(QStringLiteral("SELECT Status1, Status2 FROM ABSTRACTS WHERE AbsRefID = ?"),
                       {QVariant::fromValue<qlonglong>(absRefId)});
    if (!q.next())
        return -1;
    const int s1 = q.value(0).toInt();
    const int s2 = q.value(1).toInt();
    // The same pending test as PendingCondition without the project flag: Status1 99 alone is
    // pending, in which case status2 may come back as 0.
    if ((s2 > 0 && s1 != 99) || s1 == 99) {
        if (status2)
            *status2 = s2;
        return 1;
    }
    return 0;
}

bool CheckAbstractPending(db::Connection& main, std::int64_t absRefId, int& status2, ui::Prompter& prompter)
{
    // Reset so callers read 0 when the abstract is missing or not pending.
    status2 = 0;
    switch (AbstractPendingState(main, absRefId, &status2)) {
    case 1:
        return true;
    case -1:
        prompter.msgBox(QStringLiteral("Unable to find Abstract ID %1.").arg(absRefId), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Lock Abstract"));
        return false;
    default:
        prompter.msgBox(QStringLiteral("Selected abstract has already been disposed by another user."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Abstract Not Pending"));
        return false;
    }
}

void SavePListColumnWidths(db::Connection& main, const PendingListModel& list)
{
    const auto& cols = list.columns();
    for (int c = 2; c < int(cols.size()); ++c) {
        // Skips hidden columns of width 0, so a date field's stored column keeps its database
        // width; its twin writes its width under the same FieldName.
        if (cols[c].width <= 0)
            continue;
        try {
            main.execute(QStringLiteral("UPDATE tblPlistFields SET ColWidth = ? WHERE FieldName = ?"),
                         {cols[c].width, cols[c].header});
        } catch (const AppError&) {
            // Skipped: the next column is tried.
        }
    }
}

} // namespace quendle::pending
