#include "SignedOnProgram.h"
#include "main/ProgramAssembly.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/frmReKey.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/DataServices.h"
#include "main/core/LogonState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/linkage/PatientMatcher.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "main/projects/NonAnalyticUpdate.h"
#include "main/projects/frmSPSICU.h"
#include "main/projects/testkit/SiteChange.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "main/staging/CollabStage.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/testkit/HeldWriteLock.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/RightButtonMenu.h"
#include "testsupport/WhenModal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <functional>
#include <optional>
#include <vector>

using namespace quendle;

namespace {

// The registry's patient matcher, standing in for the outside one: case 55 matches every abstract.
class CaseFiftyFiveMatcher : public linkage::PatientMatcher {
public:
    void setPotentialMatchScore(qint16) override {}
    QString GetMatchingPatientIDs(db::Connection&, const linkage::AbstractFields&) override { return ",55:95"; }
};

// The pending window's project chooser: CANCER3 chosen and selected (refused, the chooser closes,
// so that a test fails rather than waits).
void chooseCancer3(pending::frmPendingProjects& d)
{
    for (int r = 0; r < d.lstPendingProjects->count(); ++r)
        if (d.lstPendingProjects->item(r)->text().contains("CANCER3"))
            d.lstPendingProjects->setCurrentRow(r);
    d.cmdSelect->click();
    if (d.isVisible())
        d.reject();
}

void clickEntry(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// The questions shown on screen, each as "title: text". A termination signal (a log-out, a
// shut-down) arrives while the first one waits for its answer (after what the clerk does in it
// first, when given). One shown after it, or the first still up once the signal was taken, is
// recorded and closed, so that the test tells of it rather than waiting.
class SignalAtTheFirstQuestion {
public:
    explicit SignalAtTheFirstQuestion(std::function<void(QDialog&)> atTheFirst = {})
        : m_atTheFirst(std::move(atTheFirst))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    const QStringList& shown() const { return m_shown; }
    bool firstStayed() const { return m_firstStayed; }
    // Whether the first question had its answer before the program's closing began.
    bool firstAnsweredBeforeTheClosing() const { return m_answeredBeforeTheClosing; }

private:
    void look()
    {
        if (m_first && m_first->isVisible() && core::TerminationSignals::requested()) {
            m_firstStayed = true;
            m_first->reject();
            return;
        }
        auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible() || question->property("seenByTheTest").toBool())
            return;
        question->setProperty("seenByTheTest", true);
        QString text = question->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(question))
            text += ": " + box->text();
        m_shown << text;
        if (m_shown.size() == 1) {
            m_first = question;
            QObject::connect(question, &QDialog::finished, &m_timer,
                             [this] { m_answeredBeforeTheClosing = !core::coreState().gblnClosing; });
            if (m_atTheFirst)
                m_atTheFirst(*question);
            EXPECT_EQ(std::raise(SIGTERM), 0);
        } else {
            question->reject();
        }
    }

    std::function<void(QDialog&)> m_atTheFirst;
    QTimer m_timer;
    QStringList m_shown;
    QPointer<QDialog> m_first;
    bool m_firstStayed = false;
    bool m_answeredBeforeTheClosing = false;
};

// Every window that holds a lock, opened by its command as the program installs it, holds its
// locks when the program ends, whichever way: the program gives each back before it closes its
// connection, and reports nothing.
class EndingRoads : public quendle::programtest::SignedOnProgram {
protected:
    void SetUp() override
    {
        SignedOnProgram::SetUp();
        addAbstract(7101, 0, 0, "00", 99, 2, QString("0000000042"), {3}); // pending in CANCER3
        addAbstract(7201, 0, 0, "00", 98, 0, QString("0000000042"), {2}); // non-analytic in NONAN
        for (qint64 id : {7101, 7201})
            core::testing::addKeyRows(conn(), {"Abstracts_2", "Abstracts_3"}, "AbsRefID", id);
        conn().execute("DELETE FROM tblPlistFields");
        conn().execute("INSERT INTO tblPlistFields (FieldName, DefaultSort, DefaultSortOrder, columnpos) "
                       "VALUES ('NAMEX', -1, 0, 1)");
        pending::pendingFilter() = {};
        linkage::setMatcherFactory(
            [](const std::vector<linkage::MatchingParameter>&) { return std::make_unique<CaseFiftyFiveMatcher>(); });
        installProgram();
    }
    void TearDown() override
    {
        linkage::setMatcherFactory({});
        SignedOnProgram::TearDown();
    }

    // The locks held in the registry, as another workstation reads them.
    QStringList locksHeld()
    {
        QStringList held;
        auto other = db().connect();
        other->readRows("SELECT PatientID FROM PATIENTS WHERE CaseLockedBy IS NOT NULL AND CaseLockedBy <> ''", {},
                        [&](const QSqlQuery& q) { held << "case " + q.value(0).toString(); });
        other->readRows("SELECT AbsRefID FROM ABSTRACTS WHERE AbstractLockedBy IS NOT NULL AND AbstractLockedBy <> ''",
                        {}, [&](const QSqlQuery& q) { held << "abstract " + q.value(0).toString(); });
        other->readRows("SELECT TABLENAME FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'", {},
                        [&](const QSqlQuery& q) { held << "table group " + q.value(0).toString(); });
        return held;
    }

