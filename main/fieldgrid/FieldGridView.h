#pragma once

#include "main/fieldgrid/FieldGrid.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <map>

namespace quendle::core {

struct OverlayPlace;

// Shows a FieldGrid through Qt's model/view: a fixed row 0 becomes the column header, fixed
// columns are shaded and not selectable, and cell colours, alignments and texts come from the
// grid. Changes of the grid reach the view through the grid's observer.
class FieldGridTableModel : public QAbstractTableModel, private FieldGridObserver {
    Q_OBJECT
public:
    explicit FieldGridTableModel(FieldGrid& grid, QObject* parent = nullptr);
    ~FieldGridTableModel() override;

    FieldGrid& grid() { return m_grid; }
    const FieldGrid& grid() const { return m_grid; }

    // 1 when row 0 shows as the header (the grid has a fixed row), else 0.
    int headerRows() const { return m_grid.fixedRows() > 0 ? 1 : 0; }
    int gridRow(int modelRow) const { return modelRow + headerRows(); }
    int modelRow(int gridRow) const { return gridRow - headerRows(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Widths, heights, alignments or the grid's colours changed.
    void geometryChanged();
    // The current cell, the selection or the top row changed.
    void positionChanged();

private:
    void gridChanged(Change change, int top, int left, int bottom, int right) override;

    FieldGrid& m_grid;
};

// Keeps the shown columns of a table view as wide as their texts (the header's included), as
// item views fit their contents, the last shown column also taking the room left beside them. A
// width the user drags a column to is kept. widthChanged hears every width set here or dragged.
class ColumnFitter : public QObject {
public:
    using WidthChanged = std::function<void(int column, int pixels)>;
    ColumnFitter(QTableView* view, WidthChanged widthChanged = {});

    // Every shown column fitted again (after columns were hidden or shown, or the texts reloaded).
    void fit();
    // The width a column's texts need, in pixels.
    int textWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void widen(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void fillLast();
    void setWidth(int column, int pixels);
    int cellWidth(const QModelIndex& index) const;

    QTableView* m_view;
    // The two viewports it watches, only ever compared: an event may reach the filter while the
    // view is being destroyed.
    const QObject* m_viewport;
    const QObject* m_headerViewport;
    WidthChanged m_widthChanged;
    std::map<int, int> m_userWidths;
    bool m_setting = false;
    bool m_headerPressed = false;
};

// A table view over its own FieldGrid, for the windows' flex grids. The grid is the truth:
// column widths and row heights (twips) are applied in pixels (a width under one pixel hides
// the column), its current cell and top row follow the user's clicks and scrolling and the
// other way round, and its height follows the view's size.
class FieldGridView : public QTableView {
    Q_OBJECT
public:
    explicit FieldGridView(const QString& name = {}, QWidget* parent = nullptr);
    ~FieldGridView() override;

    FieldGrid& grid() { return m_grid; }
    FieldGridTableModel* gridModel() { return m_model; }

    // The grid's RowSel as it was when the last press began (the anchor of a Shift press).
    int rowSelAtPress() const { return m_rowSelAtPress; }

    // Shown columns take the width their texts need and the last one the room left (ColumnFitter)
    // instead of the grid's widths; the widths shown are written back to the grid.
    void setFitColumnsToText(bool on);

    int twipsToPixelsX(int twips) const;
    int twipsToPixelsY(int twips) const;
    int pixelsToTwipsX(int pixels) const;
    int pixelsToTwipsY(int pixels) const;

signals:
    // A mouse press on the grid, after its current cell moved to the pressed cell: button 1
    // left, 2 right, 4 middle; shift bits 1 Shift, 2 Ctrl, 4 Alt; position in twips.
    void MouseDown(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void applyGeometry();
    void applyPosition();
    void followScroll(int value);
    void updateHeight();

    FieldGrid m_grid;
    FieldGridTableModel* m_model;
    ColumnFitter* m_fitter = nullptr;
    bool m_writingWidths = false;
    bool m_syncing = false;
    int m_rowSelAtPress = 0;
};

// ScrollGridRowIntoView for a shown grid and a detail panel placed at the grid's origin first:
// the panel ends over the value cell of the current row, shown.
void ScrollGridRowIntoView(FieldGridView& view, QWidget* overlay);

} // namespace quendle::core
