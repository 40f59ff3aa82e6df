/*
 * Tests the database merge setup: the checks on the merge entries, the checkbox states each match
 * type sets, the registry file taken from the connection string, the source-file picker, and the
 * question that closes other windows. Pure-logic tests run against a ScriptedPrompter, which
 * records every message and gives back scripted answers. The window tests replace the static
 * frmDBMerge::runPicker hook and restore it in TearDown. The database tests are TEST_P cases,
 * instantiated by QUENDLE_DB_TEST, that open the merge from the main window and check exclusive
 * use, the idle log-out and a failed release.
 */
#include "main/admin/AdminInstall.h"
#include "main/admin/MergeOptions.h"
#include "main/admin/frmDBMerge.h"
#include "main/admin/tests/AdminFixture.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::admin;

namespace {
// Builds entries that pass validation: a source, a title and cut-off "85", inside 1..150. Tests
// change only the fields they examine.
MergeEntries complete()
{
    MergeEntries e;
    e.source = "/data/source.sqlite";
    e.title = "Spring merge";
    e.cutOff = "85";
    return e;
}

// Creates an empty file. ASSERT_TRUE in a void helper returns only from the helper, so a failed
// open marks the test failed but does not stop it.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(MergeOptions, EntriesAreCheckedInOrder)
{
    // Each row gives the entries, the single expected message (nullptr when accepted) and
    // m_lngCutOffScore afterwards. The rows show the order: source before title, title before
    // cut-off. The title "   " passes the title check and fails only on the range.
    struct Case {
        const char* source;
        const char* title;
        const char* cutOff;
        const char* message; // nullptr: accepted
        int score;
    } cases[] = {
        {"", "", "", "Please select a source database first.", 0},
        {"s", "", "", "Please enter the merge title first.", 0},
        {"s", "t", "", "Please enter a cut-off score first.", 0},
        {"s", "   ", "0", "Cut-off score must be between 1 and 150.", 0},
        {"s", "t", "151", "Cut-off score must be between 1 and 150.", 151},
        {"s", "t", "999", "Cut-off score must be between 1 and 150.", 999},
        {"s", "t", "x", "Cut-off score must be between 1 and 150.", 0},
        {"s", "t", "1", nullptr, 1},
        {"s", "t", "150", nullptr, 150},
        {"s", "t", "085", nullptr, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "|" + c.title + "|" + c.cutOff);
        ui::ScriptedPrompter prompter;
        MergeOptions options;
        MergeEntries e;
        e.source = c.source;
        e.title = c.title;
        e.cutOff = c.cutOff;
        // ValidateMergeOptions returns true exactly when the row expects no message.
        EXPECT_EQ(options.ValidateMergeOptions(e, prompter), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.lastMessage().text(), c.message);
            EXPECT_EQ(prompter.lastMessage().title(), "Database Merge");
            // A rejection does not copy the flags, so m_blnCreateNewStructures stays false in a
            // fresh MergeOptions.
            EXPECT_FALSE(options.m_blnCreateNewStructures);
        } else {
            EXPECT_TRUE(prompter.messages().empty());
        }
        // The score is kept even when refused: "151" leaves 151, the non-number "x" leaves 0, and
        // "085" parses to 85.
        EXPECT_EQ(options.m_lngCutOffScore, c.score);
    }
}

TEST(MergeOptions, AcceptedEntriesBecomeTheOptions)
{
    ui::ScriptedPrompter prompter;
    MergeOptions options;
    options.m_lngCounters[2] = 7;
    MergeEntries e = complete();
    e.matchType = 2;
    e.takeBestMatch = true;
    e.createNewStructures = false;
    e.tumorsToPending = false;
    e.inexactTumorMatch = true;
    ASSERT_TRUE(options.ValidateMergeOptions(e, prompter));
    EXPECT_EQ(options.m_lngMatchType, 2);
    EXPECT_TRUE(options.m_blnTakeBestMatch);
    // missingFromRegistry is never set in e and comes out false.
    EXPECT_FALSE(options.m_blnMissingFromRegistry);
    EXPECT_FALSE(options.m_blnCreateNewStructures);
    EXPECT_FALSE(options.m_blnTumorsToPending);
    EXPECT_TRUE(options.m_blnInexactTumorMatch);
    EXPECT_EQ(options.m_lngCounters[2], 0);
}

