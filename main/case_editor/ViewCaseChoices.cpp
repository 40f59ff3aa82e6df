/*
 * Fills the View Case window's choice list for a pressed grid row, and on F4 opens that field's
 * pick list, without writing any value. ViewCaseChoices holds the list data (a ValuePanel) and the
 * caption, and writes the field selection into the shared caseEditorState(). ViewCaseChoicesPanel
 * is a group box around a list widget. It forwards each action to ViewCaseChoices and then calls
 * refresh(), which copies the panel data and the caption into the widget. The layout is read from
 * the core state on every call, so nothing happens until a layout is loaded.
 */
#include "main/case_editor/ViewCaseChoices.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/ValidationTables.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/ui/HelpService.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace quendle::case_editor {

using core::FieldGridColumn::Index;
using core::FieldGridColumn::Item;
using core::FieldGridColumn::Value;

void ViewCaseChoices::selectField(const core::FieldGrid& grid, int n, int row, dataobjects::NAACCRInfo& layout)
{
    // Rows below 1 or past the last grid row are ignored, and the selection and list stay as they
    // were.
    if (row < 1 || row >= grid.rows())
        return;
    auto& s = caseEditorState();
    // The Index column holds the field's 1-based position in layout. Non-numeric text gives 0 from
    // toInt, so it fails the range check below, just as FieldCount()+1 does.
    const int index = grid.text(row, Index).toInt();
    if (index < 1 || index > layout.FieldCount())
        return;
    // All selection fields are set before PrepareValuePanel, which is handed s and builds the list
    // from it.
    s.giEditRow = row;
    s.giEditField = grid.text(row, Item).toInt();
    s.giEditFieldIndex = index;
    s.gstrEditFieldName = layout.FieldName(index).trimmed();
    s.giEditFieldLength = layout.FieldLength(index);
    s.gstrEditEntryCheck = layout.EntryCheck(index).left(1);
    s.giEditItemNumber = layout.ItemNumber(index);
    s.gstrEditDataType = layout.DataType(index);
    s.gstrEditLookupSpec = layout.LookupSpec(index);
    // For example, n = 2 and a title of "  Sex " give the caption "G2 - Sex".
    m_caption = "G" + QString::number(n) + " - " + layout.FieldTitle(index).trimmed();
    s.gstrEditCurrentValue = grid.text(row, Value);
    core::StoreGridValues(grid, layout);
    // LoadFieldChoices: the list for the field; no collaborative-stage hint here.
    HidePickLists();
    // The working value is saved before PrepareValuePanel so it can be put back afterwards.
    const QString newValue = s.gstrEditNewValue;
    PrepareValuePanel(m_panel, s, layout, core::validationTableCache(), m_control, 0, &CountyChoices);
    // This window has no value box: the working value stays as it was.
    s.gstrEditNewValue = newValue;
}

bool ViewCaseChoices::OutlineClickRefills(const ViewCaseController& view, int node, const std::array<bool, 3>& down)
{
    // Returns false when no case is shown or the node index is out of range.
    const ViewCaseSlots& state = view.view;
    if (view.shownCase() == 0 || node < 0 || node >= view.outline().size())
        return false;
    const OutlineNode& n = view.outline().node(node);
    // The project node, and a node whose tag and text are already shown, put nothing new into a
    // grid.
    if (n.tag == OutlineTag::Project || state.alreadyShown(n.tag, n.text))
        return false;
    // TargetGrid turns the three pressed states into a grid number, and 0 counts as no grid. The
    // list empties only when that grid is the highlighted one.
    const int target = ViewCaseSlots::TargetGrid(down);
    return target != 0 && target == state.giViewSelectedGrid;
}

void ViewCaseChoices::clear()
{
    auto& s = caseEditorState();
    // The field becomes 0 and selected becomes -1, so refresh leaves no row current. The caption
    // is emptied rather than set back to its "List Choices" default.
    s.giEditField = 0;
    s.gstrEditCurrentValue.clear();
    s.gstrEditNewValue.clear();
    m_panel.items.clear();
    m_panel.selected = -1;
    m_caption.clear();
}

PickListOpened ViewCaseChoices::pressF4(const dataobjects::NAACCRInfo& layout, ui::Prompter& prompter, QWidget* parent)
{
    // The request carries the View Case caller name, and OpenPickList's result is returned
    // unchanged.
    return OpenPickList(EditedFieldRequest(layout, QString::fromLatin1(kViewCaseCaller), parent), prompter);
}

ViewCaseChoicesPanel::ViewCaseChoicesPanel(QWidget* window, ui::Prompter& prompter)
    : QGroupBox(window), m_choices(core::coreState().gconControl.get()), m_prompter(prompter)
{
    setObjectName(QStringLiteral("pnlFldValues"));
    lstItems = new QListWidget(this);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    (new QVBoxLayout(this))->addWidget(lstItems);
    // The window sees F4 before its controls.
    OnF4(window, true, [this, window] {
        core::RunGuarded(m_prompter, QStringLiteral("Form_KeyDown"), [&] {
            // With no layout loaded, F4 does nothing.
            if (const auto& layout = core::coreState().gobjLayout)
                m_choices.pressF4(*layout, m_prompter, window);
        });
    });
    // Shows the starting state: the default caption over an empty list.
    refresh();
}

void ViewCaseChoicesPanel::selectField(const core::FieldGrid& grid, int n, int row)
{
    // Without a layout the selection is skipped, but the widget is still refreshed.
    if (const auto& layout = core::coreState().gobjLayout)
        m_choices.selectField(grid, n, row, *layout);
    refresh();
}

void ViewCaseChoicesPanel::clear()
{
    m_choices.clear();
    refresh();
}

void ViewCaseChoicesPanel::refresh()
{
    const ValuePanel& p = m_choices.panel();
    setTitle(m_choices.caption());
    // The widget is rebuilt in full from the panel on every refresh.
    lstItems->clear();
    for (const QString& line : p.items) {
        // Shown with the code and its label apart; the line itself stays the item's data.
        auto* item = new QListWidgetItem(ChoiceLineText(line), lstItems);
        item->setData(Qt::UserRole, line);
    }
    // After clear, selected is -1, which leaves the list with no current row.
    lstItems->setCurrentRow(p.selected);
    lstItems->setProperty("Tag", p.tag);
    // The panel's tag and help context go on the list widget, so the list itself carries them.
    ui::HelpService::setHelpContext(lstItems, p.helpContext);
}

} // namespace quendle::case_editor
