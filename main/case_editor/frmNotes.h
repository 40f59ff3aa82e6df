#pragma once

#include "main/case_editor/frmNotesModel.h"

#include <QDialog>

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

} // namespace quendle::case_editor
