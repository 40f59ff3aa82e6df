/*
 * Shows a FieldGrid in a QTableView and keeps the two in step. FieldGridTableModel becomes the
 * grid's observer and turns grid changes into Qt model signals. It maps grid rows to model rows
 * through headerRows, gridRow and modelRow, so that grid row 0 can serve as the horizontal header.
 * FieldGridView owns the grid and the model, converts twips to pixels for widths and heights, and
 * applies the grid's current cell and top row to the view. In the other direction it writes the
 * clicked cell, the scroll value and the visible height back into the grid. The m_syncing and
 * m_writingWidths flags stop each direction from echoing straight back. An optional ColumnFitter
 * sizes columns to their text, keeps widths the user dragged, and reports widths back so the grid
 * holds them in twips.
 */
#include "main/fieldgrid/FieldGridView.h"

#include "main/core/FieldHelpers.h"
#include "main/fieldgrid/GridHelpers.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

namespace quendle::core {

namespace {

// Uses the same whole-trimmed-text rule as the grid's numeric sort.
bool readsAsNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// For example, under General alignment "12.5" goes right and "12 kg" goes left.
Qt::Alignment alignmentOf(FieldGrid::Alignment a, const QString& text)
{
    switch (a) {
    case FieldGrid::Alignment::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case FieldGrid::Alignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case FieldGrid::Alignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case FieldGrid::Alignment::General:
        break;
    }
    // The flex grid's general alignment: numbers on the right, other text on the left.
    return (readsAsNumber(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

// ---------------------------------------------------------------- model

FieldGridTableModel::FieldGridTableModel(FieldGrid& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid)
{
    // The grid holds a plain pointer to this model, so the destructor clears it. A second model on
    // the same grid would replace this one as the observer.
    m_grid.setObserver(this);
}

FieldGridTableModel::~FieldGridTableModel()
{
    m_grid.setObserver(nullptr);
}

int FieldGridTableModel::rowCount(const QModelIndex& parent) const
{
    // Header rows are left out of the body, and the count never goes below 0.
    return parent.isValid() ? 0 : std::max(m_grid.rows() - headerRows(), 0);
}

int FieldGridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid.cols();
}

QVariant FieldGridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Model rows are converted to grid rows, and indices past the grid yield an empty value.
    const int row = gridRow(index.row());
    const int col = index.column();
    if (row >= m_grid.rows() || col >= m_grid.cols())
        return {};
    // Fixed cells without their own colour take the palette's button colours instead of the grid
    // colours.
    const bool fixed = row < m_grid.fixedRows() || col < m_grid.fixedCols();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_grid.text(row, col);
    case Qt::BackgroundRole:
        if (const auto own = m_grid.cellBackColor(row, col))
            return ColorFromWindowsValue(*own);
        if (fixed)
            return QGuiApplication::palette().color(QPalette::Button);
        return ColorFromWindowsValue(m_grid.backColor());
    case Qt::ForegroundRole:
        if (const auto own = m_grid.cellForeColor(row, col))
            return ColorFromWindowsValue(*own);
        if (fixed)
            return QGuiApplication::palette().color(QPalette::ButtonText);
        return ColorFromWindowsValue(m_grid.foreColor());
    case Qt::TextAlignmentRole:
        // Alignment is decided per cell, since General depends on each cell's text.
        return QVariant::fromValue(alignmentOf(m_grid.colAlignment(col), m_grid.text(row, col)));
    default:
        return {};
    }
}

QVariant FieldGridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // With a header row, the horizontal header shows grid row 0 and is always left-aligned
    // whatever the column alignment says.
    if (orientation == Qt::Horizontal && headerRows() > 0 && section >= 0 && section < m_grid.cols()) {
        if (role == Qt::DisplayRole)
            return m_grid.text(0, section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return gridRow(section);
    return {};
}

Qt::ItemFlags FieldGridTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int row = gridRow(index.row());
    // Fixed cells stay enabled but cannot be selected. No cell is ever editable.
    if (row < m_grid.fixedRows() || index.column() < m_grid.fixedCols())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void FieldGridTableModel::gridChanged(Change change, int top, int left, int bottom, int right)
{
    switch (change) {
    case Change::Structure:
        // Anything may have changed, so the model is fully reset and the view reapplies both
        // geometry and position.
        beginResetModel();
        endResetModel();
        emit geometryChanged();
        emit positionChanged();
        break;
    case Change::Cells: {
        // A change that touches grid row 0 while it serves as the header refreshes the header
        // sections instead of body cells.
        if (top <= 0 && headerRows() > 0)
            emit headerDataChanged(Qt::Horizontal, std::max(left, 0), std::min(right, m_grid.cols() - 1));
        // The grid rectangle is clipped to model rows and real columns. An empty grid's refresh
        // (right -1) therefore emits nothing.
        const int first = std::max(modelRow(top), 0);
        const int last = std::min(modelRow(bottom), rowCount() - 1);
        if (first <= last && left <= right)
            emit dataChanged(index(first, std::max(left, 0)), index(last, std::min(right, m_grid.cols() - 1)));
        break;
    }
    case Change::Geometry:
        // Colours and alignments can affect every cell, so the whole body is refreshed before the
        // sizes are reapplied.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit geometryChanged();
        break;
    case Change::Position:
        emit positionChanged();
        break;
    }
}

// ---------------------------------------------------------------- column fitter

ColumnFitter::ColumnFitter(QTableView* view, WidthChanged widthChanged)
    : QObject(view),
      m_view(view),
      m_viewport(view->viewport()),
      m_headerViewport(view->horizontalHeader()->viewport()),
      m_widthChanged(std::move(widthChanged))
{
    QHeaderView* header = view->horizontalHeader();
    // Interactive sections and no automatic stretch leave all widths to this class; fillLast does
    // the stretching itself.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Columns wider than the view scroll sideways instead of being cut.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport pointers are stored so that eventFilter can recognise them by address alone.
    view->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    // Only a drag on the header is the user's width; hiding and showing columns resize them too.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int pixels) {
        // m_setting filters out this class's own resizes, and m_headerPressed limits the record to
        // drags while a header button is down. Recorded widths are then kept by fit, widen and
        // fillLast.
        if (m_setting || !m_headerPressed || pixels <= 0)
            return;
        m_userWidths[column] = pixels;
        if (m_widthChanged)
            m_widthChanged(column, pixels);
        fillLast();
    });
    // New texts widen their columns at once; the owner refits after structural changes.
    const QAbstractItemModel* model = view->model();
    // Follows the model set on the view at construction time.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        widen(from.row(), to.row(), from.column(), to.column());
    });
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o == Qt::Horizontal)
            widen(-1, -1, first, last);
    });
}

