#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace quendle::core {
class FieldGrid;
}

namespace quendle::edits {

// The case editor's field grids by slot (1 to 3); nullptr where a slot has none.
using CaseGrids = std::function<core::FieldGrid*(int slot)>;

// What the results window shows, read from the edit state: the list of message texts, the
// selected message's label and the fields it involves (with their item numbers kept in
// giMessageFieldNumbers), and the way from a field to the case editor's grids. The window only
// mirrors it.
class EditResults {
public:
    // cboErrors: the text of every message of gEditMessages; selects the first (position 0).
    void FillEditResults();
    // Selects item position (from 0) of the list and shows that message.
    void SelectEditMessage(int position);
    // Shows message i (from 1): the label, the field lines; selects the first field.
    void ShowEditMessage(int i);

    const QStringList& messageItems() const { return m_items; }
    int selectedMessage() const { return m_selected; } // -1 when none
    const QString& label() const { return m_label; }
    const QStringList& fieldItems() const { return m_fields; }
    int selectedField() const { return m_selectedField; } // -1 when none

    // The grids a field click searches; without them a click selects the field only.
    void setCaseGrids(CaseGrids grids) { m_grids = std::move(grids); }
    // Field click (position from 0): finds the field's item number in the case editor's grid of
    // the selected slot, and for patient and tumour grids in the other kind's grid when it is not
    // there. True when a grid row was found.
    bool FieldClicked(int position);

private:
    QStringList m_items;
    int m_selected = -1;
    QString m_label;
    QStringList m_fields;
    int m_selectedField = -1;
    CaseGrids m_grids;
};

} // namespace quendle::edits
