#include "main/case_editor/CaseOutline.h"
#include "main/core/CoreState.h"
#include "main/search/frmCaseSearch.h"
#include "main/search/frmColumns.h"
#include "main/search/tests/SearchFixture.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/KeyboardLists.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::search;

namespace {

class CaseSearchWindow : public search::testing::SearchDb {
protected:
    void SetUp() override
    {
        SearchDb::SetUp();
        core::coreState().gconMain = sharedConn();
        CaseOpenServices services;
        services.hasRight = [](long) { return true; };
        services.isCaseLocked = [](const QString&) { return false; };
        services.notice = [this](const QString& t) { notices << t; };
        services.openView = [this](std::int64_t id) { opened << id; };
        services.openUpdate = [this](std::int64_t id) { opened << -id; };
        window = std::make_unique<frmCaseSearch>(
            prompter, layout(), services, [this](std::int64_t id, std::int64_t status, case_editor::CaseOutline& tree) {
                outlines.emplace_back(id, status);
                if (whileOutlining)
                    whileOutlining();
                case_editor::OutlineNode node;
                node.text = QStringLiteral("Node %1").arg(id);
                tree.add(node);
                return 0;
            });
        window->resize(900, 700);
    }
    void TearDown() override
    {
        window.reset();
        core::coreState().gconMain.reset();
        SearchDb::TearDown();
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < window->ListView1->topLevelItemCount(); ++r)
            texts << window->ListView1->topLevelItem(r)->text(c);
        return texts;
    }

    ui::ScriptedPrompter prompter;
    std::unique_ptr<frmCaseSearch> window;
    QStringList notices;
    QList<std::int64_t> opened;
    std::vector<std::pair<std::int64_t, std::int64_t>> outlines;
    std::function<void()> whileOutlining;
};

TEST_P(CaseSearchWindow, SearchesOverEveryProjectAndOpensTheChosenCase)
{
    EXPECT_EQ(window->lstProjects->count(), 4);
    EXPECT_EQ(window->lstProjects->selectedItems().size(), 4);
    window->txtNameX->setText("O'B");
    window->cmdSearch->click();
    ASSERT_GT(window->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(window->ListView1->headerItem()->text(2), "Name");
    for (const QString& name : column(2))
        EXPECT_TRUE(name.startsWith("O'BRIEN")) << name.toStdString();
    EXPECT_TRUE(prompter.messages().empty());

    // A click on a row shows its outline: a case by its number, an abstract by its status.
    for (int r = 0; r < window->ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = window->ListView1->topLevelItem(r);
        window->ListView1->setCurrentItem(item);
        window->rowClick(item);
        const std::int64_t status = item->text(1) == "Analytic Case" ? 0 : item->text(1) == "Pending" ? 99
                                                                     : item->text(1) == "Void"    ? 97
                                                                                                  : 98;
        EXPECT_EQ(outlines.back(), std::make_pair(std::int64_t(item->text(0).trimmed().toLongLong()), status));
        EXPECT_EQ(window->tvCase->topLevelItem(0)->text(0), "Node " + item->text(0).trimmed());
        if (item->text(1) == "Analytic Case") {
            window->cmdUpdate->click();
            EXPECT_EQ(opened.back(), -item->text(0).trimmed().toLongLong());
        } else {
            window->cmdView->click();
            EXPECT_EQ(notices.back(), "Update Analytic cases only!");
        }
    }
    EXPECT_FALSE(opened.isEmpty());
}

// A row moved to with the keys shows its outline as a click does; the row the search itself
// selects shows none.
TEST_P(CaseSearchWindow, TheOutlineFollowsTheKeyboard)
{
    window->txtNameX->setText("O'B");
    window->cmdSearch->click();
    QTreeWidget* list = window->ListView1;
    const int rows = list->topLevelItemCount();
    ASSERT_GE(rows, 2);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_TRUE(outlines.empty());
    ASSERT_TRUE(testsupport::focusList(window.get(), list));
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Home, 0}, {Qt::Key_End, rows - 1}, {Qt::Key_Up, rows - 2}};
    for (const auto& step : steps) {
        const std::size_t before = outlines.size();
        QTest::keyClick(list, step.key);
        const QTreeWidgetItem* item = list->topLevelItem(step.row);
        ASSERT_EQ(list->currentItem(), item);
        ASSERT_EQ(outlines.size(), before + 1);
        EXPECT_EQ(outlines.back().first, item->text(0).trimmed().toLongLong());
        EXPECT_EQ(window->tvCase->topLevelItem(0)->text(0), "Node " + item->text(0).trimmed());
    }
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Down); // at the end: nothing moves, nothing loads
    EXPECT_EQ(outlines.size(), std::size(steps) + 1);
}

