#include "main/case_editor/frmUpdateCase.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/core/ActionGuard.h"
#include "main/core/Commands.h"
#include "main/core/FieldGridView.h"
#include "main/core/GridHelpers.h"
#include "main/edits/EditsCommands.h"
#include "main/core/frmQuendle.h"
#include "platform/ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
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
    auto* buttons = new QHBoxLayout;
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
    buttons->addWidget(cmdClose);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(editor, 1);
    all->addLayout(buttons);

    // A press also marks rows for copying: Shift extends from the row selected before, Ctrl
    // toggles.
    for (int n = 0; n < 3; ++n) {
        auto* view = editor->GridNum[std::size_t(n)];
        disconnect(view, &QTableView::pressed, editor, nullptr);
        connect(view, &QTableView::pressed, this, [this, n, view](const QModelIndex& index) {
            core::RunGuarded("GridNum" + QString::number(n + 1) + "_MouseDown", [&] {
                const auto* model = static_cast<const core::FieldGridTableModel*>(view->model());
                const auto mods = QGuiApplication::keyboardModifiers();
                const int shift = mods & Qt::ShiftModifier ? 1 : mods & Qt::ControlModifier ? 2 : 0;
                const int anchor = m_controller->grid(n + 1).row();
                m_commands.pressRow(n + 1, model->gridRow(index.row()), shift, anchor);
                editor->txtItem->setFocus();
                editor->refresh();
            });
        });
    }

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
    core::SetCaseGridWindow(1, &m_commands);
    core::gridState().giActiveCaseForm = 1;
}

frmUpdateCase::~frmUpdateCase()
{
    if (core::caseGridWindow(1) == &m_commands)
        core::SetCaseGridWindow(1, nullptr);
    ui::WindowRegistry::instance().remove(this);
}

void frmUpdateCase::closeEvent(QCloseEvent* event)
{
    bool closed = false;
    core::RunGuarded("Form_Unload", [&] { closed = m_commands.close(); });
    if (closed) {
        // Gone for the program at once, not when the deferred delete runs.
        if (openWindow() == this)
            openWindow() = nullptr;
        ui::WindowRegistry::instance().remove(this);
        event->accept();
    }
    else
        event->ignore();
}

frmUpdateCase* frmUpdateCase::Open()
{
    if (auto* w = openWindow().data()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
        w->raise();
        return w;
    }
    auto* window = new frmUpdateCase(std::make_unique<CaseController>());
    window->setAttribute(Qt::WA_DeleteOnClose);
    openWindow() = window;
    auto* main = qobject_cast<core::frmQuendle*>(ui::WindowRegistry::instance().find("frmQuendle"));
    if (main && main->mdiArea) {
        auto* sub = main->mdiArea->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
    } else {
        window->showMaximized();
    }
    // The case the opener named is locked and loaded as if typed into the case box.
    if (const auto caseId = caseEditorState().glngCaseID; caseId != 0) {
        caseEditorState().glngCaseID = 0;
        window->editor->txtCaseID->setText(QString::number(caseId));
        core::RunGuarded("Form_Activate", [&] { window->controller().enterCaseNumber(QString::number(caseId)); });
        window->editor->refresh();
    }
    return window;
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
}

} // namespace quendle::case_editor
