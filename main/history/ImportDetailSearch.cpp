/*
 * Builds and runs searches over the ImportDetail table and shows the results three ways: a paged
 * table model for a grid, a panel that steps record by record through the matching AbsRefIDs, and
 * a fixed-width text listing. A DetailQuery carries a WHERE clause with ? placeholders, its bound
 * values, an optional sort column, and a readable text form of the same condition.
 * buildDetailQuery, sortedBy and importDetailOf produce queries, and selectSql with orderSql turns
 * them into statements. importDetailColumns fixes the column order that every SELECT, table, model
 * column and panel box reads by position.
 */
#include "main/history/ImportDetailSearch.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QSqlQuery>

namespace quendle::history {

namespace {

// Source attached to every AppError raised here.
const QString kSource = QStringLiteral("Quendle");

// Positions 1-3 (PatientID, NameX, Abstractor) hold text; the others numbers.
bool isTextColumn(int position)
{
    return position >= 1 && position <= 3;
}

// Matches case-insensitively after trimming and returns the index in importDetailColumns, so only
// a name from that list is ever put into SQL text; an unknown name throws AppError 3061.
int columnPosition(const QString& column)
{
    const QStringList& columns = importDetailColumns();
    for (int p = 0; p < columns.size(); ++p)
        if (columns[p].compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return p;
    throw AppError(3061, kSource, QStringLiteral("Unknown column: ") + column);
}

// Text columns bind the value unchanged; the rest must parse whole as a 64-bit integer after
// trimming, e.g. " 42 " binds 42 while "4.2" or "" throws AppError 3464.
QVariant boundValue(int position, const QString& value)
{
    if (isTextColumn(position))
        return value;
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(3464, kSource, QStringLiteral("Data type mismatch in criteria expression."));
    return n;
}

// Quotes text values for the readable form only; the executed SQL always binds values through
// placeholders.
QString quotedForShow(int position, const QString& value)
{
    return isTextColumn(position) ? u'\'' + value + u'\'' : value;
}

} // namespace

// Positions here are a contract: isTextColumn, the panel's first nine boxes, loadDetailRows and
// the model all read columns by index into this list.
const QStringList& importDetailColumns()
{
    static const QStringList columns{"AbsRefID", "PatientID", "NameX",    "Abstractor", "DxDate",   "Status",
                                     "Score",    "Projects",  "ImportID", "DetailID",   "MedRefID", "Status2"};
    return columns;
}

DetailQuery buildDetailQuery(const DetailSearch& search)
{
    DetailQuery q;
    // Kind::All gives an empty query: no condition, no parameters, no sort column and empty text.
    if (search.kind == DetailSearch::Kind::All)
        return q;
    const int p = columnPosition(search.column);
    const QString column = importDetailColumns()[p];
    q.orderBy = column;
    // Equality on NameX is a prefix match: "SMI" binds "SMI%" and reads " WHERE NameX Like
    // ('SMI%') ORDER BY NameX;".
    if (search.kind == DetailSearch::Kind::Equal && p == 2) {
        q.where = QStringLiteral(" WHERE NameX LIKE ?");
        q.params << search.value + u'%';
        q.text = QStringLiteral(" WHERE NameX Like  ('") + search.value + QStringLiteral("%')");
    } else if (search.kind == DetailSearch::Kind::Equal) {
        q.where = QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?");
        q.params << boundValue(p, search.value);
        q.text = QStringLiteral(" WHERE ") + column + QStringLiteral(" = ") + quotedForShow(p, search.value);
    } else {
        // Any other kind is a range over value and upTo, each checked by boundValue, so a
        // non-number on a numeric column throws before any query runs.
        q.where = QStringLiteral(" WHERE ") + column + QStringLiteral(" BETWEEN ? AND ?");
        q.params << boundValue(p, search.value) << boundValue(p, search.upTo);
        q.text = QStringLiteral(" WHERE ") + column + QStringLiteral(" BETWEEN ") + quotedForShow(p, search.value) +
                 QStringLiteral(" AND ") + quotedForShow(p, search.upTo);
    }
    // sortedBy finds the sort by this " ORDER BY " marker.
    q.text += QStringLiteral(" ORDER BY ") + column + u';';
    return q;
}

DetailQuery sortedBy(DetailQuery query, const QString& column)
{
    query.orderBy = importDetailColumns()[columnPosition(column)];
    // Example: " WHERE Score = 5 ORDER BY Score;" sorted by "status" becomes " WHERE Score = 5
    // ORDER BY Status", without the semicolon; text lacking the marker just gets the clause
    // appended.
    const qsizetype at = query.text.indexOf(QStringLiteral(" ORDER BY "));
    query.text = (at < 0 ? query.text : query.text.left(at)) + QStringLiteral(" ORDER BY ") + query.orderBy;
    return query;
}

// No sort column, so rows come in DetailID order.
DetailQuery importDetailOf(std::int64_t importId)
{
    DetailQuery q;
    q.where = QStringLiteral(" WHERE ImportID = ?");
    q.params << QVariant::fromValue<qint64>(importId);
    q.text = QStringLiteral(" WHERE ImportID = ") + QString::number(importId);
    return q;
}

namespace {

QString selectSql(const DetailQuery& q, const QString& what)
{
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ImportDetail") + q.where;
}

// DetailID always comes last as a tiebreaker, giving one fixed order for paging and the key list:
// "Score" yields " ORDER BY Score, DetailID", an empty sort " ORDER BY DetailID".
QString orderSql(const DetailQuery& q)
{
    return QStringLiteral(" ORDER BY ") + (q.orderBy.isEmpty() ? QString() : q.orderBy + QStringLiteral(", ")) +
           QStringLiteral("DetailID");
}

} // namespace

// Reads the whole result at once, columns in importDetailColumns order, unlike the paged model.
report::DataTable loadDetailRows(db::Connection& main, const DetailQuery& query)
{
    report::DataTable rows(importDetailColumns());
    QSqlQuery q = main.exec(selectSql(query, importDetailColumns().join(QStringLiteral(", "))) + orderSql(query),
                            query.params);
    const int n = int(importDetailColumns().size());
    while (q.next()) {
        QVariantList values;
        values.reserve(n);
        for (int c = 0; c < n; ++c)
            values << q.value(c);
        rows.addRow(values);
    }
    return rows;
}

ImportDetailModel::ImportDetailModel(db::Connection& main, DetailQuery query, QObject* parent)
    : QAbstractTableModel(parent), m_main(main), m_query(std::move(query))
{
    // rowCount depends on the count taken here, so the model is loaded before any view sees it.
    reload();
}

void ImportDetailModel::reload()
{
    // The reset brackets the cache clear, since a new sort changes which rows each page holds.
    beginResetModel();
    m_pages.clear();
    // The count uses the same WHERE and parameters as the page queries; rowCount keeps this number
    // until the next reload.
    m_rows = int(m_main.count(selectSql(m_query, QStringLiteral("*")), m_query.params));
    endResetModel();
}

int ImportDetailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ImportDetailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(importDetailColumns().size());
}

// Row r sits on page r / kPageRows at index r % kPageRows; e.g. with 100 rows per page, row 250 is
// index 50 of page 2, fetched at offset 200. The returned reference lives only until the next
// row() call or reload, as either may clear the cache.
const QVariantList& ImportDetailModel::row(int r) const
{
    const int page = r / kPageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        // A page at a time: the view asks only for the rows it shows.
        QVariantList params = m_query.params;
        // LIMIT and OFFSET values go after the WHERE parameters, matching the order of the
        // placeholders in the statement.
        params << kPageRows << qint64(page) * kPageRows;
        QSqlQuery q = m_main.exec(selectSql(m_query, importDetailColumns().join(QStringLiteral(", "))) +
                                      orderSql(m_query) + QStringLiteral(" LIMIT ? OFFSET ?"),
                                  params);
        std::vector<QVariantList> rows;
        rows.reserve(kPageRows);
        const int n = int(importDetailColumns().size());
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int c = 0; c < n; ++c)
                values << q.value(c);
            rows.push_back(std::move(values));
        }
        // More than 64 cached pages drops them all before the new page is stored.
        if (m_pages.size() > 64)
            m_pages.clear();
        it = m_pages.emplace(page, std::move(rows)).first;
    }
    // Returned when a page came back shorter than expected, so data() then finds no column and
    // shows nothing.
    static const QVariantList none;
    const size_t i = size_t(r % kPageRows);
    return i < it->second.size() ? it->second[i] : none;
}