TEST_P(CaseSearchWindow, WhatStopsASearch)
{
    window->txtNameX->setText("AB");
    window->cmdSearch->click();
    ASSERT_GT(window->ListView1->topLevelItemCount(), 0);

    // All four boxes blank: the earlier result goes, nothing else happens.
    window->txtNameX->clear();
    window->cmdSearch->click();
    EXPECT_EQ(window->ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(prompter.messages().empty());

    // No project chosen: told so, even with blank boxes.
    window->lstProjects->clearSelection();
    window->cmdSearch->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text(), "Please select project(s) from the list before you run the query.");
    EXPECT_EQ(prompter.messages()[0].title(), "Search");

    // Restart selects every project again and empties the boxes.
    window->txtSSN->setText("123");
    window->cmdClear->click();
    EXPECT_EQ(window->lstProjects->selectedItems().size(), 4);
    EXPECT_TRUE(window->txtSSN->text().isEmpty());

    // Enter in a blank case-number box does nothing; Enter in a blank date box is an invalid date.
    window->enterPressed(window->txtCaseId);
    EXPECT_EQ(prompter.messages().size(), 1u);
    window->enterPressed(window->txtDOB);
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[1].text(), "Invalid date.");
    window->txtDOB->setText("1/31/1965");
    window->cmdSearch->click();
    EXPECT_EQ(prompter.messages().size(), 3u);
    EXPECT_TRUE(window->txtDOB->text().isEmpty());

    // Nothing found: the headers without rows.
    window->txtCaseId->setText("999999");
    window->enterPressed(window->txtCaseId);
    EXPECT_EQ(window->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(window->ListView1->columnCount(), 5);
    EXPECT_EQ(window->openCase(true), OpenOutcome::NoRow);
}

// PostgreSQL cannot search for text holding NUL: every box refuses it before any query, on both
// engines alike.
TEST_P(CaseSearchWindow, ANulCharacterInABoxIsRefusedBeforeAnyQuery)
{
    const QString nul = QString("1") + QChar(0);
    for (QLineEdit* box : {window->txtNameX, window->txtSSN, window->txtCaseId, window->txtDOB}) {
        SCOPED_TRACE(box->objectName().toStdString());
        prompter.clear();
        box->setText(nul);
        ASSERT_EQ(box->text(), nul);
        window->cmdSearch->click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.lastMessage().text(), db::nulTextRefusal());
        EXPECT_EQ(prompter.lastMessage().title(), "Search");
        EXPECT_EQ(window->ListView1->topLevelItemCount(), 0);
        box->clear();
    }
}

