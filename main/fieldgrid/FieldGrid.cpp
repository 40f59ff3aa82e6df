/*
 * Keeps a row-major table of cell texts and optional cell colours, with a width and an alignment
 * for each column, a height for each row, the current cell, the selection, the top row and the
 * inside height. Each mutator first checks its indices through checkRow, checkCol or cell, which
 * throw AppError. It then changes state, and calls clampPositions wherever a size or a height
 * changed, so that the positions stay inside the grid. Last it calls notify. notify forwards to a
 * single observer, or, while redraw is off, only records that something changed. setRedraw(true)
 * later reports that as one Structure change.
 */
#include "main/fieldgrid/FieldGrid.h"

#include "platform/error/AppError.h"

#include <algorithm>
#include <numeric>

namespace quendle::core {

namespace {

// Source name passed with every AppError raised in this file.
const QString kGridSource = QStringLiteral("FieldGrid");

[[noreturn]] void invalidRow()
{
    throw AppError(30009, kGridSource, QStringLiteral("Invalid Row value"));
}

[[noreturn]] void invalidCol()
{
    throw AppError(30010, kGridSource, QStringLiteral("Invalid Col value"));
}

[[noreturn]] void outOfRange()
{
    throw AppError(381, kGridSource, QStringLiteral("Subscript out of range"));
}

// A text read as a number the way the generic sort does: the whole trimmed text must read.
std::optional<double> asNumber(const QString& text)
{
    bool ok = false;
    // Both trimming and the whole-text rule matter: " 12 " reads as 12, while "12 kg" and an empty
    // text give nullopt.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

// Negative sizes become 0, and the fixed counts are clamped rather than rejected as setFixedRows
// does. For example, FieldGrid("g", 3, 2, 5, 1) ends with 3 fixed rows.
FieldGrid::FieldGrid(QString name, int rows, int cols, int fixedRows, int fixedCols) : m_name(std::move(name))
{
    resize(std::max(rows, 0), std::max(cols, 0));
    m_fixedRows = std::clamp(fixedRows, 0, m_rows);
    m_fixedCols = std::clamp(fixedCols, 0, m_cols);
    clampPositions();
}

void FieldGrid::resize(int rows, int cols)
{
    // Unchanged sizes return early, which leaves the vectors untouched. This matters for the first
    // call from 0x0 when both counts are 0.
    if (rows == m_rows && cols == m_cols)
        return;
    // Column widths and alignments do not depend on the row count, so only the cells and the
    // heights change here.
    if (cols == m_cols) {
        // Rows only: the row-major cells grow or shrink at the end (amortised for added rows).
        m_cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        m_rowHeights.resize(static_cast<std::size_t>(rows), kDefaultRowHeight);
        m_rows = rows;
        return;
    }
    // A new column count changes the stride of every row, so the overlapping rectangle is moved
    // into a fresh vector. Going from 2x3 to 2x2 moves cell (1,0) from index 3 to index 2; cells
    // outside the overlap are dropped.
    std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    const int keepRows = std::min(rows, m_rows);
    const int keepCols = std::min(cols, m_cols);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            cells[static_cast<std::size_t>(r) * cols + c] = std::move(m_cells[static_cast<std::size_t>(r) * m_cols + c]);
    m_cells = std::move(cells);
    m_colWidths.resize(static_cast<std::size_t>(cols), kDefaultColWidth);
    m_alignments.resize(static_cast<std::size_t>(cols), Alignment::General);
    m_rowHeights.resize(static_cast<std::size_t>(rows), kDefaultRowHeight);
    m_rows = rows;
    m_cols = cols;
}

// lastRow and lastCol are at least 0, so on an empty grid the positions become 0 even though no
// such cell exists.
void FieldGrid::clampPositions()
{
    // setRows and setCols can shrink the grid below the fixed counts, so those shrink first.
    m_fixedRows = std::min(m_fixedRows, m_rows);
    m_fixedCols = std::min(m_fixedCols, m_cols);
    const int lastRow = std::max(m_rows - 1, 0);
    const int lastCol = std::max(m_cols - 1, 0);
    m_row = std::clamp(m_row, 0, lastRow);
    m_rowSel = std::clamp(m_rowSel, 0, lastRow);
    m_col = std::clamp(m_col, 0, lastCol);
    m_colSel = std::clamp(m_colSel, 0, lastCol);
    const int lowestTop = std::min(m_fixedRows, lastRow);
    // The upper bound is raised to lowestTop so that std::clamp always gets lo <= hi. With 5 rows,
    // 1 fixed row and maxTopRow 3, the top row is kept in 1..3.
    m_topRow = std::clamp(m_topRow, lowestTop, std::max(lowestTop, std::min(maxTopRow(), lastRow)));
}

void FieldGrid::setRows(int rows)
{
    if (rows < 0)
        outOfRange();
    resize(rows, m_cols);
    clampPositions();
    notify(FieldGridObserver::Change::Structure);
}

void FieldGrid::setCols(int cols)
{
    if (cols < 0)
        outOfRange();
    resize(m_rows, cols);
    clampPositions();
    notify(FieldGridObserver::Change::Structure);
}

void FieldGrid::setFixedRows(int n)
{
    // Unlike checkRow, n may equal the row count, which makes every row fixed.
    if (n < 0 || n > m_rows)
        invalidRow();
    m_fixedRows = n;
    clampPositions();
    notify(FieldGridObserver::Change::Structure);
}

void FieldGrid::setFixedCols(int n)
{
    if (n < 0 || n > m_cols)
        invalidCol();
    m_fixedCols = n;
    clampPositions();
    notify(FieldGridObserver::Change::Structure);
}

void FieldGrid::checkRow(int row) const
{
    if (row < 0 || row >= m_rows)
        invalidRow();
}

void FieldGrid::checkCol(int col) const
{
    if (col < 0 || col >= m_cols)
        invalidCol();
}

// Out-of-range cell access raises 381 rather than the row or column error. text, setText and the
// colour accessors inherit that.
FieldGrid::Cell& FieldGrid::cell(int row, int col)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        outOfRange();
    return m_cells[static_cast<std::size_t>(row) * m_cols + col];
}

const FieldGrid::Cell& FieldGrid::cell(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        outOfRange();
    return m_cells[static_cast<std::size_t>(row) * m_cols + col];
}

const QString& FieldGrid::text(int row, int col) const
{
    return cell(row, col).text;
}

void FieldGrid::setText(int row, int col, const QString& text)
{
    Cell& c = cell(row, col);
    // Writing the same text sends no notification.
    if (c.text == text)
        return;
    c.text = text;
    notify(FieldGridObserver::Change::Cells, row, col, row, col);
}

void FieldGrid::addRow(const QStringList& texts)
{
    // The old row count is the index of the new row. resize then takes its rows-only path and
    // appends.
    const int r = m_rows;
    resize(m_rows + 1, m_cols);
    // Texts beyond the column count are ignored, and missing ones leave the new cells empty.
    for (int c = 0; c < m_cols && c < texts.size(); ++c)
        m_cells[static_cast<std::size_t>(r) * m_cols + c].text = texts.at(c);
    clampPositions();
    // The row count changed, so observers get a Structure change rather than a Cells change.
    notify(FieldGridObserver::Change::Structure);
}

void FieldGrid::removeRow(int row)
{
    checkRow(row);
    // With 2 rows and 1 fixed row a removal is allowed (1 >= 1); with 1 row it throws. Fixed rows
    // themselves may still be removed while enough rows remain.
    if (m_rows - 1 < m_fixedRows) // the flex grid keeps at least its fixed rows
        throw AppError(30015, kGridSource, QStringLiteral("Cannot remove last non-fixed row"));
    const auto first = m_cells.begin() + static_cast<std::ptrdiff_t>(row) * m_cols;
    // One row is exactly m_cols consecutive cells; column widths and alignments are untouched.
    m_cells.erase(first, first + m_cols);
    m_rowHeights.erase(m_rowHeights.begin() + row);
    --m_rows;
    clampPositions();
    notify(FieldGridObserver::Change::Structure);
}

void FieldGrid::setRow(int row)
{
    checkRow(row);
    // Setting the current row also collapses the row selection onto it.
    m_row = row;
    m_rowSel = row;
    notify(FieldGridObserver::Change::Position);
}

void FieldGrid::setCol(int col)
{
    checkCol(col);
    m_col = col;
    m_colSel = col;
    notify(FieldGridObserver::Change::Position);
}

void FieldGrid::setRowSel(int row)
{
    checkRow(row);
    // Only the selection end moves; the current row stays.
    m_rowSel = row;
    notify(FieldGridObserver::Change::Position);
}

void FieldGrid::setColSel(int col)
{
    checkCol(col);
    m_colSel = col;
    notify(FieldGridObserver::Change::Position);
}

// Walks up from the last row, adding heights while they fit below the fixed rows. With height
// 1000, one fixed row and five rows of 240, available is 760. Rows 4, 3 and 2 fit (720) and row 1
// would make 960, so the result is 2.
int FieldGrid::maxTopRow() const
{
    if (m_rows <= m_fixedRows)
        return m_fixedRows;
    if (m_height <= 0)
        return m_rows - 1;
    int available = m_height;
    for (int r = 0; r < m_fixedRows; ++r)
        available -= m_rowHeights[static_cast<std::size_t>(r)];
    // The smallest top row from which every remaining row fits.
    int used = 0;
    int top = m_rows;
    while (top > m_fixedRows && used + m_rowHeights[static_cast<std::size_t>(top - 1)] <= available) {
        --top;
        used += m_rowHeights[static_cast<std::size_t>(top)];
    }
    // If even the last row is taller than the space left, top stays at m_rows and the last row is
    // returned.
    return std::min(top, m_rows - 1);
}

void FieldGrid::setTopRow(int row)
{
    // The range is FixedRows to maxTopRow, so fixed rows can never be the top row.
    if (row < m_fixedRows || row >= m_rows || row > maxTopRow())
        invalidRow();
    m_topRow = row;
    notify(FieldGridObserver::Change::Position);
}

void FieldGrid::setHeight(int twips)
{
    // A negative height becomes 0, which switches maxTopRow to its no-height rule; the top row is
    // re-clamped because maxTopRow may have dropped.
    m_height = std::max(twips, 0);
    clampPositions();
    notify(FieldGridObserver::Change::Position);
}

int FieldGrid::colWidth(int col) const
{
    checkCol(col);
    return m_colWidths[static_cast<std::size_t>(col)];
}

void FieldGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // Negative widths are stored as 0. Widths do not affect the top row, so positions are not
    // re-clamped.
    m_colWidths[static_cast<std::size_t>(col)] = std::max(twips, 0);
    notify(FieldGridObserver::Change::Geometry);
}

FieldGrid::Alignment FieldGrid::colAlignment(int col) const
{
    checkCol(col);
    return m_alignments[static_cast<std::size_t>(col)];
}

void FieldGrid::setColAlignment(int col, Alignment alignment)
{
    checkCol(col);
    m_alignments[static_cast<std::size_t>(col)] = alignment;
    notify(FieldGridObserver::Change::Geometry);
}

int FieldGrid::rowHeight(int row) const
{
    checkRow(row);
    return m_rowHeights[static_cast<std::size_t>(row)];
}

void FieldGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    m_rowHeights[static_cast<std::size_t>(row)] = std::max(twips, 0);
    // A row height changes how many rows fit, so maxTopRow and with it the top row may change.
    clampPositions();
    notify(FieldGridObserver::Change::Geometry);
}

