#include "main/SubsystemLinks.h"
#include "main/admin/AdminWindows.h"
#include "main/case_editor/LookupDialogs.h"
#include "main/case_editor/PickLists.h"
#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/frmText.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/lookups/Lookups.h"
#include "main/projects/frmSPSICU.h"
#include "main/projects/testkit/SiteChange.h"
#include "main/projects/tests/ProjectFixture.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataservices/DataServices.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/WhenModal.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

using namespace quendle;
using namespace quendle::projects;

namespace {
class SPSICUWindow : public testkit::ProjectDb {
protected:
    void SetUp() override
    {
        ProjectDb::SetUp();
        addAbstract(2, 0, 0, "00", 98, "BAKER,BOB");
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL");
        flag(2, 12);
        layout = dataobjects::testkit::LayoutBuilder().field(2300, "Remark", 10).entryCheck("S").build();
        // The abstract lists are the program's (the case editor's); the record is replaced.
        linkSubsystems();
        auto& s = nonAnalyticServices();
        programSaveOptions = s.saveOptions;
        s.loadAbstract = [this](core::FieldGrid& grid, std::int64_t) {
            grid.setRows(1);
            grid.setCols(6);
            grid.addRow({"Remark", "", "2300", QString::number(layout.IndexOfField("Remark")), "0", ""});
            return std::array<int, 21>{};
        };
        s.saveAbstract = [this](std::int64_t, const core::FieldGrid& grid, dataobjects::Abstracts*) {
            savedValue = grid.text(1, 1);
        };
        s.saveOptions = [this] {
            ++asked;
            return false;
        };
        s.pendingLoaded = [] { return false; };
    }
    void TearDown() override
    {
        resetNonAnalyticServices();
        ProjectDb::TearDown();
    }
    dataobjects::NAACCRInfo layout;
    QString savedValue;
    int asked = 0;
    std::function<bool()> programSaveOptions;

    // The window with the outreach project's abstract open.
    frmSPSICU* openWindow()
    {
        auto* w = new frmSPSICU(layout);
        w->show();
        w->lstProjects->setCurrentRow(1);
        emit w->lstProjects->itemClicked(w->lstProjects->item(1));
        w->lstAbstracts->setCurrentRow(0);
        emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
        return w;
    }
};
QUENDLE_DB_TEST(SPSICUWindow);
} // namespace

TEST_P(SPSICUWindow, PickAbstractEditFieldAndSave)
{
    auto* w = new frmSPSICU(layout);
    w->show();
    EXPECT_EQ(w->windowTitle(), "Interactive Non-analytical Abstract Update System");
    ASSERT_EQ(w->lstProjects->count(), 3);
    EXPECT_FALSE(w->fraAbsList->isEnabled());
    w->lstProjects->setCurrentRow(1);
    emit w->lstProjects->itemClicked(w->lstProjects->item(1));
    ASSERT_EQ(w->lstAbstracts->count(), 1);
    EXPECT_TRUE(w->fraAbsList->isEnabled());
    w->lstAbstracts->setCurrentRow(0);
    emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
    EXPECT_TRUE(w->fraGrid->title().endsWith("Abs#: 2"));
    w->txtItem->setText("NEW NOTE");
    w->cmdFldOk->click();
    EXPECT_EQ(w->grdAbs->grid().text(1, 1), "NEW NOTE");
    w->cmdSave->click();
    EXPECT_EQ(savedValue, "NEW NOTE");

    // Unsaved changes: the title bar asks too, and the lock goes with the window.
    w->txtItem->setText("OTHER");
    w->cmdFldOk->click();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed().isEmpty());
}

