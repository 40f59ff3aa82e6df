#pragma once

#include "main/case_editor/frmTextModel.h"

#include <QString>

namespace quendle::ui {
class Prompter;
}

namespace quendle::case_editor {

// The Notes window's logic: the notes of a patient ("P") or a tumour summary ("M") as one text,
// edited in the caller's copies; the caller writes them when textSaved() is set.
class NotesWindowModel {
public:
    NotesWindowModel(TextMode mode, QString kind, QString* patientNotes, QString* tumorNotes, QString dialogText);

    QString caption() const { return QStringLiteral("Notes for ") + m_dialogText; }
    // What the box shows when the window opens.
    QString initialText() const;
    bool saveVisible() const { return m_mode != TextMode::ViewCase; }
    bool editable() const { return m_mode == TextMode::UpdateCase || m_mode == TextMode::Pending; }

    // Save: the box's text, trimmed, into the copy of the slot's kind (modes 1 and 2); sets textSaved.
    void save(const QString& boxText);
    // Close: in mode 1 a changed text is asked about and saved on Yes.
    void close(const QString& boxText, ui::Prompter& prompter);

    bool textSaved() const { return m_textSaved; }

private:
    QString* copy() const;

    TextMode m_mode;
    QString m_kind;
    QString* m_patientNotes;
    QString* m_tumorNotes;
    QString m_dialogText;
    bool m_textSaved = false;
};

} // namespace quendle::case_editor
