/*
 * Checks what Enter and Escape do in many dialogs, driven by the kWindows table with one
 * WindowCase per window. The fixture starts the edits engine and creates the case tables. It seeds
 * project, abstract and extract rows, adds two users, signs on AB and scripts the prompts. It also
 * points the user settings at a file in a temporary directory, makes a record factory and installs
 * the program. Each case is opened twice, once for each key. PressedButtons records the buttons
 * clicked, and written() snapshots the settings file and tables so the test can prove nothing was
 * saved. MdiChildKeys then checks that an Update Case child of the main window ignores both keys
 * and holds its case lock until the main window closes.
 */
#include "SignedOnProgram.h"
#include "main/ProgramAssembly.h"
#include "main/adhoc/frmExtractWizard.h"
#include "main/admin/frmDBMerge.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmNotesModel.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmTextModel.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/ProgramHooks.h"
#include "main/edits/frmConfigDialogs.h"
#include "main/edits/frmEdSetCnfg.h"
#include "main/edits/frmEdSetOptions.h"
#include "main/edits/testkit/EditsTestSupport.h"
#include "main/extracts/frmDataExport.h"
#include "main/extracts/frmExtractParams.h"
#include "main/extracts/frmInterStateExtract.h"
#include "main/import/frmBatchMatch.h"
#include "main/import/frmQndImport.h"
#include "main/pending/PendingDialogs.h"
#include "main/projects/frmCritFlds.h"
#include "main/projects/frmMissing.h"
#include "main/projects/frmProjects.h"
#include "main/reference/ImportWindows.h"
#include "main/reports/frmCaseReport.h"
#include "main/reports/frmFrequency.h"
#include "main/shell/Commands.h"
#include "main/shell/frmCredits.h"
#include "main/shell/frmOption.h"
#include "main/shell/frmQuendle.h"
#include "platform/config/UserSettings.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/TypedKeys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace quendle;