// Fixed rows sit at the sum of the heights above them. Other rows are offset from the top row.
// With one fixed row, heights of 240 and top row 3: row 4 is at 480, row 2 at 0 and row 1 at -240.
int FieldGrid::rowPos(int row) const
{
    checkRow(row);
    const auto h = [this](int r) { return m_rowHeights[static_cast<std::size_t>(r)]; };
    int pos = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            pos += h(r);
        return pos;
    }
    for (int r = 0; r < m_fixedRows; ++r)
        pos += h(r);
    if (row >= m_topRow) {
        for (int r = m_topRow; r < row; ++r)
            pos += h(r);
    } else {
        for (int r = row; r < m_topRow; ++r)
            pos -= h(r);
    }
    return pos;
}

int FieldGrid::colPos(int col) const
{
    checkCol(col);
    // Columns do not scroll: this is the plain sum of the widths before col, and hidden zero-width
    // columns add nothing.
    return std::accumulate(m_colWidths.begin(), m_colWidths.begin() + col, 0);
}

void FieldGrid::setBackColor(std::uint32_t c)
{
    m_backColor = c;
    // A grid colour can affect every cell, so it is reported as a whole-grid Geometry change.
    notify(FieldGridObserver::Change::Geometry);
}

void FieldGrid::setForeColor(std::uint32_t c)
{
    m_foreColor = c;
    notify(FieldGridObserver::Change::Geometry);
}