    void openPendingAbstract()
    {
        {
            testsupport::WhenModal<pending::frmPendingProjects> chooser(chooseCancer3);
            core::MainCommands::handler("cmdPend")();
            ASSERT_TRUE(chooser.ran());
        }
        auto* w = qobject_cast<pending::frmPending*>(ui::WindowRegistry::instance().find("frmPending"));
        ASSERT_NE(w, nullptr) << core::testing::messageTexts(*prompts).join("|").toStdString();
        const QModelIndex row = w->listModel()->index(w->listModel()->rowOf(7101), 0);
        int column = 0;
        while (w->lstPAbs->isColumnHidden(column))
            ++column;
        QTest::mouseClick(w->lstPAbs->viewport(), Qt::LeftButton, {},
                          w->lstPAbs->visualRect(row.siblingAtColumn(column)).center());
        ASSERT_EQ(w->lstMatch->count(), 1);
        clickEntry(w->lstMatch, 0);
    }
    // Update Case on case 55, with its first tumour's site changed and not saved.
    void openUpdateCaseWithAChange()
    {
        auto* w = case_editor::OpenUpdateCase(55);
        ASSERT_NE(w, nullptr);
        const int slot = 2;
        auto* view = w->editor->GridNum[std::size_t(slot - 1)];
        emit view->pressed(view->model()->index(row(w->controller().grid(slot), "PSite") - 1, 1));
        w->editor->txtItem->setText("C619");
        emit w->editor->txtItem->textEdited("C619");
        w->editor->cmdFldOk->click();
        ASSERT_TRUE(case_editor::caseEditorState().anyGridChanged());
    }
    // The non-analytic update on abstract 7201, with its site changed and not saved.
    void openNonAnalyticWithAChange()
    {
        openNonAnalytic();
        auto* w = qobject_cast<projects::frmSPSICU*>(ui::WindowRegistry::instance().find("frmSPSICU"));
        ASSERT_NE(w, nullptr);
        projects::testkit::typeSite(*w, "C619");
        ASSERT_TRUE(w->update().entry.gblnDataChanged);
    }
    // The user signs on as the logon window signs on (the ID as typed): the sign-on mark set, as
    // another workstation reads it.
    void signOnAsTheProgramDoes()
    {
        auto& s = core::coreState();
        const QString user = s.gstrUserID.trimmed();
        s.gstrUserID = s.gstrLogonUserID = user;
        ASSERT_TRUE(core::LogOnUser(
            user, [](const QString& text, const QString&, core::MessageIcon) { ADD_FAILURE() << text.toStdString(); }));
        ASSERT_EQ(marksLeft(), QStringList{user});
    }
    // Another workstation's write holds what a save needs (on a server the row, on an embedded
    // registry its write lock) past the program's wait for it, made short so that the test stays fast.
    void heldPastTheWait(const QString& row)
    {
        auto& main = *core::coreState().gconMain;
        if (engine() == db::Engine::PostgreSQL) {
            m_rowHeld.emplace(db().connectionString(), QStringList{row}, std::chrono::seconds(60));
            main.setLockWaitDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        } else {
            m_writeLockHeld.emplace(db().connectionString());
            main.setBusyTimeout(300);
        }
    }
    // That write ends; the program's waits are its own again (while its connection is open).
    void heldNoLonger()
    {
        const auto main = core::coreState().gconMain;
        if (m_rowHeld) {
            m_rowHeld->letGo();
            EXPECT_EQ(m_rowHeld->finish(), QString());
            m_rowHeld.reset();
            if (main)
                main->setLockWaitDeadline(std::nullopt);
        }
        if (m_writeLockHeld) {
            m_writeLockHeld.reset();
            if (main)
                main->setBusyTimeout(db::kSqliteBusyTimeoutMs);
        }
    }
    std::optional<core::testing::AnotherProgramsTransaction> m_rowHeld;
    std::optional<db::testkit::HeldWriteLock> m_writeLockHeld;
    // The sign-on and exclusive-use marks in the registry, as another workstation reads them.
    QStringList marksLeft()
    {
        QStringList left;
        db().connect()->readRows("SELECT USERID FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0", {},
                                 [&](const QSqlQuery& q) { left << q.value(0).toString(); });
        return left;
    }
    // The program has ended: its main window and connection gone, the window named closed, no lock
    // or mark left and no message waiting for anybody.
    void expectEndedWithNothingLeft(const core::frmQuendle& main, const char* windowName)
    {
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(windowName)) << windowName;
        EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    }
    // The clerk walks away from the first question start raises (on screen, in the program's own
    // loop; after what the clerk does in it first, when given): thirty idle minutes pass while it
    // waits, and the log-out must not strike. The clerk then answers it (a window with its close
    // box), each later question with its close box, and the log-out ends the program once nothing
    // is up: nothing written, nothing held, no mark left. The questions shown.
    QStringList walkAwayFromTheFirstQuestion(core::frmQuendle& main, const QString& windowName,
                                             const std::function<void()>& start,
                                             const std::function<void(QDialog&)>& atTheFirst = {},
                                             QMessageBox::StandardButton answer = QMessageBox::Cancel)
    {
        const QString before = snapshot();
        prompts->clear();
        ui::setPrompter(std::make_shared<ui::QtPrompter>());
        core::testkit::IdleAtTheFirstQuestion clerk(main, windowName, answer);
        clerk.atTheFirst(atTheFirst);
        clerk.run(start);
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SCOPED_TRACE(clerk.shown().join(" | ").toStdString());
        EXPECT_FALSE(clerk.timedOut());
        EXPECT_TRUE(clerk.atTheQuestion());
        if (clerk.atTheQuestion()) {
            EXPECT_TRUE(clerk.atTheQuestion()->mainStayed);
            EXPECT_TRUE(clerk.atTheQuestion()->windowStayed);
            EXPECT_TRUE(clerk.atTheQuestion()->questionStayed);
        }
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(windowName));
        EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
        return clerk.shown();
    }
    // The same at the first question Update Case's button raises.
    QStringList walkAwayFromUpdateCasesQuestion(core::frmQuendle& main,
                                                QPushButton* case_editor::frmUpdateCase::*button,
                                                QMessageBox::StandardButton answer)
    {
        return walkAwayFromTheFirstQuestion(
            main, "frmZUR",
            [button] {
                auto* updateCase =
                    qobject_cast<case_editor::frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
                (updateCase->*button)->click();
            },
            {}, answer);
    }
    void openNonAnalytic()
    {
        core::MainCommands::handler("cmdNAICU")();
        auto* w = qobject_cast<projects::frmSPSICU*>(ui::WindowRegistry::instance().find("frmSPSICU"));
        ASSERT_NE(w, nullptr);
        const auto found = w->lstProjects->findItems("NONAN", Qt::MatchContains);
        ASSERT_FALSE(found.isEmpty());
        clickEntry(w->lstProjects, w->lstProjects->row(found.front()));
        ASSERT_EQ(w->lstAbstracts->count(), 1);
        clickEntry(w->lstAbstracts, 0);
    }
};

