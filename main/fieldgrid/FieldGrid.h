#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::core {

// Receives the changes of a FieldGrid (the Qt binding listens through it).
class FieldGridObserver {
public:
    enum class Change {
        Structure,   // rows, columns or fixed rows/columns; anything may have changed
        Cells,       // texts or cell colours inside the given rectangle
        Geometry,    // column widths, row heights, alignments, grid colours
        Position,    // current cell, selection or top row
    };
    virtual ~FieldGridObserver() = default;
    virtual void gridChanged(Change change, int top, int left, int bottom, int right) = 0;
};

// A grid of texts in the manner of the flex grids the case windows use: rows and columns
// counted from 0, row 0 the header, the first FixedRows rows and FixedCols columns fixed.
// Widths and heights are in twips, colours are Windows colour values (blue, green, red).
// The current cell, the selection and the top row follow the flex grid's rules; a row or
// column outside the grid raises AppError (30009 "Invalid Row value", 30010 "Invalid Col
// value", 381 "Subscript out of range"), so that callers can skip a failing step.
//
// Plain class, no window: tests use it directly; FieldGridView shows one.
class FieldGrid {
public:
    enum class Alignment { Left, Center, Right, General };
    // The flex grid's sort orders (1 to 8).
    enum class SortOrder {
        GenericAscending = 1,   // numbers as numbers, other text as text ignoring case
        GenericDescending,
        NumericAscending,       // texts read as numbers (unreadable: 0)
        NumericDescending,
        StringNoCaseAscending,
        StringNoCaseDescending,
        StringAscending,        // letter case counts
        StringDescending,
    };

    static constexpr int kDefaultColWidth = 960;
    static constexpr int kDefaultRowHeight = 240;
    static constexpr std::uint32_t kWhite = 0xFFFFFF;
    static constexpr std::uint32_t kBlack = 0x000000;
    static constexpr std::uint32_t kHighlight = 0x8D2408;   // the system highlight (dark blue)
    static constexpr std::uint32_t kHighlightText = 0xFFFFFF;

    explicit FieldGrid(QString name = {}, int rows = 2, int cols = 2, int fixedRows = 1, int fixedCols = 1);

    // The control's name ("GridNum1", "grdPending", ...); some helpers act by name.
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // New rows and columns are empty; texts of rows and columns that stay are kept. Fixed
    // counts shrink with the grid; the current cell and selection move back inside it.
    void setRows(int rows);
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    // At most the number of rows (columns); more raises AppError.
    void setFixedRows(int n);
    void setFixedCols(int n);

    // TextMatrix.
    const QString& text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // The current cell's text (Text).
    const QString& currentText() const { return text(m_row, m_col); }
    void setCurrentText(const QString& text) { setText(m_row, m_col, text); }
    // Appends a row (AddItem): the texts fill the columns from 0, extra texts are dropped.
    void addRow(const QStringList& texts);
    // Removes a row (RemoveItem); rows after it move up.
    void removeRow(int row);

    // Current cell and selection (Row, Col, RowSel, ColSel). Setting Row or Col also sets
    // RowSel or ColSel to it, as the flex grid does.
    int row() const { return m_row; }
    int col() const { return m_col; }
    void setRow(int row);
    void setCol(int col);
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }
    void setRowSel(int row);
    void setColSel(int col);

    // Scrolling: TopRow is the first non-fixed row shown. It may run from FixedRows to the last
    // top row (maxTopRow); beyond that it raises AppError 30009. With no height known (0) every
    // non-fixed row may be the top row.
    int topRow() const { return m_topRow; }
    void setTopRow(int row);
    int maxTopRow() const;
    // The grid's inside height (twips): the space the rows are drawn in.
    int height() const { return m_height; }
    void setHeight(int twips);

    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    Alignment colAlignment(int col) const;
    void setColAlignment(int col, Alignment alignment);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);
    // Where a row (column) starts, from the grid's top (left) edge, as scrolled now: the fixed
    // rows first, then the rows from TopRow. A row scrolled above the top has a negative position.
    int rowPos(int row) const;
    int colPos(int col) const;

    // Grid colours.
    std::uint32_t backColor() const { return m_backColor; }
    std::uint32_t foreColor() const { return m_foreColor; }
    std::uint32_t backColorSel() const { return m_backColorSel; }
    std::uint32_t foreColorSel() const { return m_foreColorSel; }
    void setBackColor(std::uint32_t c);
    void setForeColor(std::uint32_t c);
    void setBackColorSel(std::uint32_t c);
    void setForeColorSel(std::uint32_t c);
    // A cell's own colours; none means the grid's colours.
    std::optional<std::uint32_t> cellBackColor(int row, int col) const;
    std::optional<std::uint32_t> cellForeColor(int row, int col) const;
    void setCellBackColor(int row, int col, std::uint32_t c);
    void setCellForeColor(int row, int col, std::uint32_t c);
    // The colours a cell is drawn in (its own, else the grid's).
    std::uint32_t effectiveBackColor(int row, int col) const;
    std::uint32_t effectiveForeColor(int row, int col) const;

    // Sorts rows first..last by the texts of one column (stable).
    void sortRows(int firstRow, int lastRow, int col, SortOrder order);

    // The first row from `from` to the last whose text in col equals text; -1 when none.
    int findRow(int col, const QString& text, int from = 1, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // Redraw off gathers changes; turning it on again tells the observer once.
    bool redraw() const { return m_redraw; }
    void setRedraw(bool on);
    // Repaint now (Refresh).
    void refresh();

    void setObserver(FieldGridObserver* observer) { m_observer = observer; }

private:
    struct Cell {
        QString text;
        std::optional<std::uint32_t> back;
        std::optional<std::uint32_t> fore;
    };

    Cell& cell(int row, int col);
    const Cell& cell(int row, int col) const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void resize(int rows, int cols);
    void clampPositions();
    void notify(FieldGridObserver::Change change, int top = 0, int left = 0, int bottom = -1, int right = -1);

    QString m_name;
    int m_rows = 0;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    std::vector<Cell> m_cells; // row-major
    std::vector<int> m_colWidths;
    std::vector<Alignment> m_alignments;
    std::vector<int> m_rowHeights;
    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_topRow = 0;
    int m_height = 0;
    std::uint32_t m_backColor = kWhite;
    std::uint32_t m_foreColor = kBlack;
    std::uint32_t m_backColorSel = kHighlight;
    std::uint32_t m_foreColorSel = kHighlightText;
    bool m_redraw = true;
    bool m_pendingChange = false;
    FieldGridObserver* m_observer = nullptr;
};

} // namespace quendle::core