namespace {

// What Escape does in a window.
enum class Escape {
    Closes,        // the window closes through its close box's closing, nothing pressed or asked
    PressesCancel, // the window's cancel button is pressed
    AsksAsClose,   // the window closes through its Close, which asks its question
    StaysOpen,     // nothing happens
};

// WindowCase's openers take the fixture, which is defined after the table's row type.
class WindowKeysTest;

// One row of kWindows. open is called once for the Enter round and once for the Escape round, so
// each call must build a new window.
struct WindowCase {
    const char* name;
    // Builds the window as the program does and shows it.
    std::function<QDialog*(WindowKeysTest&)> open;
    // Works the window as a person would before the key: a click into a list, keys typed into a box.
    std::function<void(QDialog&)> prepare;
    const char* enterPresses; // the window's default, which Enter then presses (its text); nullptr: none
    Escape escape;
    const char* escapeText; // the cancel button's text, or the question asked
};

void typeInto(QWidget* box, const QString& text)
{
    // The box is focused first so the typed keys reach it and not another control.
    box->setFocus();
    testsupport::typeIntoWindow(box, text);
}

void clickRow(QListWidget* list, int row)
{
    list->setFocus();
    // This sends real mouse events to the viewport at the row's centre instead of setting the
    // selection directly, so the list reacts as it would to a click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Every window that Enter and Escape reach, opened over a registry made as the set-up makes it,
// with the edits engine started and the program installed.
class WindowKeysTest : public edits::testing::StartedEdits {
public:
    // For the table's openers.
    using StartedEdits::conn;
    using StartedEdits::engine;
    using StartedEdits::prompts;
    using StartedEdits::sharedConn;

    void SetUp() override
    {
        // The tables are created before rows are inserted, and the program is installed last,
        // after the settings, users and factory it may need.
        StartedEdits::SetUp();
        auto& core = core::coreState();
        dataobjects::createCaseTables(conn(), *core.gobjLayout);
        // These rows give the windows' lists entries, which clickRow(…, 0) needs.
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) VALUES "
                       "(1, 'ONE', 1, 1), (2, 'TWO', 1, 2), (5, 'NONAN', 2, 1)");
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, Status1, Status2, PROJECT1) VALUES (77, 99, 1, -1)");
        conn().execute("INSERT INTO ExtractID (ExtractID, ExtractName, RecordSource, OutputType) "
                       "VALUES (500, 'MY EXTRACT', 'A', 'A')");
        addUser("AB", "Ann Bell");
        addUser("CD", "Carl Dunn");
        signOn("AB");
        scriptPrompts();
        // This is the user.ini that written() reads back, so any settings a window stores show up
        // in the comparison.
        settings = std::make_shared<config::UserSettings>(dir.filePath("user.ini"));
        config::setUserSettings(settings);
        factory = std::make_unique<dataobjects::RecordObjectFactory>(sharedConn(), core.gobjLayout);
        installProgram();
    }
    void TearDown() override
    {
        // Windows are dropped first, while the factory and settings they were built with still
        // exist. The command handlers and program hooks are cleared before the base teardown.
        dropWindows();
        factory.reset();
        config::setUserSettings(nullptr);
        core::MainCommands::clearHandlers();
        core::resetProgramHooks();
        StartedEdits::TearDown();
    }

    // Keeps what a window needs for as long as the test runs; the window itself is shown.
    template <typename T>
    T* keep(T* object)
    {
        // Held as a QPointer, the entry turns null if the object is deleted elsewhere, for example
        // on close. Deleting that null in dropWindows does nothing.
        made.emplace_back(object);
        return object;
    }
    template <typename W>
    QDialog* shown(W* window)
    {
        keep(window);
        window->show();
        return window;
    }

    // The windows made so far go, with what they needed.
    void dropWindows()
    {
        // Reverse order deletes later objects before the ones they were built on. For example, the
        // saved-extracts list goes before the wizard kept ahead of it.
        for (auto o = made.rbegin(); o != made.rend(); ++o)
            delete o->data();
        made.clear();
        // Windows deleted through deleteLater also go now, before the next case opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What the windows could write: the tables and the user's settings.
    QString written()
    {
        QFile file(dir.filePath("user.ini"));
        const QString stored = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return stored +
            core::testing::rowsText(conn(),
                                    {"SELECT * FROM PROJECTS ORDER BY PROJECTID", "SELECT * FROM CRITICALFIELDS",
                                     "SELECT AbsRefID, HeldFor FROM ABSTRACTS ORDER BY AbsRefID",
                                     "SELECT * FROM ExtractID ORDER BY ExtractID",
                                     "SELECT * FROM preferences ORDER BY ConfigName", "SELECT * FROM MergeTitle"});
    }

    QTemporaryDir dir;
    std::shared_ptr<config::UserSettings> settings;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
    // These buffers, and the three notes and dialog strings, are what the text, notes and save
    // windows read and write. They outlive every window.
    dataobjects::TextItems textBuffer{};
    QString patientNotes, tumorNotes, dialogText;
    std::vector<QPointer<QObject>> made;
};

// The buttons of a window that were pressed, in order, by their text.
class PressedButtons {
public:
    // Only buttons present at construction are watched. m_context is the receiver, so the
    // connections end with this object even if the window lives on.
    explicit PressedButtons(QWidget* window)
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            QObject::connect(b, &QAbstractButton::clicked, &m_context, [this, b] { m_pressed << b->text(); });
    }
    const QStringList& list() const { return m_pressed; }

private:
    QObject m_context;
    QStringList m_pressed;
};

QStringList oneOrNone(const char* text)
{
    // nullptr gives an empty list, so "no default" compares against nothing being pressed.
    return text ? QStringList{QString::fromUtf8(text)} : QStringList{};
}

