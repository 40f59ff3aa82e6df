#include "main/case_editor/CaseOutline.h"
#include "main/core/CoreState.h"
#include "main/search/SearchInstall.h"
#include "main/search/frmCaseSearch.h"
#include "main/search/frmColumns.h"
#include "main/search/tests/SearchFixture.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/db/NulText.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/KeyboardLists.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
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

// The columns are saved only over the stored columns as the window read them: another user's columns
// saved since are kept, the window stays open and shows them, and the next Close saves over them.
TEST_P(CaseSearchWindow, ColumnsSavedByAnotherUserMeanwhileAreKept)
{
    conn().execute("INSERT INTO SearchOutputColumns (userid, FieldName, FieldWidth, Sequence) VALUES ('AB', 'SEX', 500, 0)");
    frmColumns columns(prompter, layout(), {});
    ASSERT_EQ(columns.list().choices().front(), (ColumnChoice{"SEX", true}));
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    // Another user's search rewrites the widths: no choice of this window, no conflict.
    other->execute("UPDATE SearchOutputColumns SET FieldWidth = 900");
    other->execute("INSERT INTO SearchOutputColumns (userid, FieldName, FieldWidth, Sequence) VALUES ('ZZ', 'RACE1', 500, 1)");
    columns.lstColumns->item(0)->setCheckState(Qt::Unchecked);
    prompter.answer(ui::Answer::Yes);
    EXPECT_FALSE(columns.cmdClose_Click());
    EXPECT_EQ(prompter.lastMessage().text(), "The output columns have been changed by another user since this window "
                                             "opened.\nNothing was saved. The list shows them as they are now.");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    auto rows = readOutputColumns(conn());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].fieldName, "RACE1");
    ASSERT_GE(columns.lstColumns->count(), 2);
    EXPECT_EQ(columns.lstColumns->item(1)->text(), "RACE1");
    EXPECT_EQ(columns.lstColumns->item(1)->checkState(), Qt::Checked);

    other->execute("UPDATE SearchOutputColumns SET FieldWidth = 700");
    columns.lstColumns->item(1)->setCheckState(Qt::Unchecked);
    prompter.answer(ui::Answer::Yes);
    EXPECT_TRUE(columns.cmdClose_Click());
    rows = readOutputColumns(conn());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fieldName, "SEX");
}

QUENDLE_DB_TEST(CaseSearchWindow);

// The search window as the program's Find Case command opens it in the main window, with the
// program's own outline of a row, over abstracts only (the non-analytic projects chosen).
class CaseSearchByCommand : public search::testing::SearchDb {
protected:
    void SetUp() override
    {
        SearchDb::SetUp();
        useAsMain(core::testing::sharedDeliveredLayout());
        scriptPrompts();
        core::MainCommands::clearHandlers();
        installSearch();
        main = std::make_unique<core::frmQuendle>(*prompts);
        main->resize(1000, 800);
        main->show();
        core::MainCommands::handler("cmdOpenCase")();
        window = static_cast<frmCaseSearch*>(ui::WindowRegistry::instance().find("frmCaseSearch"));
    }
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::MainCommands::clearHandlers();
        SearchDb::TearDown();
    }
    // The abstracts of the name found, the first row chosen by the search.
    int searchAbstracts(const QString& name)
    {
        for (int i = 0; i < window->lstProjects->count(); ++i)
            window->lstProjects->item(i)->setSelected(window->lstProjects->item(i)->text().startsWith("NONAN") ||
                                                      window->lstProjects->item(i)->text().startsWith("OTHER"));
        window->txtNameX->setText(name);
        window->cmdSearch->click();
        return window->ListView1->topLevelItemCount();
    }
    QTreeWidgetItem* row(int r) const { return window->ListView1->topLevelItem(r); }
    QPoint middleOf(int r) const { return window->ListView1->visualItemRect(row(r)).center(); }
    // The ID whose outline the tree shows; empty when it shows none.
    std::string outlined() const
    {
        return window->tvCase->topLevelItemCount()
            ? window->tvCase->topLevelItem(0)->text(0).section(" - ", 0, 0).toStdString()
            : std::string();
    }
    std::string idOf(int r) const { return row(r)->text(0).trimmed().toStdString(); }

    std::unique_ptr<core::frmQuendle> main;
    QPointer<frmCaseSearch> window;
};

// Only a mouse press on the result list loads a row's outline: rows reached with the keys, and
// the row the search chooses, load nothing; a click, or a drag that ends on a row, loads that row.
TEST_P(CaseSearchByCommand, KeysMoveTheRowWithoutLoadingItsOutlineAndTheMouseLoadsIt)
{
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    const int rows = searchAbstracts("O'B");
    ASSERT_GE(rows, 4);
    for (int r = 0; r < rows; ++r)
        ASSERT_NE(row(r)->text(1), "Analytic Case");
    QTreeWidget* list = window->ListView1;
    ASSERT_TRUE(testsupport::focusList(main.get(), list));
    EXPECT_EQ(list->currentItem(), row(0));
    EXPECT_EQ(outlined(), "");

    const struct {
        Qt::Key key;
        int row;
    } steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_End, rows - 1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1}, {Qt::Key_Up, -1}};
    int at = 0;
    for (const auto& step : steps) {
        QTest::keyClick(list, step.key);
        const int now = list->indexOfTopLevelItem(list->currentItem());
        if (step.row >= 0) {
            EXPECT_EQ(now, step.row) << step.key;
        }
        EXPECT_NE(now, at) << step.key; // the key moved the row
        at = now;
        EXPECT_EQ(outlined(), "") << step.key;
    }

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middleOf(2));
    EXPECT_EQ(list->currentItem(), row(2));
    EXPECT_EQ(outlined(), idOf(2));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentItem(), row(3));
    EXPECT_EQ(outlined(), idOf(2)); // still the clicked row's

    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, middleOf(0));
    QTest::mouseMove(list->viewport(), middleOf(1));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, middleOf(1));
    EXPECT_EQ(list->currentItem(), row(1));
    EXPECT_EQ(outlined(), idOf(1));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(outlined(), idOf(1));
    EXPECT_TRUE(prompts->messages().empty()) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
}

QUENDLE_DB_TEST(CaseSearchByCommand);

} // namespace
