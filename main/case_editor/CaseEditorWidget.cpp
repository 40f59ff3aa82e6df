/*
 * Builds the case editor's widgets and hands every user action to the CaseController, each inside
 * a named action guard. The controller's onChanged callback is set at the end of construction and
 * cleared in the destructor. It calls refresh, which copies the controller's case number, outline,
 * slot titles and colours, grid columns and value panel into the widgets. Each of the three slots
 * has its own table model over controller.grid(n) and its own column fitter. refresh drops nested
 * calls and rebuilds the outline only when the patient object or the node count changes.
 */
#include "main/case_editor/CaseEditorWidget.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/PickLists.h"
#include "main/core/ActionGuard.h"
#include "main/core/FieldHelpers.h"
#include "main/fieldgrid/FieldGridView.h"
#include "platform/db/Connection.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::case_editor {

namespace {

// The controller gives slot colours as numeric values; the core helper turns them into the QColor
// used for the frame titles.
QColor frameColor(std::uint32_t windowsColor)
{
    return core::ColorFromWindowsValue(windowsColor);
}

} // namespace

CaseEditorWidget::CaseEditorWidget(CaseController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName("CaseEditor");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("PatientID"));
    txtCaseID = new QLineEdit;
    txtCaseID->setObjectName("txtCaseID");
    txtCaseID->setMaxLength(10);
    // The pattern admits only digits, and the length limit caps them at ten; an empty box also
    // passes the validator.
    txtCaseID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), txtCaseID));
    txtCaseID->setStyleSheet("background: yellow; font-weight: bold;");
    top->addWidget(txtCaseID);
    auto* selectors = new QButtonGroup(this);
    // Group ids run from 1 to 3, so idClicked passes the slot number straight to setTargetSlot.
    selectors->setExclusive(true);
    for (int n = 0; n < 3; ++n) {
        rbgrids[std::size_t(n)] = new QToolButton;
        rbgrids[std::size_t(n)]->setObjectName("rbgrids" + QString::number(n));
        rbgrids[std::size_t(n)]->setText("G" + QString::number(n + 1));
        rbgrids[std::size_t(n)]->setCheckable(true);
        selectors->addButton(rbgrids[std::size_t(n)], n + 1);
        top->addWidget(rbgrids[std::size_t(n)]);
    }
    top->addStretch();
    cmdSwitchDisplay = new QPushButton("Custom Display");
    cmdSave = new QPushButton("&Save ");
    top->addWidget(cmdSwitchDisplay);
    top->addWidget(cmdSave);

    outlineCase = new QTreeWidget;
    outlineCase->setObjectName("outlineCase");
    outlineCase->setHeaderHidden(true);
    outlineCase->setIndentation(12);
    // Long node texts scroll sideways rather than being cut.
    outlineCase->header()->setStretchLastSection(false);
    outlineCase->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* grids = new QHBoxLayout;
    for (int n = 0; n < 3; ++n) {
        auto& slot = fraGrid[std::size_t(n)];
        slot = new QGroupBox;
        slot->setObjectName("fraGrid" + QString::number(n + 1));
        auto* box = new QVBoxLayout(slot);
        auto* view = new QTableView;
        view->setObjectName("GridNum" + QString::number(n + 1));
        // Each model is parented to its view, so it is destroyed with the view. Array index n
        // serves grid slot n + 1.
        m_models[std::size_t(n)] = new core::FieldGridTableModel(controller.grid(n + 1), view);
        view->setModel(m_models[std::size_t(n)]);
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Titles and values as wide as they are, the values also filling the grid's width.
        m_fitters[std::size_t(n)] = new core::ColumnFitter(view);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        GridNum[std::size_t(n)] = view;
        box->addWidget(view);
        grids->addWidget(slot, 1);
        // pressed fires on mouse down, so the field is chosen before the button is released. The
        // view row is mapped through the model's gridRow before it reaches the controller. Focus
        // then moves to txtItem so that typing edits the value at once.
        connect(view, &QTableView::pressed, this, [this, n](const QModelIndex& index) {
            core::RunGuarded("GridNum" + QString::number(n + 1) + "_MouseDown", [&] {
                m_controller.selectField(n + 1, m_models[std::size_t(n)]->gridRow(index.row()));
                txtItem->setFocus();
            });
        });
    }

    pnlFldUpdate = new QGroupBox("FIELD UPDATE SELECTIONS");
    auto* panel = new QVBoxLayout(pnlFldUpdate);
    panel->addWidget(new QLabel("Current Value:"));
    txtItem = new QLineEdit;
    txtItem->setObjectName("txtItem");
    panel->addWidget(txtItem);
    cmdFldOk = new QPushButton("&Display Current Value on Grid");
    panel->addWidget(cmdFldOk);
    panel->addWidget(new QLabel("Select New Value:"));
    lstItems = new QListWidget;
    lstItems->setObjectName("lstItems");
    panel->addWidget(lstItems);

    auto* middle = new QHBoxLayout;
    // The grids get most of the width, so that their values can be read.
    middle->addWidget(outlineCase, 1);
    middle->addLayout(grids, 5);
    middle->addWidget(pnlFldUpdate, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);

    connect(txtCaseID, &QLineEdit::returnPressed, this, [this] {
        // The case is opened under the guard overload that also takes the prompter and
        // db::HeldUp::OpenCase.
        core::RunGuarded(ui::prompter(), "txtCaseID_KeyDown", db::HeldUp::OpenCase,
                         [this] { m_controller.enterCaseNumber(txtCaseID->text()); });
    });
    connect(selectors, &QButtonGroup::idClicked, this, [this](int id) { m_controller.setTargetSlot(id); });
    ui::onListClick(outlineCase, [this](QTreeWidgetItem* item) {
        // The node index that rebuildOutline stored in UserRole is what the controller receives;
        // the text is not used.
        const int node = item->data(0, Qt::UserRole).toInt();
        core::RunGuarded("outlineCase_Click", [&] { m_controller.outlineClick(node); });
    });
    // The outline never collapses.
    connect(outlineCase, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    connect(txtItem, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typed text is upper-cased before the controller sees it.
        core::RunGuarded("txtItem_Change", [&] { m_controller.typeValue(text.toUpper(), true); });
    });
    // Return in the value box acts exactly like pressing the commit button.
    connect(txtItem, &QLineEdit::returnPressed, cmdFldOk, &QPushButton::click);
    // F5 in the value box derives the collaborative stage of the selected slot.
    auto* stageKey = new QShortcut(QKeySequence(Qt::Key_F5), txtItem, nullptr, nullptr, Qt::WidgetShortcut);
    connect(stageKey, &QShortcut::activated, this,
            core::Guarded("txtItem_KeyDown", [this] { PressStageKey(m_controller); }));
    connect(cmdFldOk, &QPushButton::clicked, this,
            core::Guarded("cmdFldOk_Click", [this] { m_controller.commitValue(); }));
    ui::onListClick(lstItems, [this](QListWidgetItem* item) {
        core::RunGuarded("lstItems_Click", [&] { m_controller.chooseListItem(lstItems->row(item)); });
    });
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A double click both chooses the row and commits it inside one guarded action.
        core::RunGuarded("lstItems_DblClick", [&] {
            m_controller.chooseListItem(lstItems->row(item));
            m_controller.commitValue();
        });
    });
    connect(cmdSave, &QPushButton::clicked, this, core::Guarded("cmdSave_Click", [this] { m_controller.save(); }));
    connect(cmdSwitchDisplay, &QPushButton::clicked, this, core::Guarded("cmdSwitchDisplay_Click", [this] {
                // Toggles between all fields and the custom set; the next refresh relabels the
                // button to name the other mode.
                m_controller.setAllFields(!m_controller.allFields());
            }));
    InstallUpdateCasePickLists(m_controller, this, txtItem);
    // The callback is set only once every widget exists, and the constructor then paints once
    // itself.
    m_controller.onChanged = [this] { refresh(); };
    refresh();
}

