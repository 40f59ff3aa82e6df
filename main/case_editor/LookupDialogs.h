#pragma once

#include <QString>

namespace quendle::core {
class frmLookup;
}

namespace quendle::case_editor {

// The pick lists' handling of the user's actions. A click on a row hands its code to the window
// that opened the list (PickLists.h); a double click also presses that window's Ok button; a
// click on the header sorts; the search box moves the highlight as it is typed and its Up and
// Down keys step it. Rows are the grid's rows from 0 (the header is not a row here).

// The code a row hands back: the whole code cell, the morphology (first 4 characters) in the
// histology lists.
QString PickListCode(const core::frmLookup& window, int row);
// Type-ahead: the first row whose description or code, trimmed and in capitals, begins with the
// text in capitals (not trimmed); the histology lists compare the first 4 code characters. -1
// when none.
int TypeAheadRow(const core::frmLookup& window, const QString& text);
// The search box changed: the matching row becomes current, highlighted and scrolled to the top;
// without a match nothing moves.
void PickListSearchChanged(core::frmLookup& window);
// Row clicked: hands its code back (the fixed lists also take the row's help context).
void PickListRowClicked(core::frmLookup& window, int row);
// Double click: presses the caller's Ok (after the click it came with).
void PickListDoubleClicked(core::frmLookup& window);
// Header click on a column: every row sorted ascending by it, row 0 highlighted.
void SortPickList(core::frmLookup& window, int column);
// Up or Down released in the search box: steps the highlight within the rows; the grid takes
// the focus.
void PickListArrowKey(core::frmLookup& window, bool up);

// Connects the above to the window's widgets (once per window) and sets the site list's tips
// for its present rows; called at every opening.
void AttachPickListHandling(core::frmLookup& window);

} // namespace quendle::case_editor
