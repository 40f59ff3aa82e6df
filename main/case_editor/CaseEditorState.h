#pragma once

#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <array>
#include <cstdint>

namespace quendle::case_editor {

// The Update Case window's program-wide state that other windows read. The slot kinds and keys
// and the selected slot live in core::gridState() (gstrGridType, gstrGridKey, giSelectedGrid),
// where the grid helpers read them; the rest is here.
struct CaseEditorState {
    // Unsaved edits per grid slot.
    bool gblnGrid1Changed = false;
    bool gblnGrid2Changed = false;
    bool gblnGrid3Changed = false;
    std::int64_t glngCaseID = 0;     // the case shown; 0 = none
    std::int64_t glngCaseToLoad = 0; // the case the window holds (and has locked); 0 = none
    bool gblnCSInputChanged = false;

    // The field being edited (set when a grid row is pressed).
    int giEditItemNumber = 0;
    int giEditFieldIndex = 0;
    int giEditFieldLength = 0;
    QString gstrEditDataType;
    QString gstrEditEntryCheck;
    QString gstrEditLookupSpec;
    QString gstrEditFieldName;
    QString gstrEditCurrentValue;
    QString gstrEditNewValue;
    int giEditField = 0; // item number of the chosen row; 0 = none
    int giEditRow = 0;

    // Project membership of the abstract last loaded into a grid: -1 member, 0 not (1..20).
    std::array<int, 21> gblnProjectFlags{};

    // Text holders of the update window.
    QString gstrPatientRemarks;
    QString gstrTumorRemarks;
    dataobjects::TextItems gstrUpdateAbstractTexts;
    QString gstrRemarks;

    // Text holders of the view and pending windows.
    QString gstrViewPatientRemarks;
    QString gstrViewTumorRemarks;
    dataobjects::TextItems gstrViewAbstractTexts;

    // The long texts of the abstract open in the non-analytic abstract window.
    dataobjects::TextItems gstrAbstractTexts;

    bool& gridChanged(int slot);
    bool anyGridChanged() const { return gblnGrid1Changed || gblnGrid2Changed || gblnGrid3Changed; }
    void clearGridChanged() { gblnGrid1Changed = gblnGrid2Changed = gblnGrid3Changed = false; }
};

CaseEditorState& caseEditorState();
void resetCaseEditorState();

} // namespace quendle::case_editor