void FieldGrid::setBackColorSel(std::uint32_t c)
{
    m_backColorSel = c;
    notify(FieldGridObserver::Change::Geometry);
}

void FieldGrid::setForeColorSel(std::uint32_t c)
{
    m_foreColorSel = c;
    notify(FieldGridObserver::Change::Geometry);
}

std::optional<std::uint32_t> FieldGrid::cellBackColor(int row, int col) const
{
    return cell(row, col).back;
}

std::optional<std::uint32_t> FieldGrid::cellForeColor(int row, int col) const
{
    return cell(row, col).fore;
}

void FieldGrid::setCellBackColor(int row, int col, std::uint32_t c)
{
    cell(row, col).back = c;
    notify(FieldGridObserver::Change::Cells, row, col, row, col);
}

void FieldGrid::setCellForeColor(int row, int col, std::uint32_t c)
{
    cell(row, col).fore = c;
    notify(FieldGridObserver::Change::Cells, row, col, row, col);
}

// Falls back to the grid colour; the selection colours are not taken into account here.
std::uint32_t FieldGrid::effectiveBackColor(int row, int col) const
{
    return cell(row, col).back.value_or(m_backColor);
}

std::uint32_t FieldGrid::effectiveForeColor(int row, int col) const
{
    return cell(row, col).fore.value_or(m_foreColor);
}

