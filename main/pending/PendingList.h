#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

namespace quendle::db {
class Connection;
class Dialect;
} // namespace quendle::db
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::pending {

// The pending-list filter: start of NAMEX and a range of diagnosis years. Empty at start, kept
// for the run; a list load reads it.
struct PendingFilter {
    QString name;
    QString yearFrom;
    QString yearTo;
};
PendingFilter& pendingFilter();

// The label of a pending reason in the list's tooltip ("" for reasons without one) and the
// colour of its row's text.
QString PendingReasonLabel(int status2);
QColor PendingReasonColour(int status2);

// One column of the pending list. Columns 0 (AbsRefID) and 1 (Status2) are hidden; a date field
// takes two columns: its stored yyyymmdd value (hidden, the sort column) and mm/dd/yyyy.
struct ListColumn {
    QString header;        // FieldName as configured
    QString expression;    // the qualified column read (empty for the mm/dd/yyyy twin)
    int width = 0;         // twips
    int sortColumn = 0;    // entry 2 of the column table
    bool defaultSort = false; // entry 3
    int sortOrder = 0;     // entry 4: not 0 sorts descending
    bool dateShown = false; // the mm/dd/yyyy twin of the column before it
};

// The list's columns from tblPlistFields in columnpos order. Every FieldName must name a column
// of exactly one of ABSTRACTS, Abstracts_2 and Abstracts_3 (AppError 3265 otherwise), so no
// configured text reaches SQL unchecked. Date fields are recognised through the dictionary.
std::vector<ListColumn> LoadListColumns(db::Connection& main, const dataobjects::NAACCRInfo* layout);

// The WHERE condition of a project's pending abstracts under the filter, with its values.
// The year condition applies only with both bounds. The name matches the start of NAMEX.
struct SqlCondition {
    QString sql;
    QVariantList params;
};
SqlCondition PendingCondition(const db::Dialect& dialect, int projectId, const PendingFilter& filter);

// Cells that read as numbers compare as numbers, others as text ignoring case; numbers first.
int GenericCompare(const QString& a, const QString& b);

// The pending list lstPAbs: the keys, statuses and sort values of every row are read with one
// query; the other cells are fetched a page at a time when first shown.
class PendingListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;
    static constexpr int kMinColumns = 5;

    explicit PendingListModel(QObject* parent = nullptr);
    ~PendingListModel() override;

    // Loads the project's pending abstracts; returns their number. Throws AppError on failure.
    int load(std::shared_ptr<db::Connection> main, int projectId, const PendingFilter& filter,
             const dataobjects::NAACCRInfo* layout);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows counted from 0 here (the flex grid's row r is row r - 1).
    std::int64_t absRefId(int row) const { return m_keys.at(row); }
    int status2(int row) const { return m_status.at(row); }
    int rowOf(std::int64_t absRefId) const;
    QString cell(int row, int column) const;
    const std::vector<ListColumn>& columns() const { return m_columns; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int twips);
    // The first column headed so (ignoring case), -1 when none.
    int columnHeaded(const QString& header) const;

    // PaintPending: the row's reason (column 1 and any column headed "Status2") and colour.
    void paintPending(int row, int status2);
    void setCell(int row, int column, const QString& text);
    void removeRow(int row);
    // A header click: sorts by the column's sort column in its configured order (never toggles).
    // The default sort column (first column with entry 3), -1 when none.
    void sortByHeader(int column);
    int defaultSortColumn() const;
    // The tooltip text of a row: label, then five blanks and the cell of each column wider than
    // 100 twips.
    QString tooltipText(int row) const;

private:
    void ensurePage(int page) const;
    void sortRows(int sortColumn, bool descending);
    void applyOrder(const std::vector<std::size_t>& order);
    QString fromClause() const;

    std::shared_ptr<db::Connection> m_conn;
    std::vector<ListColumn> m_columns; // index = list column; 0 and 1 are the hidden key columns
    SqlCondition m_condition;
    std::vector<std::int64_t> m_keys;
    std::vector<int> m_status;
    mutable QHash<std::int64_t, QStringList> m_cells; // by AbsRefID, one entry per list column
    mutable std::vector<bool> m_pageLoaded;
};

// The number of pending abstracts (Status2 > 0 or Status1 = 99) per analytic project, in
// PROJECTID order, counted in one pass whatever the filter.
struct PendingProjectLine {
    int projectId = 0;
    QString projectName;
    std::int64_t count = 0;
    QString text() const; // name, tab, count, " Abstract(s)"
};
std::vector<PendingProjectLine> LoadPendingProjects(db::Connection& main);
// The project's name; empty when PROJECTS has no such row.
QString ProjectName(db::Connection& main, int projectId, bool* found = nullptr);

// LoadPendingAbstracts: fills the list and returns its rows; 0 after "Unable to identify
// project..." or after "Error encounered in LoadPendingAbstracts." (any failure).
int LoadPendingAbstracts(PendingListModel& list, std::shared_ptr<db::Connection> main, int projectId,
                         const dataobjects::NAACCRInfo* layout, ui::Prompter& prompter);

// True while the abstract is pending (its Status2 given back); otherwise the Part's message and
// false. Failures are thrown.
bool CheckAbstractPending(db::Connection& main, std::int64_t absRefId, int& status2, ui::Prompter& prompter);
// The same test without messages: 1 pending, 0 not pending, -1 no such abstract.
int AbstractPendingState(db::Connection& main, std::int64_t absRefId, int* status2 = nullptr);

// Writes the widths of the list's visible columns back into tblPlistFields; failures are
// ignored (the step is skipped).
void SavePListColumnWidths(db::Connection& main, const PendingListModel& list);

} // namespace quendle::pending