// Rows are grouped by what the keys should do: close as the close box does, ask as Close does,
// stay open, or press a named default or cancel button.
const WindowCase kWindows[] = {
    // Enter in a box or a list of a window without a default presses nothing; Escape closes the
    // window as its close box does.
    {"ProjectDefinition", [](WindowKeysTest& t) { return t.shown(new projects::frmProjects); },
     [](QDialog& w) {
         auto& d = static_cast<projects::frmProjects&>(w);
         typeInto(d.txtName, "NEW");
         typeInto(d.txtID, "9");
     },
     nullptr, Escape::Closes, nullptr},
    {"CriticalFieldsSelection",
     [](WindowKeysTest& t) { return t.shown(new projects::frmCritFlds(*core::coreState().gobjLayout)); },
     [](QDialog& w) {
         auto& d = static_cast<projects::frmCritFlds&>(w);
         clickRow(d.lstProjects, 0);
         // One key is typed into the destination list, as a person might type in it.
         typeInto(d.lstTo, "a");
     },
     nullptr, Escape::Closes, nullptr},
    {"HoldAbstract", [](WindowKeysTest& t) { return t.shown(new pending::frmHoldAbstract(t.conn())); },
     [](QDialog& w) { clickRow(static_cast<pending::frmHoldAbstract&>(w).lstUsers, 0); }, nullptr, Escape::Closes,
     nullptr},
    {"PendingProjects",
     [](WindowKeysTest& t) { return t.shown(new pending::frmPendingProjects(t.conn(), [](int) { return 1; })); },
     [](QDialog& w) { clickRow(static_cast<pending::frmPendingProjects&>(w).lstPendingProjects, 0); }, nullptr,
     Escape::Closes, nullptr},
    {"ReportOption", [](WindowKeysTest& t) { return t.shown(new core::frmOption(nullptr, t.settings.get())); },
     [](QDialog& w) { typeInto(static_cast<core::frmOption&>(w).txtRegistryName, "NEW NAME"); }, nullptr,
     Escape::Closes, nullptr},
    {"Credits", [](WindowKeysTest& t) { return t.shown(new core::frmCredits); },
     [](QDialog& w) { static_cast<core::frmCredits&>(w).lstSupporters->setFocus(); }, nullptr, Escape::Closes, nullptr},
    {"FieldsMissing",
     [](WindowKeysTest& t) { return t.shown(new projects::frmMissing({}, *core::coreState().gobjLayout, false)); },
     [](QDialog& w) { static_cast<projects::frmMissing&>(w).lstFields->setFocus(); }, nullptr, Escape::Closes, nullptr},
    {"Import",
     [](WindowKeysTest& t) {
         const auto& layout = *core::coreState().gobjLayout;
         return t.shown(new import::frmQndImport(t.conn(), *t.factory, layout, layout.Version(), *t.prompts));
     },
     [](QDialog& w) { typeInto(static_cast<import::frmQndImport&>(w).txtCutOff, "5"); }, nullptr, Escape::Closes,
     nullptr},
    {"BatchMatch", [](WindowKeysTest& t) { return t.shown(new import::frmBatchMatch(t.conn())); },
     [](QDialog& w) { clickRow(static_cast<import::frmBatchMatch&>(w).lstProjects, 0); }, nullptr, Escape::Closes,
     nullptr},
    {"TypeIExtract",
     [](WindowKeysTest& t) {
         return t.shown(new extracts::frmExtractParams(extracts::ParamsKind::IType, *t.prompts, t.sharedConn(),
                                                       t.sharedConn(), [](extracts::ExtractRequest&) { return true; }));
     },
     [](QDialog& w) { typeInto(static_cast<extracts::frmExtractParams&>(w).txtRegId, "12"); }, nullptr, Escape::Closes,
     nullptr},
    {"InterStateExtract",
     [](WindowKeysTest& t) {
         return t.shown(new extracts::frmInterStateExtract(
             *t.prompts, t.sharedConn(), [](extracts::ExtractRequest&) { return true; },
             [](extracts::FacilityRequest&) { return true; }));
     },
     [](QDialog& w) { typeInto(static_cast<extracts::frmInterStateExtract&>(w).txtRegId, "12"); }, nullptr,
     Escape::Closes, nullptr},
    {"ExportData",
     [](WindowKeysTest& t) {
         return t.shown(new extracts::frmDataExport(*t.prompts, t.sharedConn(), core::coreState().gobjLayout));
     },
     [](QDialog& w) { static_cast<extracts::frmDataExport&>(w).optTypeC->setFocus(); }, nullptr, Escape::Closes,
     nullptr},
    {"DatabaseMerge", [](WindowKeysTest& t) { return t.shown(new admin::frmDBMerge(*t.prompts)); },
     [](QDialog& w) { typeInto(static_cast<admin::frmDBMerge&>(w).txtTitle, "MERGE"); }, nullptr, Escape::Closes,
     nullptr},
    {"HospitalCodesImport", [](WindowKeysTest& t) { return t.shown(new reference::frmHPImport(t.conn(), *t.prompts)); },
     [](QDialog& w) { static_cast<reference::frmHPImport&>(w).lstOmit->setFocus(); }, nullptr, Escape::Closes, nullptr},
    {"CaseReport", [](WindowKeysTest& t) { return t.shown(new reports::frmCaseReport(*t.prompts)); },
     [](QDialog& w) { typeInto(static_cast<reports::frmCaseReport&>(w).txtYear, "2020"); }, nullptr, Escape::Closes,
     nullptr},
    {"Frequency", [](WindowKeysTest& t) { return t.shown(new reports::frmFrequency(*t.prompts)); },
     [](QDialog& w) { static_cast<reports::frmFrequency&>(w).lstStates->setFocus(); }, nullptr, Escape::Closes,
     nullptr},
    {"SavedExtractsToDelete",
     [](WindowKeysTest& t) {
         // The wizard is kept but not shown. It is kept before the list, so dropWindows deletes
         // the list first.
         auto* wizard = t.keep(
             new adhoc::frmExtractWizard(*t.prompts, t.conn(), core::coreState().gobjLayout, QStringLiteral("AB")));
         auto* list = t.shown(new adhoc::frmSavedExtracts(*wizard, adhoc::frmSavedExtracts::Mode::Delete));
         // The list is filled after showing, so lstExtracts has a row for clickRow(…, 0).
         static_cast<adhoc::frmSavedExtracts*>(list)->RefreshList();
         return list;
     },
     [](QDialog& w) { clickRow(static_cast<adhoc::frmSavedExtracts&>(w).lstExtracts, 0); }, nullptr, Escape::Closes,
     nullptr},
    // Close asks what the close box does not: Escape closes as Close does.
    {"TextOfUpdateCase",
     [](WindowKeysTest& t) {
         // The text source captures the fixture by reference and hands out its textBuffer, which
         // lives as long as the test.
         auto model = std::make_unique<case_editor::TextWindowModel>(
             *core::coreState().gobjLayout, case_editor::TextMode::UpdateCase, [&t] { return &t.textBuffer; },
             QStringLiteral("G1 Abs"));
         return t.shown(new case_editor::frmText(std::move(model), *t.prompts));
     },
     [](QDialog& w) {
         auto& d = static_cast<case_editor::frmText&>(w);
         typeInto(d.txtAllText, "a remark");
         // After the remark is typed, a different text item is picked, so the changed text is
         // still there when Escape asks.
         clickRow(d.lstTextItems, 1);
     },
     nullptr, Escape::AsksAsClose, "One or more text fields have been changed. Do you want to save the changes?"},
    {"Notes",
     [](WindowKeysTest& t) {
         // frmNotes takes the model by reference, so the model is deleted when the window's
         // destroyed signal fires.
         auto* model = new case_editor::NotesWindowModel(case_editor::TextMode::UpdateCase, QStringLiteral("P"),
                                                         &t.patientNotes, &t.tumorNotes, QStringLiteral("Patient: 3"));
         auto* window = t.shown(new case_editor::frmNotes(*model, *t.prompts));
         QObject::connect(window, &QObject::destroyed, [model] { delete model; });
         return window;
     },
     [](QDialog& w) { typeInto(static_cast<case_editor::frmNotes&>(w).txtNotes, "a note"); }, nullptr,
     Escape::AsksAsClose,
     "Notes have been modified.  Do you want save modifications? [Choosing to save will also save all other "
     "modifications made in the currently selected grid.]"},
    // A question whose close box is an answer: a stray Escape is none.
    {"SaveOptions", [](WindowKeysTest& t) { return t.shown(new case_editor::SavePrompt(t.dialogText)); },
     [](QDialog& w) { w.setFocus(); }, nullptr, Escape::StaysOpen, nullptr},
    // The windows that name a default or a cancel button.
    {"AddUpdateVoid", [](WindowKeysTest& t) { return t.shown(new pending::frmAddUpdateVoid); },
     [](QDialog& w) { w.setFocus(); }, "&Update", Escape::StaysOpen, nullptr},
    {"SaveConfiguration", [](WindowKeysTest& t) { return t.shown(new edits::frmSaveConfig(*t.prompts, t.conn())); },
     [](QDialog& w) {
         auto* name = static_cast<edits::frmSaveConfig&>(w).ConfigName;
         // The name box ends up holding just a single space.
         name->clear();
         typeInto(name, " ");
     },
     "OK", Escape::PressesCancel, "Cancel"},
    {"RemoveConfiguration", [](WindowKeysTest& t) { return t.shown(new edits::frmDelConfig(*t.prompts, t.conn())); },
     [](QDialog& w) {
         auto* name = static_cast<edits::frmDelConfig&>(w).ConfigName;
         name->clear();
         typeInto(name, " ");
     },
     "Remove", Escape::PressesCancel, "Cancel"},
    {"ActiveEditsConfiguration",
     [](WindowKeysTest& t) {
         auto* d = new edits::frmActiveEdits(QStringLiteral("A"));
         // The list is filled before showing, so clickRow(…, 0) finds a row.
         d->fill(*t.prompts);
         return t.shown(d);
     },
     [](QDialog& w) { clickRow(static_cast<edits::frmActiveEdits&>(w).lstEditsConfigs, 0); }, "&Ok",
     Escape::PressesCancel, "&Cancel"},
    {"IndividualEditConfiguration", [](WindowKeysTest& t) { return t.shown(new edits::frmEdSetCnfg(*t.prompts)); },
     [](QDialog& w) { static_cast<edits::frmEdSetCnfg&>(w).grdEdSet->setFocus(); }, "OK", Escape::PressesCancel,
     "Cancel"},
    {"SystemPreferences",
     [](WindowKeysTest& t) {
         auto* d = new edits::frmEdSetOptions(*t.prompts, t.engine, t.conn());
         // A failed load is reported inside the opener, but the window is still shown.
         EXPECT_TRUE(d->load());
         return t.shown(d);
     },
     [](QDialog& w) { static_cast<edits::frmEdSetOptions&>(w).cmbEditSets->setFocus(); }, nullptr,
     Escape::PressesCancel, "Close"},
};

} // namespace