// Unsaved changes are offered through the case editor's Save Options prompt, as the program
// joins it; the window sets no line of its own in it.
TEST_P(SPSICUWindow, UnsavedChangesAreOfferedThroughTheSavePrompt)
{
    nonAnalyticServices().saveOptions = programSaveOptions;
    auto* w = openWindow();
    for (bool save : {false, true}) {
        SCOPED_TRACE(save);
        savedValue.clear();
        w->txtItem->setText(save ? "KEPT" : "DROPPED");
        w->cmdFldOk->click();
        QString title, line = "<not shown>";
        {
            testsupport::WhenModal<case_editor::SavePrompt> prompt([&](case_editor::SavePrompt& p) {
                title = p.windowTitle();
                line = p.lblMsg->text();
                (save ? p.cmdSave : p.cmdCancel)->click();
            });
            // Choosing the abstract again moves to it: the changes are offered first.
            emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
            EXPECT_TRUE(prompt.ran());
        }
        EXPECT_EQ(title, "Save Options");
        EXPECT_EQ(line, "");
        EXPECT_EQ(savedValue, save ? "KEPT" : "");
    }
    EXPECT_TRUE(w->close());
}

TEST_P(SPSICUWindow, OutlineAndMatchPanel)
{
    nonAnalyticServices().loadOutline = [](std::int64_t) {
        return std::vector<OutlineEntry>{{"Abstract 2", 0}, {"Project OUTREACH", 1}, {"Hospital 0001", 1}};
    };
    auto* w = new frmSPSICU(layout);
    w->show();
    EXPECT_EQ(w->lblCaseID->text(), " Case ID");
    EXPECT_TRUE(w->rbMatchType[2]->isEnabled());
    w->rbMatchType[2]->click();
    EXPECT_EQ(w->lblCaseID->text(), " Abstract ID");
    EXPECT_EQ(w->lstMatch->count(), 0);
    w->rbMatchType[2]->click();
    EXPECT_EQ(w->lblCaseID->text(), " Case ID");
    w->cmdLetter->click(); // no action

    w->lstProjects->setCurrentRow(1);
    emit w->lstProjects->itemClicked(w->lstProjects->item(1));
    EXPECT_FALSE(w->rbMatchType[0]->isEnabled());
    w->lstAbstracts->setCurrentRow(0);
    emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
    ASSERT_EQ(w->outlineCase->topLevelItemCount(), 1);
    EXPECT_EQ(w->outlineCase->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->outlineCase->topLevelItem(0)->child(1)->text(0), "Hospital 0001");
    EXPECT_TRUE(w->close());
}

namespace {
// The window over fields with pick lists; the lookup tables on the test database as the
// validation-code database.
class SPSICUPickLists : public SPSICUWindow {
protected:
    void SetUp() override
    {
        SPSICUWindow::SetUp();
        layout = dataobjects::testkit::LayoutBuilder()
                     .field(250, "BPCODE", 3).entryCheck("F").lookup("SPECIALGENERIC(place_birthtab)").title("Birthplace")
                     .field(420, "HistTypeICDO2", 4).entryCheck("F").lookup("HISTOLOGY2(Histology2)")
                     .field(2003, "StageTab", 3).lookup("COLLABLOOKUP(2)")
                     .build();
        conn().execute("CREATE TABLE place_birthtab (value VARCHAR(15), label VARCHAR(255))");
        conn().execute("INSERT INTO place_birthtab VALUES ('001', 'Alabama'), ('002', 'Alaska')");
        conn().execute("CREATE TABLE Histology2 (value VARCHAR(15), strHistologyBehaviour VARCHAR(1), "
                       "label VARCHAR(255), HelpID INTEGER)");
        conn().execute("INSERT INTO Histology2 VALUES ('8000', '3', 'Neoplasm, malignant', 5), "
                       "('8140', '3', 'Adenocarcinoma, NOS', 6)");
        core::coreState().gconCatvals = sharedConn();
        core::lookupState() = core::LookupState{};
        nonAnalyticServices().loadAbstract = [this](core::FieldGrid& grid, std::int64_t) {
            grid.setRows(1);
            grid.setCols(6);
            for (const QString name : {"BPCODE", "HistTypeICDO2", "StageTab"}) {
                const int i = layout.IndexOfField(name);
                grid.addRow({name, "", QString::number(layout.ItemNumber(i)), QString::number(i), "0", ""});
            }
            return std::array<int, 21>{};
        };
        nonAnalyticServices().loadOutline = [](std::int64_t) { return std::vector<OutlineEntry>{}; };
        case_editor::SetStageTableOpener([this](const QString&, const QString&, int, const QString&,
                                                const case_editor::PickListReceiver*, QWidget*) { ++stageTables; });
    }
    void TearDown() override
    {
        case_editor::SetStageTableOpener({});
        core::ResetLookupWindows();
        core::coreState().gconCatvals.reset();
        SPSICUWindow::TearDown();
    }
    static void choose(frmSPSICU* w, int row)
    {
        w->grdAbs->grid().setRow(row);
        emit w->grdAbs->MouseDown(1, 0, 0, 0);
    }
    static void pressF4(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    static int rowOf(const core::frmLookup& list, const QString& code)
    {
        for (int r = 0; r < list.grdList->rowCount(); ++r)
            if (list.grdList->item(r, 1)->text() == code)
                return r;
        return -1;
    }
    static bool anyListShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<core::frmLookup*>(w) && w->isVisible())
                return true;
        return false;
    }
    int stageTables = 0;
};
QUENDLE_DB_TEST(SPSICUPickLists);
} // namespace

