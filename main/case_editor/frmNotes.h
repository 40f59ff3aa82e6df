#pragma once

#include "main/case_editor/frmNotesModel.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace quendle::case_editor {

// The Notes window over a NotesWindowModel; the caller reads the model after it closes.
class frmNotes : public QDialog {
    Q_OBJECT
public:
    frmNotes(NotesWindowModel& model, ui::Prompter& prompter, QWidget* parent = nullptr);

    QPlainTextEdit* txtNotes;
    QPushButton* cmdSave;
    QPushButton* cmdClose;

    void cmdSave_Click();
    void cmdClose_Click();

private:
    NotesWindowModel& m_model;
    ui::Prompter& m_prompter;
};

// Shows the Notes window modally over the model. Tests replace the window with a runner that
// acts on the model (an empty runner restores the window).
void RunNotesWindow(NotesWindowModel& model, ui::Prompter& prompter, QWidget* parent);
void SetNotesWindowRunner(std::function<void(NotesWindowModel&)> runner);

} // namespace quendle::case_editor