QVariant ImportDetailModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const QVariantList& values = row(index.row());
    if (index.column() >= values.size())
        return {};
    const QVariant& v = values[index.column()];
    // Null shows as one space, and the first column gets a two-space indent.
    const QString text = v.isNull() ? QStringLiteral(" ") : v.toString();
    return index.column() == 0 ? QStringLiteral("  ") + text : text;
}

QVariant ImportDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= importDetailColumns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return importDetailColumns()[section];
}

// The sort order argument is ignored, so the grid always sorts ascending; re-sorting rebuilds the
// query and reloads, which recounts and empties the page cache.
void ImportDetailModel::sort(int column, Qt::SortOrder)
{
    if (column < 0 || column >= importDetailColumns().size())
        return;
    m_query = sortedBy(m_query, importDetailColumns()[column]);
    reload();
}

std::optional<DetailQuery>& currentDetailQuery()
{
    // One query shared by all callers, empty until one of them stores a query.
    static std::optional<DetailQuery> query;
    return query;
}

namespace {
// The panel shows the first nine columns, AbsRefID through ImportID.
constexpr int kPanelBoxes = 9;
}

ImportDetailPanel::ImportDetailPanel(db::Connection& main) : m_main(main)
{
    clearBoxes();
}

void ImportDetailPanel::clearBoxes()
{
    // Blank boxes hold one space each; move reads a blank first box as key 0.
    m_boxes = QStringList(kPanelBoxes, QStringLiteral(" "));
}