CaseEditorWidget::~CaseEditorWidget()
{
    // The controller is held by reference and not owned here, so clearing the callback stops it
    // calling refresh on a destroyed widget.
    m_controller.onChanged = nullptr;
}

void CaseEditorWidget::rebuildOutline()
{
    const auto& outline = m_controller.outline();
    outlineCase->clear();
    // A parent node must come before its children in the outline, because items[node.parent] has
    // to exist already. Any node with parent < 0 becomes a top-level item.
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < outline.size(); ++i) {
        const auto& node = outline.node(i);
        auto* item = node.parent < 0 ? new QTreeWidgetItem(outlineCase)
                                     : new QTreeWidgetItem(items[std::size_t(node.parent)]);
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, i);
        item->setToolTip(0, node.image);
        items.push_back(item);
    }
    // Everything starts expanded, which matches the collapse handler that re-expands any item the
    // user closes.
    outlineCase->expandAll();
}

void CaseEditorWidget::showPanel()
{
    const auto& p = m_controller.valuePanel();
    // An empty caption falls back to the default panel title.
    pnlFldUpdate->setTitle(p.caption.isEmpty() ? QString("FIELD UPDATE SELECTIONS") : p.caption);
    // The limit after the text, so that a longer current value is not cut.
    if (txtItem->text() != p.text)
        txtItem->setText(p.text);
    // A maxLength of 0 or less means 32767, and a longer current value raises the limit. For
    // example, maxLength 5 with an 8-character value gives 8.
    txtItem->setMaxLength(std::max<int>(p.maxLength > 0 ? p.maxLength : 32767, int(p.text.size())));
    txtItem->setReadOnly(p.readOnly);
    txtItem->setEnabled(p.enabled);
    // The list is rebuilt only when its count or the raw line stored in its first item differs, so
    // otherwise the existing items stay in place.
    if (lstItems->count() != p.items.size() ||
        (lstItems->count() > 0 && lstItems->item(0)->data(Qt::UserRole).toString() != p.items.front())) {
        lstItems->clear();
        for (const QString& line : p.items)
            (new QListWidgetItem(ChoiceLineText(line), lstItems))->setData(Qt::UserRole, line);
    }
    // The selection is applied on every refresh, whether or not the list was rebuilt.
    lstItems->setCurrentRow(p.selected);
}

