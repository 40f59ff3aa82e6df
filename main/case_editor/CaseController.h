#pragma once

#include "main/case_editor/CaseLoad.h"
#include "main/case_editor/CaseOutline.h"
#include "main/case_editor/ValuePanel.h"
#include "main/fieldgrid/FieldGrid.h"
#include "platform/error/AppError.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quendle::dataobjects {
class NAACCRInfo;
class RecordObjectFactory;
} // namespace quendle::dataobjects
namespace quendle::db {
class Connection;
}
namespace quendle::records {
class RecordUnavailable;
class WriteHold;
} // namespace quendle::records

namespace quendle::case_editor {

// Items 30 (tumour sequence) and 212 (editor initials) cannot be selected in the patient and
// tumour grids: beeps, tells why and returns true; false for any other item.
bool CheckProtectedItem(int itemNumber);

// The Update Case window's model and controller: one case (its record objects, outline and
// three grid slots), the field being edited and the value panel, the case lock, and saving.
// Plain class: tests drive it; the window only shows it and forwards the user's actions.
//
// Every person-facing question goes through the program's prompter. Program-wide state that
// other windows read is kept in core::gridState() (slot kinds and keys, the selected slot) and
// caseEditorState() (changed flags, case numbers, the field being edited, text holders).
class CaseController {
public:
    // Slot colours of the frame captions (Windows colour values: blue, green, red).
    static constexpr std::uint32_t kPatientColor = 0xFF0000; // blue
    static constexpr std::uint32_t kTumorColor = 0x000000;
    static constexpr std::uint32_t kAbstractColor = 0x0000FF; // red

    // layout is the program's dictionary (its value store is the row press's working record);
    // factory reads and writes the case; control (may be null) holds the message lines.
    CaseController(std::shared_ptr<dataobjects::NAACCRInfo> layout,
                   std::shared_ptr<dataobjects::RecordObjectFactory> factory, db::Connection* control = nullptr);
    // The program's dictionary, factory and control connection.
    CaseController();
    ~CaseController();
    CaseController(const CaseController&) = delete;
    CaseController& operator=(const CaseController&) = delete;

    // Called after anything shown changed (the window repaints).
    std::function<void()> onChanged;
    // Called after a value was committed into a grid; twin: it was also mirrored into its twin
    // item's row (the window runs the edits again).
    std::function<void(bool twin)> onCommitted;

    // ---- Case ----
    // Enter in the case number box. Asks about unsaved changes, checks collaborative-stage
    // items before 2004, locks the new case, loads it and only then releases the case held
    // before (a failed load releases the new lock and keeps the old case). The number of the case
    // shown reads it again only after another user's change since kept it from saving.
    // caseBoxText() is the text the box shows afterwards.
    void enterCaseNumber(const QString& text);
    const QString& caseBoxText() const { return m_caseBox; }
    // The tumour and abstract to show at the next load (m_lMedRefID, m_lAbsRefID); cleared by it.
    void setRequested(std::int64_t absRefId, std::int64_t medRefId);
    // Loads glngCaseToLoad (LoadZURCase); true when loaded. A failed load changes nothing shown.
    bool loadCase();
    // Releases the held case and empties the window (closing). Unsaved changes are offered to
    // saveCase (the window's Save, answering whether it went through without a warning; empty:
    // this controller's save). False when the user kept the window open to save or correct.
    // While the connection to the database is lost the window closes anyway: the save's failure
    // said that the case was not saved, and the lock is released at the program's end. While the
    // program ends (core::ProgramEnding) it closes whatever the answers.
    bool closeCase(const std::function<bool()>& saveCase = {});
    bool hasCase() const { return m_records.patient != nullptr; }
    const CaseRecords& records() const { return m_records; }
    db::Connection* connection() const;
    const std::shared_ptr<dataobjects::NAACCRInfo>& layout() const { return m_layout; }
    // The record texts again from the records and what the grids show (after grids were
    // changed from outside, such as a copy between grids).
    void refreshRecordTexts() { rebuildRecordTexts(); changed(); }
    CaseRecords& records() { return m_records; }

    // ---- Outline ----
    const CaseOutline& outline() const { return m_outline; }
    // The selector buttons: the slot (1 to 3) an outline click fills; 0 none.
    void setTargetSlot(int slot) { m_targetSlot = slot; }
    int targetSlot() const { return m_targetSlot; }
    // A click on a node: refuses a record already shown, offers to save the target slot's
    // unsaved edits (the Save Options prompt, SavePrompt.h), then loads the node's record into
    // the target slot.
    void outlineClick(int node);

    // ---- Grid slots ----
    core::FieldGrid& grid(int slot);
    const core::FieldGrid& grid(int slot) const;
    QString slotKind(int slot) const;
    QString slotKey(int slot) const;
    QString slotLabel(int slot) const;
    std::uint32_t slotColor(int slot) const;
    bool slotChanged(int slot) const;
    // The display switch: all fields (true) or the custom display; reloads every slot.
    void setAllFields(bool all);
    bool allFields() const { return m_allFields; }