TEST_P(SPSICUPickLists, F4OpensTheFieldsListWhoseChoiceGoesIntoTheValueBox)
{
    auto* w = openWindow();
    choose(w, 1);
    // F4 outside the value box does nothing.
    pressF4(w->lstItems);
    EXPECT_FALSE(anyListShown());
    pressF4(w->txtItem);
    EXPECT_EQ(core::lookupState().gstrLookupCaller, "FRMSPSICU");
    ASSERT_TRUE(core::gcolGridLookups().contains("250"));
    core::frmLookup& places = *core::gcolGridLookups().value("250");
    EXPECT_TRUE(places.isVisible());
    // A click writes the code into the value box; a double click commits it into the grid.
    case_editor::PickListRowClicked(places, rowOf(places, "002"));
    EXPECT_EQ(w->txtItem->text(), "002");
    EXPECT_EQ(w->grdAbs->grid().text(1, 1), "");
    case_editor::PickListDoubleClicked(places);
    EXPECT_EQ(w->grdAbs->grid().text(1, 1), "002");
    EXPECT_EQ(w->grdAbs->grid().text(1, 4), "1");

    // Another field hides the list; a histology list gives the morphology alone.
    choose(w, 2);
    EXPECT_FALSE(places.isVisible());
    pressF4(w->txtItem);
    core::frmLookup& histology = core::ShowHistologyICDO2Lookup(false, false, "Histology2");
    ASSERT_TRUE(histology.isVisible());
    case_editor::PickListRowClicked(histology, rowOf(histology, "8140/3"));
    EXPECT_EQ(w->txtItem->text(), "8140");
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_TRUE(w->close());
}

TEST_P(SPSICUPickLists, NoStageTablesHereAndAClosedWindowReceivesNothing)
{
    auto* w = openWindow();
    choose(w, 3);
    pressF4(w->txtItem);
    EXPECT_EQ(stageTables, 0);
    EXPECT_FALSE(anyListShown());
    EXPECT_TRUE(prompts->messages().empty());

    choose(w, 1);
    pressF4(w->txtItem);
    core::frmLookup& places = *core::gcolGridLookups().value("250");
    ASSERT_TRUE(places.isVisible());
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    case_editor::PickListRowClicked(places, rowOf(places, "001"));
    case_editor::PickListDoubleClicked(places);
    EXPECT_TRUE(prompts->messages().empty());
}