qint64 ImportDetailPanel::fill(const DetailQuery& query)
{
    // One pass over the keys: every row counts, rows without an AbsRefID take no place.
    QSqlQuery q = m_main.exec(selectSql(query, QStringLiteral("AbsRefID")) + orderSql(query), query.params);
    std::vector<qint64> keys;
    qint64 rows = 0;
    while (q.next()) {
        ++rows;
        if (!q.value(0).isNull())
            keys.push_back(q.value(0).toLongLong());
    }
    // Throws before any state changes, so the previous keys, boxes and query stay.
    if (rows == 0)
        throw AppError(errnum::NoCurrentRecord, kSource, QStringLiteral("No Record Found"));
    // Same order as the key list, so the first row shown is the one m_keys.front() came from
    // whenever its AbsRefID is not null.
    QSqlQuery first = m_main.exec(
        selectSql(query, importDetailColumns().mid(0, kPanelBoxes).join(QStringLiteral(", "))) + orderSql(query) +
            QStringLiteral(" LIMIT 1"),
        query.params);
    QStringList boxes;
    if (first.next())
        for (int c = 0; c < kPanelBoxes; ++c)
            boxes << (first.value(c).isNull() ? QStringLiteral(" ") : first.value(c).toString());
    m_keys = std::move(keys);
    // Boxes are replaced only when a full first row was read.
    if (boxes.size() == kPanelBoxes)
        m_boxes = boxes;
    m_query = query;
    return rows;
}

void ImportDetailPanel::read(qint64 key)
{
    DetailQuery one;
    one.where = QStringLiteral(" WHERE AbsRefID = ?");
    one.params << key;
    one.text = QStringLiteral(" WHERE AbsRefID  = ") + QString::number(key);
    // The panel's query becomes this one-row query even when the read below finds nothing or
    // fails.
    m_query = one;
    try {
        QSqlQuery q = m_main.exec(
            selectSql(one, importDetailColumns().mid(0, kPanelBoxes).join(QStringLiteral(", "))) + orderSql(one) +
                QStringLiteral(" LIMIT 1"),
            one.params);
        // An unknown key leaves the boxes on the row already shown.
        if (!q.next())
            return;
        QStringList boxes;
        for (int c = 0; c < kPanelBoxes; ++c)
            boxes << (q.value(c).isNull() ? QStringLiteral(" ") : q.value(c).toString());
        m_boxes = boxes;
    } catch (const AppError&) {
        // The boxes keep the row shown.
    }
}

