/*
 * Builds the View Case window and wires its widgets to a ViewCaseController, which holds the
 * loaded case, its outline and the three grid models. Pressing Enter in the case box runs
 * loadCase. When the controller accepts the number, refresh rebuilds the outline tree and copies
 * the controller's grids, captions and highlight into the views. An outline click loads the chosen
 * node into the grid of the highest checked G button. Pressing a grid makes it the selected grid,
 * which Compare and Text act on. OpenViewCase reuses the one registered window or creates it.
 */
#include "main/case_editor/frmViewCase.h"

#include "main/case_editor/CaseDetailPanel.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/ViewCaseChoices.h"
#include "main/case_editor/frmCompare.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmText.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/shell/Commands.h"
#include "main/shell/MdiChild.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::case_editor {

namespace {
constexpr std::uint32_t kHighlight = 0x80FFFF; // pale yellow (BGR)
constexpr int kHelpContext = 5009;

// The caption colour follows the slot's kind: "P" is blue and "A" is red. Anything else, including
// "M" and an empty slot, is black.
QString captionColour(const QString& kind)
{
    if (kind == QLatin1String("P"))
        return QStringLiteral("QGroupBox { color: rgb(0, 0, 255); }");
    if (kind == QLatin1String("A"))
        return QStringLiteral("QGroupBox { color: rgb(255, 0, 0); }");
    return QStringLiteral("QGroupBox { color: rgb(0, 0, 0); }");
}
} // namespace

frmViewCase::frmViewCase(ui::Prompter& prompter, QWidget* parent)
    : frmViewCase(std::make_unique<ViewCaseController>(), prompter, parent)
{
}

// Registering under this name is what lets OpenViewCase find this window and reuse it instead of
// building a second one.
frmViewCase::frmViewCase(std::unique_ptr<ViewCaseController> controller, ui::Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmViewCase"));
    setWindowTitle(QStringLiteral("View Case"));
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmViewCase"));

    txtCaseID = new QLineEdit(this);
    txtCaseID->setMaxLength(10);
    // The box admits digits only, up to ten of them. An empty or oversized number still reaches
    // loadCase, where CaseNumber rejects it, along with zero.
    txtCaseID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtCaseID));
    txtCaseID->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255, 255, 0); font-weight: bold; }"));
    outlinecase = new QTreeWidget(this);
    outlinecase->setHeaderHidden(true);
    cmdCompare = new QPushButton(QStringLiteral("Compare"), this);
    cmdText = new QPushButton(QStringLiteral("Text"), this);
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    ui::HelpService::setHelpContext(cmdHelp, kHelpContext);
    cmdClose = new QPushButton(QStringLiteral("C&lose"), this);

    auto* left = new QVBoxLayout;
    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(new QLabel(QStringLiteral("CaseID"), this));
    caseRow->addWidget(txtCaseID);
    left->addLayout(caseRow);
    auto* buttons = new QHBoxLayout;
    // rbgrids is indexed 0 to 2, while fraGrid and GridNum are indexed 1 to 3. TargetGrid turns
    // button i into grid i + 1.
    for (int i = 0; i < 3; ++i) {
        rbgrids[std::size_t(i)] = new QPushButton(QStringLiteral("G%1").arg(i + 1), this);
        rbgrids[std::size_t(i)]->setCheckable(true);
        buttons->addWidget(rbgrids[std::size_t(i)]);
    }
    left->addLayout(buttons);
    left->addWidget(outlinecase, 1);
    // Two rows of buttons keep the outline's side narrow, leaving the width to the grids.
    auto* commands = new QGridLayout;
    commands->addWidget(cmdCompare, 0, 0);
    commands->addWidget(cmdText, 0, 1);
    commands->addWidget(cmdHelp, 1, 0);
    commands->addWidget(cmdClose, 1, 1);
    left->addLayout(commands);

    auto* grids = new QHBoxLayout;
    // Element 0 of fraGrid and GridNum stays null, so a grid number can index them directly.
    for (int n = 1; n <= 3; ++n) {
        fraGrid[std::size_t(n)] = new QGroupBox(m_controller->caption(n), this);
        GridNum[std::size_t(n)] = new core::FieldGridView(QStringLiteral("GridNum%1").arg(n), fraGrid[std::size_t(n)]);
        GridNum[std::size_t(n)]->setFitColumnsToText(true);
        (new QVBoxLayout(fraGrid[std::size_t(n)]))->addWidget(GridNum[std::size_t(n)]);
        grids->addWidget(fraGrid[std::size_t(n)], 1);
        // Each grid's press runs gridPressed through core::RunGuarded, under a name that carries
        // the grid number.
        connect(GridNum[std::size_t(n)], &core::FieldGridView::MouseDown, this, [this, n] {
            core::RunGuarded(m_prompter, QStringLiteral("GridNum%1_MouseDown").arg(n), [&] { gridPressed(n); });
        });
    }
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(grids, 6); // most of the width: the grids show titles and values side by side
    // The detail panel watches all three grids, so gridPressed can show the full text of a cell
    // from any of them.
    pnlDetail = new CaseDetailPanel(this);
    for (int n = 1; n <= 3; ++n)
        pnlDetail->watch(GridNum[std::size_t(n)]);
    pnlFldValues = new ViewCaseChoicesPanel(this, prompter);
    main->addWidget(pnlFldValues, 1);

    // When the number is rejected or the case fails to load, loadCase leaves the window as it was.
    connect(txtCaseID, &QLineEdit::returnPressed, this,
            core::Guarded(QStringLiteral("txtCaseID_KeyPress"), [this] { loadCase(txtCaseID->text()); }));
    ui::onListClick(outlinecase, [this](QTreeWidgetItem* item) {
        core::RunGuarded(m_prompter, QStringLiteral("outlinecase_Click"), [&] { outlineClick(item); });
    });
    // The outline always shows every node.
    connect(outlinecase, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    connect(cmdCompare, &QPushButton::clicked, this,
            core::Guarded(QStringLiteral("cmdCompare_Click"), [this] { cmdCompare_Click(); }));
    connect(cmdText, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdText_Click"), [this] { cmdText_Click(); }));
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(kHelpContext); });
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