namespace {
// The window as the program assembles it: the case editor's record services, lists and Save
// Options prompt, opened by its command in the main window's work area, over case tables of the
// small layout. Abstract 5 (Status1 98) is in the non-analytical project 12 (OUTREACH).
class SPSICUProgram : public quendle::projects::testkit::SmallLayoutProgram {
protected:
    void SetUp() override
    {
        SmallLayoutProgram::SetUp();
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) "
                       "VALUES (12, 'OUTREACH', 2, 1)");
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, Status1, NAMEX, PSite, Project12) "
                       "VALUES (5, 98, 'BAKER,BOB', 'C500', -1)");
        signOn("AB");
        scriptPrompts();
    }
    // Opens the window by its command and takes abstract 5.
    frmSPSICU* openAbstract5()
    {
        ShowNonAnalyticUpdate();
        auto* w = qobject_cast<frmSPSICU*>(ui::WindowRegistry::instance().find("frmSPSICU"));
        if (!w)
            return nullptr;
        w->lstProjects->setCurrentRow(0);
        emit w->lstProjects->itemClicked(w->lstProjects->item(0));
        w->lstAbstracts->setCurrentRow(0);
        emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
        return w;
    }
    // ... and types a new primary site into its grid.
    frmSPSICU* openWithAChange()
    {
        auto* w = openAbstract5();
        if (w)
            testkit::typeSite(*w, "C619");
        return w;
    }
    QString lockOf5()
    {
        return value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 5").toString().trimmed();
    }
    // The primary site the window's grid shows.
    static QString shownSite(frmSPSICU& w)
    {
        const auto& grid = w.update().grdAbs;
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.text(r, 0) == "PSite")
                return grid.text(r, 1).trimmed();
        return QString();
    }
    // The Text window opened by its button, its first text typed in and saved.
    static void saveText(frmSPSICU& w, const QString& text)
    {
        QTimer::singleShot(0, [text] {
            if (auto* t = qobject_cast<case_editor::frmText*>(QApplication::activeModalWidget())) {
                t->txtAllText->setPlainText(text);
                t->cmdSave->click();
            }
        });
        w.cmdText->click();
    }
    // The first text the Text window shows, opened by its button and closed unchanged.
    static QString shownText(frmSPSICU& w)
    {
        QString shown = "<not shown>";
        QTimer::singleShot(0, [&shown] {
            if (auto* t = qobject_cast<case_editor::frmText*>(QApplication::activeModalWidget())) {
                shown = t->txtAllText->toPlainText();
                t->cmdClose->click();
            }
        });
        w.cmdText->click();
        return shown;
    }
};
QUENDLE_DB_TEST(SPSICUProgram);

// Answers every Save Options prompt shown while it lives, and counts them.
class SavePromptAnswers {
public:
    explicit SavePromptAnswers(bool save) : SavePromptAnswers(std::vector<bool>{save}) {}
    // Each prompt in turn takes the next answer; the last answers every later one.
    explicit SavePromptAnswers(std::vector<bool> saves)
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this, saves = std::move(saves)] {
            if (auto* p = qobject_cast<case_editor::SavePrompt*>(QApplication::activeModalWidget())) {
                const bool save = saves[std::min<std::size_t>(std::size_t(m_shown), saves.size() - 1)];
                ++m_shown;
                (save ? p->cmdSave : p->cmdCancel)->click();
            }
        });
        m_timer.start();
    }
    int shown() const { return m_shown; }

private:
    QTimer m_timer;
    int m_shown = 0;
};
} // namespace

