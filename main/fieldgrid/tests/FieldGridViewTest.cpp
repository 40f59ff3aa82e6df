#include "main/core/FieldHelpers.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;
namespace C = FieldGridColumn;

namespace {

// A field grid of n rows, item numbers 100, 101, ...
void fillRows(FieldGrid& g, int n)
{
    g.setRedraw(false);
    g.setCols(6);
    g.setRows(1);
    g.setText(0, 0, QString::fromUtf16(kFieldTitleHeader));
    g.setText(0, 1, QString::fromUtf16(kFieldValueHeader));
    for (int r = 1; r <= n; ++r)
        g.addRow({"Field" + QString::number(r), "v" + QString::number(r), QString::number(99 + r), QString::number(r),
                  "0", ""});
    g.setFixedRows(1);
    g.setFixedCols(1);
    const int widths[] = {1500, 1500, 1, 1, 1, 1};
    for (int c = 0; c < 6; ++c)
        g.setColWidth(c, widths[c]);
    g.setRedraw(true);
}

} // namespace

TEST(FieldGridView, RowZeroIsTheHeaderAndTheTieColumnsAreHidden)
{
    FieldGridView view("GridNum1");
    EXPECT_EQ(view.grid().name(), "GridNum1");
    fillRows(view.grid(), 5);
    FieldGridTableModel* model = view.gridModel();

    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), " [ Field Title ]");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), " [ Field Value ]");
    EXPECT_EQ(model->index(0, 0).data().toString(), "Field1");
    EXPECT_EQ(model->index(4, 2).data().toString(), "104");
    EXPECT_FALSE(view.horizontalHeader()->isHidden());
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(view.isColumnHidden(c), c >= 2) << c;
    EXPECT_EQ(view.columnWidth(1), view.twipsToPixelsX(1500));
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable); // the fixed column
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsSelectable);

    view.setObjectName("GridNum2");
    EXPECT_EQ(view.grid().name(), "GridNum2");

    ClearGrid(view.grid());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 1);
}

TEST(FieldGridView, CellColoursAndTextsFollowTheGrid)
{
    FieldGridView view("GridNum1");
    fillRows(view.grid(), 3);
    FieldGridTableModel* model = view.gridModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    view.grid().setText(2, C::Value, "changed");
    EXPECT_EQ(model->index(1, 1).data().toString(), "changed");
    EXPECT_EQ(changed.count(), 1);

    SetGridRowColors(view.grid(), 0x80FFFF, 0);
    EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), ColorFromWindowsValue(0x80FFFF));
    EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
    EXPECT_EQ(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));

    view.grid().setColAlignment(1, FieldGrid::Alignment::Left);
    view.grid().setText(1, 1, "12");
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    view.grid().setColAlignment(1, FieldGrid::Alignment::General);
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight); // a number, general alignment
}

TEST(FieldGridView, PressesMoveTheCurrentCellAndReportButtonAndShift)
{
    FieldGridView view("GridNum1");
    fillRows(view.grid(), 10);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy pressed(&view, &FieldGridView::MouseDown);

    const QRect cell = view.visualRect(view.gridModel()->index(2, 1));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(view.grid().row(), 3);
    EXPECT_EQ(view.grid().col(), 1);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 0);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    const QRect other = view.visualRect(view.gridModel()->index(4, 1));
    QTest::mousePress(view.viewport(), Qt::RightButton, Qt::ControlModifier, other.center());
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(view.rowSelAtPress(), 3); // the row before this press
    EXPECT_EQ(view.grid().row(), 5);
    EXPECT_EQ(pressed.at(1).at(0).toInt(), 2);
    EXPECT_EQ(pressed.at(1).at(1).toInt(), 2);

    // and the other way: the grid's current row moves the view's
    view.grid().setRow(7);
    EXPECT_EQ(view.currentIndex().row(), 6);
}