void CaseEditorWidget::refresh()
{
    // Setting widgets here can make the controller report another change; this flag drops that
    // nested refresh instead of recursing.
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (txtCaseID->text() != m_controller.caseBoxText())
        txtCaseID->setText(m_controller.caseBoxText());
    // The patient object's address stands for the loaded case. m_outlineSize starts at -1, so the
    // first refresh always builds the outline.
    const void* shown = m_controller.records().patient.get();
    if (shown != m_outlineShown || m_controller.outline().size() != m_outlineSize) {
        rebuildOutline();
        m_outlineShown = shown;
        m_outlineSize = m_controller.outline().size();
    }
    for (int n = 1; n <= 3; ++n) {
        auto* frame = fraGrid[std::size_t(n - 1)];
        frame->setTitle(m_controller.slotLabel(n));
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, frameColor(m_controller.slotColor(n)));
        frame->setPalette(palette);
        auto* view = GridNum[std::size_t(n - 1)];
        // Only columns 0 and 1 (title and value) stay visible; every grid column from 2 upward is
        // hidden.
        for (int c = 2; c < m_controller.grid(n).cols(); ++c)
            view->setColumnHidden(c, true);
        // The fitter runs after the columns are hidden.
        m_fitters[std::size_t(n - 1)]->fit();
    }
    // The button names the mode it switches to, not the current one.
    cmdSwitchDisplay->setText(m_controller.allFields() ? "Custom Display" : "Show All Fields");
    showPanel();
    m_refreshing = false;
}

} // namespace quendle::case_editor
