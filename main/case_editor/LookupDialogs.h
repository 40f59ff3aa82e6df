#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace quendle::core {
class frmLookup;
}

namespace quendle::case_editor {

// The names the case windows give themselves when they open a pick list (gstrLookupCaller).
// Only the first two receive a chosen code; the view window's lists only browse.
inline constexpr char kUpdateCaseCaller[] = "FRMICU";
inline constexpr char kNonAnalyticCaller[] = "FRMSPSICU";
inline constexpr char kViewCaseCaller[] = "FRMVIEWCASE";

// How a pick list hands a code back to the window that opened it: into the value box as if
// typed there, and the window's Ok button. owner is the window; once it is gone nothing is
// handed back.
struct PickListReceiver {
    QPointer<QObject> owner;
    std::function<void(const QString& code)> setValue;
    std::function<void()> pressOk;
};
// Registers the receiver of a caller name (kUpdateCaseCaller or kNonAnalyticCaller); an empty
// receiver removes it.
void SetPickListReceiver(const QString& caller, PickListReceiver receiver);
// The receiver of the window that opened the last pick list; null for a browsing caller or a
// window no longer open.
const PickListReceiver* ActivePickListReceiver();
// A row chosen in a pick list: its code into the caller's value box, and (confirm) the Ok button.
void HandBackPickListCode(const QString& code);
void PressPickListOk();

// The pick lists' handling of the user's actions. A click on a row hands its code to the window
// that opened the list (its receiver, above); a double click also presses that window's Ok button; a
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
