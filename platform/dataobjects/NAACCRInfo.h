#pragma once

#include "platform/dataobjects/LayoutRow.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace quendle::dataobjects {

// The 21 slots (0 to 20) of the long-text items; slot k holds the item at dictionary index k.
using TextItems = std::array<QString, 21>;

// Per-item arrays that bulk readers take once per run, indexed 1..FieldCount (slot 0 unused).
struct FieldArrays {
    std::vector<QString> fieldName;
    std::vector<int> start;
    std::vector<int> length;
    std::vector<QString> dataType;
    std::vector<bool> patient;
    std::vector<bool> tumor;
    std::vector<int> patientTable;
    std::vector<int> tumorTable;
    std::vector<int> abstractTable;
};

// Where a positioned field goes in a record text and how its value is justified there: start
// 1-based, length above 0, code the first letter of the data type upper-cased ('S' when none);
// alone when no field before it overlaps it (its place is still blank when it is written).
struct FieldPlacement {
    int index = 0;
    int start = 0;
    int length = 0;
    char16_t code = u'S';
    bool alone = true;
};

// The data dictionary: every item's name, title, place in the record, kind and tables, and the
// layout-wide values. Indexes run from 1 to FieldCount in EntrySequence order.
//
// Defined answers outside the dictionary: an index outside 1..FieldCount reads as an empty
// text, 0 or false; IndexOfField, IndexOfName and IndexOfItem answer 0 for an unknown name or
// number; RecordLength answers 0 for a kind other than 1, 2 or 3.
class NAACCRInfo {
public:
    static constexpr int MaxFields = 500;
    static constexpr int MaxTextFields = 20;
    static constexpr int MaxRecordLength = 32765;
    static constexpr int ProjectIdCount = 20;

    NAACCRInfo() = default;

    // Builds the dictionary from layout rows (any order; sorted by EntrySequence). Throws
    // quendle::AppError when the rows fail the structural checks of checkLayout.
    static NAACCRInfo load(std::vector<LayoutRow> rows, const LayoutSettings& settings);

    // Layout-wide values.
    int FieldCount() const { return static_cast<int>(m_rows.size()); }
    const QString& DictionaryTable() const { return m_settings.dictionaryTable; }
    const QString& Version() const { return m_settings.version; }
    int VersionStart() const { return m_settings.versionStart; }
    int RecordTypeStart() const { return m_settings.recordTypeStart; }
    int ProjectIDsStart() const { return m_settings.projectIdsStart; }
    int RecordLength(int kind) const; // 1 = A, 2 = C, 3 = I
    int RecordLengthA() const { return m_settings.recordLengthA; }
    int RecordLengthC() const { return m_settings.recordLengthC; }
    int RecordLengthI() const { return m_settings.recordLengthI; }
    int PatientTableCount() const { return 2; }
    int TumorTableCount() const { return m_settings.tumorTableCount; }
    int AbstractTableCount() const { return m_settings.abstractTableCount; }
    const QString& EditsLayout() const { return m_settings.editsLayout; }
    const QString& AltEditsLayout() const { return m_settings.altEditsLayout; }
    const QString& EditsMetafile() const { return m_settings.editsMetafile; }
    const LayoutSettings& settings() const { return m_settings; }

    // Lookups; 0 when not found. Names compare without regard to case.
    int IndexOfField(const QString& name) const;
    int IndexOfName(const QString& name) const { return IndexOfField(name); }
    int IndexOfItem(int itemNumber) const;

    // Per index.
    QString FieldName(int i) const { return row(i).fieldName; }
    QString FieldTitle(int i) const { return row(i).description; }
    QString ItemName(int i) const { return row(i).itemName; }
    int ItemNumber(int i) const { return row(i).itemNumber; }
    int FieldStart(int i) const { return row(i).columnStart; }
    int FieldLength(int i) const { return row(i).fieldLength; }
    QString DataType(int i) const { return row(i).justification; }
    QString PromptKind(int i) const { return row(i).prompting; }
    QString PromptingValue(int i) const { return row(i).promptingValue; }
    QString EntryCheck(int i) const { return row(i).entryCheck; }
    QString LookupSpec(int i) const { return row(i).lookupSpec; }
    QString UnknownValues(int i) const { return row(i).unknownValues; }
    bool IsProtected(int i) const { return row(i).isProtected; }
    bool IsPatientField(int i) const { return row(i).patTable > 0; }
    bool IsTumorField(int i) const { return row(i).medTable > 0; }
    bool IsAbstractField(int i) const { return row(i).absTable > 0; }
    int PatientTableNumber(int i) const { return row(i).patTable; }
    int TumorTableNumber(int i) const { return row(i).medTable; }
    int AbstractTableNumber(int i) const { return row(i).absTable; }
    const LayoutRow& Row(int i) const { return row(i); }

    // Convenience tests used across the program.
    bool IsDate(int i) const { return row(i).justification == QLatin1String("D"); }
    bool IsTextField(int i) const { return row(i).prompting == QLatin1String("X"); }
    bool IsPositioned(int i) const { return row(i).columnStart > 0 && row(i).fieldLength > 0; }

    // The working copy of one record's values (the field editor's value store).
    QString Value(int i) const;
    void SetValue(int i, const QString& value); // throws AppError for an index outside 1..FieldCount
    void ClearValues();

    // Long-text items: TextFieldItem(j), j = 1..TextFieldCount, is the item number of the j-th;
    // TextFieldIndex(j) its dictionary index.
    int TextFieldCount() const { return static_cast<int>(m_textIndexes.size()); }
    int TextFieldItem(int j) const;
    int TextFieldIndex(int j) const;

    // Spreads a combined REMARKS text, or a record text (a text without separators of a record
    // length), over the text slots; returns TextFieldCount. A text that is neither goes whole
    // into the "Text--Remarks" item (item 2680), or the first text item, so nothing is lost.
    int SplitTextFields(const QString& text, TextItems& items) const;
    // Joins the text slots into one combined text: each long-text item in dictionary order,
    // each followed by TextSeparator. All empty gives exactly TextFieldCount characters; any
    // non-empty item gives more. A separator inside an item becomes a blank.
    QString JoinTextFields(const TextItems& items) const;
    // The broken bar: printable (the combined text stays valid in XML and CSV output), in
    // Windows-1252, not white space (no trim removes it), and rare in clinical text.
    static constexpr QChar TextSeparator = QChar(0x00A6);

    void LoadFieldArrays(FieldArrays& arrays) const;

    // The positioned fields in index order, found once at load for the record-text builders.
    const std::vector<FieldPlacement>& Placements() const { return m_placements; }

private:
    const LayoutRow& row(int i) const;

    LayoutSettings m_settings;
    std::vector<LayoutRow> m_rows;
    std::vector<QString> m_values;
    std::vector<int> m_textIndexes;
    std::vector<FieldPlacement> m_placements;
    QHash<QString, int> m_indexByName; // upper-cased name
    QHash<int, int> m_indexByItem;
};

} // namespace quendle::dataobjects