int ColumnFitter::cellWidth(const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // Empty cells need no room and never widen a column.
    if (text.isEmpty())
        return 0;
    // The item delegate's text margins on both sides, and the grid line.
    const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    // Text advance plus the focus margin and one pixel on each side, plus two. A 50-pixel text
    // with a margin of 2 gives 50 + 6 + 2 = 58.
    return m_view->fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
}

int ColumnFitter::textWidth(int column) const
{
    const QAbstractItemModel* model = m_view->model();
    // The header's hint and the minimum section size are a floor. Every model row is then
    // measured, so the cost grows with the row count.
    int width =
        std::max(m_view->horizontalHeader()->sectionSizeHint(column), m_view->horizontalHeader()->minimumSectionSize());
    for (int r = 0; r < model->rowCount(); ++r)
        width = std::max(width, cellWidth(model->index(r, column)));
    return width;
}

void ColumnFitter::setWidth(int column, int pixels)
{
    if (m_view->columnWidth(column) == pixels)
        return;
    // The flag brackets the resize so that the sectionResized handler does not take it for a user
    // drag.
    m_setting = true;
    m_view->setColumnWidth(column, pixels);
    m_setting = false;
    if (m_widthChanged)
        m_widthChanged(column, pixels);
}

void ColumnFitter::fit()
{
    const int columns = m_view->model()->columnCount();
    for (int c = 0; c < columns; ++c) {
        // Hidden columns stay hidden with their width untouched.
        if (m_view->isColumnHidden(c))
            continue;
        const auto user = m_userWidths.find(c);
        // Columns without a user width are refitted to their text and may shrink. Columns with one
        // get it back if the view lost it.
        if (user == m_userWidths.end())
            setWidth(c, textWidth(c));
        else if (m_view->columnWidth(c) != user->second)
            setWidth(c, user->second);
        else if (m_widthChanged)
            m_widthChanged(c, user->second); // the owner may have reset its own record of it
    }
    fillLast();
}

