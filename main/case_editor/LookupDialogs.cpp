/*
 * Routes pick-list choices back to the window that opened the list, and handles the list window's
 * search box, row clicks and header sorting. Case windows register a PickListReceiver under their
 * caller name in a static map, and the lookup state's gstrLookupCaller decides which receiver a
 * click reaches. AttachPickListHandling connects a frmLookup's grid and search-box signals once
 * per window to the free functions here, each run through the guard helpers under an event-handler
 * name.
 */
#include "main/case_editor/LookupDialogs.h"

#include "main/core/ActionGuard.h"
#include "main/lookups/Lookups.h"
#include "platform/ui/HelpService.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>

namespace quendle::case_editor {

namespace {

QMap<QString, PickListReceiver>& receivers()
{
    // The map is created on first use and keyed by caller name in capitals.
    static QMap<QString, PickListReceiver> r;
    return r;
}

} // namespace

void SetPickListReceiver(const QString& caller, PickListReceiver receiver)
{
    // A receiver without setValue counts as empty and removes the entry; names are put in
    // capitals, so "frmIcu" and "FRMICU" share an entry.
    if (!receiver.setValue)
        receivers().remove(caller.toUpper());
    else
        receivers().insert(caller.toUpper(), std::move(receiver));
}

const PickListReceiver* ActivePickListReceiver()
{
    const QString caller = core::lookupState().gstrLookupCaller.toUpper();
    // Only the two editing callers are served; the view window and any other caller get null.
    if (caller != QLatin1String(kUpdateCaseCaller) && caller != QLatin1String(kNonAnalyticCaller))
        return nullptr;
    const auto it = receivers().constFind(caller);
    // The QPointer becomes null once the owner is destroyed, so a closed window's stale entry
    // hands nothing back.
    if (it == receivers().cend() || !it->owner)
        return nullptr;
    // Points into the static map and stays valid only until the map changes.
    return &*it;
}

void HandBackPickListCode(const QString& code)
{
    if (const PickListReceiver* r = ActivePickListReceiver())
        r->setValue(code);
}

void PressPickListOk()
{
    // pressOk is optional; a receiver without it only takes codes.
    if (const PickListReceiver* r = ActivePickListReceiver(); r && r->pressOk)
        r->pressOk();
}

using Kind = core::frmLookup::Kind;

namespace {

bool isHistology(const core::frmLookup& w)
{
    return w.kind() == Kind::Histology2 || w.kind() == Kind::Histology3;
}

QString cell(const QTableWidget* grid, int row, int column)
{
    // A cell without an item reads as empty text.
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void highlight(core::frmLookup& w, int row, bool toTop)
{
    QTableWidget* g = w.grdList;
    // Out-of-range rows, including the -1 of a failed search, leave the highlight where it is.
    if (row < 0 || row >= g->rowCount())
        return;
    g->setCurrentCell(row, 1);
    g->clearSelection();
    g->selectRow(row);
    if (toTop)
        g->scrollToItem(g->item(row, 1), QAbstractItemView::PositionAtTop);
}

// The grid's generic order: numbers as numbers, other text as text.
bool genericLess(const QString& a, const QString& b)
{
    bool an = false, bn = false;
    // Both sides are trimmed before parsing, so " 10" counts as a number.
    const double x = a.trimmed().toDouble(&an);
    const double y = b.trimmed().toDouble(&bn);
    if (an && bn)
        return x < y;
    if (an != bn)
        return an; // numbers before text
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The site list shows a row's description as the tip of its cells.
void siteTips(core::frmLookup& w)
{
    if (w.kind() != Kind::Site)
        return;
    // Columns 0 to 2 of each row get column 2's text as their tip.
    for (int r = 0; r < w.grdList->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* item = w.grdList->item(r, c))
                item->setToolTip(cell(w.grdList, r, 2));
}

// Releases of Up and Down in the search box.
class ArrowKeys : public QObject {
public:
    // Parented to the window, so the filter is deleted along with it.
    explicit ArrowKeys(core::frmLookup& window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                PickListArrowKey(m_window, key == Qt::Key_Up);
        }
        // Returning false lets the key reach the search box as usual.
        return false;
    }

private:
    core::frmLookup& m_window;
};

} // namespace

QString PickListCode(const core::frmLookup& window, int row)
{
    const QString code = cell(window.grdList, row, 1);
    // A histology row hands back only its first four characters, so "81403" gives "8140".
    return isHistology(window) ? code.left(4) : code;
}

int TypeAheadRow(const core::frmLookup& window, const QString& text)
{
    const QString s = text.toUpper();
    const bool histology = isHistology(window);
    for (int r = 0; r < window.grdList->rowCount(); ++r) {
        const QString d = cell(window.grdList, r, 2).trimmed().toUpper();
        QString c = cell(window.grdList, r, 1).trimmed().toUpper();
        if (histology)
            c = c.left(4);
        // The search text is put in capitals but not trimmed, so "lu" matches a description
        // beginning "Lung", while "lu " needs a space after those letters.
        if (d.startsWith(s) || c.startsWith(s))
            return r;
    }
    return -1;
}

void PickListSearchChanged(core::frmLookup& window)
{
    highlight(window, TypeAheadRow(window, window.txtSearch->text()), true);
}

void PickListRowClicked(core::frmLookup& window, int row)
{
    if (row < 0 || row >= window.grdList->rowCount())
        return;
    HandBackPickListCode(PickListCode(window, row));
    // Generic lists take no help context; the fixed lists use column 0 as the help id.
    if (window.kind() != Kind::Generic)
        ui::HelpService::setHelpContext(window.grdList, cell(window.grdList, row, 0).trimmed().toInt());
}

void PickListDoubleClicked(core::frmLookup&)
{
    PressPickListOk();
}

void SortPickList(core::frmLookup& window, int column)
{
    QTableWidget* g = window.grdList;
    QList<QStringList> rows;
    rows.reserve(g->rowCount());
    for (int r = 0; r < g->rowCount(); ++r)
        rows.append({cell(g, r, 0), cell(g, r, 1), cell(g, r, 2)});
    const bool histology = isHistology(window);
    // A stable sort keeps rows with equal keys in their earlier order; histology columns compare
    // as plain, case-sensitive text instead of through genericLess.
    std::stable_sort(rows.begin(), rows.end(), [column, histology](const QStringList& a, const QStringList& b) {
        return histology ? a.at(column) < b.at(column) : genericLess(a.at(column), b.at(column));
    });
    window.setRows(rows);
    if (window.kind() == Kind::Generic) {
        // The first screen of rows: tall for a long description.
        const int line = g->fontMetrics().height();
        // Only the first 26 rows are sized; a description longer than 50 characters gets two lines
        // plus 8 pixels.
        for (int r = 0; r < std::min<int>(26, g->rowCount()); ++r)
            g->setRowHeight(r, cell(g, r, 2).size() > 50 ? line * 2 + 8 : line + 4);
    }
    siteTips(window);
    highlight(window, 0, true);
}

void PickListArrowKey(core::frmLookup& window, bool up)
{
    QTableWidget* g = window.grdList;
    g->setFocus();
    const int row = g->currentRow();
    if (up && row > 0)
        highlight(window, row - 1, false);
    else if (!up && row >= 0 && row < g->rowCount() - 1)
        highlight(window, row + 1, false);
}

void AttachPickListHandling(core::frmLookup& window)
{
    // Tips are set before the once-only check so each opening covers the rows the list holds now.
    siteTips(window);
    if (window.property("pickListHandling").toBool())
        return;
    // The property marks the window so a later opening does not connect the signals a second time.
    window.setProperty("pickListHandling", true);
    // Against the right edge of the screen, as high as the screen.
    if (const QScreen* screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        window.resize(window.width(), area.height());
        // QRect::right() is left plus width minus 1, so the +1 puts the frame flush with the
        // screen's right edge.
        window.move(area.right() - window.frameGeometry().width() + 1, area.top());
    }
    core::frmLookup* w = &window;
    QObject::connect(window.txtSearch, &QLineEdit::textChanged, w,
                     core::Guarded(QStringLiteral("txtSearch_Change"), [w] { PickListSearchChanged(*w); }));
    window.txtSearch->installEventFilter(new ArrowKeys(window));
    QObject::connect(window.grdList, &QTableWidget::cellClicked, w, [w](int row, int) {
        core::RunGuarded(QStringLiteral("grdList_Click"), [&] { PickListRowClicked(*w, row); });
    });
    QObject::connect(window.grdList, &QTableWidget::cellDoubleClicked, w, [w](int, int) {
        core::RunGuarded(QStringLiteral("grdList_DblClick"), [&] { PickListDoubleClicked(*w); });
    });
    QHeaderView* header = window.grdList->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, w, [w](int column) {
        core::RunGuarded(QStringLiteral("grdList_Click"), [&] { SortPickList(*w, column); });
    });
    QObject::connect(header, &QHeaderView::sectionDoubleClicked, w, [w](int) {
        core::RunGuarded(QStringLiteral("grdList_DblClick"), [&] { PickListDoubleClicked(*w); });
    });
}

} // namespace quendle::case_editor
