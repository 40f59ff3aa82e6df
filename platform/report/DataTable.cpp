#include "platform/report/DataTable.h"

#include "platform/error/AppError.h"

namespace quendle::report {

namespace {
const char* const kSource = "DataTable";
} // namespace

DataTable::DataTable(const QStringList& columns)
{
    for (const QString& c : columns)
        addColumn(c);
}

int DataTable::addColumn(const QString& name)
{
    if (name.isEmpty() || m_index.contains(name.toLower()))
        throw AppError(errnum::SubscriptOutOfRange, kSource, QStringLiteral("Column name '%1' is empty or already used.").arg(name));
    const int index = columnCount();
    m_columns.append(name);
    m_index.insert(name.toLower(), index);
    for (QVariantList& row : m_rows)
        row.append(QVariant());
    return index;
}

int DataTable::columnIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

int DataTable::requireColumn(const QString& name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw AppError(errnum::ItemNotFound, kSource,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name "
                                      "or ordinal: %1")
                           .arg(name));
    return c;
}

int DataTable::addRow(const QVariantList& values)
{
    if (values.size() > columnCount())
        throw AppError(errnum::SubscriptOutOfRange, kSource,
                       QStringLiteral("Row has %1 values for %2 columns.").arg(values.size()).arg(columnCount()));
    QVariantList row = values;
    while (row.size() < columnCount())
        row.append(QVariant());
    m_rows.push_back(std::move(row));
    return rowCount() - 1;
}

const QVariant& DataTable::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        throw AppError(errnum::SubscriptOutOfRange, kSource, QStringLiteral("Subscript out of range"));
    return m_rows[static_cast<size_t>(row)][column];
}

QVariant DataTable::value(int row, const QString& column) const
{
    return value(row, requireColumn(column));
}

void DataTable::setValue(int row, int column, const QVariant& v)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        throw AppError(errnum::SubscriptOutOfRange, kSource, QStringLiteral("Subscript out of range"));
    m_rows[static_cast<size_t>(row)][column] = v;
}

void DataTable::setValue(int row, const QString& column, const QVariant& v)
{
    setValue(row, requireColumn(column), v);
}

} // namespace quendle::report
