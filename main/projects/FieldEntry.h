#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quendle::core {
class FieldGrid;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::projects {

// The field being edited in the non-analytic abstract window.
struct FieldEditState {
    int giEditRow = 0;
    int giEditField = 0; // item number of the chosen row; 0 none
    int giEditFieldIndex = 0;
    QString gstrEditFieldName;
    int giEditFieldLength = 0;
    QString gstrEditEntryCheck;
    int giEditItemNumber = 0;
    QString gstrEditDataType;
    QString gstrEditLookupSpec;
    QString gstrEditCurrentValue;
    QString gstrEditNewValue;
};

// The choice lines of a field (the value panel's list set-up, owned by the case editor). The
// default gives no lines: any value then passes the table check.
using ValueListHook = std::function<QStringList(const FieldEditState& field)>;
void setValueListHook(ValueListHook hook);

// The value panel of the non-analytic abstract window: choosing a grid row, the list, and the
// commit that checks a value by its entry-check code and writes it into the row (column 1, and
// "1" in column 4). Messages go through the program's prompter.
class FieldEntry {
public:
    FieldEditState field;
    QString txtItem;
    bool txtItemEnabled = true;
    int txtItemMaxLength = 0; // 0: no limit set
    QStringList lstItems;
    QString pnlFldUpdate = QStringLiteral("FIELD UPDATE SELECTIONS");
    bool gblnDataChanged = false;

    // A mouse press on row `row` of the grid (rows from 1; a grid without field rows does nothing).
    void chooseRow(core::FieldGrid& grid, int row, dataobjects::NAACCRInfo& layout);
    // A click on a list line: its code part, trimmed, into the entry box.
    void pickLine(int line);
    void cancel();
    // The commit (the button, Enter, a list double click, and the save before it writes).
    void commit(core::FieldGrid& grid);
    // No row chosen (the display was cleared).
    void clear();
};

// Digits with an optional sign and one decimal point.
bool IsPlainNumber(const QString& text);
// The number written out again: no sign "+", no leading or trailing decimal zeros ("007" 7).
QString RewriteNumber(const QString& text);
// The digits as "00/00/0000": the last four the year, the two before the day, the rest the month.
QString FormatDateDigits(const QString& text);

} // namespace quendle::projects