// Match type 0 clears and disables best match and missing but checks and enables create. Type 1
// checks best match, missing and create and enables missing. Type 2 checks and enables best match,
// enables create, and clears and disables missing.
TEST(MergeOptions, MatchTypeSetsTheDependentBoxes)
{
    const MatchTypeBoxes pending = BoxesForMatchType(0);
    EXPECT_FALSE(pending.bestMatchChecked || pending.bestMatchEnabled || pending.missingChecked || pending.missingEnabled);
    EXPECT_TRUE(pending.createChecked && pending.createEnabled);
    const MatchTypeBoxes replace = BoxesForMatchType(1);
    EXPECT_TRUE(replace.bestMatchChecked && replace.missingChecked && replace.missingEnabled && replace.createChecked);
    const MatchTypeBoxes update = BoxesForMatchType(2);
    EXPECT_TRUE(update.bestMatchChecked && update.bestMatchEnabled && update.createEnabled);
    EXPECT_FALSE(update.missingChecked || update.missingEnabled);
}

TEST(MergeOptions, RegistryFileComesFromTheConnectionString)
{
    // The file is the value of the Database key.
    EXPECT_EQ(RegistryDatabaseFile("Driver=SQLite;Database=/reg/quendle.sqlite"), "/reg/quendle.sqlite");
    // The Data Source key is read the same way; Password is ignored.
    EXPECT_EQ(RegistryDatabaseFile("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/reg/q.sqlite;Password=x"),
              "/reg/q.sqlite");
    // Another driver gives an empty string even though the string has a Database key.
    EXPECT_TRUE(RegistryDatabaseFile("Driver=PostgreSQL;Server=/tmp/pg;Database=postgres;Password=x").isEmpty());
}

TEST(MergeOptions, PickerListsChoosesAndRefusesTheRegistry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("sub");
    touch(dir.filePath("Source.sqlite"));
    touch(dir.filePath("notes.txt"));
    touch(dir.filePath("quendle.sqlite"));
    touch(dir.filePath("sub/Deep.sqlite"));
    ui::ScriptedPrompter prompter;
    SourcePicker picker(dir.path());
    // Only .sqlite files in the folder itself are listed, not those in subfolders. They are sorted
    // without regard to case, so "quendle" comes before "Source".
    EXPECT_EQ(picker.files(), (QStringList{"quendle.sqlite", "Source.sqlite"}));
    EXPECT_EQ(picker.subfolders(), QStringList{"sub"});
    // File type 1 lists every file in the folder, so notes.txt joins the two databases: 3.
    picker.setFileType(1);
    EXPECT_EQ(picker.files().size(), 3);
    // The path keeps its letter case.
    EXPECT_EQ(picker.choose("notes.txt", {}, prompter), dir.filePath("notes.txt"));
    // The registry, reached by another spelling of its path, is refused.
    const QString registry = dir.path() + "/sub/../quendle.sqlite";
    // Paths are compared after normalising, so "sub/../quendle.sqlite" still matches the file
    // chosen.
    EXPECT_FALSE(picker.choose("quendle.sqlite", registry, prompter));
    EXPECT_EQ(prompter.lastMessage().text(), "Registry database and Source database cannot be the same.");
    // An empty name is refused without a message; the count stays 1.
    EXPECT_FALSE(picker.choose("", registry, prompter));
    EXPECT_EQ(prompter.messages().size(), 1u);
    // A folder that does not exist is refused, and the picker keeps its absolute folder.
    EXPECT_FALSE(picker.setFolder(dir.filePath("missing")));
    EXPECT_EQ(picker.folder(), QDir(dir.path()).absolutePath());
    ASSERT_TRUE(picker.setFolder("/"));
    // At the root, a joined name gets a single slash.
    EXPECT_EQ(QDir(picker.folder()).absoluteFilePath("x.sqlite"), "/x.sqlite");
}