TEST_P(WindowKeysTest, EnterPressesOnlyTheNamedDefaultAndEscapeClosesOnlyThroughTheWindowsClosing)
{
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        // This snapshot is taken before the window opens. Both rounds of this case compare against
        // it.
        const QString before = written();
        {
            QPointer<QDialog> window = c.open(*this);
            ASSERT_TRUE(window);
            // The recorder is attached before prepare, so a button click during prepare would be
            // counted as well.
            PressedButtons pressed(window);
            c.prepare(*window);
            // Messages are counted after prepare, so only those caused by the key are checked.
            const std::size_t asked = prompts->messages().size();
            testsupport::pressInWindow(window, Qt::Key_Return);
            EXPECT_EQ(pressed.list(), oneOrNone(c.enterPresses));
            // With no default, Enter must leave the window visible, ask nothing and store nothing.
            if (!c.enterPresses) {
                EXPECT_TRUE(window && window->isVisible());
                EXPECT_EQ(prompts->messages().size(), asked);
                EXPECT_EQ(written(), before);
            }
            // A push button should be the default only if its text equals enterPresses. If the
            // window is gone the list is empty.
            for (QPushButton* b : window ? window->findChildren<QPushButton*>() : QList<QPushButton*>())
                EXPECT_EQ(b->isDefault(), c.enterPresses && b->text() == c.enterPresses) << b->text().toStdString();
        }
        // The window is dropped and the prompts cleared, so the Escape round starts from a fresh
        // window.
        dropWindows();
        prompts->clear();
        {
            QPointer<QDialog> window = c.open(*this);
            ASSERT_TRUE(window);
            PressedButtons pressed(window);
            c.prepare(*window);
            const std::size_t asked = prompts->messages().size();
            // The question is answered No, so Close ends the window without saving, and written()
            // must still match.
            if (c.escape == Escape::AsksAsClose)
                prompts->answer(ui::Answer::No);
            testsupport::pressInWindow(window, Qt::Key_Escape);
            switch (c.escape) {
            case Escape::Closes:
                EXPECT_FALSE(window && window->isVisible());
                EXPECT_TRUE(pressed.list().isEmpty());
                EXPECT_EQ(prompts->messages().size(), asked);
                break;
            case Escape::PressesCancel: EXPECT_EQ(pressed.list(), oneOrNone(c.escapeText)); break;
            case Escape::AsksAsClose:
                ASSERT_EQ(prompts->messages().size(), asked + 1);
                EXPECT_EQ(prompts->lastMessage().text(), c.escapeText);
                EXPECT_FALSE(window && window->isVisible());
                break;
            case Escape::StaysOpen:
                EXPECT_TRUE(window && window->isVisible());
                EXPECT_TRUE(pressed.list().isEmpty());
                EXPECT_EQ(prompts->messages().size(), asked);
                break;
            }
            // For every kind of Escape, nothing may be stored.
            EXPECT_EQ(written(), before);
        }
        dropWindows();
        prompts->clear();
    }
}