TEST_P(EndingRoads, EveryWindowsLocksAreGivenBackWhicheverWayTheProgramEnds)
{
    struct Road {
        const char* name;
        std::function<void(core::frmQuendle&)> end;
        // The log-out waits for a window the program waits on, and a signal answers it first: those
        // roads are WindowsHandlersWaitOn's.
        bool whileAWindowIsWaitedOn = true;
    };
    const Road roads[] = {
        {"Exit", [](core::frmQuendle& main) { main.mnuMainExit(); }},
        {"the inactivity log-out", [](core::frmQuendle& main) { core::testkit::EndOnIdleLogout(main); }, false},
        {"a termination signal", [](core::frmQuendle& main) { EXPECT_TRUE(core::testkit::EndOnSignal(main)); }, false},
        {"the main window's close box", [](core::frmQuendle& main) { main.close(); }},
    };
    // A window holds its locks, then the program ends while it is open (a modal window ends it
    // from inside its own loop).
    struct Window {
        const char* name;
        QStringList locks;
        std::function<void(const std::function<void()>& end)> holdThenEnd;
        bool waitedOn = false; // shown modally by the command that opens it
    };
    const Window windows[] = {
        {"the pending window",
         {"case 55", "abstract 7101"},
         [this](const auto& end) {
             openPendingAbstract();
             end();
         }},
        {"Update Case",
         {"case 55"},
         [](const auto& end) {
             ASSERT_NE(case_editor::OpenUpdateCase(55), nullptr);
             end();
         }},
        {"the restructuring window",
         {"case 55"},
         [](const auto& end) {
             testsupport::WhenModal<case_editor::frmReKey> restructure([&](case_editor::frmReKey& w) {
                 QTest::keyClicks(w.txtBadCase, "55");
                 QTest::keyClick(w.txtBadCase, Qt::Key_Return);
                 end();
             });
             core::MainCommands::handler("cmdReKey")();
             EXPECT_TRUE(restructure.ran());
         },
         true},
        {"the non-analytic update",
         {"abstract 7201"},
         [this](const auto& end) {
             openNonAnalytic();
             end();
         }},
        {"a table group held by a window's work",
         {"table group ABS"},
         [](const auto& end) {
             ASSERT_TRUE(core::DataServices().lockTables("ABS"));
             end();
         }},
    };
    for (const Window& window : windows) {
        for (const Road& road : roads) {
            if (window.waitedOn && !road.whileAWindowIsWaitedOn)
                continue;
            SCOPED_TRACE(std::string(window.name) + ", " + road.name);
            useProgramsOwnMain();
            core::frmQuendle main(*prompts);
            main.show();
            prompts->clear();
            QStringList heldThen;
            window.holdThenEnd([&] {
                heldThen = locksHeld();
                road.end(main);
            });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            heldThen.sort();
            QStringList expected = window.locks;
            expected.sort();
            EXPECT_EQ(heldThen.join(", ").toStdString(), expected.join(", ").toStdString());
            EXPECT_FALSE(main.isVisible());
            EXPECT_FALSE(core::coreState().gconMain);
            EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
            EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
            for (const char* name : {"frmPending", "frmZUR", "frmReKey", "frmSPSICU"})
                EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(name)) << name;
        }
    }
}

// A log-out or a shut-down while the right-button menu of the pending list's scroll bar is up (the
// pending window holds its abstract and case; the program waits on no window): the menu closes
// first, as its Escape closes it, with nothing in it chosen and the pending window still up; then
// the program ends within seconds with every lock and mark given back.
TEST_P(EndingRoads, AnEndingOverThePendingListsScrollBarMenuClosesTheMenuFirst)
{
    // Enough abstracts pending in CANCER3 that the list scrolls.
    for (qint64 id = 7102; id < 7162; ++id) {
        addAbstract(id, 0, 0, "00", 99, 2, QString("0000000042"), {3});
        core::testing::addKeyRows(conn(), {"Abstracts_2", "Abstracts_3"}, "AbsRefID", id);
    }
    const struct {
        const char* name;
        std::function<void(core::frmQuendle&)> end;
    } roads[] = {
        {"a termination signal", [](core::frmQuendle&) { EXPECT_EQ(std::raise(SIGTERM), 0); }},
        {"the inactivity log-out", [](core::frmQuendle& main) { core::testkit::EndOnIdleLogout(main); }},
    };
    conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                   "VALUES ('ABC', 'Abby Cole', -1, -1, -1, -1, -1)");
    signOn("ABC");
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        core::frmQuendle main(*prompts);
        main.show();
        openPendingAbstract();
        conn().execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID = 'ABC'");
        prompts->clear();
        ui::setPrompter(std::make_shared<ui::QtPrompter>());
        QElapsedTimer sinceTheEnding;
        testsupport::RightButtonMenu clerk(
            [] {
                auto* w = qobject_cast<pending::frmPending*>(ui::WindowRegistry::instance().find("frmPending"));
                QScrollBar* bar = w ? w->lstPAbs->verticalScrollBar() : nullptr;
                return bar ? testsupport::MenuPlace{bar, bar->rect().center()} : testsupport::MenuPlace{};
            },
            [&](QMenu&) {
                sinceTheEnding.start();
                road.end(main);
            });
        bool ended = false;
        {
            core::testkit::TerminationWiring wiring(main);
            ended = core::testkit::RunInProgramLoop([] {});
        }
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(ended) << "the program did not end";
        EXPECT_TRUE(clerk.entries().contains("Scroll here")) << clerk.entries().join(" | ").toStdString();
        EXPECT_LT(sinceTheEnding.elapsed(), 5000);
        EXPECT_TRUE(clerk.closed());
        EXPECT_TRUE(clerk.cameFromStillUp()) << "the pending window went before the menu";
        EXPECT_EQ(clerk.chosen(), QStringList{});
        expectEndedWithNothingLeft(main, "frmPending");
    }
}

