#pragma once

#include "platform/dataobjects/LayoutRow.h"
#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <vector>

namespace quendle::dataobjects::testkit {

// Builds small record layouts for tests. Every layout gets the record type at column 1, the
// version at column 2 and the twenty project-id columns at 3-22; fields added with field()
// follow from column 23 in the order added (or at an explicit column), long-text items are
// placed after every other field and come first in dictionary order. Record lengths: type I
// and C end with the last non-text field, type A with the last long-text item (or can be set).
//
//   auto info = LayoutBuilder().field(390, "DxDate", 8, "D").tumor(1).abstractTable(1).build();
class LayoutBuilder {
public:
    LayoutBuilder();

    // A positioned field (abstract table 1 unless changed); start 0 = next free column.
    LayoutBuilder& field(int item, const QString& name, int length, const QString& dataType = QStringLiteral("S"),
                         int start = 0);
    // A long-text item (prompt kind and entry code "X", no table).
    LayoutBuilder& text(int item, const QString& name, int length);
    // A field without a record position (length 0), in abstract table 1 unless changed.
    LayoutBuilder& unpositioned(int item, const QString& name);

    // Modifiers of the field added last.
    LayoutBuilder& patient(int table);
    LayoutBuilder& tumor(int table);
    LayoutBuilder& abstractTable(int table);
    LayoutBuilder& prompting(const QString& kind, const QString& value = {});
    LayoutBuilder& entryCheck(const QString& code);
    LayoutBuilder& lookup(const QString& spec);
    LayoutBuilder& unknownValues(const QString& codes);
    LayoutBuilder& protectedField();
    LayoutBuilder& title(const QString& title);
    LayoutBuilder& parent(int item);

    // Layout-wide values.
    LayoutBuilder& version(const QString& v);
    LayoutBuilder& recordLengths(int a, int c, int i); // 0 keeps the computed length

    std::vector<LayoutRow> rows() const;
    LayoutSettings settings() const;
    NAACCRInfo build() const; // throws AppError when the layout fails its checks

private:
    LayoutRow& last();

    std::vector<LayoutRow> m_fields;
    std::vector<LayoutRow> m_texts;
    bool m_lastIsText = false;
    size_t m_lastIndex = 0;
    int m_nextColumn = 23;
    LayoutSettings m_settings;
    int m_lengthA = 0, m_lengthC = 0, m_lengthI = 0;
};

// A ready layout of about twenty-five fields covering patient, tumour and abstract items of
// both table numbers, dates, "Y"-justified codes, a validation-table field, an "H" field, two
// long-text items and unpositioned system fields (MedRefID, Status1, NAMEX).
LayoutBuilder smallLayout();

} // namespace quendle::dataobjects::testkit