    // ---- Field editing ----
    // A press on a field row of a slot: the field becomes the one edited and the panel is set up.
    // Items 30 and 212 are refused in slots 1 and 2 (the previous selection stays).
    void selectField(int slot, int row);
    ValuePanel& valuePanel() { return m_panel; }
    const ValuePanel& valuePanel() const { return m_panel; }
    // The value box changed (active: the user typed it, so the list follows).
    void typeValue(const QString& text, bool active = true);
    // A click on a list line with a TAB: its code goes into the value box.
    void chooseListItem(int line);
    // The Ok button: checks the value by the field's entry code (dates typed mmddyyyy without
    // slashes; "T" values must be in the list; "H" drops leading zeros) and its length, runs the
    // per-field edits and, when all pass, writes it into the grid (changed mark "1"), into the
    // slot's record text, and into a twin item's row. False when refused (the reason was shown).
    bool commitValue();

    // ---- Saving ----
    // Saves every changed slot with its field audit, all in one transaction: any failure undoes
    // everything, keeps the typed values and their marks, and returns false. An item another user
    // changed and saved since the case was read refuses the save in one plain box, and so every
    // later save of the window (Save, the Text and Notes windows', Save Options, closing's) until
    // the case is read again: the edits stay on screen, and the other user's change is not written
    // over (a change of another item is no such change). A changed tumour or abstract slot whose
    // stage inputs changed gets its stage derived first; when the derivation fails its derived
    // items are blanked (and the user told) and the save goes on. The stage-input mark
    // (gblnCSInputChanged) is cleared only when grid 1 held a changed tumour summary.
    bool save();
    // Writes one slot's record with its marked changes and its texts (notes, or the abstract's
    // text items when abstractTextChanged) in one transaction, without the stage step: the Text
    // and Notes windows' save. The slot's changed flag is cleared; a failure is told, keeps the
    // marks and sets the flag (the texts given to the slot are unsaved edits too). True when
    // written.
    bool saveGrid(int slot, bool abstractTextChanged);

    // ---- Record texts ----
    const QString& consolidatedRecord() const { return m_strConsolidatedRecord; }
    const QString& abstractRecord() const { return m_strAbstractRecord; }
    // Writes the slot's grid values into a record text at each field's columns.
    void GridUpdate(QString& record, int slot) const;
    // The first tumour or abstract slot diagnosed before 2004 that still holds a
    // collaborative-stage input; 0 when none.
    int CheckCSItemsBlank() const;

private:
    struct Slot {
        std::int64_t recordId = 0; // PatientID, MedRefID or AbsRefID
        QString label;
        std::uint32_t color = 0;
    };

    bool CheckEntryValue(QString& value);
    bool loadInto(std::int64_t caseId);
    void clearCase();
    bool saveSlot(int slot);
    bool writeSlot(int slot);
    // Holds the case for a write (the window's own lock, still its own, or taken again once an
    // administrator released it); false, said once, when another user holds it, it is gone, another
    // user changed it since it was read, or the check failed (failedText then leads the error).
    bool holdCase(records::WriteHold& hold, const QString& failedText);
    void refuseSave(const records::RecordUnavailable& refusal);
    // A save's failure told: another user's change since the case was read refuses every later
    // save until the case is read again; any other failure as tellNotSaved says it.
    void tellSaveFailed(const AppError& e, const QString& what);
    // The stage step before a slot is written; false after a failed derivation (the derived
    // items blanked, the user told).
    bool stageBeforeSave(int slot);
    bool positionTumor(std::int64_t medRefId);
    bool positionAbstract(std::int64_t absRefId);
    void fillSlot(int slot, const QString& kind);
    void reloadSlot(int slot, bool allFields);
    void rebuildRecordTexts();
    // The rows of the slots' records as they stand before a save writes them, and the abstract's
    // text mark; put back when the save fails (its transaction undone).
    struct KeptRows {
        std::vector<std::pair<dataobjects::RecordObject*, dataobjects::RecordObject::KeptRow>> rows;
        bool abstractTextChanged = false;
    };
    KeptRows keepRows(const std::vector<int>& written);
    void restoreRows(const KeptRows& kept);
    // A failed save's message: "not saved" and the lost connection in plain words when it was lost.
    void tellNotSaved(const AppError& e, const QString& what);
    void clearPanel();
    int preSaveCheck(const QString& continueText);
    void changed();

    std::shared_ptr<dataobjects::NAACCRInfo> m_layout;
    std::shared_ptr<dataobjects::RecordObjectFactory> m_factory;
    db::Connection* m_control = nullptr;
    CaseRecords m_records;
    CaseOutline m_outline;
    std::array<core::FieldGrid, 4> m_grids;
    std::array<Slot, 4> m_slots;
    ValuePanel m_panel;
    QString m_caseBox;
    QString m_strConsolidatedRecord;
    QString m_strAbstractRecord;
    std::int64_t m_lAbsRefID = 0;
    std::int64_t m_lMedRefID = 0;
    std::int64_t m_tumorShown = 0;    // the tumour whose record text and remarks are held
    std::int64_t m_abstractShown = 0; // likewise for the abstract
    int m_targetSlot = 0;
    bool m_allFields = false;
    bool m_abstractTextChanged = false;
    bool m_saveLost = false;  // the last save failed because the connection was lost
    bool m_saveRefused = false; // the last save was refused: another user holds the case, or it is gone
    // Another user changed the case since it was read: no save writes until it is read again.
    bool m_caseChanged = false;
};

} // namespace quendle::case_editor