// A log-out or a shut-down while a question of the program's ending waits for its answer (the
// question shown on screen, as the program shows it) ends the program as at any other time: the
// question is answered as nobody being there, the change not saved and nothing said of it, every
// window closed, every lock and mark given back. So too while a window's own closing, or a
// question that is no closing's, waits: the program then ends through its closing.
TEST_P(EndingRoads, ASignalWhileAQuestionWaitsEndsTheProgramAsAtAnyOtherTime)
{
    conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                   "VALUES ('ABC', 'Abby Cole', -1, -1, -1, -1, -1)");
    signOn("ABC");
    // A window holding its lock, with a change not saved, and the question its closing asks.
    struct Window {
        const char* name;
        std::function<void()> holdWithAChange;
        QString closingQuestion;
        QStringList locks;
        std::function<void()> close; // the window's own Close button
    };
    const Window updateCase{"Update Case",
                            [this] { openUpdateCaseWithAChange(); },
                            "Save Case Update: Case contents have been modified.  Do you wish to save case contents "
                            "before exiting?",
                            {"case 55"},
                            [] {
                                auto* w = ui::WindowRegistry::instance().find("frmZUR");
                                qobject_cast<case_editor::frmUpdateCase*>(w)->cmdClose->click();
                            }};
    const Window nonAnalytic{"the non-analytic update",
                             [this] { openNonAnalyticWithAChange(); },
                             "Save Options",
                             {"abstract 7201"},
                             [] {
                                 auto* w = ui::WindowRegistry::instance().find("frmSPSICU");
                                 qobject_cast<projects::frmSPSICU*>(w)->cmdClosed->click();
                             }};
    struct Asker {
        const char* name;
        std::function<void(core::frmQuendle&, const Window&)> ask;
    };
    const Asker askers[] = {
        {"Exit", [](core::frmQuendle& main, const Window&) { main.mnuMainExit(); }},
        {"the main window's close box", [](core::frmQuendle& main, const Window&) { main.close(); }},
        {"the inactivity log-out", [](core::frmQuendle& main, const Window&) { core::testkit::EndOnIdleLogout(main); }},
        {"the window's own Close, no ending's", [](core::frmQuendle&, const Window& w) { w.close(); }},
    };
    const auto signalWhileAsked = [&](const Window& window, const std::function<void(core::frmQuendle&)>& ask,
                                      const QString& question) {
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        window.holdWithAChange();
        conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = -1 WHERE USERID = 'ABC'");
        QStringList held = locksHeld();
        held.sort();
        ASSERT_EQ(held, window.locks);
        const QString before = snapshot();
        prompts->clear();
        {
            // From here on the questions are Qt's and the windows' own, on screen.
            ui::setPrompter(std::make_shared<ui::QtPrompter>());
            core::testkit::TerminationWiring wiring(main);
            SignalAtTheFirstQuestion signal;
            ask(main);
            EXPECT_TRUE(core::testkit::TerminationWiring::waitForTheEnd(main));
            EXPECT_EQ(signal.shown(), QStringList{question});
            EXPECT_FALSE(signal.firstStayed());
        }
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        for (const char* name : {"frmZUR", "frmSPSICU"})
            EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(name)) << name;
        EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    };
    for (const Window& window : {updateCase, nonAnalytic}) {
        for (const Asker& asker : askers) {
            SCOPED_TRACE(std::string(window.name) + "'s closing, asked by " + asker.name);
            signalWhileAsked(
                window, [&](core::frmQuendle& main) { asker.ask(main, window); }, window.closingQuestion);
        }
    }
    SCOPED_TRACE("Update Case's question before a void, no closing's");
    signalWhileAsked(
        updateCase,
        [](core::frmQuendle&) {
            auto* w = ui::WindowRegistry::instance().find("frmZUR");
            qobject_cast<case_editor::frmUpdateCase*>(w)->cmdVoid->click();
        },
        "Save Case Update: Case contents have been modified.  Do you wish to save case contents before voiding?");
}

// A termination signal while the restructuring window's deletion asks whether to transfer the
// abstracts to pending (its command's window and its questions on screen, "Are you sure ...?"
// answered Yes by the clerk): nobody answers, and the deletion stops at the question. No (which
// voids the abstracts) is not taken for the clerk's: nothing is written and nothing is said after
// it, not even of a case the closing window has let go meanwhile; the program ends with every lock
// and mark given back.
TEST_P(EndingRoads, ADeletionWhoseTransferQuestionNobodyAnsweredWritesNothing)
{
    conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                   "VALUES ('ABC', 'Abby Cole', -1, -1, -1, -1, -1)");
    signOn("ABC");
    struct Deletion {
        const char* title;
        std::function<QTreeWidgetItem*(QTreeWidget*)> node;
        std::function<void(case_editor::frmReKey&)> choose;
    };
    const Deletion deletions[] = {
        {"Delete Case", [](QTreeWidget* tree) { return tree->topLevelItem(0); },
         [](case_editor::frmReKey& w) { w.optDemoSum->click(); }},
        {"Delete Tumor Summary",
         [](QTreeWidget* tree) {
             for (QTreeWidgetItemIterator it(tree); *it; ++it)
                 if ((*it)->text(0).startsWith("02-"))
                     return *it;
             return static_cast<QTreeWidgetItem*>(nullptr);
         },
         [](case_editor::frmReKey& w) { w.optMedSum[0]->click(); }},
    };
    for (const Deletion& deletion : deletions) {
        SCOPED_TRACE(deletion.title);
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = -1 WHERE USERID = 'ABC'");
        const QString before = snapshot();
        prompts->clear();
        QStringList asked;
        QStringList heldAtTheQuestion;
        testsupport::CapturedLog log;
        {
            ui::setPrompter(std::make_shared<ui::QtPrompter>());
            core::testkit::TerminationWiring wiring(main);
            // The clerk answers the first question Yes; the signal comes while the second is up.
            QTimer clerk;
            clerk.setInterval(1);
            QObject::connect(&clerk, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible() || box->property("seenByTheTest").toBool())
                    return;
                box->setProperty("seenByTheTest", true);
                asked << box->windowTitle() + ": " + box->text();
                if (asked.size() == 1) {
                    box->button(QMessageBox::Yes)->click();
                } else if (asked.size() == 2) {
                    heldAtTheQuestion = locksHeld();
                    EXPECT_EQ(std::raise(SIGTERM), 0);
                } else {
                    box->reject();
                }
            });
            clerk.start();
            testsupport::WhenModal<case_editor::frmReKey> restructure([&](case_editor::frmReKey& w) {
                QTest::keyClicks(w.txtBadCase, "55");
                QTest::keyClick(w.txtBadCase, Qt::Key_Return);
                QTreeWidgetItem* node = deletion.node(w.otlBadCase);
                ASSERT_NE(node, nullptr);
                QTest::mouseClick(w.otlBadCase->viewport(), Qt::LeftButton, {},
                                  w.otlBadCase->visualItemRect(node).center());
                deletion.choose(w);
                w.cmdApply->click();
            });
            core::MainCommands::handler("cmdReKey")();
            EXPECT_TRUE(restructure.ran());
            EXPECT_TRUE(core::testkit::TerminationWiring::waitForTheEnd(main));
        }
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(asked.size(), 2) << asked.join(" | ").toStdString();
        EXPECT_TRUE(asked[0].startsWith(QString(deletion.title) + ": Are you sure")) << asked[0].toStdString();
        EXPECT_TRUE(asked[1].startsWith(QString(deletion.title) + ": Do you wish to transfer"))
            << asked[1].toStdString();
        EXPECT_EQ(heldAtTheQuestion, QStringList{"case 55"});
        // Nothing said after the question, where nobody reads it (the log takes it).
        EXPECT_FALSE(log.text().contains(QString(deletion.title) + ": ")) << log.text().toStdString();
        EXPECT_FALSE(log.text().contains("Error")) << log.text().toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(value("SELECT COUNT(*) FROM REKEYLOG").toInt(), 0);
        expectEndedWithNothingLeft(main, "frmReKey");
    }
}

