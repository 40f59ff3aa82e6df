#include "main/case_editor/frmUpdateCase.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseDetailPanel.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/CaseNotices.h"
#include "main/case_editor/frmCompare.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmText.h"
#include "main/core/ActionGuard.h"
#include "main/core/TerminationSignals.h"
#include "main/edits/EditsCommands.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/history/frmUpdateLog.h"
#include "main/shell/Commands.h"
#include "main/shell/MdiChild.h"
#include "main/shell/frmQuendle.h"
#include "platform/db/Connection.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendle::case_editor {

namespace {
QPointer<frmUpdateCase>& openWindow()
{
    static QPointer<frmUpdateCase> window;
    return window;
}
} // namespace

frmUpdateCase::frmUpdateCase(std::unique_ptr<CaseController> controller, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_commands(*m_controller)
{
    setObjectName("frmZUR");
    setWindowTitle("Update Case");
    editor = new CaseEditorWidget(*m_controller, this);
    cmdVoid = new QPushButton("Void Abstract");
    cmdClose = new QPushButton("C&lose");
    cmdCompare = new QPushButton("Compare");
    cmdCompare->setObjectName("cmdCompare");
    cmdCompare->setToolTip("Compare the selected grid with the grid chosen above");
    cmdText = new QPushButton("Text");
    cmdText->setObjectName("cmdText");
    cmdText->setToolTip("Text items or notes of the selected grid's record");
    cmdHelp = new QPushButton("Help");
    cmdHelp->setObjectName("cmdHelp");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCompare);
    buttons->addWidget(cmdText);
    for (int n = 0; n < 3; ++n) {
        cmdIG[std::size_t(n)] = new QPushButton("Copy to G" + QString::number(n + 1));
        cmdIG[std::size_t(n)]->setToolTip("Copy the marked rows into grid " + QString::number(n + 1));
        buttons->addWidget(cmdIG[std::size_t(n)]);
        connect(cmdIG[std::size_t(n)], &QPushButton::clicked, this,
                core::Guarded("cmdIG" + QString::number(n + 1) + "_Click", [this, n] {
                    m_commands.copyToGrid(n + 1);
                    editor->refresh();
                }));
    }
    buttons->addStretch(1);
    buttons->addWidget(cmdVoid);
    buttons->addWidget(cmdHelp);
    buttons->addWidget(cmdClose);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(editor, 1);
    all->addLayout(buttons);

    pnlDetail = new CaseDetailPanel(this);
    mnuLogs = new CaseHistoryMenu([this] { mnuFieldUpdates(); }, [this] { mnuLinkageUpdates(); }, this);

    // A press also marks rows for copying: Shift extends from the row selected before, Ctrl
    // toggles.
    for (int n = 0; n < 3; ++n) {
        auto* view = editor->GridNum[std::size_t(n)];
        disconnect(view, &QTableView::pressed, editor, nullptr);
        view->viewport()->installEventFilter(this);
        pnlDetail->watch(view);
        connect(view, &QTableView::pressed, this, [this, n](const QModelIndex& index) {
            core::RunGuarded("GridNum" + QString::number(n + 1) + "_MouseDown", [&] { gridPressed(n + 1, index); });
        });
    }
    connect(cmdCompare, &QPushButton::clicked, this, core::Guarded("cmdCompare_Click", [this] { cmdCompare_Click(); }));
    connect(cmdText, &QPushButton::clicked, this, core::Guarded("cmdText_Click", [this] { cmdText_Click(); }));
    connect(cmdHelp, &QPushButton::clicked, this, core::Guarded("cmdHelp_Click", [this] { cmdHelp_Click(); }));

    // The window's save adds the stage check after the controller's save.
    disconnect(editor->cmdSave, &QPushButton::clicked, editor, nullptr);
    connect(editor->cmdSave, &QPushButton::clicked, this, core::Guarded("cmdSave_Click", [this] {
                m_commands.save();
                editor->refresh();
            }));
    connect(cmdVoid, &QPushButton::clicked, this, core::Guarded("cmdVoid_Click", [this] {
                m_commands.voidAbstract();
                editor->refresh();
            }));
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    ui::WindowRegistry::instance().add(this, "frmZUR", {"frmUpdateCase"});
    ui::HelpService::setHelpContext(cmdHelp, UpdateCase::kHelpContext);
    m_commands.setWindow(this);
    core::SetCaseGridWindow(1, &m_commands);
    core::gridState().giActiveCaseForm = 1;
}