// The server out of reach with a change typed: Close and "Save Changes" say once that the
// abstract was not saved, with the lost connection, and the window closes. The abstract's lock
// it could not give back is kept by the data services and released once the server answers.
TEST_P(SPSICUProgram, WithTheServerOutOfReachTheChangeIsToldNotSavedOnceAndTheWindowCloses)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmSPSICU> w = openWithAChange();
    ASSERT_FALSE(w.isNull());
    ASSERT_TRUE(w->update().entry.gblnDataChanged);
    ASSERT_EQ(lockOf5(), "AB");
    prompts->clear();
    {
        db::testkit::ServerOutOfReach down(conn());
        SavePromptAnswers saveChanges(true);
        w->cmdClosed->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(saveChanges.shown(), 1);
        EXPECT_TRUE(w.isNull());
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmSPSICU"));
        EXPECT_EQ(core::testing::messageTexts(*prompts),
                  QStringList{"The abstract was not saved.\n" + db::connectionLostText()});
        EXPECT_EQ(core::DataServices().leftLocks(), 1);
    }
    EXPECT_EQ(db().connect()->scalar("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "AB");
    // The first statement that reaches the server gives the lock back.
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C500");
    EXPECT_EQ(lockOf5(), "");
    EXPECT_EQ(core::DataServices().leftLocks(), 0);
    EXPECT_FALSE(value("SELECT LOCKSTATUS FROM LOCKMANAGER WHERE TABLENAME = 'ABS'").toString() == "L");
}

// An administrator gave the window's abstract back (Unlock Case/Abstract), and another user may have
// taken it since. Save, and Exit's Save Options answered Save Changes, write the abstract only
// while the window holds it: a lock nobody took is taken again and the change saved once; another
// user's lock refuses in one plain box, nothing written, that lock kept. Save keeps the change on
// screen; the ending says it was not saved, and asks again: not saved then, the window goes.
TEST_P(SPSICUProgram, TheAbstractIsSavedOnlyWhileTheWindowHoldsIt)
{
    const QString inUse = core::testing::inUseText("Abstract ID 5");
    for (const bool taken : {true, false}) {
        for (const bool ending : {false, true}) {
            SCOPED_TRACE(std::string(taken ? "taken by another user" : "only given back") +
                         (ending ? ", Exit" : ", Save"));
            useProgramsOwnMain();
            conn().execute("UPDATE ABSTRACTS SET PSite = 'C500', AbstractLockedBy = NULL WHERE AbsRefID = 5");
            core::frmQuendle main(*prompts);
            main.show();
            QPointer<frmSPSICU> w = openWithAChange();
            ASSERT_FALSE(w.isNull());
            ASSERT_EQ(lockOf5(), "AB");
            conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 5");
            if (taken) {
                ASSERT_TRUE(anotherUser().lockAbstract("5"));
            }
            prompts->clear();
            SavePromptAnswers saveChanges({true, false});
            if (ending) {
                main.mnuMainExit();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(saveChanges.shown(), taken ? 2 : 1);
                EXPECT_FALSE(main.isVisible());
                EXPECT_TRUE(w.isNull());
            } else {
                w->cmdSave->click();
                ASSERT_FALSE(w.isNull());
                EXPECT_EQ(w->update().entry.gblnDataChanged, taken);
            }
            const QStringList said = core::testing::messageTexts(*prompts);
            if (taken) {
                EXPECT_EQ(said, QStringList{(ending ? "The abstract was not saved.\n" : "") + inUse});
            } else {
                EXPECT_FALSE(said.join("|").contains("in use")) << said.join("|").toStdString();
            }
            EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), taken ? "C500" : "C619");
            EXPECT_EQ(lockOf5(), taken ? "ZZ" : ending ? "" : "AB");
            if (!ending)
                main.mnuMainExit();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (taken)
                anotherUser().unlockAbstract("5");
        }
    }
}

// An administrator gave the window's abstract back, on another workstation or on this program's
// own Unlock window, and nobody took it since: the Save that takes it again keeps it for the
// window, so that another user cannot take it while it is on screen, and the window gives it back
// when it closes.
TEST_P(SPSICUProgram, AnAbstractLockASaveTookAgainStaysWithTheWindow)
{
    conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN) VALUES ('AB', 'Ann Bell', -1)");
    struct Road {
        const char* name;
        std::function<void()> giveBack;
    };
    const Road roads[] = {
        {"another workstation",
         [this] {
             conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 5");
         }},
        {"this program's Unlock window",
         [] {
             admin::frmUnlock unlock(*core::coreState().gconMain);
             for (int i = 0; i < unlock.lstLocked->topLevelItemCount(); ++i) {
                 QTreeWidgetItem* item = unlock.lstLocked->topLevelItem(i);
                 if (item->text(0) == "5" && item->text(1) == "A")
                     unlock.lstLocked->setCurrentItem(item);
             }
             unlock.cmdUnlock->click();
         }},
    };
    useProgramsOwnMain();
    core::frmQuendle main(*prompts);
    main.show();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE ABSTRACTS SET PSite = 'C500' WHERE AbsRefID = 5");
        QPointer<frmSPSICU> w = openWithAChange();
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(lockOf5(), "AB");
        road.giveBack();
        ASSERT_EQ(lockOf5(), "");
        prompts->clear();
        w->cmdSave->click();
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
        EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C619");
        EXPECT_EQ(lockOf5(), "AB");
        EXPECT_FALSE(anotherUser().lockAbstract("5"));
        w->cmdClosed->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(lockOf5(), "");
        EXPECT_EQ(core::DataServices().heldLocks(), 0);
    }
}