frmViewCase::~frmViewCase()
{
    ui::WindowRegistry::instance().remove(this);
}

// The states are in grid order: element 0 is G1.
std::array<bool, 3> frmViewCase::buttonsDown() const
{
    return {rbgrids[0]->isChecked(), rbgrids[1]->isChecked(), rbgrids[2]->isChecked()};
}

// For each grid, the controller's grid is copied into its view, the group box is retitled and it
// is recoloured by the slot's kind. The highlight is reapplied last, after all three grids are
// replaced.
void frmViewCase::showGrids()
{
    for (int n = 1; n <= 3; ++n) {
        core::AdoptGrid(m_controller->grid(n), GridNum[std::size_t(n)]->grid());
        fraGrid[std::size_t(n)]->setTitle(m_controller->caption(n));
        fraGrid[std::size_t(n)]->setStyleSheet(captionColour(m_controller->view.gstrViewGridType[std::size_t(n)]));
    }
    highlightSelectedGrid();
}

void frmViewCase::highlightSelectedGrid()
{
    const int selected = m_controller->view.giViewSelectedGrid;
    // giViewSelectedGrid is 0 right after a case loads, so then all three grids are white.
    for (int i = 1; i <= 3; ++i)
        GridNum[std::size_t(i)]->grid().setBackColor(i == selected ? kHighlight : core::FieldGrid::kWhite);
}

// Tree items are created in outline order. A node's parent index must refer to an earlier node,
// because items.at only reaches items already built; any other index throws std::out_of_range.
// Each item keeps its node index in Qt::UserRole, and outlineClick hands that index back to the
// controller.
void frmViewCase::refresh()
{
    showGrids();
    outlinecase->clear();
    const auto& outline = m_controller->outline();
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < outline.size(); ++i) {
        const auto& node = outline.node(i);
        QTreeWidgetItem* item = node.parent < 0 ? new QTreeWidgetItem(outlinecase)
                                                : new QTreeWidgetItem(items.at(std::size_t(node.parent)));
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, i);
        items.push_back(item);
    }
    outlinecase->expandAll();
}

void frmViewCase::loadCase(const QString& caseNumber)
{
    if (m_controller->enterCaseNumber(caseNumber))
        refresh();
}

void frmViewCase::outlineClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int node = item->data(0, Qt::UserRole).toInt();
    // The refill question is asked before the controller acts, so it reads the state as it was
    // before the click. When the answer is yes, the field-value panel is cleared.
    const bool refills = ViewCaseChoices::OutlineClickRefills(*m_controller, node, buttonsDown());
    m_controller->outlineClick(node, buttonsDown());
    if (refills)
        pnlFldValues->clear();
    showGrids();
}

