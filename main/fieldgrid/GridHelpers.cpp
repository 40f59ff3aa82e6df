/*
 * Helpers shared by the case windows' field grids. The program-wide grid state and the registry of
 * case windows live in function-local statics. Field grids are built from a dictionary through
 * callbacks, and two field grids are compared into matched and unmatched grids. Other helpers find
 * a row by item number and hand it to the registered window, mark and colour rows, move list
 * items, and decide whether two slots may be compared or interchanged. Bulk edits turn redraw off
 * through a scoped guard that restores the earlier flag on every exit, exceptions included.
 * FindInGrids reads giActiveCaseForm and the registry, so a window is reached only once it has
 * registered through SetCaseGridWindow.
 */
#include "main/fieldgrid/GridHelpers.h"

#include "main/core/FieldHelpers.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QHash>
#include <QListWidget>
#include <cmath>
#include <map>

namespace quendle::core {

namespace {

// Built on first use and never replaced: resetGridState assigns a fresh default into this same
// object, so references already taken from gridState() stay valid.
GridState& stateInstance()
{
    static GridState state;
    return state;
}

// Keyed by case form; registering a second window for the same form replaces the first.
std::map<int, CaseGridWindow*>& caseWindows()
{
    static std::map<int, CaseGridWindow*> windows;
    return windows;
}

// Turns redraw back on however the work ends.
class RedrawOff {
public:
    // The flag read here is what the destructor puts back, so a guard nested inside another
    // restores false and the outer one restores the original value.
    explicit RedrawOff(FieldGrid& grid) : m_grid(grid), m_was(grid.redraw()) { m_grid.setRedraw(false); }
    ~RedrawOff() { m_grid.setRedraw(m_was); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    FieldGrid& m_grid;
    bool m_was;
};

// Runs a step whose failure is passed over.
template <class F>
bool tryStep(F&& step)
{
    // Only exceptions derived from std::exception are passed over; anything else still reaches the
    // caller.
    try {
        step();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const QString& slotEntry(const std::array<QString, 4>& entries, int slot)
{
    // The slot must index one of the four entries; -1 or 4 throws SubscriptOutOfRange under the
    // name CheckInterchange.
    if (slot < 0 || slot >= static_cast<int>(entries.size()))
        throw AppError(errnum::SubscriptOutOfRange, QStringLiteral("CheckInterchange"), QStringLiteral("Subscript out of range"));
    return entries[static_cast<std::size_t>(slot)];
}

void refuse(ui::Prompter& prompter, const QString& text)
{
    prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Interchange"));
}

bool isPatientTumorPair(const QString& a, const QString& b)
{
    // Order does not matter: ("P","M") and ("M","P") both count.
    return (a == QLatin1String("P") && b == QLatin1String("M")) || (a == QLatin1String("M") && b == QLatin1String("P"));
}

} // namespace

GridState& gridState()
{
    return stateInstance();
}

void resetGridState()
{
    stateInstance() = GridState{};
}

void SetCaseGridWindow(int caseForm, CaseGridWindow* window)
{
    if (window)
        caseWindows()[caseForm] = window;
    else
        caseWindows().erase(caseForm);
}

CaseGridWindow* caseGridWindow(int caseForm)
{
    const auto it = caseWindows().find(caseForm);
    return it == caseWindows().end() ? nullptr : it->second;
}

void SetUpFieldGrid(FieldGrid& grid, bool allFields, int fieldCount, const std::function<bool(int)>& inKind,
                    const std::function<QString(int)>& promptKind, const std::function<QString(int)>& fieldName,
                    const std::function<QString(int)>& itemNumber)
{
    namespace C = FieldGridColumn;
    RedrawOff quiet(grid);
    const GridState& state = gridState();

    grid.setCols(C::Count);
    // Cutting to the header first drops every old field row, so the rows grown next come back
    // empty; a negative fieldCount still leaves the header row.
    grid.setRows(1); // the field rows start empty: no value of an earlier record stays behind
    // Room for every field; the count is cut to the rows written at the end.
    grid.setRows(std::max(fieldCount, 0) + 1);
    grid.setRow(0);
    // Only the name and value columns get a visible width; the four hidden columns are one twip
    // wide.
    const int widths[C::Count] = {kFieldNameColWidth, kFieldValueColWidth, kHiddenColWidth,
                                  kHiddenColWidth,    kHiddenColWidth,     kHiddenColWidth};
    for (int c = 0; c < C::Count; ++c) {
        grid.setColWidth(c, widths[c]);
        grid.setText(0, c, QString());
    }
    grid.setText(0, C::Name, QString::fromUtf16(kFieldTitleHeader));
    grid.setText(0, C::Value, QString::fromUtf16(kFieldValueHeader));

    // r is the next grid row to write, row 0 being the header. If only fields 1 and 3 pass, rows 1
    // and 2 are written, r ends at 3 and the grid is cut to 3 rows.
    int r = 1;
    for (int i = 1; i <= fieldCount; ++i) {
        if (!inKind(i))
            continue;
        // gblnFieldInView has 501 entries, so fields past kMaxFieldInView show only with
        // allFields; the bound test comes first to keep the index in range.
        if (!allFields && (i > kMaxFieldInView || !state.gblnFieldInView[static_cast<std::size_t>(i)]))
            continue;
        if (!IsGridPromptKind(promptKind(i)))
            continue;
        grid.setText(r, C::Name, fieldName(i));
        grid.setText(r, C::Item, itemNumber(i));
        grid.setText(r, C::Index, QString::number(i));
        grid.setText(r, C::Changed, QStringLiteral("0"));
        grid.setText(r, C::Marked, QString());
        ++r;
    }

    // The fixed row and column are set after the cut; with no field passing, the grid is the
    // header row alone.
    grid.setRows(r);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    grid.setColAlignment(C::Value, FieldGrid::Alignment::Left);
}

void LoadCompareGrid(const FieldGrid& first, const FieldGrid& second, FieldGrid& matched, FieldGrid& unmatched,
                     QStringList& missing, const CompareFieldInfo& info, const std::function<void(int percent)>& progress)
{
    namespace C = FieldGridColumn;
    // The first row of the second grid for each dictionary index: one pass instead of a search per row.
    QHash<int, int> secondRows;
    // The first row wins for a repeated index; rows whose index does not parse are skipped here,
    // whereas in the first grid they throw TypeMismatch.
    for (int j = 1; j < second.rows(); ++j) {
        bool ok = false;
        const int index = second.text(j, C::Index).trimmed().toInt(&ok);
        if (ok && !secondRows.contains(index))
            secondRows.insert(index, j);
    }

    RedrawOff quietMatched(matched);
    RedrawOff quietUnmatched(unmatched);
    // With only a header row in the first grid, the loop never runs, so progress is never called
    // and the division by last never happens. With four field rows, progress gets 25, 50, 75, 100.
    const int last = first.rows() - 1;
    for (int i = 1; i <= last; ++i) {
        bool ok = false;
        const int index = first.text(i, C::Index).trimmed().toInt(&ok);
        if (!ok)
            throw AppError(errnum::TypeMismatch, QStringLiteral("LoadCompareGrid"), QStringLiteral("Type mismatch"));
        const auto found = secondRows.constFind(index);
        if (found != secondRows.constEnd()) {
            const QString a = TrimBlanks(first.text(i, C::Value));
            const QString b = TrimBlanks(second.text(*found, C::Value));
            // Emptiness and equality are judged after TrimBlanks; equality is exact, so "abc" and
            // "ABC" go to unmatched.
            if (a.isEmpty() && b.isEmpty()) {
                missing.append(info.fieldTitle(index));
            } else {
                FieldGrid& target = (a == b) ? matched : unmatched;
                // The row's cells follow CompareGridColumn order: name, first value, second value,
                // title, item.
                target.addRow({info.fieldName(index), a, b, info.fieldTitle(index), info.itemNumber(index)});
            }
        }
        if (progress)
            progress(static_cast<int>(std::nearbyint(100.0 * i / last)));
    }

    for (FieldGrid* result : {&matched, &unmatched}) {
        // Only a result that gained rows past its first gets the fixed row and column.
        if (result->rows() > 1) {
            result->setFixedRows(1);
            result->setFixedCols(1);
        }
    }
}

bool FindInGrids(FieldGrid& grid, const QString& itemNumber)
{
    namespace C = FieldGridColumn;
    GridState& state = gridState();

    // Each grid call is wrapped alone, so one failing setter skips only that step.
    tryStep([&] { grid.setCol(C::Item); });
    const int rows = grid.rows();
    for (int r = 1; r < rows; ++r) {
        tryStep([&] { grid.setRow(r); });
        bool equal = false;
        tryStep([&] { equal = grid.text(r, C::Item) == itemNumber; });
        if (!equal)
            continue;
        // When the found row cannot become the top row, the top row falls back to 6 rows before
        // the end for case form 2 and 8 otherwise.
        if (!tryStep([&] { grid.setTopRow(r); }))
            tryStep([&] { grid.setTopRow(rows - (state.giActiveCaseForm == 2 ? 6 : 8)); });
        tryStep([&] { grid.setRow(r); });
        tryStep([&] { grid.setRowSel(r); });
        break;
    }

    bool found = false;
    // Found is judged from the grid's current row, not from the loop; without a match the loop's
    // setRow left the grid on the last row tried.
    tryStep([&] { found = grid.row() >= 1 && grid.text(grid.row(), C::Item) == itemNumber; });
    if (!found)
        return false;

    tryStep([&] { grid.setCol(C::Value); });
    const QString& name = grid.name();
    // Only these three names, and grdPending for form 2, reach the window's mouse-down handling.
    const bool caseGrid = name == QLatin1String("GridNum1") || name == QLatin1String("GridNum2") ||
                          name == QLatin1String("GridNum3");
    switch (state.giActiveCaseForm) {
    case 1:
        if (CaseGridWindow* window = caseGridWindow(1)) {
            if (caseGrid)
                tryStep([&] { window->GridMouseDown(name); });
            // For form 1 the detail panel is hidden whenever the window is registered, whatever
            // the grid's name.
            tryStep([&] { window->HideDetailPanel(); });
        }
        break;
    case 2:
        if (CaseGridWindow* window = caseGridWindow(2)) {
            if (caseGrid || name == QLatin1String("grdPending"))
                tryStep([&] { window->GridMouseDown(name); });
        }
        break;
    default:
        break;
    }
    return true;
}

void SelectRows(FieldGrid& grid, int shift, int row, int anchorRow, ui::Prompter& prompter)
{
    namespace C = FieldGridColumn;
    try {
        const int last = grid.rows() - 1;
        // Valid rows run from 1 to last; the anchor is checked only for shift 1, the only state
        // that reads it.
        const auto checkRow = [&](int r) {
            if (r < 1 || r > last)
                throw AppError(30009, QStringLiteral("SelectRows"), QStringLiteral("Invalid Row value"));
        };
        checkRow(row);
        if (shift == 1)
            checkRow(anchorRow);

        // The guard lives inside the try, so on an AppError redraw is restored before the message
        // box shows.
        RedrawOff quiet(grid);
        const QString mark = QStringLiteral("X");
        switch (shift) {
        case 0:
            for (int r = 1; r <= last; ++r)
                grid.setText(r, C::Marked, r == row ? mark : QString());
            break;
        case 1:
            // Inclusive in either direction: row 7 with anchor 3 marks rows 3 to 7, and marks made
            // earlier elsewhere stay.
            for (int r = std::min(row, anchorRow); r <= std::max(row, anchorRow); ++r)
                grid.setText(r, C::Marked, mark);
            break;
        case 2:
            grid.setText(row, C::Marked, grid.text(row, C::Marked) == mark ? QString() : mark);
            break;
        default:
            break;
        }
        // Colours are repainted for every row from the Marked column, so marks from earlier calls
        // keep their selection colours.
        for (int r = 1; r <= last; ++r) {
            const bool marked = grid.text(r, C::Marked) == mark;
            grid.setCellBackColor(r, C::Value, marked ? grid.backColorSel() : grid.backColor());
            grid.setCellForeColor(r, C::Value, marked ? grid.foreColorSel() : grid.foreColor());
        }
        grid.refresh();
        grid.setRow(row);
    } catch (const AppError& e) {
        prompter.msgBox(QStringLiteral("Error occurred in SelectRows.\nMessage: ") + e.description() + QStringLiteral("(") +
                            QString::number(e.number()) + QStringLiteral(")"),
                        ui::Buttons::OK, ui::Icon::Critical, QString::fromUtf16(ui::kApplicationTitle));
    }
}

void SelectRows(FieldGrid& grid, int shift, int row, int anchorRow)
{
    SelectRows(grid, shift, row, anchorRow, ui::prompter());
}

void SetGridRowColors(FieldGrid& grid, std::uint32_t backColor, std::uint32_t foreColor)
{
    // The current row is put back once redraw is on again and the grid refreshed.
    const int current = grid.row();
    {
        RedrawOff quiet(grid);
        for (int r = 1; r < grid.rows(); ++r) {
            grid.setCellBackColor(r, FieldGridColumn::Value, backColor);
            grid.setCellForeColor(r, FieldGridColumn::Value, foreColor);
        }
    }
    grid.refresh();
    grid.setRow(current);
}

void ResetGridColors(FieldGrid& grid)
{
    {
        RedrawOff quiet(grid);
        for (int r = 1; r < grid.rows(); ++r) {
            grid.setCellBackColor(r, FieldGridColumn::Value, grid.backColor());
            grid.setCellForeColor(r, FieldGridColumn::Value, grid.foreColor());
        }
    }
    grid.refresh();
    // A grid with only the header row keeps its current row.
    if (grid.rows() > 1)
        grid.setRow(grid.rows() - 1);
}

void ScrollGridRowIntoView(FieldGrid& grid, OverlayPlace& overlay)
{
    if (grid.rows() < 2)
        return;
    // The counter is shared by all four steps: the first AppError is passed over and the second is
    // rethrown; other exception types pass straight through.
    int failures = 0;
    const auto step = [&](auto&& fn) {
        try {
            fn();
        } catch (const AppError&) {
            if (++failures > 1)
                throw;
        }
    };
    step([&] { grid.setCol(FieldGridColumn::Value); });
    step([&] {
        const int row = grid.row();
        if (grid.height() <= 0)
            return; // nothing known of the grid's size: nothing to scroll
        // Ends when the row fits, or the top row can move no further (a row taller than the grid).
        while (grid.rowPos(row) + grid.rowHeight(row) > grid.height()) {
            // Once the row is the top row, or the top row reaches maxTopRow, scrolling cannot
            // help.
            if (grid.topRow() >= row || grid.topRow() >= grid.maxTopRow())
                break;
            grid.setTopRow(grid.topRow() + 1);
        }
    });
    // Both offsets add to where the caller put the overlay, so it must start at the grid's origin;
    // it is shown even after one step failed.
    step([&] { overlay.top += grid.rowPos(grid.row()); });
    step([&] { overlay.left += grid.colPos(FieldGridColumn::Value); });
    overlay.visible = true;
}

void ClearGrid(FieldGrid& grid)
{
    // Rows and columns are cut first so that cell (0, 0) exists when it becomes current.
    grid.setCols(1);
    grid.setRows(1);
    grid.setRow(0);
    grid.setCol(0);
    grid.setCurrentText(QString());
}

void AdoptGrid(const FieldGrid& from, FieldGrid& to)
{
    to.setRedraw(false);
    // Fixed counts are zeroed while every cell is written, then set to from's counts; redraw ends
    // on whatever it was before.
    to.setFixedRows(0);
    to.setFixedCols(0);
    to.setRows(from.rows());
    to.setCols(from.cols());
    for (int c = 0; c < from.cols(); ++c) {
        to.setColWidth(c, from.colWidth(c));
        to.setColAlignment(c, from.colAlignment(c));
        for (int r = 0; r < from.rows(); ++r)
            to.setText(r, c, from.text(r, c));
    }
    to.setFixedRows(from.fixedRows());
    to.setFixedCols(from.fixedCols());
    to.setBackColor(from.backColor());
    to.setForeColor(from.foreColor());
    to.setRedraw(true);
}

void MoveListItem(QListWidget* source, QListWidget* target, int position)
{
    if (!source || !target)
        return;
    const int selected = source->currentRow();
    if (selected < 0)
        return;
    const QString text = source->item(selected)->text();
    const QVariant data = source->item(selected)->data(Qt::UserRole);

    // Two lists with the same non-empty objectName count as one list.
    const bool sameList = source == target ||
                          (!source->objectName().isEmpty() && source->objectName() == target->objectName());
    if (sameList) {
        if (position < 0 || position == selected)
            return;
        QListWidgetItem* item = source->takeItem(selected);
        // Taking the item shifts later indices down by one: with selected 2 and position 5, the
        // item goes to 4, clamped to the count.
        int at = selected < position ? position - 1 : position;
        at = std::min(at, source->count());
        source->insertItem(at, item);
        source->setCurrentRow(at);
        return;
    }

    // Across lists the item is rebuilt, carrying only its text and its UserRole data.
    delete source->takeItem(selected);
    auto* moved = new QListWidgetItem;
    moved->setData(Qt::UserRole, data);
    if (position >= 0) {
        moved->setText(text);
        const int at = std::min(position, target->count());
        target->insertItem(at, moved);
        target->setCurrentRow(at);
    } else {
        // With no position, the text is cut at its first tab and the item goes before the first
        // item whose UserRole number is larger, or at the end; the target's current row is left as
        // it was.
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        moved->setText(tab >= 0 ? text.left(tab) : text);
        const qlonglong own = data.toLongLong();
        int at = target->count();
        for (int k = 0; k < target->count(); ++k) {
            if (target->item(k)->data(Qt::UserRole).toLongLong() > own) {
                at = k;
                break;
            }
        }
        target->insertItem(at, moved);
    }

    // The source's selection stays at the same index, or its last item when that index is gone.
    if (source->count() > 0)
        source->setCurrentRow(std::min(selected, source->count() - 1));
}

bool CheckComparison(int firstSlot, int secondSlot, const QString& firstType, const QString& secondType,
                     ui::Prompter& prompter)
{
    // Slot 0 and a slot paired with itself are refused.
    if (firstSlot == 0 || firstSlot == secondSlot) {
        refuse(prompter, QStringLiteral("Comparison not applicable."));
        return false;
    }
    if (isPatientTumorPair(firstType, secondType)) {
        refuse(prompter,
               QStringLiteral("Comparison between Patient Summary and Tumor Summary is prohibited.  Comparison Denied."));
        return false;
    }
    return true;
}

bool CheckComparison(int firstSlot, int secondSlot, const QString& firstType, const QString& secondType)
{
    return CheckComparison(firstSlot, secondSlot, firstType, secondType, ui::prompter());
}

bool CheckInterchange(int sourceSlot, int targetSlot, const QString& sourceType, const QString& targetType,
                      RowSource& db, ui::Prompter& prompter)
{
    if (sourceSlot == 0 || sourceSlot == targetSlot) {
        refuse(prompter, QStringLiteral("Interchange not applicable."));
        return false;
    }
    // An abstract source may go to any target without a query except an "M" target, which is
    // checked against the database.
    if (sourceType == QLatin1String("A")) {
        if (targetType != QLatin1String("M"))
            return true;
        const GridState& state = gridState();
        const QString& absKey = slotEntry(state.gstrGridKey, sourceSlot);
        const QString& tumorKey = slotEntry(state.gstrGridKey, targetSlot);
        bool numeric = false;
        // The key is bound as a number when it parses, else as its text.
        const qlonglong absRefId = absKey.trimmed().toLongLong(&numeric);
        const RowSet result = db.select(QStringLiteral("select seqnumcentr from abstracts where absrefid = ?"),
                                        {numeric ? QVariant(absRefId) : QVariant(absKey)});
        if (result.rows.empty() || result.rows.front().empty())
            throw AppError(errnum::NoCurrentRecord, QStringLiteral("CheckInterchange"),
                           QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                          "Requested operation requires a current record."));
        const std::optional<QString>& seq = result.rows.front().front();
        // An abstract of no tumour (no sequence number) is not attached to the target either.
        if (seq && *seq == tumorKey)
            return true;
        return prompter.msgBox(QStringLiteral("You are trying to transfer values from an Abstract that is not "
                                              "attached to the target tumor. Are you sure you want to do the transfer?"),
                               ui::Buttons::YesNo, ui::Icon::None, QString::fromUtf16(ui::kApplicationTitle)) ==
               ui::Answer::Yes;
    }
    // For a non-abstract source, an "A" target is refused, the same type is allowed, and any other
    // pair of differing types is refused.
    if (targetType == QLatin1String("A")) {
        refuse(prompter, QStringLiteral("Data transfer to hospital submitted abstract from consolidated records is "
                                        "prohibited.  Transfer Denied."));
        return false;
    }
    if (sourceType == targetType)
        return true;
    refuse(prompter,
           QStringLiteral("Data transfer between Patient Summary and Tumor Summary is prohibited.  Transfer Denied."));
    return false;
}

} // namespace quendle::core
