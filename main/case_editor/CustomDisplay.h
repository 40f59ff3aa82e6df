#pragma once

#include "main/fieldgrid/GridHelpers.h"

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::case_editor {

// Reads the custom display (table DisplayFields, in FieldSequence order) into the flags of the
// grids (gblnFieldInView by dictionary index); entries are only ever set. A registry without the
// table has an empty custom display, silently; an item the dictionary does not know is passed
// over. A database failure stops the load (the rows read so far stay) and is shown:
// "Error occurred in LoadCustomDisplay." with the connection's errors or the error itself.
void LoadCustomDisplay(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                       core::GridState& state = core::gridState());

// Plugs the case editor into the program's start-up (the custom display's loader).
void installCaseEditor();

} // namespace quendle::case_editor