// The controller ignores a press on a grid with fewer than two rows, or on the already selected
// grid, but the highlight is redrawn either way. The detail panel only appears over a valid cell
// of a grid with at least two rows. The choices panel is pointed at the pressed grid's current row
// only when that grid is now the selected one.
void frmViewCase::gridPressed(int n)
{
    m_controller->gridPressed(n);
    const int selected = m_controller->view.giViewSelectedGrid;
    highlightSelectedGrid();
    auto* view = GridNum[std::size_t(n)];
    const QModelIndex pressed = view->currentIndex();
    if (pressed.isValid() && m_controller->grid(n).rows() >= 2)
        pnlDetail->showOver(view, pressed, pressed.data().toString());
    if (n >= 1 && n <= 3 && n == selected)
        pnlFldValues->selectField(GridNum[std::size_t(n)]->grid(), n, GridNum[std::size_t(n)]->grid().row());
}

void frmViewCase::cmdCompare_Click()
{
    auto& v = m_controller->view;
    // compareAllowed refuses when no grid is selected or no G button is checked. Otherwise it
    // stores the highest checked button's grid as the partner.
    if (!v.compareAllowed(buttonsDown(), m_prompter))
        return;
    // A Compare window already open is only shown again; it is not rebuilt for the new pair.
    if (auto* open = findChild<frmCompare*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        return;
    }
    core::gridState().giActiveCaseForm = 3;
    const int a = v.giViewSelectedGrid, b = v.giViewPartnerGrid;
    CompareRequest request{CompareOpener::ViewCase,
                           {&GridNum[std::size_t(a)]->grid(), a, fraGrid[std::size_t(a)]->title()},
                           {&GridNum[std::size_t(b)]->grid(), b, fraGrid[std::size_t(b)]->title()},
                           m_controller->shownCase()};
    // WA_DeleteOnClose frees the window when it closes. Being a child of this window is what lets
    // findChild locate it while it is open.
    auto* window = new frmCompare(request, m_prompter, frmCompare::programPrinter(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A double-click acts on this window's two compared grids, as they are numbered now.
    window->onFindField = [this](const QString& item) {
        const auto& shown = m_controller->view;
        // Numbers outside 1 to 3 are skipped, so an unset grid number does nothing.
        for (int n : {shown.giViewPartnerGrid, shown.giViewSelectedGrid})
            if (n >= 1 && n <= 3)
                core::FindInGrids(GridNum[std::size_t(n)]->grid(), item);
    };
    window->show();
}

void frmViewCase::cmdText_Click()
{
    auto& v = m_controller->view;
    const int n = v.giViewSelectedGrid;
    // The title is empty when no grid is selected. textWindow then returns None, so nothing opens.
    const QString title = n >= 1 && n <= 3 ? fraGrid[std::size_t(n)]->title() : QString();
    auto& s = caseEditorState();
    switch (v.textWindow()) {
    case ViewCaseSlots::TextWindow::None:
        return;
    // Abstract grids open frmText modally over the shared gstrViewAbstractTexts.
    case ViewCaseSlots::TextWindow::Text: {
        TextWindowModel model(*core::coreState().gobjLayout, TextMode::ViewCase,
                              [&s] { return &s.gstrViewAbstractTexts; }, title);
        frmText window(model, m_prompter, this);
        ui::execQuestion(window);
        return;
    }
    // Patient and tumour grids open the notes window on the shared patient and tumour remarks,
    // keyed by the slot's kind.
    case ViewCaseSlots::TextWindow::Notes: {
        NotesWindowModel model(TextMode::ViewCase, v.gstrViewGridType[std::size_t(n)], &s.gstrViewPatientRemarks,
                               &s.gstrViewTumorRemarks, title);
        RunNotesWindow(model, m_prompter, this);
        return;
    }
    }
}

frmViewCase* OpenViewCase(std::int64_t caseId)
{
    // Repeated calls show the same window. A new window deletes itself on close, and its
    // destructor takes it out of the registry.
    auto* window = qobject_cast<frmViewCase*>(ui::WindowRegistry::instance().find("frmViewCase"));
    if (!window) {
        window = new frmViewCase(ui::prompter());
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    core::ShowMaximizedChild(window);
    // The box is set first so that it matches the case being loaded. A caseId the box or
    // CaseNumber rejects leaves the previous case shown.
    if (caseId != 0) {
        window->txtCaseID->setText(QString::number(caseId));
        window->loadCase(QString::number(caseId));
    }
    return window;
}

void installViewCase()
{
    core::MainCommands::setHandler("cmdViewCase", [] { OpenViewCase(); });
}

} // namespace quendle::case_editor
