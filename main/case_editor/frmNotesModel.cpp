/*
 * Decides what the Notes window shows and what Save and Close do, working on the caller's note
 * strings through pointers. The kind selects the pointer: "P" the patient notes, "M" the tumor
 * notes, and any other kind none. Strings are written only in save, which close also calls after a
 * Yes.
 */
#include "main/case_editor/frmNotesModel.h"

#include "platform/ui/Prompter.h"

#include <utility>

namespace quendle::case_editor {

NotesWindowModel::NotesWindowModel(TextMode mode, QString kind, QString* patientNotes, QString* tumorNotes,
                                   QString dialogText)
    : m_mode(mode), m_kind(std::move(kind)), m_patientNotes(patientNotes), m_tumorNotes(tumorNotes),
      m_dialogText(std::move(dialogText))
{
}

QString* NotesWindowModel::copy() const
{
    if (m_kind == QLatin1String("P"))
        return m_patientNotes;
    if (m_kind == QLatin1String("M"))
        return m_tumorNotes;
    return nullptr;
}

QString NotesWindowModel::initialText() const
{
    // The non-analytic mode always opens empty, whatever the kind.
    if (m_mode == TextMode::NonAnalytic)
        return {};
    // An unknown kind shows a fixed error text instead of notes.
    if (m_kind != QLatin1String("P") && m_kind != QLatin1String("M"))
        return QStringLiteral("INVALID GRID TYPE.");
    const QString* notes = copy();
    return notes ? *notes : QString();
}

void NotesWindowModel::save(const QString& boxText)
{
    if (editable())
        if (QString* notes = copy())
            *notes = boxText.trimmed();
    // textSaved is set even when nothing is written, as in a read-only mode or for an unknown
    // kind.
    m_textSaved = true;
}

void NotesWindowModel::close(const QString& boxText, ui::Prompter& prompter)
{
    if (m_mode != TextMode::UpdateCase)
        return;
    const QString* notes = copy();
    // If the trimmed box text equals the notes, nothing changed and no question is asked.
    if (!notes || boxText.trimmed() == *notes)
        return;
    if (prompter.msgBox(QStringLiteral("Notes have been modified.  Do you want save modifications? [Choosing to save "
                                       "will also save all other modifications made in the currently selected grid.]"),
                        ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Notes")) == ui::Answer::Yes)
        save(boxText);
}

} // namespace quendle::case_editor