// Only frmQuendle and frmDBMerge may stay loaded; every other registered window triggers the
// question.
TEST(MergeOptions, OtherWindowsAreClosedOnYesOnly)
{
    ui::WindowRegistry registry;
    QWidget mainWindow, merge;
    auto* other = new QWidget;
    other->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> watch(other);
    registry.add(&mainWindow, "frmQuendle");
    registry.add(other, "frmMergeLog");
    registry.add(&merge, "frmDBMerge");

    ui::ScriptedPrompter no;
    no.answer(ui::Answer::No);
    // On No, nothing is closed and false stops the merge.
    EXPECT_FALSE(CloseOtherWindows(registry, no));
    EXPECT_EQ(registry.count(), 3);
    EXPECT_EQ(no.lastMessage().text(), "All other forms and operations must be closed before the Database Merge can be "
                                       "used.\n\nClose all other forms and operations now?");

    ui::ScriptedPrompter yes;
    yes.answer(ui::Answer::Yes);
    // On Yes, the other window is closed; WA_DeleteOnClose deletes it, and it leaves the registry.
    EXPECT_TRUE(CloseOtherWindows(registry, yes));
    EXPECT_EQ(registry.names(), (QStringList{"frmQuendle", "frmDBMerge"}));
    // Nothing else loaded: no question.
    ui::ScriptedPrompter none;
    // With no other window, the function returns true without asking.
    EXPECT_TRUE(CloseOtherWindows(registry, none));
    EXPECT_TRUE(none.messages().empty());
}

// --- the windows -------------------------------------------------------------------------------

class MergeWindow : public ::testing::Test {
protected:
    // Restores the modal picker and clears core state, so a connection string or hook set by one
    // test cannot reach the next.
    void TearDown() override
    {
        frmDBMerge::runPicker() = [](frmSrcDB& picker) { ui::execQuestion(picker); };
        core::resetCoreState();
    }
    ui::ScriptedPrompter prompter;
};

TEST_F(MergeWindow, StartsAsDesignedAndFollowsTheMatchType)
{
    // The password in the connection string must not reach the registry label.
    core::coreState().gstrMainConnect = "Driver=SQLite;Database=/reg/q.sqlite;Password=secret";
    frmDBMerge w(prompter);
    w.show();
    // Merge stays disabled until a source is chosen.
    EXPECT_FALSE(w.cmdMerge->isEnabled());
    EXPECT_FALSE(w.lblRegistryDB->text().contains("secret"));
    EXPECT_EQ(w.registryFile(), "/reg/q.sqlite");
    EXPECT_EQ(w.txtCutOff->text(), "85");
    EXPECT_TRUE(w.optMatchType[0]->isChecked());
    EXPECT_FALSE(w.chkBestMatch->isEnabled());
    EXPECT_TRUE(w.chkCreate->isChecked());

    // Type 1 checks missing, but the user can still clear and re-check it.
    w.optMatchType[1]->click();
    EXPECT_TRUE(w.chkMissing->isChecked());
    w.chkMissing->click();
    EXPECT_FALSE(w.chkMissing->isChecked());
    w.chkMissing->click();
    // Type 2 overrides the user's choice and clears and disables missing.
    w.optMatchType[2]->click();
    EXPECT_FALSE(w.chkMissing->isChecked());
    EXPECT_FALSE(w.chkMissing->isEnabled());
    EXPECT_TRUE(w.chkBestMatch->isChecked());
    w.optMatchType[0]->click();
    EXPECT_FALSE(w.chkBestMatch->isChecked() || w.chkBestMatch->isEnabled());

    w.txtCutOff->clear();
    // The field takes only digits and at most three characters: "1a2" gives "12", a backspace
    // leaves "1", and "345" adds only "34".
    QTest::keyClicks(w.txtCutOff, "1a2");
    EXPECT_EQ(w.txtCutOff->text(), "12");
    QTest::keyClick(w.txtCutOff, Qt::Key_Backspace);
    QTest::keyClicks(w.txtCutOff, "345");
    EXPECT_EQ(w.txtCutOff->text(), "134");
}