// A clerk leaves Update Case's question before a void up past the idle time-out: the log-out does
// not strike while it waits, and the window and its question stay as they were. The answer (No)
// is taken as usual; once nothing is up the log-out strikes: the program ends with nothing
// written, every lock and mark given back.
TEST_P(EndingRoads, TheIdleLogoutWaitsWhileAQuestionIsUp)
{
    conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                   "VALUES ('ABC', 'Abby Cole', -1, -1, -1, -1, -1)");
    signOn("ABC");
    useProgramsOwnMain();
    ui::setPrompter(prompts);
    core::frmQuendle main(*prompts);
    main.show();
    openUpdateCaseWithAChange();
    conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = -1 WHERE USERID = 'ABC'");
    ASSERT_EQ(locksHeld(), QStringList{"case 55"});
    const QStringList shown =
        walkAwayFromUpdateCasesQuestion(main, &case_editor::frmUpdateCase::cmdVoid, QMessageBox::No);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(),
              "Save Case Update: Case contents have been modified.  Do you wish to save case "
              "contents before voiding?");
}

// A window Update Case opens for an answer (the Notes window of its tumour grid) holds the log-out
// off as a question does: Update Case and the Notes window stay while it is up. Closed, and
// nothing up, the log-out ends the program with nothing written and nothing left held.
TEST_P(EndingRoads, TheIdleLogoutWaitsWhileAWindowWaitsForItsAnswer)
{
    useProgramsOwnMain();
    ui::setPrompter(prompts);
    core::frmQuendle main(*prompts);
    main.show();
    auto* w = case_editor::OpenUpdateCase(55);
    ASSERT_NE(w, nullptr);
    auto* view = w->editor->GridNum[1];
    emit view->pressed(view->model()->index(row(w->controller().grid(2), "PSite") - 1, 1));
    ASSERT_EQ(locksHeld(), QStringList{"case 55"});
    const QStringList shown =
        walkAwayFromUpdateCasesQuestion(main, &case_editor::frmUpdateCase::cmdText, QMessageBox::Cancel);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().startsWith("Notes for G2")) << shown.front().toStdString();
}

// The endings at which Update Case asks to save a change first, each by its name. At those the
// clerk chose, a save that did not go through lets the clerk decide whether the window closes.
struct Ending {
    const char* name;
    std::function<void(core::frmQuendle&)> end;
    bool clerkDecides;
};
std::vector<Ending> endingsAskingToSave()
{
    return {
        {"Exit", [](core::frmQuendle& main) { main.mnuMainExit(); }, true},
        {"the main window's close box", [](core::frmQuendle& main) { main.close(); }, true},
        {"the inactivity log-out", [](core::frmQuendle& main) { core::testkit::EndOnIdleLogout(main); }, false},
    };
}
const QString kSaveBeforeExiting =
    "Case contents have been modified.  Do you wish to save case contents before exiting?";
const QString kCloseOrCorrect = "Click Ok to close, or Cancel to correct the errors.";

// The program ends while Update Case holds a change and another user has taken its case (an
// administrator gave it back meanwhile). "Save before exiting?" answered Yes does not keep the
// program from ending: the refusal says once that the case was not saved, nothing is written, the
// window closes with the others (at an ending the clerk chose, once the clerk says OK to closing)
// and the other user's lock stays.
TEST_P(EndingRoads, AnEndingSaveAnotherUserHoldsUpLetsTheProgramEnd)
{
    const QString inUse = core::testing::inUseText("Case ID 55");
    for (const auto& road : endingsAskingToSave()) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        openUpdateCaseWithAChange();
        caseGivenBack(55);
        const QString before = snapshot();
        prompts->clear();
        prompts->answer(ui::Answer::Yes); // "... save case contents before exiting?"
        QStringList said{kSaveBeforeExiting, "The case was not saved.\n" + inUse};
        if (road.clerkDecides) {
            prompts->answer(ui::Answer::OK);
            said << kCloseOrCorrect;
        }
        road.end(main);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(core::testing::messageTexts(*prompts), said);
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(locksHeld(), QStringList{"case 55"});
        EXPECT_EQ(db().connect()->scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "ZZ");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        anotherUser().unlockCase("55");
    }
}

// The program ends while Update Case holds a change of an item another user changed and saved since
// (an administrator had given the case back meanwhile, and the case is free again). "Save before
// exiting?" answered Yes does not keep the program from ending: the refusal says once that nothing
// was saved, the other user's change stays, and the window closes with the others, nothing left
// held.
TEST_P(EndingRoads, AnEndingSaveOverAnotherUsersChangeLetsTheProgramEnd)
{
    const QString changed = core::testing::changedText("Case ID 55");
    for (const auto& road : endingsAskingToSave()) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        openUpdateCaseWithAChange();
        caseChangedByAnotherUser(55, {"UPDATE MEDICALSUM SET PSite = 'C341' WHERE MedRefID = 501"});
        const QString before = snapshot();
        prompts->clear();
        prompts->answer(ui::Answer::Yes); // "... save case contents before exiting?"
        QStringList said{kSaveBeforeExiting, changed};
        if (road.clerkDecides) {
            prompts->answer(ui::Answer::OK);
            said << kCloseOrCorrect;
        }
        road.end(main);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(core::testing::messageTexts(*prompts), said);
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        db().connect()->execute("UPDATE MEDICALSUM SET PSite = 'C500' WHERE MedRefID = 501");
    }
}

