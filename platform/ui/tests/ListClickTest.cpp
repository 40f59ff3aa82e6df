#include "platform/ui/ListClick.h"

#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace quendle::ui;

namespace {

// A dialog with one list of five entries whose Click is counted, the list focused as a person's
// click into it leaves it.
struct ListWindow {
    explicit ListWindow(QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection)
    {
        QApplication::setKeyboardInputInterval(60000);
        list = new QListWidget(&window);
        list->addItems({"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
        list->setSelectionMode(mode);
        (new QVBoxLayout(&window))->addWidget(list);
        onListClick(list, [this](QListWidgetItem* item) {
            rows.push_back(list->row(item));
            chosenThen.push_back(int(list->selectedItems().size()));
        });
        window.show();
        window.activateWindow();
        focused = QTest::qWaitForWindowActive(&window);
        list->setFocus(Qt::MouseFocusReason);
    }
    void mouseClick(int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    QDialog window;
    QListWidget* list = nullptr;
    bool focused = false;
    std::vector<int> rows;       // the entry each Click was given
    std::vector<int> chosenThen; // how many entries were selected when it ran
};

struct KeyCase {
    const char* name;
    int startRow; // -1: none current
    std::vector<int> keys;
    const char* typed;
    std::vector<int> clickedRows; // one per Click, in order
};

class ListClickKeys : public testing::TestWithParam<KeyCase> {};

} // namespace

TEST_P(ListClickKeys, EveryKeyThatMovesTheEntryRunsTheClickOnceWithIt)
{
    const KeyCase& c = GetParam();
    ListWindow w;
    ASSERT_TRUE(w.focused);
    if (c.startRow >= 0)
        w.list->setCurrentRow(c.startRow); // the program's own selection runs nothing
    for (int key : c.keys)
        QTest::keyClick(w.list, Qt::Key(key));
    if (*c.typed)
        QTest::keyClicks(w.list, c.typed);
    EXPECT_EQ(w.rows, c.clickedRows);
    if (!c.clickedRows.empty()) {
        EXPECT_EQ(w.list->currentRow(), c.clickedRows.back());
    }
}

const KeyCase kKeyCases[] = {
    {"Down", 0, {Qt::Key_Down}, "", {1}},
    {"DownDown", 0, {Qt::Key_Down, Qt::Key_Down}, "", {1, 2}},
    {"UpAtTheTop", 0, {Qt::Key_Up}, "", {}},
    {"DownAtTheEnd", 4, {Qt::Key_Down}, "", {}},
    {"End", 1, {Qt::Key_End}, "", {4}},
    {"Home", 3, {Qt::Key_Home}, "", {0}},
    {"PageDown", 0, {Qt::Key_PageDown}, "", {4}},
    {"PageUp", 4, {Qt::Key_PageUp}, "", {0}},
    {"FirstLetter", 0, {}, "d", {3}},
    // The second letter finds the same entry: nothing moves, no second Click.
    {"FirstLetters", 0, {}, "ch", {2}},
    {"LetterOfNoEntry", 1, {}, "z", {}},
    // Focus puts the cursor on the first entry without choosing it; Space chooses it.
    {"SpaceOnTheCursorOfAListWithoutChoice", -1, {Qt::Key_Space}, "", {0}},
    {"Tab", 1, {Qt::Key_Tab}, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, ListClickKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ListClick, AMouseClickRunsTheClickOnceAndTheProgramsSelectionNever)
{
    ListWindow w;
    ASSERT_TRUE(w.focused);
    w.mouseClick(2);
    EXPECT_EQ(w.rows, std::vector<int>{2});
    w.mouseClick(2); // the chosen entry clicked again is a Click again
    EXPECT_EQ(w.rows, (std::vector<int>{2, 2}));

    w.rows.clear();
    w.list->setCurrentRow(4);
    w.list->item(1)->setSelected(true);
    w.list->clearSelection();
    EXPECT_TRUE(w.rows.empty());
}

TEST(ListClick, AKeyTheListLeavesStillReachesTheWindow)
{
    ListWindow w;
    ASSERT_TRUE(w.focused);
    w.list->setCurrentRow(1);
    QTest::keyClick(w.list, Qt::Key_Escape);
    EXPECT_TRUE(w.rows.empty());
    EXPECT_FALSE(w.window.isVisible()); // Escape closed the dialog, as without the Click
}

TEST(ListClick, AnExtendedChoiceIsCompleteWhenTheClickRuns)
{
    ListWindow w(QAbstractItemView::ExtendedSelection);
    ASSERT_TRUE(w.focused);
    w.mouseClick(1);
    QTest::keyClick(w.list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w.list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w.rows, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w.chosenThen, (std::vector<int>{1, 2, 3}));
}

TEST(ListClick, SpaceInAMultipleChoiceListIsAClick)
{
    ListWindow w(QAbstractItemView::MultiSelection);
    ASSERT_TRUE(w.focused);
    w.list->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    QTest::keyClick(w.list, Qt::Key_Space);
    QTest::keyClick(w.list, Qt::Key_Space);
    EXPECT_EQ(w.rows, (std::vector<int>{2, 2}));
    EXPECT_EQ(w.chosenThen, (std::vector<int>{1, 0}));
}

TEST(ListClick, ATreeGivesItsItemAndAViewItsIndex)
{
    QApplication::setKeyboardInputInterval(60000);
    QWidget window;
    auto* tree = new QTreeWidget(&window);
    auto* top = new QTreeWidgetItem(tree, {"Case 55"});
    new QTreeWidgetItem(top, {"00-Tumor"});
    new QTreeWidgetItem(top, {"01-Tumor"});
    tree->expandAll();
    (new QVBoxLayout(&window))->addWidget(tree);
    QStringList items;
    onListClick(tree, [&](QTreeWidgetItem* item) { items << item->text(0); });
    std::vector<int> plain;
    int nothing = 0;
    onListClick(static_cast<QAbstractItemView*>(tree), [&](const QModelIndex& index) { plain.push_back(index.row()); });
    onListClick(tree, [&] { ++nothing; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tree->setFocus(Qt::MouseFocusReason);
    tree->setCurrentItem(top);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(items, (QStringList{"00-Tumor", "01-Tumor"}));
    EXPECT_EQ(plain, (std::vector<int>{0, 1}));
    EXPECT_EQ(nothing, 2);
}

namespace {

enum class ViewKind { ListWidget, Tree, ListView };

// A window with one view of five entries (a list widget, a two-column tree or a list view over a
// model) whose Click is counted, with room below its entries.
struct DragWindow {
    DragWindow(ViewKind kind, QAbstractItemView::SelectionMode mode)
    {
        const QStringList names{"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
        switch (kind) {
        case ViewKind::ListWidget: {
            auto* list = new QListWidget(&window);
            list->addItems(names);
            onListClick(list, [this, list](QListWidgetItem* item) { rows.push_back(list->row(item)); });
            view = list;
            break;
        }
        case ViewKind::Tree: {
            auto* tree = new QTreeWidget(&window);
            tree->setColumnCount(2);
            tree->setRootIsDecorated(false);
            for (const QString& name : names)
                new QTreeWidgetItem(tree, {name, name.toUpper()});
            onListClick(tree, [this, tree](QTreeWidgetItem* item) { rows.push_back(tree->indexOfTopLevelItem(item)); });
            view = tree;
            break;
        }
        case ViewKind::ListView: {
            auto* list = new QListView(&window);
            list->setModel(new QStringListModel(names, list));
            onListClick(list, [this](const QModelIndex& index) { rows.push_back(index.row()); });
            view = list;
            break;
        }
        }
        view->setSelectionMode(mode);
        (new QVBoxLayout(&window))->addWidget(view);
        window.resize(320, 400);
        window.show();
        shown = QTest::qWaitForWindowExposed(&window);
    }
    // The middle of an entry (of its second column in the tree); below every entry for -1.
    QPoint at(int row, int column = 0) const
    {
        if (row < 0)
            return {view->viewport()->width() / 2, view->viewport()->height() - 4};
        return view->visualRect(view->model()->index(row, column)).center();
    }
    int current() const { return view->currentIndex().row(); }
    std::vector<int> chosen() const
    {
        std::vector<int> chosen;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            chosen.push_back(index.row());
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    }

    QWidget window;
    QAbstractItemView* view = nullptr;
    bool shown = false;
    std::vector<int> rows; // the entry each Click was given
};

struct DragCase {
    const char* name;
    QAbstractItemView::SelectionMode mode;
    int chosenBefore;         // the program's choice before the drag (-1: none)
    int pressed;              // the entry pressed
    std::vector<int> via;     // the entries the mouse passes while the button is down
    int released;             // the entry released on (-1: below every entry)
    int releasedColumn;       // its column (the tree's second column where the views have one)
    std::vector<int> clicked; // one per Click, in order
    std::vector<int> chosenAfter;
};

constexpr auto kSingle = QAbstractItemView::SingleSelection;
constexpr auto kMulti = QAbstractItemView::MultiSelection;

const DragCase kDragCases[] = {
    {"ClickOnOneEntry", kSingle, -1, 1, {}, 1, 0, {1}, {1}},
    {"ClickOnTheChosenEntry", kSingle, 1, 1, {}, 1, 0, {1}, {1}},
    {"DragToAnotherEntry", kSingle, 0, 1, {2}, 3, 0, {3}, {3}},
    {"DragBackToTheEntryPressed", kSingle, 0, 1, {2, 3}, 1, 0, {1}, {1}},
    {"DragAcrossTheEntryPressed", kSingle, -1, 2, {}, 2, 1, {2}, {2}},
    {"DragOffEveryEntryHavingMovedTheChoice", kSingle, 0, 1, {2}, -1, 0, {2}, {2}},
    {"DragOffEveryEntryFromAnotherEntry", kSingle, 0, 1, {}, -1, 0, {1}, {1}},
    // Nothing new chosen (the view lets go of its choice as it does for a click off every entry).
    {"DragOffEveryEntryFromTheChosenEntry", kSingle, 1, 1, {}, -1, 0, {}, {}},
    {"DragInAMultipleChoiceList", kMulti, -1, 0, {1}, 3, 0, {3}, {0, 1, 2, 3}},
};

void PrintTo(const DragCase& c, std::ostream* out)
{
    *out << c.name;
}

class ListClickDrags : public testing::TestWithParam<std::tuple<ViewKind, DragCase>> {};

} // namespace

// A drag selects as a click does: the Click runs once, with the entry the drag ends on.
TEST_P(ListClickDrags, ADragRunsTheClickOnceWithTheEntryItEndsOn)
{
    const auto& [kind, c] = GetParam();
    DragWindow w(kind, c.mode);
    ASSERT_TRUE(w.shown);
    if (c.chosenBefore >= 0)
        w.view->setCurrentIndex(w.view->model()->index(c.chosenBefore, 0)); // runs nothing
    const int column = kind == ViewKind::Tree ? c.releasedColumn : 0;
    ASSERT_EQ(c.released < 0, !w.view->indexAt(w.at(c.released)).isValid());
    QTest::mousePress(w.view->viewport(), Qt::LeftButton, {}, w.at(c.pressed));
    for (int row : c.via)
        QTest::mouseMove(w.view->viewport(), w.at(row));
    const QPoint end = w.at(c.released, column);
    if (!c.via.empty() || end != w.at(c.pressed))
        QTest::mouseMove(w.view->viewport(), end);
    QTest::mouseRelease(w.view->viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(w.rows, c.clicked);
    EXPECT_EQ(w.chosen(), c.chosenAfter);
    if (!c.clicked.empty()) {
        EXPECT_EQ(w.current(), c.clicked.back());
    }
}

namespace {

std::string dragCaseName(const testing::TestParamInfo<std::tuple<ViewKind, DragCase>>& info)
{
    static const char* kinds[] = {"ListWidget", "Tree", "ListView"};
    return std::string(kinds[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Views, ListClickDrags,
                         testing::Combine(testing::Values(ViewKind::ListWidget, ViewKind::Tree, ViewKind::ListView),
                                          testing::ValuesIn(kDragCases)),
                         dragCaseName);

// The second press of a double click chooses nothing new: the Click ran at the first.
TEST(ListClick, ADoubleClickRunsTheClickOnce)
{
    ListWindow w;
    ASSERT_TRUE(w.focused);
    const QPoint middle = w.list->visualItemRect(w.list->item(3)).center();
    QTest::mousePress(w.list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(w.rows, std::vector<int>{3});
}

// A window closed with its list focused and hovered, a press on the list half done, goes without a
// word and runs no Click: what the list's destruction sends it and its viewport reaches nothing of
// the list.
TEST(ListClick, AWindowClosedWithItsListInUseGoesQuietly)
{
    auto* window = new QDialog;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* list = new QListWidget(window);
    list->addItems({"Alpha", "Bravo", "Charlie"});
    (new QVBoxLayout(window))->addWidget(list);
    int clicks = 0;
    onListClick(list, [&clicks] { ++clicks; });
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    list->setFocus(Qt::MouseFocusReason);
    const QPoint middle = list->visualItemRect(list->item(1)).center();
    QTest::mouseMove(list->viewport(), middle);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, middle);
    const QPointer<QDialog> closing(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(clicks, 0);
}