TEST_F(MergeWindow, PickerSetsTheSourceAndCancelLeavesItEmpty)
{
    QTemporaryDir dir;
    touch(dir.filePath("src.sqlite"));
    QDir(dir.path()).mkdir("inner");
    core::coreState().gstrMainConnect = "Driver=SQLite;Database=" + dir.filePath("src.sqlite");
    frmDBMerge w(prompter);

    // The registry itself is refused and the picker stays open.
    bool stayed = false;
    // The registry is the only file in the folder. Choosing it is refused, the picker is not
    // accepted and the source stays empty.
    frmDBMerge::runPicker() = [&](frmSrcDB& p) {
        p.changeFolder(dir.path());
        ASSERT_EQ(p.fileDB->count(), 1);
        p.chooseFile(p.fileDB->item(0));
        stayed = p.result() == QDialog::Rejected && w.lblSourceDB->text().isEmpty();
    };
    w.cmdSource->click();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(prompter.lastMessage().text(), "Registry database and Source database cannot be the same.");
    EXPECT_FALSE(w.cmdMerge->isEnabled());

    touch(dir.filePath("inner/other.sqlite"));
    // Entering "inner" shows its path with native separators and lists ".." first to go back up.
    frmDBMerge::runPicker() = [&](frmSrcDB& p) {
        p.changeFolder(dir.path());
        p.changeFolder(dir.filePath("inner"));
        EXPECT_EQ(p.lblDir->text(), QDir::toNativeSeparators(dir.filePath("inner")));
        EXPECT_EQ(p.dirDB->item(0)->text(), "..");
        p.chooseFile(p.fileDB->item(0));
    };
    w.cmdSource->click();
    EXPECT_EQ(w.lblSourceDB->text(), QDir::toNativeSeparators(dir.filePath("inner/other.sqlite")));
    EXPECT_TRUE(w.cmdMerge->isEnabled());
    w.txtTitle->setText("Spring merge");
    // With a source and a title, the default cut-off 85 passes.
    EXPECT_TRUE(w.ValidateMergeOptions());
    EXPECT_EQ(w.options().m_lngCutOffScore, 85);

    // Cancel: the source is gone, the button stays enabled, the check asks for a source.
    frmDBMerge::runPicker() = [](frmSrcDB& p) { p.cmdClose->click(); };
    // Closing the picker clears the source but leaves Merge enabled, so validation is what catches
    // the empty source.
    w.cmdSource->click();
    EXPECT_TRUE(w.lblSourceDB->text().isEmpty());
    EXPECT_TRUE(w.cmdMerge->isEnabled());
    EXPECT_FALSE(w.ValidateMergeOptions());
    EXPECT_EQ(prompter.lastMessage().text(), "Please select a source database first.");
}

TEST_F(MergeWindow, UnreadableDriveIsReported)
{
    frmDBMerge w(prompter);
    // The picker gets the merge window, whose source label it clears when a drive cannot be read.
    frmSrcDB picker(w);
    w.lblSourceDB->setText("/x.sqlite");
    picker.changeDrive("/no/such/drive");
    EXPECT_EQ(prompter.lastMessage().text(), "Cannot read drive /no/such/drive");
    EXPECT_EQ(prompter.lastMessage().title(), "Database Drive");
    EXPECT_TRUE(w.lblSourceDB->text().isEmpty());
}