// The pending window opened by its command while the non-analytic update is open asks once, on
// screen, whether to close that window. Yes closes the non-analytic update (its abstract given
// back) and the pending window stays for work; No closes the pending window. The program then
// ends with nothing left held.
TEST_P(EndingRoads, ThePendingWindowAsksOnceToCloseTheNonAnalyticUpdate)
{
    const QString question = "Pending System: Non-analytic Abstract Update operations must be closed before you "
                             "could use the Pending System.\n\nClose Non-analytic Abstract Update operations now?";
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        openNonAnalytic();
        ASSERT_EQ(locksHeld(), QStringList{"abstract 7201"});
        prompts->clear();
        ui::setPrompter(std::make_shared<ui::QtPrompter>());

        // The clerk answers every question on screen; the command runs in the program's own loop.
        QStringList asked;
        QTimer answering;
        answering.setInterval(1);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("seenByTheTest").toBool())
                return;
            box->setProperty("seenByTheTest", true);
            asked << box->windowTitle() + ": " + box->text();
            box->button(answer)->click();
        });
        answering.start();
        testsupport::WhenModal<pending::frmPendingProjects> chooser(chooseCancer3);
        QStringList loaded;
        bool pendingShown = false;
        // Once the question has been answered and one of the two windows has gone (twenty seconds
        // at most, looked at between the program's events): what stands, then the program's end.
        QTimer settled;
        settled.setInterval(1);
        QDeadlineTimer settleDeadline;
        QObject::connect(&settled, &QTimer::timeout, [&] {
            const auto& windows = ui::WindowRegistry::instance();
            const bool oneGone = !windows.IsFormLoaded("frmPending") || !windows.IsFormLoaded("frmSPSICU");
            if (!(oneGone && !asked.isEmpty() && !QApplication::activeModalWidget()) && !settleDeadline.hasExpired())
                return;
            settled.stop();
            loaded = windows.names();
            auto* pendingWindow = windows.find("frmPending");
            pendingShown = pendingWindow && pendingWindow->isVisible();
            main.mnuMainExit();
        });
        const bool ended = core::testkit::RunInProgramLoop(
            [&] {
                settleDeadline.setRemainingTime(20000);
                settled.start();
                core::MainCommands::handler("cmdPend")();
            },
            30000);
        answering.stop();
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(ended) << "the program did not end";
        EXPECT_TRUE(chooser.ran());
        EXPECT_EQ(asked.join(" | ").toStdString(), question.toStdString());
        EXPECT_EQ(loaded.contains("frmPending"), answer == QMessageBox::Yes) << loaded.join(", ").toStdString();
        EXPECT_EQ(pendingShown, answer == QMessageBox::Yes);
        EXPECT_EQ(loaded.contains("frmSPSICU"), answer == QMessageBox::No) << loaded.join(", ").toStdString();
        EXPECT_FALSE(main.isVisible());
        EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    }
}

// PostgreSQL: another workstation's ordinary write holds, for three seconds after Exit, a row the
// save of a window's change takes (the case, a tumour, the audit's counters, the abstract, the table
// group's). "Save before exiting?" answered Yes waits for that write as the window's Save does and
// lands: the change is stored, nothing is said but the question, and nothing is left held.
TEST_P(EndingRoads, AnEndingSaveWaitsForAnotherWorkstationsWriteAndLands)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "an embedded registry's ending waits for its write lock as any write does";
    core::testing::freeTableGroup(conn(), "ABS");
    struct Held {
        const char* name;
        QString row;
        bool updateCase; // else the non-analytic update
    };
    const Held helds[] = {
        {"the case row", "UPDATE PATIENTS SET CaseLockedTime = CaseLockedTime WHERE PatientID = 55", true},
        {"a tumour row", "UPDATE MEDICALSUM SET PSite = PSite WHERE MedRefID = 501", true},
        {"the counters", "UPDATE BaseIDs SET BaseID = BaseID WHERE BaseIDName = 'ZURLog'", true},
        {"the abstract row", "UPDATE ABSTRACTS SET PSite = PSite WHERE AbsRefID = 7201", false},
        {"the table group's row", "UPDATE LOCKMANAGER SET LOCKTIME = LOCKTIME WHERE TABLENAME = 'ABS'", false},
    };
    for (const Held& held : helds) {
        SCOPED_TRACE(held.name);
        useProgramsOwnMain();
        signOnAsTheProgramDoes();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        if (held.updateCase)
            openUpdateCaseWithAChange();
        else
            openNonAnalyticWithAChange();
        const qint64 audits = conn().count("SELECT 1 FROM ICULOG WHERE CaseID = '55'");
        prompts->clear();
        prompts->answer(ui::Answer::Yes); // Update Case: save before exiting
        {
            // The non-analytic update asks in its own window.
            testsupport::WhenModal<case_editor::SavePrompt> saveOptions(
                [](case_editor::SavePrompt& w) { w.cmdSave->click(); });
            core::testing::AnotherProgramsTransaction other(db().connectionString(), {held.row},
                                                            std::chrono::seconds(3));
            main.mnuMainExit();
            EXPECT_EQ(other.finish(), QString());
            EXPECT_EQ(saveOptions.ran(), !held.updateCase);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(),
                  held.updateCase
                      ? "Case contents have been modified.  Do you wish to save case contents before exiting?"
                      : "");
        prompts->clear();
        if (held.updateCase) {
            EXPECT_EQ(conn().scalar("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C619");
            EXPECT_EQ(conn().count("SELECT 1 FROM ICULOG WHERE CaseID = '55'"), audits + 1);
            conn().execute("UPDATE MEDICALSUM SET PSite = 'C500' WHERE MedRefID = 501");
        } else {
            EXPECT_EQ(conn().scalar("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7201").toString(), "C619");
            conn().execute("UPDATE ABSTRACTS SET PSite = 'C501' WHERE AbsRefID = 7201");
        }
        expectEndedWithNothingLeft(main, held.updateCase ? "frmZUR" : "frmSPSICU");
    }
}

// PostgreSQL: another workstation's open transaction holds the rows of the locks a window holds
// when the user exits. The window closes without a box of its own; the ending gives its locks back
// with its brief wait, ends while that transaction is still open, and names each lock that stays
// once, in its one box.
TEST_P(EndingRoads, LocksAWindowCouldNotGiveBackAreNamedOnlyInTheEndingsBox)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "an embedded registry's ending waits for its write lock once";
    struct Window {
        const char* name;
        QStringList locks;
        std::function<void()> open;
    };
    const Window windows[] = {
        {"the pending window", {"abstract 7101", "case 55"}, [this] { openPendingAbstract(); }},
        {"Update Case", {"case 55"}, [] { ASSERT_NE(case_editor::OpenUpdateCase(55), nullptr); }},
        {"the non-analytic update", {"abstract 7201"}, [this] { openNonAnalytic(); }},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        useProgramsOwnMain();
        signOnAsTheProgramDoes();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        window.open();
        QStringList held = locksHeld();
        held.sort();
        ASSERT_EQ(held, window.locks);
        prompts->clear();
        {
            // Held until let go, fifteen seconds at most.
            core::testing::AnotherProgramsTransaction other(
                db().connectionString(),
                {"UPDATE PATIENTS SET CaseLockedTime = CaseLockedTime WHERE PatientID = 55",
                 "UPDATE ABSTRACTS SET AbstractLockedT = AbstractLockedT WHERE AbsRefID IN (7101, 7201)"},
                std::chrono::seconds(15));
            ASSERT_TRUE(core::testing::oneTransactionStillOpen(conn()));
            main.mnuMainExit();
            EXPECT_TRUE(core::testing::oneTransactionStillOpen(conn()))
                << "the ending waited for the other transaction's end";
            other.letGo();
            EXPECT_EQ(other.finish(), QString());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(main.isVisible());
        const QStringList shown = core::testing::messageTexts(*prompts);
        ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.front().startsWith("Quendle could not give back everything it held in the registry "
                                             "database:\n\n"))
            << shown.front().toStdString();
        for (const QString& lock : window.locks)
            EXPECT_EQ(shown.front().count("The lock on " + lock +
                                          " stays. An administrator can release it in "
                                          "Administration > Unlock Case/Abstract."),
                      1)
                << lock.toStdString();
        QStringList stayed = locksHeld();
        stayed.sort();
        EXPECT_EQ(stayed, held);
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL");
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL");
    }
}

