/*
 * Fills ValuePanel, the plain state behind the update window's value box and choice list, for the
 * field described in CaseEditorState, and moves the list's highlight as the user types.
 * PrepareValuePanel first sets the value box, then takes the list from the first source that
 * applies: the F5 hint for derived stage items while calculation is on, then the county list or
 * pick-list hint, message lines from the control database, date hints, and finally the field's
 * validation table. tableChoices builds the table lines and highlights the current code.
 * FollowTyping depends on the items, tableFirst and tableCount set here, so it must run after
 * PrepareValuePanel.
 */
#include "main/case_editor/ValuePanel.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/ValidationTables.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Prompter.h"

#include <QListWidget>

namespace quendle::case_editor {

// Resets every member to its declared default by assigning a freshly built panel.
void ValuePanel::clear()
{
    *this = ValuePanel();
}

QStringList CountyChoices(const dataobjects::NAACCRInfo& layout, int itemNumber, int fieldIndex, int* selected)
{
    // The window's county filler writes into a temporary list widget; its lines and current row
    // are copied out and the widget is discarded on return. A current row of -1 means no line is
    // selected.
    QListWidget list;
    core::FillCountyList(&list, layout, itemNumber, fieldIndex, ui::prompter());
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    *selected = list.currentRow();
    return lines;
}

QString ChoiceLineText(const QString& line)
{
    // The first TAB splits code from label: " 1\t\tX" becomes " 1    X". The code part is kept
    // unchanged, every TAB after it is removed and the rest trimmed. A line with no TAB is
    // returned as it is.
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return line;
    return line.left(tab) + QStringLiteral("    ") + line.mid(tab).remove(u'\t').trimmed();
}

bool IsCSItem(int itemNumber)
{
    // Twelve items: 2940, 2950 and so on up to 3050; a number such as 2945 fails the step test.
    return itemNumber >= 2940 && itemNumber <= 3050 && itemNumber % 10 == 0;
}

bool IsCSInputItem(int itemNumber)
{
    // Fourteen items, from 2800 to 2930 in steps of 10.
    return itemNumber >= 2800 && itemNumber <= 2930 && itemNumber % 10 == 0;
}

namespace {

void tableChoices(ValuePanel& panel, const QString& working, const core::ValidationTableCache& cache)
{
    panel.items.clear();
    panel.selected = -1;
    for (int k = 0; k < panel.tableCount; ++k) {
        const auto row = std::size_t(panel.tableFirst + k);
        // Each line is a space, the trimmed code, two TABs and the label, which is the layout
        // ChoiceLineText splits.
        panel.items << " " + cache.RowCode[row].trimmed() + "\t\t" + cache.RowLabel[row];
    }
    if (working.isEmpty())
        return;
    // An exact match on the trimmed code; the loop continues, so the last matching row wins.
    for (int k = 0; k < panel.tableCount; ++k) {
        if (cache.RowCode[std::size_t(panel.tableFirst + k)].trimmed() == working)
            panel.selected = k;
    }
    if (panel.selected >= 0)
        return;
    bool workingNumeric = false;
    const double value = working.toDouble(&workingNumeric);
    if (!workingNumeric)
        return;
    // When no code matches exactly, numeric equality is tried: a working value of "1" selects code
    // "01".
    for (int k = 0; k < panel.tableCount; ++k) {
        bool ok = false;
        const double code = cache.RowCode[std::size_t(panel.tableFirst + k)].trimmed().toDouble(&ok);
        if (ok && code == value)
            panel.selected = k;
    }
}

} // namespace

void PrepareValuePanel(ValuePanel& panel, CaseEditorState& state, const dataobjects::NAACCRInfo& layout,
                       core::ValidationTableCache& cache, db::Connection* control, int csCalculation,
                       CountyFiller countyList)
{
    const int index = state.giEditFieldIndex;
    panel.enabled = true;
    panel.helpContext = state.giEditItemNumber;
    panel.tableFirst = -1;
    panel.tableCount = -1;
    // Date fields allow two more characters than the field length, so a length of 8 gives a limit
    // of 10.
    panel.maxLength = state.giEditFieldLength + (state.gstrEditDataType == "D" ? 2 : 0);
    panel.text = core::TrimBlanks(state.gstrEditCurrentValue);
    // The new value starts as the trimmed current value, which tableChoices matches against.
    state.gstrEditNewValue = panel.text;
    const QString name = layout.FieldName(index).trimmed().toUpper();
    // The name is trimmed and uppercased before comparing, so PatientID and SeqNumCentr are
    // read-only in any case, as is any protected field.
    panel.readOnly = name == "PATIENTID" || name == "SEQNUMCENTR" || layout.IsProtected(index);
    panel.items.clear();
    panel.selected = -1;
    panel.tag.clear();

    // Derived stage items only show the F5 hint while calculation is on; the tag stays empty and
    // no table run is set.
    if (IsCSItem(state.giEditItemNumber) && csCalculation > 0) {
        panel.items << "Press F5 to calculate collaborative stage derived fields";
        return;
    }
    const QString entry = state.gstrEditEntryCheck.left(1);
    if (entry == "F") {
        // The list name is the text before the first "(", trimmed and uppercased: "County(x)"
        // gives "COUNTY".
        const QString list = state.gstrEditLookupSpec.section('(', 0, 0).trimmed().toUpper();
        if (list == "COUNTY" && countyList) {
            panel.items = countyList(layout, state.giEditItemNumber, index, &panel.selected);
            panel.maxLength = state.giEditFieldLength + 15;
        } else {
            panel.items << "Press F4 for pick list.";
            panel.tag = "-1";
        }
        return;
    }
    if (entry == "M") {
        bool numeric = false;
        // The lookup spec must parse as an integer message ID; otherwise, or when there is no
        // control connection, no query runs.
        const qint64 msgId = state.gstrEditLookupSpec.trimmed().toLongLong(&numeric);
        // Rows found give the heading, also when none of them holds a message.
        bool found = false;
        QStringList lines;
        if (numeric && control) {
            core::TickActivity();
            auto rs = db::Recordset::open(*control, "SELECT Message FROM Messages WHERE MsgID = ? ORDER BY MsgSeq",
                                          {msgId});
            for (; !rs.eof(); rs.moveNext()) {
                found = true;
                if (const auto line = rs.optionalText("Message"))
                    lines << *line;
            }
        }
        // With no rows the no-list line is shown, but unlike the missing-table case below the tag
        // is not set.
        if (!found) {
            panel.items << QString::fromUtf16(kNoChoiceList);
            return;
        }
        // A heading line comes first, then the messages in MsgSeq order; rows with a null message
        // add no line.
        panel.items << "    NOTE:" << lines;
        return;
    }
    if (state.gstrEditDataType == "D") {
        panel.tag = "-1";
        panel.items << "Valid Date Entry Format : MMDDYYYY (no slashes)";
        if (state.giEditItemNumber == 91)
            panel.items << " Enter Zeroes if No Cancer-Directed Therapy has occcured"
                        << " Enter 9's if the Date of Cancer-Directed Therapy is Unknown";
        return;
    }
    const std::int16_t item = std::int16_t(state.giEditItemNumber);
    // A result of 0 or less means the item has no table; otherwise the cache's found run gives the
    // first row and the row count.
    if (core::FindValidationTable(item, cache) <= 0) {
        panel.items << QString::fromUtf16(kNoChoiceList);
        panel.tag = "-1";
        return;
    }
    panel.tableFirst = cache.FoundFirstRow;
    panel.tableCount = cache.FoundRowCount;
    tableChoices(panel, state.gstrEditNewValue, cache);
}

void FollowTyping(ValuePanel& panel, const QString& typed, const dataobjects::NAACCRInfo& layout, int fieldIndex,
                  const core::ValidationTableCache& cache)
{
    const QString upper = typed.toUpper();
    // Empty typing or an empty list leaves the highlight unchanged.
    if (upper.isEmpty() || panel.items.isEmpty())
        return;
    const QString kind = layout.PromptKind(fieldIndex);
    const int item = layout.ItemNumber(fieldIndex);
    // Kind "T": the first table row whose code or label starts with the typed text, ignoring case;
    // -1 when none does.
    if (kind == "T" && panel.tableCount > 0) {
        panel.selected = -1;
        for (int k = 0; k < panel.tableCount; ++k) {
            const auto row = std::size_t(panel.tableFirst + k);
            if (cache.RowCode[row].toUpper().startsWith(upper) || cache.RowLabel[row].toUpper().startsWith(upper)) {
                panel.selected = k;
                break;
            }
        }
    }
    // Runs after the table search and overrides it when both apply. A line matches when it starts
    // with the typed text or when the text after its first TAB does, once that text's leading
    // zeros are stripped.
    if (kind == "H" || item == 90 || item == 1840) {
        panel.selected = -1;
        for (int k = 0; k < panel.items.size(); ++k) {
            const QString line = panel.items[k].toUpper();
            const int tab = line.indexOf('\t');
            QString after = tab >= 0 ? line.mid(tab + 1) : line;
            core::StripLeadingZeros(after);
            if (line.startsWith(upper) || after.startsWith(upper)) {
                panel.selected = k;
                break;
            }
        }
    }
}

} // namespace quendle::case_editor