// Another user changed and saved the primary site the window has changed too, while an
// administrator had given the window's abstract back. Save is refused in one plain box, and so is
// the next one, the Text window's save, Close's Save Options answered Save Changes (the window
// stays) and Exit's (the window goes): nothing of the window's is written, the other user's site
// stays, and until the window goes the change stays on screen. Chosen again, the abstract shows
// the stored site and the window saves again; another user's change of another item since is no
// conflict.
TEST_P(SPSICUProgram, AnotherUsersChangeOfTheSameItemIsNeverWrittenOver)
{
    const QString changed = core::testing::changedText("Abstract ID 5", "abstract");
    useProgramsOwnMain();
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmSPSICU> w = openWithAChange();
    ASSERT_FALSE(w.isNull());
    abstractChangedByAnotherUser(5, {"UPDATE ABSTRACTS SET PSite = 'C341' WHERE AbsRefID = 5"});
    struct Road {
        const char* name;
        std::function<void()> write;
    };
    const Road roads[] = {
        {"Save", [&] { w->cmdSave->click(); }},
        {"Save again", [&] { w->cmdSave->click(); }},
        {"the Text window's save", [&] { saveText(*w, "SEEN AT CLINIC"); }},
        {"Close's Save Options",
         [&] {
             SavePromptAnswers saveChanges(true);
             w->cmdClosed->click();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_EQ(saveChanges.shown(), 1);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        prompts->clear();
        road.write();
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{changed});
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C341");
        EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
        EXPECT_TRUE(w->update().entry.gblnDataChanged);
        EXPECT_EQ(shownSite(*w), "C619");
    }

    // Chosen again, the change given up: the stored site, and the window saves again.
    {
        SavePromptAnswers dontSave(false);
        emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
    }
    EXPECT_EQ(shownSite(*w), "C341");
    testkit::typeSite(*w, "C620");
    prompts->clear();
    w->cmdSave->click();
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C620");

    // Another user's change of another item since is no conflict: Save and the Text window's save
    // go through, and both changes stand.
    abstractChangedByAnotherUser(5, {"UPDATE ABSTRACTS SET RepHosp = '0000000077' WHERE AbsRefID = 5"});
    testkit::typeSite(*w, "C621");
    w->cmdSave->click();
    abstractChangedByAnotherUser(5, {"UPDATE ABSTRACTS SET RepHosp = '0000000078' WHERE AbsRefID = 5"});
    saveText(*w, "FOLLOWED UP");
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C621");
    EXPECT_EQ(value("SELECT RepHosp FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "0000000078");
    EXPECT_TRUE(value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 5").toString().contains("FOLLOWED UP"));

    // At Exit the refusal says nothing was saved; asked again and not saved, the window goes with
    // its lock.
    testkit::typeSite(*w, "C622");
    abstractChangedByAnotherUser(5, {"UPDATE ABSTRACTS SET PSite = 'C342' WHERE AbsRefID = 5"});
    prompts->clear();
    {
        SavePromptAnswers saveChanges({true, false});
        main.mnuMainExit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(saveChanges.shown(), 2);
    }
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{changed});
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C342");
    EXPECT_EQ(lockOf5(), "");
}

// Another workstation holds the "ABS" table group past the wait (its program ended without giving
// it back). Save, the Text window's save, choosing the abstract again or another project and Close,
// their Save Options answered Save Changes, are each refused in the lock service's one box, nothing
// written: the window stays on the project and the abstract with the site typed in its grid and the
// text typed in its Text window, still marked changed. The group free, the next Save writes them
// all, and Close asks nothing.
TEST_P(SPSICUProgram, ASaveRefusedForTheTableGroupKeepsEveryEditForTheNextSave)
{
    useProgramsOwnMain();
    core::testing::freeTableGroup(conn(), "ABS");
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmSPSICU> w = openWithAChange();
    ASSERT_FALSE(w.isNull());
    core::testing::holdTableGroup(conn(), "ABS", "ZZ");
    const auto stored = [this] {
        return value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString() + "|" +
            value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 5").toString().trimmed();
    };
    const QString asStored = stored();
    ASSERT_TRUE(asStored.startsWith("C500|"));
    struct Road {
        const char* name;
        std::function<void()> write;
    };
    const auto withSaveChanges = [&](const std::function<void()>& act) {
        SavePromptAnswers saveChanges(true);
        act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(saveChanges.shown(), 1);
    };
    const Road roads[] = {
        {"Save", [&] { w->cmdSave->click(); }},
        {"the Text window's save", [&] { saveText(*w, "SEEN AT CLINIC"); }},
        {"choosing the abstract again",
         [&] { withSaveChanges([&] { emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0)); }); }},
        {"choosing another project",
         [&] {
             withSaveChanges([&] {
                 w->lstProjects->setCurrentRow(1);
                 emit w->lstProjects->itemClicked(w->lstProjects->item(1));
             });
         }},
        {"Close", [&] { withSaveChanges([&] { w->cmdClosed->click(); }); }},
        {"Save again", [&] { w->cmdSave->click(); }},
    };
    bool textTyped = false;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        prompts->clear();
        road.write();
        textTyped = textTyped || road.name == std::string("the Text window's save");
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{core::testing::groupInUseText("ABS")});
        EXPECT_EQ(stored(), asStored);
        EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
        EXPECT_EQ(w->update().m_lCurrentAbsRefID, 5);
        EXPECT_EQ(lockOf5(), "AB");
        // The lists show the project and the abstract still on screen.
        EXPECT_EQ(w->lstProjects->currentRow(), 0);
        EXPECT_EQ(w->lstAbstracts->count(), 1);
        EXPECT_EQ(w->lstAbstracts->currentRow(), 0);
        EXPECT_TRUE(w->update().entry.gblnDataChanged);
        EXPECT_EQ(shownSite(*w), "C619");
        EXPECT_EQ(w->txtItem->text(), "C619");
        if (textTyped) {
            EXPECT_EQ(shownText(*w), "SEEN AT CLINIC");
        }
    }

    // The group free: the next Save writes the site and the text, and nothing is left to ask about.
    core::testing::freeTableGroup(conn(), "ABS");
    prompts->clear();
    w->cmdSave->click();
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C619");
    EXPECT_TRUE(value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 5").toString().contains("SEEN AT CLINIC"));
    EXPECT_FALSE(w->update().entry.gblnDataChanged);
    {
        SavePromptAnswers anyAnswer(false);
        w->cmdClosed->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(anyAnswer.shown(), 0);
    }
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(lockOf5(), "");
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
}

