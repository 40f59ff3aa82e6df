/*
 * Builds and keeps the pick-list windows. There are three fixed windows (ICD-O-2 histology,
 * ICD-O-3 histology and primary site), each made once into a static slot, and generic windows held
 * in gcolGridLookups under their item number. The Show* functions make a window when it is
 * missing, refill its grid from the catalogue readers through setRows when asked, and show it when
 * asked. Searching checks the text with LookupSearchProblem and then reads the matches for the
 * item in lookupState, with the window's own table as the fallback. LoadSpecialLookups walks a
 * dictionary and fills the lists marked preload without showing them. A window takes as its parent
 * whatever owner is set when it is made.
 */
#include "main/lookups/Lookups.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::core {

namespace {

// QPointer slots turn null when their window is destroyed, so the next request makes a new window.
// The owner is used only as the parent of windows made after it is set.
struct FixedWindows {
    QPointer<frmLookup> histology2;
    QPointer<frmLookup> histology3;
    QPointer<frmLookup> sites;
    QPointer<QWidget> owner;
};

// A function-local static, built on the first call and shared by every window function in this
// file.
FixedWindows& fixedWindows()
{
    static FixedWindows w;
    return w;
}

// A window is made only when its slot is empty, either never made or since destroyed, and it is
// registered under its object name. The caption is set again on every call.
frmLookup& fixedWindow(QPointer<frmLookup>& slot, frmLookup::Kind kind, const QString& name, const QString& caption)
{
    if (!slot) {
        slot = new frmLookup(kind, name, fixedWindows().owner);
        ui::WindowRegistry::instance().add(slot, name);
    }
    slot->setWindowTitle(caption);
    return *slot;
}

// Focusing the search box after raising the window lets typing go straight into a search.
void showWindow(frmLookup& window)
{
    window.show();
    window.raise();
    window.txtSearch->setFocus();
}

// The search box is cleared before the loader refills the grid, so the box never shows a text the
// full list did not come from. When load is false the grid keeps whatever it showed before,
// including earlier search results.
frmLookup& showFixed(QPointer<frmLookup>& slot, frmLookup::Kind kind, const QString& name, const QString& caption,
                     bool load, bool show, const QString& table,
                     void (*loader)(const QString&, frmLookup&))
{
    frmLookup& w = fixedWindow(slot, kind, name, caption);
    if (load) {
        w.txtSearch->clear();
        loader(table, w);
    }
    if (show)
        showWindow(w);
    return w;
}

} // namespace

// One program-wide state. Tests reset it by assigning a fresh LookupState.
LookupState& lookupState()
{
    static LookupState state;
    return state;
}

// For "SpecialGeneric(SexTab, x) PRELOAD" the name is "SPECIALGENERIC", the arguments are "SexTab,
// x", the table is "SexTab" and preload is true. "preload" is matched anywhere in the text and in
// any letter case, so it can also be found inside the name or the arguments.
LookupSpec ParseLookupSpec(const QString& spec)
{
    LookupSpec result;
    result.preload = spec.contains(QStringLiteral("preload"), Qt::CaseInsensitive);
    const qsizetype open = spec.indexOf(u'(');
    const qsizetype close = spec.indexOf(u')');
    if (open < 0 || close < 0) {
        result.name = spec.toUpper();
        result.preload = false; // a lookup text without parentheses preloads nothing
        return result;
    }
    result.name = spec.left(open).trimmed().toUpper();
    // When ')' comes before '(', the length is 0 and the table stays empty.
    QString args = spec.mid(open + 1, close > open ? close - open - 1 : 0);
    const qsizetype comma = args.indexOf(u',');
    result.table = (comma < 0 ? args : args.left(comma)).trimmed();
    return result;
}

// --- window ------------------------------------------------------------------------------------

frmLookup::frmLookup(Kind kind, const QString& name, QWidget* owner) : QWidget(owner, Qt::Tool), m_kind(kind)
{
    // The grid has three columns. Both the button and Enter in the search box run the same guarded
    // call to SearchLookupTable.
    setObjectName(name);
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName("txtSearch");
    cmdSearch = new QPushButton("&Search", this);
    grdList = new QTableWidget(0, 3, this);
    grdList->setObjectName("grdList");
    grdList->setHorizontalHeaderLabels({QString(), "CODE", "DESCRIPTION"});
    grdList->verticalHeader()->hide();
    // The help ID column is kept only 8 pixels wide. The description column stretches to fill the
    // width that is left.
    grdList->setColumnWidth(0, 8);
    grdList->setColumnWidth(1, 90);
    grdList->horizontalHeader()->setStretchLastSection(true);
    grdList->setWordWrap(true);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* top = new QHBoxLayout;
    top->addWidget(txtSearch);
    top->addWidget(cmdSearch);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdList);
    resize(560, 420);
    auto search = Guarded(QStringLiteral("cmdSearch_Click"), [this] { SearchLookupTable(*this, ui::prompter()); });
    connect(cmdSearch, &QPushButton::clicked, this, search);
    connect(txtSearch, &QLineEdit::returnPressed, this, search);
}