TEST(FieldGridView, FindAndScrollMoveTheViewAndTheDetailPanel)
{
    QWidget window;
    window.resize(500, 400);
    auto* view = new FieldGridView("GridNum1", &window);
    view->setGeometry(10, 10, 300, 150);
    auto* panel = new QWidget(&window);
    panel->resize(100, 16);
    panel->hide();
    fillRows(view->grid(), 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GT(view->grid().height(), 0); // the grid knows the view's size

    resetGridState();
    gridState().giActiveCaseForm = 3;
    EXPECT_TRUE(FindInGrids(view->grid(), "120"));
    EXPECT_EQ(view->grid().row(), 21);
    EXPECT_EQ(view->grid().topRow(), 21);
    EXPECT_EQ(view->verticalScrollBar()->value(), 20);
    EXPECT_EQ(view->currentIndex().row(), 20);

    // the row is on top already: the panel goes right under the header, over the value column
    panel->move(view->pos());
    ScrollGridRowIntoView(*view, panel);
    EXPECT_TRUE(panel->isVisible());
    const int tolerance = 2; // twips rounding
    EXPECT_NEAR(panel->y(), view->y() + view->horizontalHeader()->height(), tolerance);
    EXPECT_NEAR(panel->x(), view->x() + view->twipsToPixelsX(1500), tolerance);
    resetGridState();
}

// Fitted columns: titles whole however long, the values filling the room left, a width the user
// drags kept through a reload, and the grid holding the widths the view shows.
TEST(FieldGridView, FittedColumnsTakeTheirTextsWidthAndKeepTheUsersOwn)
{
    FieldGridView view("grdPending");
    view.resize(420, 300);
    view.setFitColumnsToText(true);
    view.show();
    fillRows(view.grid(), 3);
    const QString longTitle = "Addr at DX--Postal Code Extension of a long title";
    view.grid().setText(2, C::Name, longTitle);
    const auto fits = [&](int column, const QString& text) {
        return view.fontMetrics().horizontalAdvance(text) < view.columnWidth(column);
    };
    EXPECT_TRUE(fits(C::Name, longTitle));
    for (int c = C::Item; c < C::Count; ++c)
        EXPECT_TRUE(view.isColumnHidden(c)) << c;
    // Short values: the value column takes the room beside the titles.
    EXPECT_EQ(view.columnWidth(C::Name) + view.columnWidth(C::Value), view.viewport()->width());
    // A longer value widens its column as it arrives; the grid scrolls sideways.
    const QString longValue = QString(80, 'X');
    view.grid().setText(1, C::Value, longValue);
    EXPECT_TRUE(fits(C::Value, longValue));
    // The grid holds the shown widths (the detail panel is placed by them).
    for (int c : {C::Name, C::Value})
        EXPECT_EQ(view.twipsToPixelsX(view.grid().colWidth(c)), view.columnWidth(c)) << c;

    // The growing window gives the room to the value column.
    view.grid().setText(1, C::Value, "v");
    fillRows(view.grid(), 3);
    const int valueBefore = view.columnWidth(C::Value);
    view.resize(620, 300);
    EXPECT_EQ(view.columnWidth(C::Value), valueBefore + 200);

    // The user drags the title column narrower: kept when the grid is loaded again.
    QHeaderView* header = view.horizontalHeader();
    const QPoint edge(header->sectionViewportPosition(C::Name) + header->sectionSize(C::Name) - 1, 5);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    header->resizeSection(C::Name, 60);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge);
    fillRows(view.grid(), 3);
    EXPECT_EQ(view.columnWidth(C::Name), 60);
    EXPECT_EQ(view.twipsToPixelsX(view.grid().colWidth(C::Name)), 60);
    EXPECT_EQ(view.columnWidth(C::Name) + view.columnWidth(C::Value), view.viewport()->width());
}

// A window closed with its fitted grid focused, hovered and its header just pressed goes without a
// word: what the view's destruction sends its viewports reaches nothing of the view.
TEST(FieldGridView, AWindowClosedWithItsFittedGridInUseGoesQuietly)
{
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* view = new FieldGridView("grdPending", window);
    view->setFitColumnsToText(true);
    (new QVBoxLayout(window))->addWidget(view);
    fillRows(view->grid(), 3);
    window->resize(420, 300);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    view->setFocus(Qt::MouseFocusReason);
    QTest::mouseMove(view->viewport(), view->viewport()->rect().center());
    QTest::mousePress(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const QPointer<QWidget> closing(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}