frmUpdateCase::~frmUpdateCase()
{
    // The editor reads the controller while it goes: before the controller, not with the
    // children after it.
    delete editor;
    editor = nullptr;
    if (core::caseGridWindow(1) == &m_commands)
        core::SetCaseGridWindow(1, nullptr);
    ui::WindowRegistry::instance().remove(this);
}

bool frmUpdateCase::eventFilter(QObject* watched, QEvent* event)
{
    // The button of a grid press, read when the grid reports the press.
    if (event->type() == QEvent::MouseButtonPress)
        m_pressButton = static_cast<QMouseEvent*>(event)->button();
    return QWidget::eventFilter(watched, event);
}

void frmUpdateCase::showEditsButtons(bool onScreen)
{
    auto* main = qobject_cast<core::frmQuendle*>(ui::WindowRegistry::instance().find("frmQuendle"));
    if (!main)
        return;
    const auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    const bool shown = onScreen && !(sub ? sub->isMinimized() : isMinimized());
    for (const char* control : {"cmdEdits", "cmdActiveEdits"})
        if (QAction* a = main->action(control))
            a->setVisible(shown);
    if (QAction* hold = main->action("cmdHoldAbstract"); hold && shown)
        hold->setVisible(false);
}

void frmUpdateCase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showEditsButtons(true);
}

void frmUpdateCase::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    showEditsButtons(false);
}

void frmUpdateCase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showEditsButtons(isVisible());
}

void frmUpdateCase::gridPressed(int slot, const QModelIndex& index)
{
    showEditsButtons(true);
    auto* view = editor->GridNum[std::size_t(slot - 1)];
    const auto* model = static_cast<const core::FieldGridTableModel*>(view->model());
    const auto mods = QGuiApplication::keyboardModifiers();
    const int shift = mods & Qt::ShiftModifier ? 1 : mods & Qt::ControlModifier ? 2 : 0;
    const int anchor = m_controller->grid(slot).row();
    const int row = model->gridRow(index.row());
    m_commands.pressRow(slot, row, shift, anchor);
    const bool rightButton = m_pressButton == Qt::RightButton;
    m_pressButton = Qt::LeftButton;
    editor->refresh();
    // Only a row the press selected (a protected item keeps the previous selection).
    if (core::gridState().giSelectedGrid != slot || caseEditorState().giEditRow != row)
        return;
    pnlDetail->showOver(view, index, m_controller->grid(slot).text(row, core::FieldGridColumn::Value));
    editor->txtItem->setFocus();
    if (rightButton) {
        mnuLogs->prepare(m_controller->slotKind(slot));
        mnuLogs->popup(QCursor::pos());
    }
}

void frmUpdateCase::RunEdits()
{
    m_commands.RunEdits();
    editor->refresh();
}