// At an Exit the clerk chose, a save the clerk asked for that did not go through (another
// workstation's write held the registry past the wait, or, for the non-analytic update, another user
// held its table group) is said plainly, and the clerk decides as at the window's own Close. Kept
// (Update Case's Cancel to "Click Ok to close ...", the non-analytic update's window kept by its
// refusal), the window stays with the change, still marked changed, and the ending's next pass asks
// again: saved then, the change is stored. Closed (OK; the non-analytic update's Save Options
// answered Cancel when asked again), nothing is written. The program ends either way with nothing
// held and no mark left.
TEST_P(EndingRoads, AnExitSaveThatDidNotGoThroughLetsTheClerkDecide)
{
    core::testing::freeTableGroup(conn(), "ABS");
    const QString busy = db::databaseBusyText();
    const QString groupHeld = core::testing::groupInUseText("ABS", "CCC");
    struct Road {
        const char* name;
        bool updateCase; // else the non-analytic update
        bool groupHeld;  // else another's write holds the registry
        bool kept;       // the clerk keeps the window, and the next pass saves the change
    };
    const Road roads[] = {
        {"Update Case, the registry busy, kept", true, false, true},
        {"Update Case, the registry busy, closed", true, false, false},
        {"the non-analytic update, the registry busy, kept", false, false, true},
        {"the non-analytic update, the registry busy, closed", false, false, false},
        {"the non-analytic update, its table group held, kept", false, true, true},
        {"the non-analytic update, its table group held, closed", false, true, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        signOnAsTheProgramDoes();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        if (road.updateCase)
            openUpdateCaseWithAChange();
        else
            openNonAnalyticWithAChange();
        const qint64 audits = conn().count("SELECT 1 FROM ICULOG WHERE CaseID = '55'");
        prompts->clear();
        if (road.groupHeld)
            core::testing::holdTableGroup(conn(), "ABS", "CCC");
        else
            heldPastTheWait(road.updateCase ? "UPDATE PATIENTS SET CaseLockedTime = CaseLockedTime WHERE PatientID = 55"
                                            : "UPDATE ABSTRACTS SET PSite = PSite WHERE AbsRefID = 7201");
        // The other workstation's write ends while the clerk reads of the refusal.
        const QString refusal = road.groupHeld ? groupHeld : busy;
        prompts->whenAsked([&] {
            if (prompts->messages().size() != (road.updateCase ? 1u : 0u))
                return;
            if (road.groupHeld)
                core::testing::freeTableGroup(conn(), "ABS");
            else
                heldNoLonger();
        });
        QStringList said;
        if (road.updateCase) {
            prompts->answer(ui::Answer::Yes).answer(road.kept ? ui::Answer::Cancel : ui::Answer::OK);
            said << kSaveBeforeExiting << busy << kCloseOrCorrect;
            if (road.kept) {
                prompts->answer(ui::Answer::Yes);
                said << kSaveBeforeExiting;
            }
        } else {
            said << refusal;
        }
        // The non-analytic update asks in its own window: Save, then, asked again, as the road says.
        int saveOptions = 0;
        QTimer answering;
        answering.setInterval(1);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* prompt = qobject_cast<case_editor::SavePrompt*>(QApplication::activeModalWidget());
            if (!prompt || !prompt->isVisible() || prompt->property("seenByTheTest").toBool())
                return;
            prompt->setProperty("seenByTheTest", true);
            ++saveOptions;
            (saveOptions == 1 || road.kept ? prompt->cmdSave : prompt->cmdCancel)->click();
        });
        answering.start();
        main.mnuMainExit();
        answering.stop();
        prompts->whenAsked({});
        heldNoLonger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), said.join(" | ").toStdString());
        EXPECT_EQ(saveOptions, road.updateCase ? 0 : 2);
        prompts->clear();
        if (road.updateCase) {
            EXPECT_EQ(conn().scalar("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(),
                      road.kept ? "C619" : "C500");
            EXPECT_EQ(conn().count("SELECT 1 FROM ICULOG WHERE CaseID = '55'"), audits + (road.kept ? 1 : 0));
            conn().execute("UPDATE MEDICALSUM SET PSite = 'C500' WHERE MedRefID = 501");
        } else {
            EXPECT_EQ(conn().scalar("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7201").toString(),
                      road.kept ? "C619" : "C501");
            conn().execute("UPDATE ABSTRACTS SET PSite = 'C501' WHERE AbsRefID = 7201");
        }
        expectEndedWithNothingLeft(main, road.updateCase ? "frmZUR" : "frmSPSICU");
    }
}

QUENDLE_DB_TEST(EndingRoads);

// The windows a handler opens and waits on, opened as the program opens them: the non-analytic
// update's Text window (its Text button), Update Case's Collaborative Staging Result (F5 on a
// derived item of the tumour summary) and the restructuring window (its command), with the stage
// items in the layout and a staging library answering from a script.
class WindowsHandlersWaitOn : public EndingRoads {
protected:
    void extendLayout(dataobjects::testkit::LayoutBuilder& b) override
    {
        b.field(440, "Grade", 1).tumor(1);
        b.field(2800, "CSTumorSize", 3, "Y").tumor(1);
        staging::testkit::addStageItems(b, 1);
    }
    void SetUp() override
    {
        EndingRoads::SetUp();
        edits::editState().giCSCalculation = 7;
        staging::resetStagingState();
        staging::setStagingLibrary(std::make_shared<staging::testkit::ScriptedStagingLibrary>());
    }
    void TearDown() override
    {
        staging::setStagingLibrary(nullptr);
        EndingRoads::TearDown();
    }

