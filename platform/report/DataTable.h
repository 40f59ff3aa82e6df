#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace quendle::report {

// The rows a report prints: named columns, rows of values. Callers copy a query result into it,
// so a report shows the rows as they were when it was bound, whatever happens to the tables later.
// Column names are found without regard to letter case; a null QVariant is Null, distinct from "".
class DataTable {
public:
    DataTable() = default;
    explicit DataTable(const QStringList& columns);

    // Adds a column (empty in existing rows); returns its index. A name already present is refused.
    int addColumn(const QString& name);
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const QStringList& columns() const { return m_columns; }
    QString columnName(int column) const { return m_columns.at(column); }
    // The column's index, or -1.
    int columnIndex(const QString& name) const;
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    // Adds a row; missing trailing values are Null, surplus values are refused. Returns its index.
    int addRow(const QVariantList& values = {});
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    void reserveRows(int rows) { m_rows.reserve(static_cast<size_t>(rows)); }
    void clear() { m_rows.clear(); }

    const QVariant& value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    void setValue(int row, int column, const QVariant& value);
    void setValue(int row, const QString& column, const QVariant& value);

private:
    int requireColumn(const QString& name) const;

    QStringList m_columns;
    QHash<QString, int> m_index; // lower-cased name -> column
    std::vector<QVariantList> m_rows;
};

} // namespace quendle::report
