#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace quendle::core {
class FieldGrid;
}

namespace quendle::case_editor {

class CaseController;

// One value checked by the single-field edits of the loaded edit set before the value panel puts
// it into a grid.
struct PerFieldEditRequest {
    int fieldIndex = 0;  // dictionary index of the field being edited
    int itemNumber = 0;
    QString value;       // justified as it will be stored in the grid
    QString slotKind;    // "P", "M" or "A": which default configuration applies
    QString recordText;  // the slot's record text, the new value already in place
};

struct PerFieldEditMessage {
    QString typeLabel; // "Error:   ", "Warning: " or "Message: "
    QString text;
    QString editName;
};

struct PerFieldEditResult {
    bool available = false; // false: no edits could run (the value passes unchecked)
    std::vector<PerFieldEditMessage> messages; // every message of every run; any refuses the value
};

using PerFieldEdit = std::function<PerFieldEditResult(const PerFieldEditRequest&)>;

// The one call through which the case editor runs per-field edits. The edits subsystem installs
// the real check; until then the default reports that no edits are available, and values pass.
PerFieldEditResult RunPerFieldEdit(const PerFieldEditRequest& request);
void SetPerFieldEdit(PerFieldEdit edit); // empty restores the default

// The collaborative-stage step before a tumour or abstract slot is saved while a stage input
// was changed: derive true derives the stage from the record text and writes the derived items
// into the grid; derive false (diagnosis before 2004, or unknown) blanks them. False when the
// derivation failed (the derived items are then blank). The staging subsystem installs the
// real step; until then the default leaves the grid as it is and answers true.
using StageUpdate = std::function<bool(core::FieldGrid& grid, const QString& recordText, bool derive)>;
bool RunStageUpdate(core::FieldGrid& grid, const QString& recordText, bool derive);
void SetStageUpdate(StageUpdate update); // empty restores the default

// F5 on a derived collaborative-stage item: the stage of the selected slot's record is derived,
// shown, and written into the slot's grid (or blanked). The staging subsystem installs the real
// step, which answers whether a derivation ran; until then F5 does nothing (false).
using StageDerivation = std::function<bool(core::FieldGrid& grid, const QString& recordText)>;
bool RunStageDerivation(core::FieldGrid& grid, const QString& recordText);
void SetStageDerivation(StageDerivation derivation); // empty restores the default

// The F5 key in the value box: only while the field being edited is a derived item of a selected
// slot. The slot's record text is the one the editor holds for it (its stored record with the
// grid's values; empty for a patient slot). After a derivation the slot is marked changed and
// the stage inputs count as unchanged; the record texts are rebuilt from the grids. False when
// no derivation ran.
bool PressStageKey(CaseController& controller);

} // namespace quendle::case_editor
