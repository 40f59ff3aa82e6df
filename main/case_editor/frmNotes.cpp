/*
 * Shows the Notes window over a NotesWindowModel, and lets tests swap the window out. At
 * construction the dialog reads its caption, starting text, read-only state and Save visibility
 * from the model. Save and Close hand the box's text to the model's save or close and then end the
 * dialog with accept or reject. RunNotesWindow either calls the runner stored by
 * SetNotesWindowRunner or runs the dialog modally, so the caller can read the model's textSaved()
 * once it returns.
 */
#include "main/case_editor/frmNotes.h"

#include "main/core/ActionGuard.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::case_editor {

frmNotes::frmNotes(NotesWindowModel& model, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_model(model), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(m_model.caption());
    auto* label = new QLabel(QStringLiteral("Notes:"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    txtNotes = new QPlainTextEdit(this);
    txtNotes->setPlainText(m_model.initialText());
    // Outside the editable modes the box is read-only, yet Save can still be visible, as in the
    // non-analytic mode.
    txtNotes->setReadOnly(!m_model.editable());
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setVisible(m_model.saveVisible());
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(txtNotes, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);
    resize(480, 260);

    // Each button handler runs inside Guarded under its own handler name.
    connect(cmdSave, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdSave_Click"), [this] { cmdSave_Click(); }));
    const auto close = core::Guarded(QStringLiteral("cmdClose_Click"), [this] { cmdClose_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, close);
    // Escape closes as Close does, asking about changes; the close box asks nothing.
    ui::setEscapeClosing(this, close);
}

void frmNotes::cmdSave_Click()
{
    m_model.save(txtNotes->toPlainText());
    // accept follows every save, even one that wrote nothing.
    accept();
}

void frmNotes::cmdClose_Click()
{
    m_model.close(txtNotes->toPlainText(), m_prompter);
    // Close always ends with reject, whether or not the model saved after a Yes; textSaved tells
    // the caller which happened.
    reject();
}

namespace {
std::function<void(NotesWindowModel&)>& notesRunner()
{
    // One runner for the whole program, empty until SetNotesWindowRunner sets one.
    static std::function<void(NotesWindowModel&)> runner;
    return runner;
}
} // namespace

void SetNotesWindowRunner(std::function<void(NotesWindowModel&)> runner)
{
    notesRunner() = std::move(runner);
}

void RunNotesWindow(NotesWindowModel& model, ui::Prompter& prompter, QWidget* parent)
{
    // A runner replaces the window entirely, and prompter and parent then go unused.
    if (notesRunner()) {
        notesRunner()(model);
        return;
    }
    // A question of the window that opened it, which stays while it waits for its answer.
    frmNotes window(model, prompter, parent);
    ui::execQuestion(window);
}

} // namespace quendle::case_editor