    struct Window {
        const char* owner;                         // the window that stays while it waits, as registered
        QString title;                             // the window waited on
        QStringList locks;                         // held while it waits
        std::function<void()> open;                // the owner opened on its record
        std::function<void()> change;              // the owner opened, with a change not saved
        std::function<void()> press;               // the handler that opens the window and waits on it
        std::function<void(QDialog&)> atTheWindow; // what the clerk does in it first
    };
    std::vector<Window> windows()
    {
        const auto nonAnalyticText = [] {
            auto* w = qobject_cast<projects::frmSPSICU*>(ui::WindowRegistry::instance().find("frmSPSICU"));
            w->cmdText->click();
        };
        const auto stageKey = [] {
            auto* w = qobject_cast<case_editor::frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
            auto* view = w->editor->GridNum[1];
            const auto* model = static_cast<const core::FieldGridTableModel*>(view->model());
            emit view->pressed(model->index(model->modelRow(row(w->controller().grid(2), "DerivedT")), 1));
            for (auto* key : w->editor->txtItem->findChildren<QShortcut*>())
                if (key->key() == QKeySequence(Qt::Key_F5))
                    emit key->activated();
        };
        // The restructuring window, which its command waits on, holds the case typed into it.
        const auto restructure = [] { core::MainCommands::handler("cmdReKey")(); };
        const auto typeCase = [](QDialog& question) {
            auto* w = qobject_cast<case_editor::frmReKey*>(&question);
            ASSERT_NE(w, nullptr);
            QTest::keyClicks(w->txtBadCase, "55");
            QTest::keyClick(w->txtBadCase, Qt::Key_Return);
        };
        return {
            {"frmSPSICU",
             "Text for Abs#: 7201",
             {"abstract 7201"},
             [this] { openNonAnalytic(); },
             [this] { openNonAnalyticWithAChange(); },
             nonAnalyticText,
             {}},
            {"frmZUR",
             "Collaborative Staging Result",
             {"case 55"},
             [] { ASSERT_NE(case_editor::OpenUpdateCase(55), nullptr); },
             [this] { openUpdateCaseWithAChange(); },
             stageKey,
             {}},
            {"frmReKey", "Modify Patient Structure", {"case 55"}, [] {}, [] {}, restructure, typeCase},
        };
    }
};

// A clerk walks away from a window a handler opened: thirty idle minutes pass while it is up and
// nothing closes (the window, the handler's own window, the main window). The clerk closes it with
// its close box and the handler ends; the log-out then strikes: every window closes with the
// program, nothing written, nothing held.
TEST_P(WindowsHandlersWaitOn, TheIdleLogoutWaitsWhileTheWindowIsUp)
{
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.title.toStdString());
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        window.open();
        QStringList held;
        const QStringList shown =
            walkAwayFromTheFirstQuestion(main, window.owner, window.press, [&](QDialog& question) {
                if (window.atTheWindow)
                    window.atTheWindow(question);
                held = locksHeld();
            });
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.front().toStdString(), window.title.toStdString());
        EXPECT_EQ(held.join(", ").toStdString(), window.locks.join(", ").toStdString());
    }
}

// A termination signal while the window is up answers it at once as its close box would, before
// the program's closing begins: the handler goes on with that answer and saves nothing, then the
// program ends with its windows closed and every lock and mark given back; no other question is
// shown.
TEST_P(WindowsHandlersWaitOn, ATerminationAnswersTheWindowAsItsCloseBoxWould)
{
    conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                   "VALUES ('ABC', 'Abby Cole', -1, -1, -1, -1, -1)");
    signOn("ABC");
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.title.toStdString());
        useProgramsOwnMain();
        ui::setPrompter(prompts);
        core::frmQuendle main(*prompts);
        main.show();
        window.change();
        conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = -1 WHERE USERID = 'ABC'");
        const QString before = snapshot();
        prompts->clear();
        QStringList held;
        {
            ui::setPrompter(std::make_shared<ui::QtPrompter>());
            core::testkit::TerminationWiring wiring(main);
            SignalAtTheFirstQuestion signal([&](QDialog& question) {
                if (window.atTheWindow)
                    window.atTheWindow(question);
                held = locksHeld();
            });
            window.press();
            EXPECT_TRUE(core::testkit::TerminationWiring::waitForTheEnd(main));
            EXPECT_EQ(signal.shown().join(" | ").toStdString(), window.title.toStdString());
            EXPECT_FALSE(signal.firstStayed());
            EXPECT_TRUE(signal.firstAnsweredBeforeTheClosing());
        }
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(held.join(", ").toStdString(), window.locks.join(", ").toStdString());
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(core::coreState().gconMain);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(window.owner));
        EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
        EXPECT_EQ(marksLeft().join(", ").toStdString(), "");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    }
}

// The non-analytic update closed and gone while its Text window waits (as the log-out once did) is
// looked at again when the Text window returns: though the Text window's Save was pressed, its
// handler saves nothing and touches nothing of the window; no question is shown.
TEST_P(WindowsHandlersWaitOn, ANonAnalyticUpdateGoneUnderItsTextWindowSavesNothing)
{
    useProgramsOwnMain();
    ui::setPrompter(prompts);
    core::frmQuendle main(*prompts);
    main.show();
    openNonAnalytic();
    ASSERT_EQ(locksHeld(), QStringList{"abstract 7201"});
    const QString before = snapshot();
    prompts->clear();
    bool gone = false;
    testsupport::WhenModal<case_editor::frmText> text([&](case_editor::frmText& w) {
        const QPointer<QWidget> update = ui::WindowRegistry::instance().find("frmSPSICU");
        update->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gone = !update;
        w.cmdSave->click();
    });
    qobject_cast<projects::frmSPSICU*>(ui::WindowRegistry::instance().find("frmSPSICU"))->cmdText->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(text.ran());
    EXPECT_TRUE(gone);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(locksHeld().join(", ").toStdString(), "");
    EXPECT_EQ(core::testing::messageTexts(*prompts).join(" | ").toStdString(), "");
    main.mnuMainExit();
    EXPECT_FALSE(main.isVisible());
}

QUENDLE_DB_TEST(WindowsHandlersWaitOn);

} // namespace