QString ImportDetailPanel::move(Move move)
{
    // First and Last always return the boundary message, also after moving.
    if (move == Move::First || move == Move::Last) {
        if (!m_keys.empty())
            read(move == Move::First ? m_keys.front() : m_keys.back());
        return move == Move::First ? QStringLiteral("This is the first record in the selected range")
                                   : QStringLiteral("This is the last record in the selected range");
    }
    // The row shown is the current key (a blank box reads as 0).
    const qint64 current = m_boxes.value(0).trimmed().toLongLong();
    const bool back = move == Move::Back;
    // This end check makes the step below stay in range: a match at the first key never steps
    // back, a match at the last never steps forward.
    if (m_keys.empty() || (back ? m_keys.front() : m_keys.back()) == current)
        return back ? QStringLiteral("This is the First Record in the Selected Range")
                    : QStringLiteral("This is the Last Record in the Selected Range");
    qint64 key = current;
    // The first matching key is used; if the shown key is not in the list, key stays current and
    // read reloads that row. Example: keys {5, 9, 12} with 9 shown, Next reads 12.
    for (std::size_t p = 0; p < m_keys.size(); ++p) {
        if (m_keys[p] == current) {
            key = m_keys[back ? p - 1 : p + 1];
            break;
        }
    }
    read(key);
    return {};
}

qint64 PrintGridQuery(db::Connection& main, const DetailQuery& query)
{
    const QString columns = importDetailColumns().join(QStringLiteral(", "));
    // TempImpDtl is emptied before and after the copy, so it ends empty and the result is the
    // number of rows the INSERT copied.
    return db::atomically(main, [&] {
        main.execute(QStringLiteral("DELETE FROM TempImpDtl"));
        const qint64 copied = main.execute(QStringLiteral("INSERT INTO TempImpDtl (") + columns + QStringLiteral(") ") +
                                               selectSql(query, columns),
                                           query.params);
        main.execute(QStringLiteral("DELETE FROM TempImpDtl"));
        return copied;
    });
}

void importDetailListing(const report::DataTable& rows, const QDate& today, QStringList& lines)
{
    lines.clear();
    // Four heading lines are written first; they remain in lines even when the checks below throw.
    lines << QString(30, u' ') + QStringLiteral("Import Detail Report");
    lines << QString(45, u' ') + today.toString(QStringLiteral("MM/dd/yyyy"));
    lines << QString();
    lines << QStringLiteral(" AbsRefID  PatientID  Namex               Abstractor  DxDate  Status  Score  Projects  "
                            "ImportID  DetailID");
    if (rows.rowCount() == 0)
        throw AppError(errnum::NoCurrentRecord, kSource, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    struct Column {
        const char* name;
        int width;
        bool right;
    };
    // Ten of the twelve columns are listed; MedRefID and Status2 are left out.
    static const Column columns[] = {{"AbsRefID", 9, true},   {"PatientID", 11, true}, {"NameX", 20, false},
                                     {"Abstractor", 10, false}, {"DxDate", 8, true},    {"Status", 8, true},
                                     {"Score", 7, true},       {"Projects", 10, true},  {"ImportID", 10, true},
                                     {"DetailID", 10, true}};
    for (int r = 0; r < rows.rowCount(); ++r) {
        QString line;
        for (const Column& c : columns) {
            QString v = rows.value(r, QString::fromLatin1(c.name)).toString();
            // Width 20 marks NameX, the only column preceded by a two-space gap and cut to fit
            // instead of raising an error.
            if (c.width == 20)
                line += QStringLiteral("  ");
            if (v.size() > c.width) {
                // Any other value longer than its width throws AppError 6, leaving lines with the
                // rows already written.
                if (c.width != 20)
                    throw AppError(6, kSource, QStringLiteral("Overflow: ") + QString::fromLatin1(c.name) + u' ' + v);
                v = v.left(c.width);
            }
            // Example: PatientID "12345" right-justified to 11 becomes six spaces then "12345".
            line += c.right ? v.rightJustified(c.width) : v.leftJustified(c.width);
        }
        lines << line;
    }
}

} // namespace quendle::history
