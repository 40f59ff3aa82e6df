#pragma once

#include <functional>

namespace quendle::core {
class FieldGrid;
}

namespace quendle::staging {

// The one point where staging reaches the case editor's grid slots: the grid of slot 1, 2 or 3
// (0: the selected slot), after the slot's changed flag is set. The case editor installs it;
// until then the default raises "The case editor is not available.".
using CaseEditorGridSlot = std::function<core::FieldGrid&(int slot)>;
void setCaseEditorGridSlot(CaseEditorGridSlot hook);
core::FieldGrid& CaseEditorGrid(int slot);

} // namespace quendle::staging