void ColumnFitter::widen(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    const QAbstractItemModel* model = m_view->model();
    // Only grows columns, never shrinks them, and leaves user-sized and hidden columns alone.
    for (int c = std::max(firstColumn, 0); c <= lastColumn && c < model->columnCount(); ++c) {
        if (m_view->isColumnHidden(c) || m_userWidths.count(c))
            continue;
        // A negative firstRow means a header-only change: only the header hint is measured and the
        // row loop does not run.
        int need = firstRow < 0 ? m_view->horizontalHeader()->sectionSizeHint(c) : 0;
        for (int r = std::max(firstRow, 0); firstRow >= 0 && r <= lastRow && r < model->rowCount(); ++r)
            need = std::max(need, cellWidth(model->index(r, c)));
        if (need > m_view->columnWidth(c))
            setWidth(c, need);
    }
    fillLast();
}

void ColumnFitter::fillLast()
{
    int last = -1;
    int others = 0;
    // Finds the last visible column and sums the widths of the visible columns before it.
    for (int c = 0; c < m_view->model()->columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        if (last >= 0)
            others += m_view->columnWidth(last);
        last = c;
    }
    if (last < 0 || m_userWidths.count(last))
        return;
    // The last column takes the rest of the viewport but never less than its text. With a viewport
    // of 500, others at 300 and text at 80, it gets 200.
    setWidth(last, std::max(textWidth(last), m_view->viewport()->width() - others));
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    // The events it needs only, told apart before the view is touched: the view's destruction
    // sends its viewports events of their own.
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_viewport)
            fillLast();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press or double click on the header opens a drag window that lasts until the button is
        // released.
        if (watched == m_headerViewport)
            m_headerPressed = true;
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_headerViewport)
            m_headerPressed = false;
        break;
    default:
        break;
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- view

FieldGridView::FieldGridView(const QString& name, QWidget* parent)
    : QTableView(parent), m_grid(name), m_model(new FieldGridTableModel(m_grid, this))
{
    setObjectName(name);
    // Keeps the grid's name equal to the widget's object name, which some helpers act by.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& n) { m_grid.setName(n); });
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The view never edits cells; texts change only through the grid.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-item scrolling makes the scroll bar value a model row, which followScroll converts into
    // a grid top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);

    connect(m_model, &FieldGridTableModel::geometryChanged, this, &FieldGridView::applyGeometry);
    connect(m_model, &FieldGridTableModel::positionChanged, this, &FieldGridView::applyPosition);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FieldGridView::followScroll);
    // Applies the grid's initial widths, heights and position.
    applyGeometry();
}

FieldGridView::~FieldGridView()
{
    // The model goes first (it is a child), so that the grid is not left with a dead observer.
    delete m_model;
    // Cleared so that slots reached during the rest of the view's teardown see no model and return
    // early.
    m_model = nullptr;
}

int FieldGridView::twipsToPixelsX(int twips) const
{
    // Twips are converted separately per axis with that axis's logical DPI.
    return TwipsToPixels(twips, logicalDpiX());
}

int FieldGridView::twipsToPixelsY(int twips) const
{
    return TwipsToPixels(twips, logicalDpiY());
}

int FieldGridView::pixelsToTwipsX(int pixels) const
{
    return PixelsToTwips(pixels, logicalDpiX());
}

int FieldGridView::pixelsToTwipsY(int pixels) const
{
    return PixelsToTwips(pixels, logicalDpiY());
}

void FieldGridView::setFitColumnsToText(bool on)
{
    // Any previous fitter is deleted, so switching on twice starts over with no recorded user
    // widths.
    delete m_fitter;
    m_fitter = nullptr;
    if (on)
        m_fitter = new ColumnFitter(this, [this](int column, int pixels) {
            const int twips = pixelsToTwipsX(pixels);
            // An unchanged width is skipped, so no Geometry change is sent.
            if (m_grid.colWidth(column) == twips)
                return;
            // The write comes back as a geometry change: nothing to apply, the view has it.
            const bool was = m_writingWidths;
            // The flag makes applyGeometry ignore the Geometry change this write causes. The old
            // value is restored so that nested writes keep it.
            m_writingWidths = true;
            m_grid.setColWidth(column, twips);
            m_writingWidths = was;
        });
    // Reapplies widths, which now come from the grid when fitting is off or from the fitter when
    // it is on.
    applyGeometry();
}

