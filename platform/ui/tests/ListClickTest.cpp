#include "platform/ui/ListClick.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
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