void frmUpdateCase::cmdCompare_Click()
{
    const std::array<bool, 3> down{editor->rbgrids[0]->isChecked(), editor->rbgrids[1]->isChecked(),
                                   editor->rbgrids[2]->isChecked()};
    const auto request = m_commands.compareRequest(down);
    if (!request)
        return;
    auto* window = new frmCompare(*request, ui::prompter(), frmCompare::programPrinter(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A double-clicked field is brought up in this window's grids.
    window->onFindField = [this](const QString& item) {
        m_commands.findComparedField(item);
        editor->refresh();
    };
    window->show();
}

void frmUpdateCase::cmdText_Click()
{
    auto& s = caseEditorState();
    const QString title = m_commands.textTitle();
    bool saved = false;
    switch (m_commands.textWindow()) {
    case UpdateCase::TextWindow::None:
        return;
    case UpdateCase::TextWindow::Text: {
        TextWindowModel model(*m_controller->layout(), TextMode::UpdateCase,
                              [&s] { return &s.gstrUpdateAbstractTexts; }, title);
        frmText window(model, ui::prompter(), this);
        ui::execQuestion(window);
        saved = model.textSaved();
        break;
    }
    case UpdateCase::TextWindow::Notes: {
        const int n = core::gridState().giSelectedGrid;
        NotesWindowModel model(TextMode::UpdateCase, m_controller->slotKind(n), &s.gstrPatientRemarks,
                               &s.gstrTumorRemarks, title);
        RunNotesWindow(model, ui::prompter(), this);
        saved = model.textSaved();
        break;
    }
    }
    m_commands.textWindowClosed(saved);
    editor->refresh();
}

void frmUpdateCase::cmdHelp_Click()
{
    ui::HelpService::open(UpdateCase::kHelpContext);
}

namespace {
// The history window of a request, shown modally.
template <typename HistoryWindow>
void showHistory(const std::optional<UpdateCase::HistoryRequest>& request, QWidget* owner)
{
    if (!request)
        return;
    HistoryWindow window(ui::prompter(), owner);
    window.ShowLog(request->id, request->kind, request->caseId);
    ui::execQuestion(window);
}
} // namespace

void frmUpdateCase::mnuFieldUpdates()
{
    showHistory<history::frmUpdateLog>(m_commands.fieldUpdates(), this);
}

void frmUpdateCase::mnuLinkageUpdates()
{
    showHistory<history::frmLinkagesLog>(m_commands.linkageUpdates(), this);
}

void frmUpdateCase::closeEvent(QCloseEvent* event)
{
    // While the program ends the window goes whatever its closing met (the case's lock goes with
    // the program's end), but for the clerk's choice at an Exit to keep it with a change that could
    // not be saved: the ending's next pass asks again.
    const bool ending = core::ProgramEnding();
    bool closed = false;
    bool failed = true;
    core::RunGuarded("Form_Unload", [&] {
        closed = m_commands.close();
        failed = false;
    });
    if (closed || (ending && (failed || core::ProgramEndingUnattended()))) {
        // The results window goes with the case it shows.
        if (QWidget* results = ui::WindowRegistry::instance().find("frmEditResults"))
            results->close();
        showEditsButtons(false);
        // Gone for the program at once, not when the deferred delete runs.
        if (openWindow() == this)
            openWindow() = nullptr;
        ui::WindowRegistry::instance().remove(this);
        event->accept();
    } else
        event->ignore();
}

frmUpdateCase* frmUpdateCase::Open(std::int64_t absRefId, std::int64_t medRefId)
{
    auto* window = openWindow().data();
    const bool fresh = window == nullptr;
    if (!fresh) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->showMaximized();
        else
            window->showMaximized();
        window->raise();
    } else {
        window = new frmUpdateCase(std::make_unique<CaseController>());
        window->setAttribute(Qt::WA_DeleteOnClose);
        openWindow() = window;
        auto* main = qobject_cast<core::frmQuendle*>(ui::WindowRegistry::instance().find("frmQuendle"));
        if (main && main->mdiArea) {
            QMdiSubWindow* frame = core::AddMdiChild(main->mdiArea, window);
            // Back in front of another child (the pending window), it takes the main window's buttons again.
            core::OnBecomingActive(frame, window, [window] { window->showEditsButtons(true); });
            frame->showMaximized();
        } else {
            window->showMaximized();
        }
    }
    // The case the opener named is locked and loaded as if typed into the case box; the case
    // shown already is not loaded again.
    auto& s = caseEditorState();
    if (const auto caseId = s.glngCaseID; caseId != 0 && caseId != s.glngCaseToLoad) {
        // Until the new case is in, the case number names what the window shows.
        s.glngCaseID = fresh ? 0 : s.glngCaseToLoad;
        window->controller().setRequested(absRefId, medRefId);
        window->editor->txtCaseID->setText(QString::number(caseId));
        // The opening may ask and paint its progress: the window is looked at again after it.
        const QPointer<frmUpdateCase> opened = window;
        core::RunGuarded(ui::prompter(), "Form_Activate", db::HeldUp::OpenCase,
                         [&] { window->controller().enterCaseNumber(QString::number(caseId)); });
        if (!opened)
            return nullptr;
        window->editor->refresh();
    }
    return window;
}

frmUpdateCase* OpenUpdateCase(std::int64_t caseId, std::int64_t absRefId, std::int64_t medRefId)
{
    // Every way into the editor asks the editor's right, as the main window's command does.
    const core::CommandEntry* entry = core::FindCommand("cmdZUR");
    if (!entry || !core::MainCommands(ui::prompter()).checkRights(*entry))
        return nullptr;
    if (caseId != 0)
        caseEditorState().glngCaseID = caseId;
    return frmUpdateCase::Open(absRefId, medRefId);
}

void installUpdateCase()
{
    // The edits commands run over the selected grid of the open window.
    edits::setSelectedGridKindSource([]() -> QString {
        auto* w = openWindow().data();
        const int slot = core::gridState().giSelectedGrid;
        if (!w || slot < 1 || slot > 3)
            return {};
        return w->controller().slotKind(slot);
    });
    core::MainCommands::setHandler("cmdZUR", [] { frmUpdateCase::Open(); });
    // Run EDITS is shown while the window is open.
    core::MainCommands::setHandler("cmdEdits", [] {
        if (auto* w = openWindow().data())
            w->RunEdits();
    });
}

} // namespace quendle::case_editor
