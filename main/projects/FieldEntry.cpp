/*
 * Backs a value panel over a field grid. chooseRow copies a grid row's field description from the
 * layout into the shared FieldEditState and fills the choice lines from the replaceable value-list
 * hook. pickLine fills the entry box from a line, cancel restores it, and commit checks the box
 * against the field's entry-check code before writing it into the grid. commit does nothing until
 * chooseRow has set a nonzero item number, and clear resets that state.
 */
#include "main/projects/FieldEntry.h"

#include "main/core/DateHelpers.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/lookups/HospitalCountyLists.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/ui/Prompter.h"

#include <QRegularExpression>

namespace quendle::projects {

namespace {
// One hook shared by every FieldEntry; it starts empty, so chooseRow gives no choice lines until
// setValueListHook installs one.
ValueListHook& valueListHook()
{
    static ValueListHook hook;
    return hook;
}

// The code part of a choice line: the text before its first TAB, trimmed; none without a TAB.
std::optional<QString> codePart(const QString& line)
{
    const int tab = line.indexOf('\t');
    if (tab < 0)
        return std::nullopt;
    return line.left(tab).trimmed();
}

void refuse(const QString& text, ui::Icon icon, const QString& title)
{
    ui::prompter().msgBox(text, ui::Buttons::OK, icon, title);
}
} // namespace

void setValueListHook(ValueListHook hook)
{
    valueListHook() = std::move(hook);
}

bool IsPlainNumber(const QString& text)
{
    // Accepts "5." and ".5" as well as "-12.30"; rejects empty text, spaces and exponents.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

QString RewriteNumber(const QString& text)
{
    QString t = text;
    QString sign;
    if (t.startsWith('+') || t.startsWith('-')) {
        // A leading "+" is dropped and a "-" is kept.
        sign = t.left(1) == "-" ? "-" : "";
        t = t.mid(1);
    }
    QString whole = t.section('.', 0, 0);
    QString fraction = t.contains('.') ? t.section('.', 1) : QString();
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    // Text such as ".5" has no whole part and becomes "0.5".
    if (whole.isEmpty())
        whole = "0";
    while (fraction.endsWith('0'))
        fraction.chop(1);
    const QString out = whole + (fraction.isEmpty() ? QString() : "." + fraction);
    // Example: "-007.500" gives "-7.5"; "-0.00" gives "0", because a zero never keeps its sign.
    return out == "0" ? out : sign + out;
}

QString FormatDateDigits(const QString& text)
{
    const QString digits = text.trimmed();
    // Signed, decimal or non-numeric text comes back unchanged and untrimmed.
    if (!IsPlainNumber(digits) || digits.contains('.') || digits.startsWith('+') || digits.startsWith('-'))
        return text;
    // "01252023" loses its leading zero, then is padded back to "01252023": year "2023", day "25",
    // month "01". Longer input puts every extra digit into the month.
    QString n = RewriteNumber(digits).rightJustified(8, '0');
    const QString year = n.right(4);
    const QString day = n.mid(n.size() - 6, 2);
    const QString month = n.left(n.size() - 6).rightJustified(2, '0');
    return month + "/" + day + "/" + year;
}

void FieldEntry::clear()
{
    field = FieldEditState{};
    txtItem.clear();
    lstItems.clear();
    pnlFldUpdate.clear();
}

void FieldEntry::chooseRow(core::FieldGrid& grid, int row, dataobjects::NAACCRInfo& layout)
{
    // Row 0 is the header.
    if (grid.rows() < 2 || row < 1 || row >= grid.rows())
        return;
    field.giEditRow = row;
    // Column 3 gives the layout index used by every layout lookup below.
    field.giEditField = grid.text(row, 2).trimmed().toInt();
    field.giEditFieldIndex = grid.text(row, 3).trimmed().toInt();
    const int i = field.giEditFieldIndex;
    field.gstrEditFieldName = layout.FieldName(i).trimmed();
    field.giEditFieldLength = layout.FieldLength(i);
    field.gstrEditEntryCheck = layout.EntryCheck(i).left(1);
    field.giEditItemNumber = layout.ItemNumber(i);
    field.gstrEditDataType = layout.DataType(i);
    field.gstrEditLookupSpec = layout.LookupSpec(i);
    pnlFldUpdate = layout.FieldTitle(i).trimmed();
    field.gstrEditCurrentValue = grid.text(row, 1);
    core::StoreGridValues(grid, layout);
    // The value list: the entry box is never locked here.
    txtItemEnabled = true;
    txtItem = field.gstrEditCurrentValue;
    field.gstrEditNewValue = txtItem;
    lstItems = valueListHook() ? valueListHook()(field) : QStringList();
    // Room for a code plus its description: a field of length 4 with two or more lines allows 19
    // characters.
    txtItemMaxLength = lstItems.size() > 1 ? field.giEditFieldLength + 15 : 0;
}

void FieldEntry::pickLine(int line)
{
    if (line < 0 || line >= lstItems.size() || !txtItemEnabled)
        return;
    // A line without a TAB leaves the box as it was.
    if (const auto code = codePart(lstItems[line]))
        txtItem = *code;
}

void FieldEntry::cancel()
{
    // Only the box is restored; the grid and the changed flag stay as they are.
    txtItem = field.gstrEditCurrentValue;
}

void FieldEntry::commit(core::FieldGrid& grid)
{
    if (field.giEditField == 0 || !txtItemEnabled)
        return;
    QString value = txtItem.trimmed();
    const QString code = field.gstrEditEntryCheck;
    const QString name = field.gstrEditFieldName;
    if (code == "H" && IsPlainNumber(value))
        value = RewriteNumber(value);
    field.gstrEditNewValue = value;
    // An unchanged value neither writes nor sets gblnDataChanged.
    if (value == field.gstrEditCurrentValue)
        return;
    // An empty value skips every check and is written as is.
    if (!value.isEmpty()) {
        if (code == "N" || code == "#" || code == "F") {
            if (!IsPlainNumber(value)) {
                refuse("Only numeric data allowed for '" + name + "'.", ui::Icon::Critical, "Field Value Error");
                return;
            }
        } else if (code == "T") {
            if (!lstItems.isEmpty()) {
                bool found = false;
                for (const auto& line : lstItems)
                    if (codePart(line) == value) {
                        found = true;
                        break;
                    }
                if (!found) {
                    refuse("Value not found in the listed selections.  Please select an item from listed selections for '" +
                               name + "'.",
                           ui::Icon::Critical, "Field Value Error");
                    return;
                }
            }
        } else if (code == "D") {
            // These two checks read the raw box text, so surrounding spaces count toward the eight
            // characters.
            if (txtItem.contains('/')) {
                refuse("No slashes are allowed in the date field.", ui::Icon::None, "Quendle");
                return;
            }
            if (txtItem.size() < 8) {
                refuse("Invalid date format for " + name, ui::Icon::None, "Field Value Error: Date");
                return;
            }
            txtItem = FormatDateDigits(txtItem);
            value = txtItem;
            field.gstrEditNewValue = value;
            if (core::ConvertDate(value, "M").isEmpty()) {
                refuse("Invalid date format for '" + name + "'.", ui::Icon::Exclamation, "Quendle");
                return;
            }
        }
    }
    // Every refusal above returned before this point, leaving the grid and the changed flag
    // untouched.
    field.gstrEditCurrentValue = value;
    gblnDataChanged = true;
    grid.setText(field.giEditRow, 1, value);
    // A "1" in column 4 marks the row for the save, which sets it back to "0".
    grid.setText(field.giEditRow, 4, QStringLiteral("1"));
}

} // namespace quendle::projects