// The search lets window events run before it reads, and the outline of a clicked row paints
// while it loads: thirty idle minutes there do not log out; once they are over they do.
TEST_P(CaseSearchWindow, TheSearchAndTheOutlineHoldOffTheIdleLogOut)
{
    std::optional<bool> dueAtFirstStep;
    QTimer::singleShot(0, [&] { dueAtFirstStep = core::testkit::IdleLogoutDue(); });
    window->txtNameX->setText("O'B");
    window->cmdSearch->click();
    ASSERT_GT(window->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(dueAtFirstStep, false);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());

    std::optional<bool> dueWhileOutlining;
    whileOutlining = [&] { dueWhileOutlining = core::testkit::IdleLogoutDue(); };
    window->rowClick(window->ListView1->topLevelItem(0));
    EXPECT_EQ(dueWhileOutlining, false);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

// The window keeps no connection of its own: with the program's main connection gone (as the
// log-out leaves it) a search is refused as on a closed connection, and it works again on the
// connection the program holds next.
TEST_P(CaseSearchWindow, TheWindowWorksOnTheProgramsMainConnectionAsItStands)
{
    window->txtNameX->setText("AB");
    core::coreState().gconMain.reset();
    window->cmdSearch->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(),
              "Error occurred while searching database.\r\nError Description:Operation "
              "is not allowed when the object is closed.\r\nError code: 3704");
    EXPECT_EQ(window->ListView1->topLevelItemCount(), 0);

    core::coreState().gconMain = sharedConn();
    window->cmdSearch->click();
    EXPECT_GT(window->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(prompter.messages().size(), 1u);
}

TEST_P(CaseSearchWindow, HeaderClicksReverseOneDirectionThatLaterSearchesKeep)
{
    window->txtNameX->setText("A");
    window->cmdSearch->click();
    ASSERT_GT(window->ListView1->topLevelItemCount(), 2);
    auto sorted = [](QStringList l, bool ascending) {
        std::sort(l.begin(), l.end());
        if (!ascending)
            std::reverse(l.begin(), l.end());
        return l;
    };
    window->headerClick(0);
    EXPECT_EQ(column(0), sorted(column(0), true));
    window->headerClick(0);
    EXPECT_EQ(column(0), sorted(column(0), false));
    window->headerClick(2); // another column: the direction reverses again
    EXPECT_EQ(column(2), sorted(column(2), true));
    window->cmdSearch->click();
    EXPECT_EQ(column(2), sorted(column(2), true));
}

TEST_P(CaseSearchWindow, ColumnsWindowSavesTheChoiceAndTheSearchShowsIt)
{
    window->txtNameX->setText("D'A");
    window->cmdSearch->click();
    const std::vector<int> before = window->headerWidths();
    ASSERT_EQ(before.size(), 5u);

    frmColumns columns(prompter, layout(), [&] { return window->headerWidths(); });
    const auto& choices = columns.list().choices();
    const auto at = [&](const QString& name) {
        for (int i = 0; i < int(choices.size()); ++i)
            if (choices[std::size_t(i)].fieldName == name)
                return i;
        return -1;
    };
    ASSERT_GE(at("SOCSEC"), 0);
    ASSERT_GE(at("NAMEX"), 0);
    columns.lstColumns->item(at("SOCSEC"))->setCheckState(Qt::Checked);
    columns.lstColumns->item(at("NAMEX"))->setCheckState(Qt::Checked);
    prompter.answer(ui::Answer::Yes);
    EXPECT_TRUE(columns.cmdClose_Click());

    // Stored in list order, with the widths the list shows now from its third column.
    const auto rows = readOutputColumns(conn());
    ASSERT_EQ(rows.size(), 2u);
    const bool ssnFirst = at("SOCSEC") < at("NAMEX");
    EXPECT_EQ(rows[0].fieldName, ssnFirst ? "SOCSEC" : "NAMEX");
    EXPECT_EQ(rows[0].width, before[2]);
    EXPECT_EQ(rows[1].width, before[3]);

    window->cmdSearch->click();
    ASSERT_EQ(window->ListView1->columnCount(), 4);
    EXPECT_EQ(window->ListView1->headerItem()->text(ssnFirst ? 3 : 2), "Name");
    ASSERT_GT(window->ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(window->ListView1->topLevelItem(0)->text(ssnFirst ? 3 : 2).startsWith("D'ARCY"));

    // No: the table stays as it was.
    frmColumns again(prompter, layout(), {});
    again.lstColumns->item(0)->setCheckState(Qt::Unchecked);
    prompter.answer(ui::Answer::No);
    EXPECT_TRUE(again.cmdClose_Click());
    EXPECT_EQ(readOutputColumns(conn()).size(), 2u);
}

QUENDLE_DB_TEST(CaseSearchWindow);

} // namespace
