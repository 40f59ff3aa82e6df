#pragma once

#include "platform/report/DataTable.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::history {

// The columns of ImportDetail in the order the browser shows them; the only ones a search or a
// sort may name.
const QStringList& importDetailColumns();

// A search of the detail rows: every row, one column equal to a value (a prefix of the name:
// "%" and "_" in it are wildcards), or one column within a range.
struct DetailSearch {
    enum class Kind { All, Equal, Range };
    Kind kind = Kind::All;
    QString column;
    QString value;
    QString upTo;
};

// The condition and order of a search, values bound. Raises an AppError when the column is not
// one of the detail columns, or when a number column is given a value that is not a number.
struct DetailQuery {
    QString where; // "" or " WHERE ..."
    QString orderBy; // "" or a detail column
    QVariantList params;
    // The search as the criteria box shows it.
    QString text;
};
DetailQuery buildDetailQuery(const DetailSearch& search);
// The same query sorted by another detail column (checked as above).
DetailQuery sortedBy(DetailQuery query, const QString& column);
// One import's rows.
DetailQuery importDetailOf(std::int64_t importId);

// A read-only grid model over a query's rows that reads only the pages shown, so that it opens
// at once over millions of rows. Rows keep the query's order, then DetailID.
class ImportDetailModel : public QAbstractTableModel {
public:
    ImportDetailModel(db::Connection& main, DetailQuery query, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts by a column: the query is read again in that order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    const DetailQuery& query() const { return m_query; }

    static constexpr int kPageRows = 256;

private:
    const QVariantList& row(int r) const;
    void reload();

    db::Connection& m_main;
    DetailQuery m_query;
    int m_rows = 0;
    mutable std::map<int, std::vector<QVariantList>> m_pages;
};

// Every row of a query, whole, in its order.
report::DataTable loadDetailRows(db::Connection& main, const DetailQuery& query);

// The import detail window's current query, kept for the whole run of the program, so that the
// window opened again shows its last query; none before the first.
std::optional<DetailQuery>& currentDetailQuery();

// The single-record panel: the AbsRefIDs of a query's rows in order (the key list) and the
// first nine values (AbsRefID .. ImportID, Null as one blank) of the row shown. Each move
// reads its row from the whole table by AbsRefID, and that one-row read becomes the current
// query.
class ImportDetailPanel {
public:
    enum class Move { First, Back, Forward, Last };

    explicit ImportDetailPanel(db::Connection& main);

    // Reads the query's keys and shows its first row; returns the number of rows. Raises an
    // AppError 3021 when it has no row, with nothing changed.
    qint64 fill(const DetailQuery& query);
    // The message the move ends with (empty when none). A row that cannot be read leaves the
    // boxes as they were.
    QString move(Move move);

    const QStringList& boxes() const { return m_boxes; }
    // Puts one blank into every box (the grid display chosen).
    void clearBoxes();
    const DetailQuery& query() const { return m_query; }
    const std::vector<qint64>& keys() const { return m_keys; }

private:
    void read(qint64 key);

    db::Connection& m_main;
    std::vector<qint64> m_keys;
    QStringList m_boxes;
    DetailQuery m_query;
};

// Copies a query's rows into the scratch table TempImpDtl and empties it again, in one
// transaction; returns the number of rows copied.
qint64 PrintGridQuery(db::Connection& main, const DetailQuery& query);

// The import detail listing: a title, the date, a blank line, the column header and one
// fixed-column line per row. Raises an AppError (3021) after the header when there is no row,
// and one naming the value when a value other than the name is wider than its column; the lines
// made until then are in `lines`.
void importDetailListing(const report::DataTable& rows, const QDate& today, QStringList& lines);

} // namespace quendle::history