// The Transfer to Pending of the open abstract. While "Transfer current abstract to Pending
// System?" is up, an administrator gives the window's abstract back and another user transfers it
// and files it into a case, or only transfers it, and lets it go; or takes it and keeps it. Yes is
// refused in one plain box: the abstract stays as the other user left it, no log row, the other
// user's lock kept (a lock given back stays so), and the window still shows it. Only given back,
// the abstract is taken again and transferred.
TEST_P(SPSICUProgram, AnAbstractIsTransferredOnlyAsTheWindowShowsIt)
{
    const QString question = "Transfer current abstract to Pending System?";
    const QString changed = core::testing::changedText("Abstract ID 5", "abstract");
    const auto givenBack = [this] {
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 5");
    };
    struct Road {
        const char* name;
        std::function<void()> act;
        QString said;  // after the question
        QString state; // Status1, PatientID and MedRefID afterwards
        QString lock;
        bool transferred;
    };
    const Road roads[] = {
        {"transferred and filed into a case",
         [this] {
             abstractChangedByAnotherUser(5,
                                          {"UPDATE ABSTRACTS SET Status1 = 99 WHERE AbsRefID = 5",
                                           "UPDATE ABSTRACTS SET Status1 = 101, PatientID = 300, MedRefID = 3001 "
                                           "WHERE AbsRefID = 5"});
         },
         changed, "101 300 3001", "", false},
        {"transferred only",
         [this] { abstractChangedByAnotherUser(5, {"UPDATE ABSTRACTS SET Status1 = 99 WHERE AbsRefID = 5"}); }, changed,
         "99 0 0", "", false},
        {"taken and kept",
         [&] {
             givenBack();
             ASSERT_TRUE(anotherUser().lockAbstract("5"));
         },
         core::testing::inUseText("Abstract ID 5"), "98 0 0", "ZZ", false},
        {"given back only", givenBack, "Abstract ID 5 is successfully transfered to Pending System.", "99 0 0", "",
         true},
    };
    const auto state = [this] {
        return QString("%1 %2 %3")
            .arg(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 5").toInt())
            .arg(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 5").toLongLong())
            .arg(value("SELECT MedRefID FROM ABSTRACTS WHERE AbsRefID = 5").toLongLong());
    };
    const auto rows = [this] {
        return core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS ORDER BY AbsRefID", "SELECT * FROM REKEYLOG"},
                                       {.null = "<null>", .skipColumnsNamed = "Locked"});
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        conn().execute("UPDATE ABSTRACTS SET Status1 = 98, Status2 = NULL, PatientID = NULL, MedRefID = NULL, "
                       "AbstractLockedBy = NULL WHERE AbsRefID = 5");
        core::frmQuendle main(*prompts);
        main.show();
        QPointer<frmSPSICU> w = openAbstract5();
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(lockOf5(), "AB");
        prompts->clear();
        QString afterOther;
        prompts->whenAsked([&] {
            if (!afterOther.isNull())
                return;
            road.act();
            afterOther = rows();
        });
        prompts->answer(ui::Answer::Yes);
        w->cmdTransfer->click();
        prompts->whenAsked({});
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(core::testing::messageTexts(*prompts), (QStringList{question, road.said}));
        EXPECT_EQ(state(), road.state);
        EXPECT_EQ(lockOf5(), road.lock);
        EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 0);
        if (!road.transferred) {
            EXPECT_EQ(rows(), afterOther);
            EXPECT_EQ(w->update().m_lCurrentAbsRefID, 5);
        }
        main.mnuMainExit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (road.lock == "ZZ")
            anotherUser().unlockAbstract("5");
    }
}