// --- opening from the main window --------------------------------------------------------------

class MergeOpenDb : public admin::testing::ScriptedAdminDb {};

TEST_P(MergeOpenDb, NeedsTheRightAndExclusiveUse)
{
    // VWR lacks the right, so Open stops at the authorization message.
    addUser("VWR", "VIEWER ONLY", {0, 0, -1, 0, 0}, -1);
    signOnAs("VWR");
    frmDBMerge::Open(nullptr);
    EXPECT_EQ(scripted->lastMessage().text(), "You do not have authorization to use the Database Merge facility. [ADMIN]");

    // VWR is signed on beside ADM: no exclusive use.
    signOnAs("ADM");
    // VWR is still signed on, so ADM cannot get exclusive use.
    frmDBMerge::Open(nullptr);
    EXPECT_EQ(scripted->lastMessage().title(), "Merge Database");
    EXPECT_TRUE(scripted->lastMessage().text().startsWith("Database is not opened for exclusive use."));

    // Alone, ADM gets the window, holds exclusive use while it is open and gives it back.
    conn().execute("UPDATE USERS SET LogonStatus = 0 WHERE USERID = 'VWR'");
    QVariant heldWhileOpen;
    // The zero timer fires inside Open's modal loop. It reads the flag while the window is open,
    // then closes the window so Open can return.
    QTimer::singleShot(0, [&] {
        heldWhileOpen = column("ADM", "DBExclusiveUse");
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    frmDBMerge::Open(nullptr);
    EXPECT_EQ(heldWhileOpen.toInt(), -1);
    EXPECT_EQ(column("ADM", "DBExclusiveUse").toInt(), 0);
    // Only the two refusals were shown; the open that succeeded added none.
    EXPECT_EQ(scripted->messages().size(), 2u);
}

namespace {
// A person who walks away for thirty minutes at a question, while the log-out timer runs.
struct AwayAtQuestions : ui::ScriptedPrompter {
    std::function<void()> away;
    // Runs the idle period before each question is answered, as if the person stepped away at that
    // question.
    ui::Answer showMessage(const ui::MessageRequest& request) override
    {
        if (away)
            away();
        return ScriptedPrompter::showMessage(request);
    }
};
} // namespace

// The merge window, opened by the handler the program installs, waits for the administrator as a
// question does: thirty idle minutes in it or in its picker do not log out, and the window stays.
// Once it is closed (the database given back) the log-out strikes and gives back the user's other
// marks, without an error; a log-out while the opening's question waits leaves the window
// unopened.
TEST_P(MergeOpenDb, TheOpenWindowHoldsOffTheIdleLogOutUntilItCloses)
{
    // Installs the program's handlers. Reset's destructor removes them and the hooks even when an
    // assertion leaves the test early.
    installAdmin();
    struct Reset {
        ~Reset()
        {
            core::MainCommands::clearHandlers();
            core::resetProgramHooks();
        }
    } reset;
    for (const bool atTheQuestion : {false, true}) {
        SCOPED_TRACE(atTheQuestion ? "while the opening's question waits" : "while the window stands open");
        auto person = std::make_shared<AwayAtQuestions>();
        ui::setPrompter(person);
        // Each run starts with ADM signed on and without exclusive use.
        conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = 0 WHERE USERID = 'ADM'");
        core::coreState().gblnClosing = false;
        // A fresh connection each run, since the log-out closes it.
        core::coreState().gconMain = db().connect(); // the log-out closes it
        core::frmQuendle mainWindow(*person);
        mainWindow.show();
        // Thirty idle minutes from now.
        auto logOut = [&] {
            auto& s = core::coreState();
            s.gblnTimeOutOff = false;
            s.glngLogoutTicks = 0;
            s.glngActivitySnapshot = s.glngActivityCount;
            s.questionsAnsweredSeen = ui::questionsAnswered();
            for (int tick = 0; tick < core::kLogoutCheckTicks && mainWindow.isVisible(); ++tick)
                mainWindow.tmrLogout_Timer();
        };
        // Registering a window under "frmMergeLog" makes the opening ask to close it; answering
        // Yes lets the run continue past that question.
        QWidget other; // another window loaded: the opening asks to close it
        std::optional<ui::ScopedWindow> otherLoaded;
        if (atTheQuestion) {
            otherLoaded.emplace(&other, "frmMergeLog");
            person->away = logOut;
            person->answer(ui::Answer::Yes);
        }
        std::optional<bool> dueWhileOpen, dueInThePicker, stayed;
        // The callback runs once the merge window goes modal; the nested WhenModal does the same
        // for the picker.
        testsupport::WhenModal<frmDBMerge> shown([&](frmDBMerge& w) {
            dueWhileOpen = core::testkit::IdleLogoutDue();
            testsupport::WhenModal<frmSrcDB> picker([&](frmSrcDB& p) {
                dueInThePicker = core::testkit::IdleLogoutDue();
                p.reject();
            });
            w.cmdSource->click();
            // Thirty idle minutes while the window is open must not hide either window.
            logOut();
            stayed = mainWindow.isVisible() && w.isVisible();
            w.reject();
        });
        // Opens the merge through the menu handler, as the main window would.
        core::MainCommands::handler("mnuMergeDB")();
        if (!atTheQuestion) {
            EXPECT_EQ(column("ADM", "DBExclusiveUse").toInt(), 0); // given back by the window's closing
            logOut();
        }
        // Delivers the quit posted by the closing, which has no event loop here to end.
        QCoreApplication::processEvents(); // the closing's quit, with no event loop to end
        if (atTheQuestion) {
            // A log-out during the opening question keeps the window from opening, though the
            // answer was Yes.
            EXPECT_FALSE(shown.ran());
            ASSERT_EQ(person->messages().size(), 1u);
            EXPECT_TRUE(person->lastMessage().text().endsWith("Close all other forms and operations now?"));
        } else {
            ASSERT_TRUE(shown.ran());
            EXPECT_EQ(dueWhileOpen, false);
            EXPECT_EQ(dueInThePicker, false);
            EXPECT_EQ(stayed, true);
            // The log-out after closing raised no message.
            EXPECT_TRUE(person->messages().empty()) << person->lastMessage().text().toStdString();
        }
        // In both runs the log-out hid the main window and cleared both marks.
        EXPECT_FALSE(mainWindow.isVisible());
        EXPECT_EQ(column("ADM", "DBExclusiveUse").toInt(), 0);
        EXPECT_EQ(column("ADM", "LogonStatus").toInt(), 0);
    }
}

// Giving the database back can fail (here its connection is gone): the failure is told and the
// program goes on, the mark left for the administration to clear.
TEST_P(MergeOpenDb, AFailedReleaseIsToldNotThrownFromTheClosing)
{
    core::coreState().gconMain = db().connect();
    testsupport::WhenModal<frmDBMerge> shown([&](frmDBMerge& w) {
        // Closing the connection inside the modal makes the release on closing fail.
        core::coreState().gconMain->close();
        w.reject();
    });
    frmDBMerge::Open(nullptr);
    ASSERT_TRUE(shown.ran());
    // The failure is shown as a message beginning "Error occurred in Form_Unload" and ending
    // "(3704)", not thrown, and the exclusive-use mark stays set.
    EXPECT_TRUE(scripted->lastMessage().text().startsWith("Error occurred in Form_Unload\n"));
    EXPECT_TRUE(scripted->lastMessage().text().endsWith("(3704)"));
    EXPECT_EQ(column("ADM", "DBExclusiveUse").toInt(), -1);
}

// Instantiates the MergeOpenDb TEST_P cases.
QUENDLE_DB_TEST(MergeOpenDb);
