#pragma once

#include "main/case_editor/PickLists.h"
#include "main/case_editor/ValuePanel.h"
#include "main/case_editor/frmViewCaseModel.h"

#include <QGroupBox>

class QListWidget;

namespace quendle::core {
class FieldGrid;
}

namespace quendle::case_editor {

// The View Case window's choice panel: what the dictionary offers for the field of a pressed
// grid row (hints, counties, notes, or the validation table with the current value selected),
// and F4, which opens the field's pick list to browse. Nothing is written anywhere. The field
// selection record is the one the update window shares (caseEditorState()).
class ViewCaseChoices {
public:
    // control: the control database (notes lines); null reads none.
    explicit ViewCaseChoices(db::Connection* control = nullptr) : m_control(control) {}

    // Row of grid n pressed: its field becomes the selected field, the open pick lists are
    // hidden and the list is filled (after the grid's values were stored in layout).
    void selectField(const core::FieldGrid& grid, int n, int row, dataobjects::NAACCRInfo& layout);
    // A new record in the highlighted grid: the list, its caption and the current value cleared.
    void clear();
    // Whether an outline click on node (asked before it runs) puts a record into the
    // highlighted grid, which empties the list.
    static bool OutlineClickRefills(const ViewCaseController& view, int node, const std::array<bool, 3>& down);
    // F4: the pick list of the field selected last (in any case window), to browse.
    PickListOpened pressF4(const dataobjects::NAACCRInfo& layout, ui::Prompter& prompter, QWidget* parent = nullptr);

    const ValuePanel& panel() const { return m_panel; }
    const QString& caption() const { return m_caption; }

private:
    ValuePanel m_panel;
    QString m_caption = QStringLiteral("List Choices");
    db::Connection* m_control;
};

// The panel shown: pnlFldUpdate's caption over lstItems. F4 anywhere in window opens the list.
class ViewCaseChoicesPanel : public QGroupBox {
    Q_OBJECT
public:
    ViewCaseChoicesPanel(QWidget* window, ui::Prompter& prompter);

    ViewCaseChoices& choices() { return m_choices; }
    // After a grid press or an outline click.
    void selectField(const core::FieldGrid& grid, int n, int row);
    void clear();
    void refresh();

    QListWidget* lstItems;

private:
    ViewCaseChoices m_choices;
    ui::Prompter& m_prompter;
};

} // namespace quendle::case_editor