// The fixed kinds always name their own catalogue table. A generic window answers with Tag, and
// SearchLookupTable uses that only as the fallback.
QString frmLookup::table() const
{
    switch (m_kind) {
    case Kind::Site: return QStringLiteral("BxSites");
    case Kind::Histology2: return QStringLiteral("Histology2");
    case Kind::Histology3: return QStringLiteral("Histology3");
    case Kind::Generic: break;
    }
    return Tag;
}

// Updates stay off while the grid is refilled. Extra strings in a row are ignored, and a short row
// leaves its remaining cells empty. Example: a viewport 560 wide with columns of 8 and 90 gives a
// wrap width of 560-8-90-8 = 454. A label that wraps to 3 lines of height 15 with factor 1.1 gives
// int(49.5) + 4 = 53 pixels.
void frmLookup::setRows(const QList<QStringList>& rows, double heightFactor)
{
    grdList->setUpdatesEnabled(false);
    grdList->clearContents();
    grdList->setRowCount(rows.size());
    const QFontMetrics fm(grdList->font());
    const int width = std::max(40, grdList->columnWidth(2) > 0 ? grdList->viewport()->width() - grdList->columnWidth(0) -
                                                                     grdList->columnWidth(1) - 8
                                                               : 300);
    const int lineHeight = fm.height();
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        for (int c = 0; c < 3 && c < row.size(); ++c)
            grdList->setItem(r, c, new QTableWidgetItem(row.at(c)));
        // Each row tall enough for its label wrapped in the description column.
        const int lines = std::max(1, fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, row.value(2)).height() /
                                          std::max(1, lineHeight));
        grdList->setRowHeight(r, static_cast<int>(heightFactor * lineHeight * lines) + 4);
    }
    grdList->setUpdatesEnabled(true);
    if (!rows.isEmpty()) {
        // When there are rows, the first row is selected with the code column current.
        grdList->setCurrentCell(0, 1);
        grdList->selectRow(0);
    }
}

