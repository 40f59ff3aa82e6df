#pragma once

#include <QString>

namespace quendle::dataobjects {

// One row of the layout table: one item of the record layout. Column names of the table are
// noted beside each member.
struct LayoutRow {
    int entrySequence = 0;    // EntrySequence: dictionary order (index 1 = smallest)
    int itemNumber = 0;       // NAACCR_Item_No
    QString itemName;         // ItemName: the item's NAACCR name, empty for registry items
    QString fieldName;        // FieldName: column name in the case tables
    QString description;      // Description: the title (FieldTitle)
    int columnStart = 0;      // ColumnStart: 1-based; 0 for an item without a record position
    int fieldLength = 0;      // FieldLength: 0 for an item without a record position
    QString justification;    // Justification: Y, Z, R, S or D (date); the DataType
    QString prompting;        // Prompting: the PromptKind (S, T, N, #, M, F, H, P, X, ...)
    QString promptingValue;   // promptingvalue: validation table for "T"; null when none
    bool patGrid = false;     // PatGrid
    int patTable = 0;         // PatTable: 1 PATIENTS, 2 Patients_2, 0 none
    bool medGrid = false;     // MedGrid
    int medTable = 0;         // MedTable: 1 MEDICALSUM, 2 MEDICALSUM_2, 0 none
    int absTable = 0;         // QndAbsTable: 1 ABSTRACTS, 2 Abstracts_2, 3 Abstracts_3, 0 none
    QString entryCheck;       // EntryCheck: entry code, first letter used
    QString lookupSpec;       // LookupSpec: NAME(args), may contain "preload"
    bool isProtected = false; // IsProtected
    QString unknownValues;    // UnknownValues: codes meaning unknown, joined by ","
    int parentItem = 0;       // ParentItem: item number of the item this one is a part of

    bool operator==(const LayoutRow&) const = default;
};

// Layout-wide values kept beside the layout table.
struct LayoutSettings {
    QString dictionaryTable;
    QString version;
    int versionStart = 0;
    int recordTypeStart = 0;
    int projectIdsStart = 0;
    int recordLengthA = 0;
    int recordLengthC = 0;
    int recordLengthI = 0;
    int tumorTableCount = 0;
    int abstractTableCount = 0;
    QString editsLayout;
    QString altEditsLayout;
    QString editsMetafile;

    bool operator==(const LayoutSettings&) const = default;
};

} // namespace quendle::dataobjects
