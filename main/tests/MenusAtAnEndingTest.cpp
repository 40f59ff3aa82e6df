#include "main/admin/AdminWindows.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/import/frmSpecImport.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "main/tests/AdministratorSignedOn.h"
#include "testsupport/RightButtonMenu.h"
#include "testsupport/WhenModal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <optional>
#include <vector>

using namespace quendle;

namespace {

const QString kFileName = QStringLiteral("special.txt");
const QByteArray kFileText = "as it was";

QFileDialog* chooserUp()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// On the file in the chooser's list (its detail view or its list view, whichever shows), once the
// chooser (reading its folder on a thread of its own) shows it.
testsupport::MenuPlace onTheFile()
{
    QFileDialog* chooser = chooserUp();
    if (!chooser)
        return {};
    for (auto* files : chooser->findChildren<QAbstractItemView*>()) {
        if (!files->isVisible() || (files->objectName() != "treeView" && files->objectName() != "listView"))
            continue;
        const QAbstractItemModel* model = files->model();
        for (int row = 0; row < model->rowCount(files->rootIndex()); ++row) {
            const QModelIndex file = model->index(row, 0, files->rootIndex());
            if (file.data().toString() == kFileName)
                return {files->viewport(), files->visualRect(file).center()};
        }
    }
    return {};
}

// On the first place of the chooser's side bar.
testsupport::MenuPlace onTheSideBar()
{
    QFileDialog* chooser = chooserUp();
    auto* bar = chooser ? chooser->findChild<QListView*>(QStringLiteral("sidebar")) : nullptr;
    if (!bar || bar->model()->rowCount() == 0)
        return {};
    return {bar->viewport(), bar->visualRect(bar->model()->index(0, 0)).center()};
}

// On the scroll bar of User Authorization Level's list of users.
testsupport::MenuPlace onTheUserListsScrollBar()
{
    auto* window = qobject_cast<admin::frmSecurity*>(QApplication::activeModalWidget());
    if (!window)
        return {};
    QScrollBar* bar = window->lstUsers->verticalScrollBar();
    return {bar, bar->rect().center()};
}

// A right-button menu in a window the program waits on: the command that opens the window, what the
// clerk does in it first, where the right mouse button is pressed then, and an entry of the menu.
struct MenuRoad {
    const char* name;
    const char* command;
    std::function<void(QDialog&)> inTheWindow;
    std::function<testsupport::MenuPlace()> where;
    QString offers;
};

void selectAFile(QDialog& window)
{
    auto* special = qobject_cast<import::frmSpecImport*>(&window);
    ASSERT_TRUE(special);
    QMetaObject::invokeMethod(special->cmdSelect, "click", Qt::QueuedConnection);
}

const MenuRoad kRoads[] = {
    {"the special import's chooser, on a file", "mnuSpecImport", selectAFile, onTheFile, "&Delete"},
    {"the special import's chooser, on its side bar", "mnuSpecImport", selectAFile, onTheSideBar, "Remove"},
    {"the scroll bar of User Authorization Level's list", "mnuUserAuth", {}, onTheUserListsScrollBar, "Scroll here"},
};

// The program on a registry with more users than User Authorization Level's list shows, and a file
// in the imports folder where the special import's chooser opens. A test brings up a right-button
// menu in a window the program waits on, through the program's own commands and windows.
class MenusAtAnEnding : public programtest::AdministratorSignedOn {
protected:
    void beforeInstall() override
    {
        for (int n = 1; n <= 40; ++n)
            conn().execute("INSERT INTO USERS (USERID, NAME) VALUES (?, ?)",
                           {QString("U%1").arg(n, 2, 10, QChar('0')), QString("USER, NUMBER %1").arg(n)});
        core::coreState().gstrAppPath = home.path();
        imports = core::AppSubfolderPath(core::kImportsFolder);
        ASSERT_TRUE(QDir().mkpath(imports));
        QFile file(QDir(imports).filePath(kFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kFileText);
    }

    // The imports folder as it is: each file with its text.
    QStringList importsFolder() const
    {
        QStringList found;
        for (const QFileInfo& entry : QDir(imports).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            QFile file(entry.filePath());
            found << entry.fileName() + ": " + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return found;
    }

    // The program has ended: its main window and connection gone, nothing left marked or locked, no
    // file touched and no message waiting for anybody.
    void expectEndedWithNothingLeft(const core::frmQuendle& main)
    {
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmSecurity"));
        EXPECT_EQ(leftHeld().join(", ").toStdString(), "");
        EXPECT_EQ(importsFolder(), QStringList{kFileName + ": " + kFileText});
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    }

    // The road's command runs in the program's own loop, its windows on screen; the clerk does
    // what the road says in the window, then brings up the menu and, with it up, does atTheMenu.
    // The menu came up and closed with nothing chosen. Whether the loop ended, and whether the
    // widget the menu came from was still up at its closing.
    struct MenuRun {
        bool ended = false;
        bool cameFromStillUp = false;
    };
    MenuRun runWithTheMenu(core::frmQuendle& main, const MenuRoad& road, const std::function<void(QMenu&)>& atTheMenu)
    {
        testsupport::RightButtonMenu clerk(road.where, atTheMenu);
        testsupport::WhenModal<QDialog> inTheWindow([&](QDialog& window) {
            if (road.inTheWindow)
                road.inTheWindow(window);
        });
        const bool ended = runInTheProgram(main, [&main, &road] { main.runCommand(road.command); });
        EXPECT_TRUE(clerk.entries().contains(road.offers)) << clerk.entries().join(" | ").toStdString();
        EXPECT_TRUE(clerk.closed());
        EXPECT_EQ(clerk.chosen(), QStringList{});
        return {ended, clerk.cameFromStillUp()};
    }

    QString imports;
};

// A log-out or a shut-down while a right-button menu is up in a window the program waits on (Qt runs
// the menu in a loop of its own above the window's): the menu closes first, as its Escape closes
// it, with nothing in it chosen and the window below still up; then the windows close and the
// program ends within seconds with its sign-on and exclusive-use marks given back, no file touched.
TEST_P(MenusAtAnEnding, ATerminationClosesTheMenuFirstAndEndsTheProgram)
{
    for (const MenuRoad& road : kRoads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        core::frmQuendle main(*prompts);
        QElapsedTimer sinceTheSignal;
        const MenuRun run = runWithTheMenu(main, road, [&](QMenu&) {
            sinceTheSignal.start();
            EXPECT_EQ(std::raise(SIGTERM), 0);
        });

        EXPECT_TRUE(run.ended) << "the program did not end";
        EXPECT_LT(sinceTheSignal.elapsed(), 5000);
        EXPECT_TRUE(run.cameFromStillUp) << "the window went before the menu";
        expectEndedWithNothingLeft(main);
    }
}

// A clerk walks away from a right-button menu in a window the program waits on: thirty idle minutes
// pass and nothing closes, neither the menu nor the windows below it. Back, the clerk presses
// Escape: the menu closes with nothing chosen and the window stays for work. The clerk then closes
// the windows and leaves with Exit: nothing left marked, no file touched.
TEST_P(MenusAtAnEnding, TheIdleLogoutWaitsOnTheMenuAndAPersonsEscapeClosesItAlone)
{
    for (const MenuRoad& road : kRoads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        core::frmQuendle main(*prompts);
        struct Stayed {
            bool main = false;
            bool menu = false;
            bool window = false;
        };
        std::optional<Stayed> afterTheIdleMinutes;
        std::optional<bool> windowStayedAfterEscape;
        QPointer<QWidget> below;
        // The clerk closes the windows up, innermost first, with their close boxes, then chooses Exit.
        QTimer leaving;
        leaving.setInterval(1);
        QObject::connect(&leaving, &QTimer::timeout, [&] {
            if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                window->reject();
                return;
            }
            leaving.stop();
            main.mnuMainExit();
        });
        const MenuRun run = runWithTheMenu(main, road, [&](QMenu& menu) {
            below = QApplication::activeModalWidget();
            core::testkit::EndOnIdleLogout(main);
            afterTheIdleMinutes = Stayed{main.isVisible(), menu.isVisible(), below && below->isVisible()};
            QTest::keyClick(&menu, Qt::Key_Escape);
            // Once the menu's loop has returned to the window's.
            QTimer::singleShot(100, &main, [&] {
                windowStayedAfterEscape = below && below->isVisible();
                leaving.start();
            });
        });

        EXPECT_TRUE(run.ended) << "the program did not end";
        ASSERT_TRUE(afterTheIdleMinutes);
        EXPECT_TRUE(afterTheIdleMinutes->main);
        EXPECT_TRUE(afterTheIdleMinutes->menu);
        EXPECT_TRUE(afterTheIdleMinutes->window);
        EXPECT_EQ(windowStayedAfterEscape, true);
        expectEndedWithNothingLeft(main);
    }
}

QUENDLE_DB_TEST(MenusAtAnEnding);

} // namespace
