#pragma once

#include "platform/dataobjects/NAACCRInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace quendle::extracts {

// How abstracts become type A records in the exports that read the three abstract tables.
struct AbstractRecordOptions {
    QStringList skippedNames;          // items left blank, upper case
    bool requestorItems = true;        // items numbered above 9000
    QHash<QString, QString> overrides; // values by upper-case item name, in place of the stored ones
    bool projectFlags = false;         // "1" at the project positions of the abstract's projects
};

// Builds the type A record of one abstract from one row that holds the three abstract tables
// side by side: long texts from REMARKS, every other item from its own table, dates month first,
// codes justified and then trimmed, the version and record type stamped.
class AbstractRecordBuilder {
public:
    AbstractRecordBuilder(const dataobjects::NAACCRInfo& layout, AbstractRecordOptions options);

    // The select list the rows must follow (qualified by the abstract tables).
    const QStringList& columns() const { return m_columns; }
    // The record (without its line end). currentField names the item at work (for messages).
    QString build(const QVariantList& row, QString& currentField) const;

private:
    struct Item {
        int index = 0;
        int column = -1; // -1: a long text or an override
        QString override;
        bool hasOverride = false;
    };
    const dataobjects::NAACCRInfo& m_layout;
    AbstractRecordOptions m_options;
    QStringList m_columns;
    std::vector<Item> m_items;
    int m_projectColumn = -1;
    int m_length = 0;
    mutable dataobjects::TextItems m_texts;
};

// The value of one item as the abstract and case exports write it: dates month first, codes
// justified, then trimmed.
QString ExportValue(const dataobjects::NAACCRInfo& layout, int item, const QVariant& column);
// Writes value over the record from start, at most length characters, never past its end.
void PlaceValue(QString& record, int start, int length, const QString& value);

} // namespace quendle::extracts