void FieldGrid::sortRows(int firstRow, int lastRow, int col, SortOrder order)
{
    checkCol(col);
    // The bounds may be given in either order, and both must be existing rows. Fixed rows are not
    // excluded, so a range that includes row 0 sorts the header too.
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    checkRow(firstRow);
    checkRow(lastRow);

    const auto key = [&](int r) -> const QString& { return m_cells[static_cast<std::size_t>(r) * m_cols + col].text; };
    // a < b in ascending order.
    const auto less = [order](const QString& a, const QString& b) {
        switch (order) {
        case SortOrder::GenericAscending:
        // A number is compared numerically only against another number, so "9" < "10". Mixed pairs
        // fall back to text, where "10x" sorts before "9".
        case SortOrder::GenericDescending: {
            const auto na = asNumber(a);
            const auto nb = asNumber(b);
            if (na && nb)
                return *na < *nb;
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
        case SortOrder::NumericAscending:
        case SortOrder::NumericDescending:
            // Unreadable texts count as 0, so "abc" ties with "0" and keeps its original place.
            return asNumber(a).value_or(0) < asNumber(b).value_or(0);
        case SortOrder::StringNoCaseAscending:
        case SortOrder::StringNoCaseDescending:
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        case SortOrder::StringAscending:
        case SortOrder::StringDescending:
            return QString::compare(a, b, Qt::CaseSensitive) < 0;
        }
        // Reached only for a value outside the listed orders. Every pair is then equal and the
        // rows keep their order.
        return false;
    };
    const bool descending = order == SortOrder::GenericDescending || order == SortOrder::NumericDescending ||
                            order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;

    // Row indices firstRow..lastRow are sorted, not the cells themselves.
    std::vector<int> order_(static_cast<std::size_t>(lastRow - firstRow + 1));
    std::iota(order_.begin(), order_.end(), firstRow);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        // Descending swaps the arguments instead of negating the result. Equal keys stay equal,
        // and stable_sort keeps their original order in both directions.
        return descending ? less(key(b), key(a)) : less(key(a), key(b));
    });

    // Whole rows are gathered into a buffer first, since moving them in place would overwrite rows
    // not yet read. Cell colours and the row height travel with the text.
    std::vector<Cell> moved;
    std::vector<int> heights;
    moved.reserve(order_.size() * static_cast<std::size_t>(m_cols));
    for (int r : order_) {
        for (int c = 0; c < m_cols; ++c)
            moved.push_back(std::move(m_cells[static_cast<std::size_t>(r) * m_cols + c]));
        heights.push_back(m_rowHeights[static_cast<std::size_t>(r)]);
    }
    std::move(moved.begin(), moved.end(), m_cells.begin() + static_cast<std::ptrdiff_t>(firstRow) * m_cols);
    std::copy(heights.begin(), heights.end(), m_rowHeights.begin() + firstRow);
    // The current row and selection keep their indices and so may now point at different data.
    notify(FieldGridObserver::Change::Cells, firstRow, 0, lastRow, m_cols - 1);
}

int FieldGrid::findRow(int col, const QString& text, int from, Qt::CaseSensitivity cs) const
{
    checkCol(col);
    // A negative start begins at row 0, and a start past the last row returns -1. Only whole-text
    // equality matches.
    for (int r = std::max(from, 0); r < m_rows; ++r) {
        if (QString::compare(m_cells[static_cast<std::size_t>(r) * m_cols + col].text, text, cs) == 0)
            return r;
    }
    return -1;
}

void FieldGrid::setRedraw(bool on)
{
    m_redraw = on;
    // The kinds and rectangles of the gathered changes were not kept, so they are reported as one
    // Structure change. Turning redraw on with nothing pending sends nothing.
    if (on && m_pendingChange) {
        m_pendingChange = false;
        notify(FieldGridObserver::Change::Structure);
    }
}

void FieldGrid::refresh()
{
    // On an empty grid the rectangle is 0..-1, which receivers must treat as empty.
    notify(FieldGridObserver::Change::Cells, 0, 0, m_rows - 1, m_cols - 1);
}

void FieldGrid::notify(FieldGridObserver::Change change, int top, int left, int bottom, int right)
{
    // Without an observer, changes are dropped and not marked pending, so an observer attached
    // later hears nothing about them.
    if (!m_observer)
        return;
    if (!m_redraw) {
        m_pendingChange = true;
        return;
    }
    m_observer->gridChanged(change, top, left, bottom, right);
}

} // namespace quendle::core