void FieldGridView::applyGeometry()
{
    if (!m_model || m_writingWidths)
        return;
    const bool was = m_syncing;
    // Header visibility, column and row resizing can move the scroll bar or the current index. The
    // flag keeps those moves out of the grid.
    m_syncing = true;
    horizontalHeader()->setVisible(m_model->headerRows() > 0);
    for (int c = 0; c < m_grid.cols(); ++c) {
        const int px = twipsToPixelsX(m_grid.colWidth(c));
        // The 1-twip columns that tie a row to the dictionary are hidden.
        setColumnHidden(c, px < 1);
        // Without a fitter the grid's widths are used; with one, fit decides and reports its
        // widths back to the grid.
        if (px >= 1 && !m_fitter)
            setColumnWidth(c, px);
    }
    if (m_fitter)
        m_fitter->fit();
    if (m_model->headerRows() > 0 && m_grid.rows() > 0)
        horizontalHeader()->setFixedHeight(std::max(twipsToPixelsY(m_grid.rowHeight(0)), 1));
    for (int r = 0; r < m_model->rowCount(); ++r)
        setRowHeight(r, std::max(twipsToPixelsY(m_grid.rowHeight(m_model->gridRow(r))), 1));
    m_syncing = was;
    // Both calls come after m_syncing is restored, since applyPosition does nothing while it is
    // set.
    updateHeight();
    applyPosition();
}

void FieldGridView::applyPosition()
{
    if (!m_model || m_syncing)
        return;
    m_syncing = true;
    // A current row in the header maps outside the model, and the view then keeps its own current
    // cell.
    const int row = m_model->modelRow(m_grid.row());
    if (row >= 0 && row < m_model->rowCount() && m_grid.col() < m_grid.cols()) {
        const QModelIndex index = m_model->index(row, m_grid.col());
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    const int top = m_model->modelRow(m_grid.topRow());
    if (top >= 0 && verticalScrollBar()->value() != top)
        verticalScrollBar()->setValue(top);
    m_syncing = false;
}

void FieldGridView::followScroll(int value)
{
    if (m_syncing || !m_model)
        return;
    m_syncing = true;
    try {
        // The scroll value is a model row and becomes the grid's top row. If the grid refuses it,
        // the two differ until the next applyPosition.
        m_grid.setTopRow(m_model->gridRow(value));
    } catch (const std::exception&) {
        // The view can scroll where the grid's own rule would not; the grid keeps its top row.
    }
    m_syncing = false;
}

void FieldGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class runs first so the view's own state is updated before the grid is.
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_model || !current.isValid())
        return;
    m_syncing = true;
    // setRow and setCol also reset RowSel and ColSel. m_syncing stops the resulting Position
    // change from being applied back to the view.
    m_grid.setRow(m_model->gridRow(current.row()));
    m_grid.setCol(current.column());
    m_syncing = false;
}

void FieldGridView::updateHeight()
{
    const int header = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    // The header is counted because it draws grid row 0, which is part of the rows the grid's
    // height must hold.
    const int inside = viewport()->height() + header;
    // While hidden or empty the grid keeps its previous height; initially 0, under which every
    // non-fixed row may be the top row.
    if (inside > 0 && isVisible()) {
        const bool was = m_syncing;
        m_syncing = true;
        m_grid.setHeight(pixelsToTwipsY(inside));
        m_syncing = was;
    }
}

void FieldGridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    updateHeight();
}

void FieldGridView::mousePressEvent(QMouseEvent* event)
{
    // Saved before the base handler moves the selection, so the row selected before the click
    // stays available.
    m_rowSelAtPress = m_grid.rowSel();
    QTableView::mousePressEvent(event);
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        break;
    }
    // Modifiers are bits so that they combine; Shift with Ctrl gives 3.
    int shift = 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier)
        shift |= 1;
    if (mods & Qt::ControlModifier)
        shift |= 2;
    if (mods & Qt::AltModifier)
        shift |= 4;
    const QPoint at = event->position().toPoint();
    // Coordinates are the event's position converted to twips.
    emit MouseDown(button, shift, pixelsToTwipsX(at.x()), pixelsToTwipsY(at.y()));
}

void ScrollGridRowIntoView(FieldGridView& view, QWidget* overlay)
{
    // Without an overlay, the default place is passed on and nothing is moved afterwards.
    OverlayPlace place;
    if (overlay) {
        place.top = view.pixelsToTwipsY(overlay->y());
        place.left = view.pixelsToTwipsX(overlay->x());
        place.visible = overlay->isVisible();
    }
    // The grid-level overload may change the overlay's place and visibility. The result is
    // converted back to pixels and raised above the view when shown.
    ScrollGridRowIntoView(view.grid(), place);
    if (overlay) {
        overlay->move(view.twipsToPixelsX(place.left), view.twipsToPixelsY(place.top));
        overlay->setVisible(place.visible);
        if (place.visible)
            overlay->raise();
    }
}

} // namespace quendle::core