// A generic window is really closed. A fixed window only hides while the program runs, and every
// kind closes once gblnClosing is set.
void frmLookup::closeEvent(QCloseEvent* event)
{
    // Pick lists only hide, keeping their list and search, unless the program is closing.
    if (!coreState().gblnClosing && m_kind != Kind::Generic) {
        hide();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// --- loaders -----------------------------------------------------------------------------------

void LoadSiteLookupGrid(const QString& strTable, frmLookup& window)
{
    // An AppError from the reader goes out to the caller before setRows runs, so the grid keeps
    // its old rows.
    window.setRows(ReadSiteLookup(strTable));
}

void LoadHistologyLookupGrid(const QString& strTable, frmLookup& window)
{
    window.setRows(ReadHistologyLookup(strTable));
}

void LoadHistology3LookupGrid(const QString& strTable, frmLookup& window)
{
    window.setRows(ReadHistology3Lookup(strTable));
}

void LoadGenericLookupGrid(const QString& strTable, frmLookup& window)
{
    window.setRows(ReadGenericLookup(strTable));
}

// The hourglass is ended before each message box. The bounds are checked first, so a refused text
// runs no query.
bool SearchLookupTable(frmLookup& window, ui::Prompter& prompter)
{
    ui::HourglassGuard hourglass;
    const QString problem = LookupSearchProblem(window.txtSearch->text());
    if (!problem.isEmpty()) {
        hourglass.end();
        prompter.msgBox(problem, ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Tallowin"));
        return false;
    }
    // The table comes from the item last selected in a field grid. The window's table is used only
    // when that item names none, so a site window can show histology rows.
    const LookupRows rows = ReadLookupSearch(lookupState().giCurrentItemNo, window.txtSearch->text(), window.table());
    if (rows.isEmpty()) {
        hourglass.end();
        prompter.msgBox(QStringLiteral("No matching items found."), ui::Buttons::OK, ui::Icon::Information,
                        QStringLiteral("Tallowin"));
        return false;
    }
    // A search result uses a row height factor of 1.1, while a full load uses 1.0.
    window.setRows(rows, 1.1);
    return true;
}

// --- windows -----------------------------------------------------------------------------------

frmLookup& ShowHistologyICDO2Lookup(bool blnLoadGrid, bool blnShow, const QString& strTable)
{
    // strTable reaches only the loader. The search table of a fixed window still comes from its
    // kind.
    return showFixed(fixedWindows().histology2, frmLookup::Kind::Histology2, "frmHistologyICDO2",
                     "Histology ICDO2 Lookup", blnLoadGrid, blnShow, strTable, &LoadHistologyLookupGrid);
}

frmLookup& ShowHistologyICDO3Lookup(bool blnLoadGrid, bool blnShow, const QString& strTable)
{
    return showFixed(fixedWindows().histology3, frmLookup::Kind::Histology3, "frmHistologyICDO3",
                     "Histology ICDO3 Lookup", blnLoadGrid, blnShow, strTable, &LoadHistology3LookupGrid);
}

frmLookup& ShowPrimarySiteLookup(bool blnLoadGrid, bool blnShow, const QString& strTable)
{
    return showFixed(fixedWindows().sites, frmLookup::Kind::Site, "frmPSites", "PSite Lookup", blnLoadGrid, blnShow,
                     strTable, &LoadSiteLookupGrid);
}

// Keys are item numbers as text. Several keys can hold the same window, and a deleted window
// leaves a null pointer behind.
QMap<QString, QPointer<frmLookup>>& gcolGridLookups()
{
    static QMap<QString, QPointer<frmLookup>> windows;
    return windows;
}

// A window is found first by the item's key, then by any window whose Tag equals strTable in any
// letter case. Only a newly made window is stored under this key, so a window found by its table
// gets no second entry.
frmLookup& ShowGridLookup(const QString& strTable, bool blnLoadGrid, bool blnShow, int iItemNo)
{
    auto& windows = gcolGridLookups();
    const QString key = QString::number(iItemNo);
    frmLookup* w = windows.value(key);
    if (!w) {
        for (const auto& candidate : std::as_const(windows)) {
            if (candidate && candidate->Tag.toUpper() == strTable.toUpper()) {
                w = candidate;
                break;
            }
        }
    }
    if (!w) {
        w = new frmLookup(frmLookup::Kind::Generic, "frmGridLookup", fixedWindows().owner);
        w->Tag = strTable;
        ui::WindowRegistry::instance().add(w, "frmGridLookup");
        windows.insert(key, w);
        // A new window is filled at once. If blnLoadGrid is also true it is filled a second time,
        // and an error in that second fill does reach the caller.
        try {
            LoadGenericLookupGrid(strTable, *w);
        } catch (const AppError&) {
            // A failure of the first fill is not reported; a fill asked for below is.
        }
    }
    if (blnLoadGrid)
        LoadGenericLookupGrid(strTable, *w);
    // Title, Tag and search box are reset on every call. Tag takes the letter case of the latest
    // strTable.
    w->setWindowTitle(lookupState().gstrCurrentFieldName);
    w->Tag = strTable;
    w->txtSearch->clear();
    if (blnShow)
        showWindow(*w);
    return *w;
}

// Deleting a null pointer does nothing, so slots whose windows are already gone are passed over
// without harm.
void ResetLookupWindows()
{
    auto& f = fixedWindows();
    for (QPointer<frmLookup>* slot : {&f.histology2, &f.histology3, &f.sites}) {
        delete slot->data();
        *slot = nullptr;
    }
    for (auto& w : gcolGridLookups())
        delete w.data();
    gcolGridLookups().clear();
}

void SetLookupOwner(QWidget* owner)
{
    fixedWindows().owner = owner;
}

// Fields are numbered from 1 to FieldCount. The first* flags load each fixed list only for its
// first preloaded field; later fields only make sure the window exists.
void LoadSpecialLookups(const dataobjects::NAACCRInfo* layout, QWidget* owner)
{
    if (!layout)
        return;
    if (owner)
        SetLookupOwner(owner);
    bool first2 = true, first3 = true, firstSite = true;
    for (int i = 1; i <= layout->FieldCount(); ++i) {
        const LookupSpec spec = ParseLookupSpec(layout->LookupSpec(i));
        if (!spec.preload)
            continue;
        ui::ShowHourglass();
        if (spec.name == u"HISTOLOGY2") {
            ShowHistologyICDO2Lookup(first2, false, "Histology2");
            first2 = false;
        } else if (spec.name == u"HISTOLOGY3") {
            ShowHistologyICDO3Lookup(first3, false, "Histology3");
            first3 = false;
        } else if (spec.name == u"PRIMARYSITE") {
            ShowPrimarySiteLookup(firstSite, false, "BxSites");
            firstSite = false;
        } else if (spec.name == u"SPECIALGENERIC") {
            // A table with no window yet gets one under this field's item without a fill. The
            // ShowGridLookup call below then finds it by key and fills it, and any error there is
            // not swallowed. A table that already has a window is found by its Tag and refilled.
            bool exists = false;
            for (const auto& w : std::as_const(gcolGridLookups()))
                exists = exists || (w && w->Tag.toUpper() == spec.table.toUpper());
            if (!exists) {
                auto* w = new frmLookup(frmLookup::Kind::Generic, "frmGridLookup", fixedWindows().owner);
                w->Tag = spec.table;
                ui::WindowRegistry::instance().add(w, "frmGridLookup");
                gcolGridLookups().insert(QString::number(layout->ItemNumber(i)), w);
            }
            ShowGridLookup(spec.table, true, false, layout->ItemNumber(i));
        }
    }
}

} // namespace quendle::core