QUENDLE_DB_TEST(WindowKeysTest);

namespace {

// A child window of the main window, opened by its command, holding its case.
class MdiChildKeys : public quendle::programtest::SignedOnProgram {
protected:
    void SetUp() override
    {
        // The program is installed after the signed-on set-up, so OpenUpdateCase can open the
        // window under the main window.
        SignedOnProgram::SetUp();
        installProgram();
    }
    bool caseHeld()
    {
        // The case counts as held while patient 55's CaseLockedBy is not blank.
        return !value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString().trimmed().isEmpty();
    }
};

} // namespace

TEST_P(MdiChildKeys, EscapeLeavesAChildOfTheMainWindowOpenWithWhatItHoldsAndEnterInItsBoxesPressesNothing)
{
    useProgramsOwnMain(); // the main window's end closes it
    core::frmQuendle main(*prompts);
    main.show();
    // Opening the case takes its lock, which the next check requires.
    case_editor::frmUpdateCase* window = case_editor::OpenUpdateCase(55);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(caseHeld());
    prompts->clear();
    PressedButtons pressed(window);
    // Escape is pressed from the grid and from the case ID box in turn, and the window must stay
    // visible after each.
    for (QWidget* box :
         {static_cast<QWidget*>(window->editor->GridNum[0]), static_cast<QWidget*>(window->editor->txtCaseID)}) {
        box->setFocus();
        testsupport::pressInWindow(box, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
    }
    window->editor->GridNum[0]->setFocus();
    // Enter with the grid focused presses no button, asks nothing and keeps the lock.
    testsupport::pressInWindow(window, Qt::Key_Return);
    EXPECT_TRUE(pressed.list().isEmpty());
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_TRUE(caseHeld());
    // Closing the main window ends its child and releases patient 55's lock.
    main.close();
    EXPECT_FALSE(caseHeld());
}

QUENDLE_DB_TEST(MdiChildKeys);
