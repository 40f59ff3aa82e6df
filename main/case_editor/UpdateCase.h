#pragma once

#include "main/case_editor/CaseCompare.h"
#include "main/case_editor/CaseEditsRun.h"
#include "main/fieldgrid/GridHelpers.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace quendle::case_editor {

class CaseController;

// The Update Case window's commands over its case controller, without the window: saving with
// the collaborative-stage check that follows it, and voiding an abstract. Tests drive it.
// As the program's case form 1 it takes the rows other windows find in its grids (the edits
// results window selects the field of a message).
class UpdateCase : public core::CaseGridWindow {
public:
    explicit UpdateCase(CaseController& controller);
    ~UpdateCase() override;

    // A row made current in GridNum1..3 from another window: selected as by a plain press.
    void GridMouseDown(const QString& gridName) override;

    CaseController& controller() { return m_controller; }

    // The Save button. No case: nothing. Nothing changed: the controller says so and no
    // transaction starts. Otherwise every changed grid is written with its audit in one
    // transaction; afterwards no grid is selected, and a tumour or abstract diagnosed before
    // 2004 that still holds stage inputs is pointed out (saveOK() false then). True when saved.
    bool save();
    // False after a save that failed in the stage step or ended with the pre-2004 warning.
    bool saveOK() const { return m_blnSaveOK; }

    // The Void Abstract button: offers to save pending edits, refuses what is not a complete
    // filed abstract that may go (see the messages), asks, marks the abstract void (Status1 97,
    // dated today, detached from its patient and tumour) and reloads the case. True when voided.
    // Edits the user chose not to save are dropped from the screen as well: the case is read
    // again when the void then ends without voiding. An abstract another user changed since the
    // case was read is not voided, said in one plain box.
    bool voidAbstract();

    // A press on a field row: selects the field (see CaseController::selectField), then marks
    // rows for copying by the shift state (0 only the row, 1 from anchorRow to it, 2 toggles it).
    void pressRow(int slot, int row, int shift, int anchorRow);

    // The copy buttons: the rows marked in the source grid (grid 3 for targets 1 and 2; the
    // selected grid for target 3) are copied into the target grid's rows of the same items,
    // marked changed, when the grids' kinds allow it. Protected fields and items the target
    // does not show are told and passed over; the central sequence number goes only into
    // grid 1. Nothing reaches the database before the save.
    void copyToGrid(int target);

    // Closing: asks about unsaved edits, and Yes runs save(); after a save that failed or ended
    // with the pre-2004 warning it asks whether to close anyway. Without a save it points out
    // stage items before 2004. False keeps the window.
    bool close();

    // The Run EDITS command: the active edits over the selected grid, the outcome shown in the
    // edits results window (owned by the window given to setWindow). Also run after a commit
    // while the results window is on screen, and after a twin item was mirrored.
    CaseEditsRun::Result RunEdits();
    void setWindow(QWidget* window) { m_window = window; }

    // Compare: the selected grid against the grid of the last selector button down. The Compare
    // window's request, or nothing after the refusal was shown.
    std::optional<CompareRequest> compareRequest(const std::array<bool, 3>& buttonsDown);
    // The second grid of the last comparison or copy (giPartnerGrid); 0 none.
    int partnerGrid() const { return m_partnerGrid; }
    // A field double-clicked in the Compare window: found in the partner grid, then in the
    // selected grid (as they stand now), which ends as the selected grid.
    void findComparedField(const QString& itemNumber);

    // Text: the window the selected grid's record opens (an abstract's text items, the notes of
    // the patient or a tumour summary) and its title tail.
    enum class TextWindow { None, Text, Notes };
    TextWindow textWindow() const;
    QString textTitle() const;
    // After the Text or Notes window closed. Saved there: the selected grid's record is written
    // with every change marked in it, and no grid stays selected (the grid stays selected when the
    // write was refused). Nothing otherwise.
    void textWindowClosed(bool saved);

    // The history windows' record: the identifier as they take it, the kind and the case.
    struct HistoryRequest {
        QString id;
        QString kind;
        std::int64_t caseId = 0;
    };
    // Updates history of the selected grid's record (a patient by the case number).
    std::optional<HistoryRequest> fieldUpdates() const;
    // Linkage history: tumour summaries and abstracts only.
    std::optional<HistoryRequest> linkageUpdates() const;
    // The help context of the window's Help button.
    static constexpr int kHelpContext = 5010;

private:
    // The void of the abstract in grid n, after the question about unsaved edits.
    bool voidAbstractOf(int n);

    CaseController& m_controller;
    QWidget* m_window = nullptr;
    int m_partnerGrid = 0;
    bool m_blnSaveOK = true;
};

} // namespace quendle::case_editor