// The program ends with a change typed: a termination signal answers the Save Options prompt as
// its close box does, without showing it; at the idle log-out a save refused for the table group
// another user holds past the wait no longer keeps the window open, the lock service's one box
// telling that nothing was saved; at Exit the same refusal keeps it for the clerk, asked again,
// to close it unsaved, or, saved at every pass of the closing, once the passes are over. Each way the
// window goes and its lock with it.
TEST_P(SPSICUProgram, AnEndingProgramClosesTheWindowAndLetsTheAbstractGo)
{
    enum class End { Signal, IdleLogout, Exit };
    const QString groupHeld = core::testing::groupInUseText("ABS");
    struct Road {
        const char* name;
        End end;
        std::vector<bool> saves;
        int promptsShown;
        QStringList messages;
    } roads[] = {
        {"a termination signal", End::Signal, {true}, 0, {}},
        {"the idle log-out with the table group held elsewhere", End::IdleLogout, {true}, 1, {groupHeld}},
        {"Exit with the table group held elsewhere", End::Exit, {true, false}, 2, {groupHeld}},
        // The hundred passes, then one that closes it whatever the answer.
        {"Exit with the table group held elsewhere, saved at every pass",
         End::Exit,
         {true},
         101,
         QStringList(101, groupHeld)},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        core::testing::freeTableGroup(conn(), "ABS");
        core::frmQuendle main(*prompts);
        main.show();
        QPointer<frmSPSICU> w = openWithAChange();
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(lockOf5(), "AB");
        if (road.end != End::Signal)
            core::testing::holdTableGroup(conn(), "ABS", "ZZ");
        prompts->clear();
        SavePromptAnswers saveChanges(road.saves);
        switch (road.end) {
        case End::Signal: EXPECT_TRUE(core::testkit::EndOnSignal(main)); break;
        case End::IdleLogout: core::testkit::EndOnIdleLogout(main); break;
        case End::Exit: main.mnuMainExit(); break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(saveChanges.shown(), road.promptsShown);
        EXPECT_EQ(core::testing::messageTexts(*prompts), road.messages);
        EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "C500");
        EXPECT_EQ(lockOf5(), "");
    }
}
