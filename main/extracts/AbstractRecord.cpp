/*
 * Turns one row holding the three abstract tables side by side into one fixed-width type A record.
 * The constructor walks the layout once and decides for each item whether its value is an
 * override, a long text split out of REMARKS, or its own select column. It builds the select list
 * in the same pass, so the query that feeds build() must use columns() in exactly that order.
 * build() then fills a blank record item by item through ExportValue and PlaceValue.
 */
#include "main/extracts/AbstractRecord.h"

#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "platform/error/AppError.h"

#include <algorithm>

namespace quendle::extracts {

namespace {

// When requestorItems is false, items whose layout number is this value or higher are left out.
constexpr int kFirstRequestorItem = 9001;

// Table 1 takes no suffix, so 1 gives "Abstracts" and 3 gives "Abstracts_3".
QString tableName(int number)
{
    return number > 1 ? QStringLiteral("Abstracts_") + QString::number(number) : QStringLiteral("Abstracts");
}

} // namespace

QString ExportValue(const dataobjects::NAACCRInfo& layout, int item, const QVariant& column)
{
    const QString text = column.isNull() ? QString() : column.toString();
    const QString v = layout.DataType(item) == u"D"
                          ? core::ConvertDate(text, QStringLiteral("N"))
                          : core::strJustify(text, layout.DataType(item), layout.FieldLength(item));
    return v.trimmed();
}

void PlaceValue(QString& record, int start, int length, const QString& value)
{
    if (start < 1 || length <= 0 || start > record.size())
        return;
    // The count is the smallest of the field length, the value length and the room left in the
    // record. With a record of 10, start 9, length 5 and "ABCDE", n is 2 and "AB" lands at
    // positions 9 and 10. A value shorter than the field leaves the rest of the field as it was.
    const int n = std::min<int>({length, int(value.size()), int(record.size()) - start + 1});
    record.replace(start - 1, n, value.left(n));
}

AbstractRecordBuilder::AbstractRecordBuilder(const dataobjects::NAACCRInfo& layout, AbstractRecordOptions options)
    : m_layout(layout)
    , m_options(std::move(options))
{
    const QString source = QStringLiteral("Quendle");
    m_length = layout.RecordLength(1);
    if (m_length <= 0 || m_length > dataobjects::NAACCRInfo::MaxRecordLength)
        throw AppError(6, source, QStringLiteral("Overflow: the record length is %1.").arg(m_length));
    // REMARKS is always column 0, so item columns start at 1 and build() finds the long texts in
    // the row's first value.
    m_columns << QStringLiteral("Abstracts.REMARKS");
    for (int j = 1; j <= layout.FieldCount(); ++j) {
        const QString name = layout.FieldName(j).trimmed();
        const QString upper = name.toUpper();
        if (layout.FieldLength(j) <= 0 || m_options.skippedNames.contains(upper))
            continue;
        if (!m_options.requestorItems && layout.ItemNumber(j) >= kFirstRequestorItem)
            continue;
        Item item;
        item.index = j;
        if (m_options.overrides.contains(upper)) {
            item.override = m_options.overrides.value(upper);
            item.hasOverride = true;
        } else if (!layout.EntryCheck(j).startsWith(u'X')) {
            const int table = layout.AbstractTableNumber(j);
            if (table < 1 || table > 3)
                throw AppError(errnum::SubscriptOutOfRange, source, QStringLiteral("Subscript out of range: %1 is in no abstract table.").arg(name));
            item.column = int(m_columns.size());
            m_columns << tableName(table) + u'.' + name;
        } else if (j >= int(m_texts.size())) {
            throw AppError(errnum::SubscriptOutOfRange, source, QStringLiteral("Subscript out of range: the long text %1.").arg(name));
        }
        m_items.push_back(std::move(item));
    }
    if (m_options.projectFlags) {
        m_projectColumn = int(m_columns.size());
        for (int m = 1; m <= dataobjects::NAACCRInfo::ProjectIdCount; ++m)
            m_columns << QStringLiteral("Abstracts.PROJECT%1").arg(m);
    }
}

QString AbstractRecordBuilder::build(const QVariantList& row, QString& currentField) const
{
    QString record(m_length, u' ');
    // Line ends are stripped from REMARKS before splitting, and m_texts is refilled on every call.
    m_layout.SplitTextFields(row.value(0).toString().remove(QStringLiteral("\r\n")), m_texts);
    for (const Item& item : m_items) {
        // It is assigned before the value is read, so after a throw it still holds the item that
        // failed.
        currentField = m_layout.FieldName(item.index);
        QString value;
        if (item.hasOverride)
            value = item.override;
        else if (item.column < 0)
            value = m_texts[size_t(item.index)].trimmed();
        else
            value = ExportValue(m_layout, item.index, row.value(item.column));
        PlaceValue(record, m_layout.FieldStart(item.index), m_layout.FieldLength(item.index), value);
    }
    // These are stamped after the items, so the two positions hold the version's first character
    // and "A" even when an item overlaps them.
    PlaceValue(record, m_layout.VersionStart(), 1, m_layout.Version().left(1));
    PlaceValue(record, m_layout.RecordTypeStart(), 1, QStringLiteral("A"));
    if (m_projectColumn >= 0)
        for (int m = 0; m < dataobjects::NAACCRInfo::ProjectIdCount; ++m)
            if (row.value(m_projectColumn + m).toInt() == -1)
                PlaceValue(record, m_layout.ProjectIDsStart() + m, 1, QStringLiteral("1"));
    return record;
}

} // namespace quendle::extracts
