/*
 * Tests the system preferences of the edits module against a database: the SystemPreferences
 * model, the save, open and remove choosers, the choice of the active configuration and the Qt
 * windows built over them. The fixtures script every question through the prompter and the chooser
 * dialogs, so each test can assert both what was asked and what was stored. Several tests run a
 * second connection that writes between loading or asking and saving. These tests show that saves
 * and removals act only on the configuration as it was loaded or chosen, and ask again or refuse
 * when another user has changed it.
 */
#include "main/edits/testkit/EditsTestSupport.h"

#include "main/edits/ConfigDialogs.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/EditsCommands.h"
#include "main/edits/SystemPreferences.h"
#include "main/edits/frmConfigDialogs.h"
#include "main/edits/frmEdSetCnfg.h"
#include "main/edits/frmEdSetOptions.h"
#include "main/edits/frmEdits.h"
#include "main/shell/Commands.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "testsupport/TypedKeys.h"
#include "testsupport/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <utility>

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;

namespace {

// The edit set that the stored Default Abstracts configuration loads, as the opening test expects.
const QString kRequired = QStringLiteral("Quendle Demo - Required");

// Fixture whose model() wires SystemPreferences to scripted choosers and whose counters record
// each chooser call.
class Preferences : public StartedEdits {
protected:
    SystemPreferences model()
    {
        SystemPreferences::Dialogs d;
        // The chooser answers through gstrConfigName: it records the name it was entered with,
        // which tells save mode from open mode, then hands back the next entry of chosen; an empty
        // list clears the name, which the model takes as a cancel.
        d.chooseConfig = [this] {
            ++chooserShown;
            chooserModes << editState().gstrConfigName;
            if (chosen.empty()) {
                editState().gstrConfigName.clear();
                return;
            }
            editState().gstrConfigName = chosen.front();
            chosen.erase(chosen.begin());
        };
        // Removal runs the real RemoveConfigChooser against the database with the name set in
        // toRemove.
        d.removeConfig = [this] {
            RemoveConfigChooser chooser;
            chooser.activate(conn());
            chooser.remove(prompter, conn(), toRemove);
        };
        return SystemPreferences(prompter, engine, conn(), d);
    }
    // Reads one column of the named configuration as an integer; the rows inserted here store a
    // set flag as -1, so tests check for nonzero.
    std::int32_t storedFlag(const QString& name, const char* column)
    {
        return conn().scalar(QString("SELECT %1 FROM preferences WHERE ConfigName = ?").arg(column), {name}).toInt();
    }
    int chooserShown = 0;
    QStringList chooserModes;
    std::vector<QString> chosen; // the names the save/open dialog hands back, in order
    QString toRemove;
};

// Although the consolidated configuration was filled last, opening shows the active abstract one
// with its stored dates formatted as MM/DD/YYYY.
TEST_P(Preferences, OpeningShowsTheActiveAbstractConfiguration)
{
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Consolidated"));
    SystemPreferences p = model();
    // timeOutOn shows the inverse of gblnTimeOutOff, so turning the log-out off here must show the
    // box unticked.
    core::coreState().gblnTimeOutOff = true;
    ASSERT_TRUE(p.open());
    EXPECT_EQ(p.form.title, "System Preferences: Default Abstracts");
    EXPECT_EQ(p.form.editSets.at(p.form.editSetIndex), kRequired);
    EXPECT_TRUE(p.form.abstracts);
    EXPECT_FALSE(p.form.consolidated);
    EXPECT_TRUE(p.form.skipEmpty);
    EXPECT_FALSE(p.form.skipFail);
    EXPECT_EQ(p.form.lowerBDt, "01/01/1973");
    EXPECT_EQ(p.form.upperDXDt, "12/31/2030");
    EXPECT_FALSE(p.form.timeOutOn);
    EXPECT_TRUE(p.form.setDefaultChecked);
    EXPECT_FALSE(p.changed());
    // Only looking asks nothing at closing.
    EXPECT_TRUE(p.Close());
    EXPECT_TRUE(prompter.messages().empty());
}

// Save on an untitled form calls the chooser once, entered with the name "Untitled", which is save
// mode.
TEST_P(Preferences, SaveOnAnUntitledConfigurationAsksForANameAndStoresTheForm)
{
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    p.New();
    EXPECT_EQ(p.form.title, "System Preferences: Untitled");
    p.form.skipFail = true;
    p.form.consolidated = true;
    p.form.abstracts = false;
    p.form.upperDXDt = "06/30/2025";
    p.form.timeOutOn = true;
    chosen = {"Mine"};
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(chooserModes.value(0), "Untitled"); // save mode
    EXPECT_EQ(p.form.title, "System Preferences: Mine");
    EXPECT_NE(storedFlag("Mine", "SkipFail"), 0);
    // Ticking consolidated and not abstracts stores ApplyTo as C; the date is stored as its eight
    // digits without slashes.
    EXPECT_EQ(conn().scalar("SELECT ApplyTo FROM preferences WHERE ConfigName = 'Mine'").toString(), "C");
    EXPECT_EQ(conn().scalar("SELECT UpperDXDt FROM preferences WHERE ConfigName = 'Mine'").toString(), "06302025");
    // Saving with timeOutOn ticked turns gblnTimeOutOff off.
    EXPECT_FALSE(core::coreState().gblnTimeOutOff);
    EXPECT_FALSE(p.changed());
}

// With chosen empty, the chooser clears the name; SaveAs then returns false, restores the previous
// name and adds no row.
TEST_P(Preferences, ACancelledSaveAsKeepsTheNameAndStoresNothing)
{
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    const qint64 before = conn().count("SELECT * FROM preferences");
    EXPECT_FALSE(p.SaveAs());
    EXPECT_EQ(editState().gstrConfigName, "Default Abstracts");
    EXPECT_EQ(conn().count("SELECT * FROM preferences"), before);
}

// DateProblem returns a message or nothing, and it checks the digit count first, then the month,
// then the day against 1 to 31 only, so 02/31/2001 passes.
TEST_P(Preferences, ADateBoxThatIsNotADateIsRefusedAndNothingIsStored)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"01/01/197", "All eight digits are required: MM/DD/YYYY."},
        {"00/00/0000", "Month (MM) is out of range: MM/DD/YYYY."},
        {"99/99/9999", "Month (MM) is out of range: MM/DD/YYYY."},
        {"88/88/8888", "Month (MM) is out of range: MM/DD/YYYY."},
        {"13/01/2001", "Month (MM) is out of range: MM/DD/YYYY."},
        {"12/32/2001", "Day (DD) is out of range: MM/DD/YYYY."},
        {"02/31/2001", nullptr},
    };
    for (const auto& c : cases) {
        const auto problem = SystemPreferences::DateProblem(c.text);
        // value_or turns the no-problem case into an empty string so that both outcomes compare in
        // one expectation.
        EXPECT_EQ(problem.value_or(QString()), c.message ? QString(c.message) : QString()) << c.text;
    }
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    p.form.skipFail = true;
    p.form.upperFUDt = "13/01/2001";
    // A bad follow-up date refuses the whole save with one message titled after the box and with
    // no icon, so SkipFail stays 0.
    EXPECT_FALSE(p.Save());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().title(), "Upper Bound Follow-Up Date");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::None);
    EXPECT_EQ(storedFlag("Default Abstracts", "SkipFail"), 0);
    // Nor does the window close on it.
    EXPECT_FALSE(p.Close());
}

// Choosing a set offers to carry per-edit options over only when the set being left had some.
TEST_P(Preferences, ChoosingAnotherSetOffersTheOptionsSetAside)
{
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    EditState& s = editState();
    const int required = p.form.editSetIndex;
    // Re-choosing the loaded set neither asks nor marks the form changed.
    p.chooseEditSet(required); // the loaded set: nothing happens
    EXPECT_FALSE(p.changed());

    // Without per-edit options nothing is asked.
    const int other = p.form.editSets.indexOf("Quendle Demo - Codes and Dates");
    ASSERT_GE(other, 0);
    p.chooseEditSet(other);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(s.gstrEditSetName, "Quendle Demo - Codes and Dates");
    EXPECT_TRUE(p.changed());

    // Gives two entries of the current set option 8, which the question below counts as 2 edits;
    // entries start at index 1.
    for (std::size_t e = 1; e < s.gEditEntries.size(); ++e)
        if (s.gEditEntries[e].EditName == "Sex (NAACCR 220)" || s.gEditEntries[e].EditName == "Record Type (NAACCR 10)")
            s.gEditEntries[e].Option = 8;
    // Answers in queue order: Yes to carrying the options over, then OK to the report of where
    // they were applied.
    prompter.answer(ui::Answer::Yes).answer(ui::Answer::OK);
    p.chooseEditSet(required);
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[0].text(), "The last edit set had options specified for 2 edit(s).\n\nDo you want to "
                                             "apply those options to the same edits (if present) in this edit set?");
    EXPECT_TRUE(prompter.messages()[1].text().startsWith("Options from previous edits applied to "));
    EXPECT_EQ(s.glngEditSetIndex, required);
    EXPECT_EQ(s.gstrEditSetName, kRequired);
}

// Removing the shown configuration says that it is the active one, untitles the form and unticks
// Set Default, while gstrAbstractConfig keeps the removed name.
TEST_P(Preferences, ClosingAfterRemoveAsksAndRemovingTheShownConfigurationUntitlesIt)
{
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    toRemove = "Default Abstracts";
    prompter.answer(ui::Answer::Yes); // the removal question
    p.Remove();
    EXPECT_EQ(prompter.messages()[0].text(),
              "Default Abstracts\n\nActive Configuration Selected!\nDo you want to delete this configuration ?");
    EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE ConfigName = 'Default Abstracts'"), 0);
    EXPECT_EQ(p.form.title, "System Preferences: Untitled");
    EXPECT_FALSE(p.form.setDefaultChecked);
    EXPECT_EQ(editState().gstrAbstractConfig, "Default Abstracts"); // left as it was

    // Turning the time-out on and closing without saving leaves the log-out off.
    core::coreState().gblnTimeOutOff = true;
    p.form.timeOutOn = true;
    // Cancel to the save question keeps the window; No closes it without storing, so the time-out
    // tick is never applied.
    prompter.answer(ui::Answer::Cancel);
    EXPECT_FALSE(p.Close());
    prompter.answer(ui::Answer::No);
    EXPECT_TRUE(p.Close());
    EXPECT_EQ(prompter.lastMessage().text(),
              "Untitled\n\nConfiguration has not been saved.\nDo you wish to save it now?");
    EXPECT_EQ(prompter.lastMessage().title(), "Save configuration?");
    EXPECT_TRUE(core::coreState().gblnTimeOutOff);
}

// A stored configuration whose edit set no longer exists is refused when opened, and the current
// configuration and set stay as they were.
TEST_P(Preferences, OpeningAConfigurationWhoseSetIsGoneChangesNothing)
{
    conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName, LowerBDt, UpperDXDt, UpperFUDt) "
                   "VALUES (9, 'Old', 'A', 'Retired Set', '01011950', '12312001', '12312001')");
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    chosen = {"Old"};
    p.Open();
    // Open enters the chooser with this marker instead of a name, which the chooser takes as open
    // mode.
    EXPECT_EQ(chooserModes.value(0), "//OPEN//");
    EXPECT_EQ(prompter.lastMessage().text(), "The default edit set Retired Set could not be found.\nExiting edits...");
    EXPECT_EQ(editState().gstrConfigName, "Default Abstracts");
    EXPECT_EQ(editState().gstrEditSetName, kRequired);
}

// Set Default only marks the form changed; the default flag is written by the next Save, and after
// it the former default reads 0.
TEST_P(Preferences, SetAsDefaultMarksTheConfigurationOnSave)
{
    SystemPreferences p = model();
    ASSERT_TRUE(p.open());
    chosen = {"Second"};
    editState().gblnDefaultConfig = false;
    ASSERT_TRUE(p.SaveAs());
    EXPECT_EQ(storedFlag("Second", "BxAbstractDefault"), 0);
    p.SetDefault();
    EXPECT_TRUE(p.form.setDefaultChecked);
    EXPECT_TRUE(p.changed());
    ASSERT_TRUE(p.Save());
    EXPECT_NE(storedFlag("Second", "BxAbstractDefault"), 0);
    EXPECT_EQ(storedFlag("Default Abstracts", "BxAbstractDefault"), 0);
}

// The choosers of the save, open and removal dialogs.
class Choosers : public Preferences {
protected:
    // Adds a third configuration, alpha, of kind A, and names Default Abstracts as current so the
    // save chooser has an entry to preselect.
    void SetUp() override
    {
        Preferences::SetUp();
        conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName) VALUES (3, 'alpha', 'A', ?)",
                       {kRequired});
        editState().gstrConfigName = "Default Abstracts";
    }
};

// The save chooser tags each default with its kind after " *", while the remove chooser tags it
// with "*" alone; EntryName strips either tag.
TEST_P(Choosers, EntriesCarryTheirMarksAndTheirNamesWithout)
{
    SaveConfigChooser save;
    save.activate(conn());
    EXPECT_FALSE(save.openMode);
    EXPECT_EQ(save.title, "Save Configuration As");
    EXPECT_EQ(save.entries, QStringList({"alpha", "Default Abstracts *Abstracts", "Default Consolidated *Consolidated"}));
    // The current configuration's entry is preselected and its bare name is put in the name box.
    EXPECT_EQ(save.selected, 1);
    EXPECT_EQ(save.nameText, "Default Abstracts");
    EXPECT_EQ(EntryName(save.entries[1]), "Default Abstracts");

    RemoveConfigChooser remove;
    remove.activate(conn());
    EXPECT_EQ(remove.entries, QStringList({"alpha", "Default Abstracts*", "Default Consolidated*"}));
    EXPECT_EQ(EntryName(remove.entries[2]), "Default Consolidated");
}

// ok refuses blank names and names with asterisks, and asks before it replaces another existing
// configuration.
TEST_P(Choosers, SaveAsUnderItsOwnNameAsksNothingUnderAnotherAsksToReplace)
{
    SaveConfigChooser save;
    save.activate(conn());
    // Saving under the current name replaces nothing else, so ok closes the chooser without a
    // question.
    EXPECT_TRUE(save.ok(prompter, "Default Abstracts", true));
    EXPECT_TRUE(prompter.messages().empty());

    // No keeps the chooser open and Yes closes it; the name is reset on each pass because the Yes
    // pass changes it to alpha.
    for (const auto& [answer, closes] : {std::pair{ui::Answer::No, false}, std::pair{ui::Answer::Yes, true}}) {
        editState().gstrConfigName = "Default Abstracts";
        prompter.answer(answer);
        EXPECT_EQ(save.ok(prompter, "alpha", false), closes);
        EXPECT_EQ(prompter.lastMessage().text(), "alpha\nThis configuration already exists.\nDo you want to replace it?");
    }
    EXPECT_EQ(editState().gstrConfigName, "alpha");
    // The false make-default argument leaves the chosen configuration as not the default.
    EXPECT_FALSE(editState().gblnDefaultConfig);

    for (const auto& [typed, message] : {std::pair{"", "Configuration name cannot be blank."},
                                         std::pair{"a*b", "Configuration name cannot contain asterisks."}}) {
        EXPECT_FALSE(save.ok(prompter, typed, false));
        EXPECT_EQ(prompter.lastMessage().text(), message);
    }
    // Cancel clears gstrConfigName, which is the signal the model's chooser lambda relies on.
    save.cancel();
    EXPECT_EQ(editState().gstrConfigName, "");
}

// In open mode the chooser changes its title, hides the make-default box, leaves the name blank
// and looks the name up case-sensitively.
TEST_P(Choosers, OpenFindsOnlyTheExactName)
{
    editState().gstrConfigName = kOpenMarker;
    SaveConfigChooser open;
    open.activate(conn());
    EXPECT_TRUE(open.openMode);
    EXPECT_EQ(open.title, "Open Configuration");
    EXPECT_FALSE(open.makeDefaultVisible);
    EXPECT_EQ(open.nameText, "");
    EXPECT_FALSE(open.ok(prompter, "ALPHA", false));
    EXPECT_EQ(prompter.lastMessage().text(), "ALPHA\nConfiguration name not found!");
    EXPECT_TRUE(open.ok(prompter, EntryName("Default Consolidated *Consolidated"), false));
    EXPECT_EQ(editState().gstrConfigName, "Default Consolidated");
}

// Removal looks the name up case-sensitively, keeps the row on No, and on Yes deletes the row
// together with its EditConfigExceptions rows.
TEST_P(Choosers, RemoveAsksAndDeletesTheRowWithItsOptions)
{
    conn().execute("INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (3, 'Sex Required', -1)");
    RemoveConfigChooser remove;
    remove.activate(conn());
    EXPECT_FALSE(remove.remove(prompter, conn(), "Alpha"));
    EXPECT_EQ(prompter.lastMessage().text(), "Alpha\nConfiguration name not found!");
    prompter.answer(ui::Answer::No);
    EXPECT_FALSE(remove.remove(prompter, conn(), "alpha"));
    EXPECT_EQ(prompter.lastMessage().text(), "alpha\n\nDo you want to delete this configuration ?");
    EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE configid = 3"), 1);
    prompter.answer(ui::Answer::Yes);
    EXPECT_TRUE(remove.remove(prompter, conn(), "alpha"));
    EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE configid = 3"), 0);
    EXPECT_EQ(conn().count("SELECT * FROM EditConfigExceptions WHERE configid = 3"), 0);
}

// Remove deletes the configuration only as it stood when "Do you want to delete" was asked: one
// another user saved while the question was up is kept and said, one removed meanwhile is said not
// found; nothing says it was deleted.
TEST_P(Choosers, RemoveDeletesOnlyTheConfigurationAsItWasAsked)
{
    // A second connection, so that its write lands while the first connection's dialog is waiting
    // on a question.
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    const struct {
        const char* name;
        const char* theirs;
        QString said;
        qint64 left;
    } roads[] = {
        {"its options saved", "UPDATE preferences SET SkipFail = -1 WHERE configid = 3",
         "alpha\nThis configuration was changed by another user since it was chosen.\nNothing was deleted.", 1},
        {"an exception added", "INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (3, 'Age', -1)",
         "alpha\nThis configuration was changed by another user since it was chosen.\nNothing was deleted.", 1},
        {"removed", "DELETE FROM preferences WHERE configid = 3", "Configuration alpha not found!", 0},
    };
    // Each road starts from a fresh chooser and an empty message list; remove returns true on
    // every road while deleting nothing, and only the message differs.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        RemoveConfigChooser remove;
        remove.activate(conn());
        prompter.clear();
        bool asked = false;
        // The hook fires on every question, and std::exchange makes it write once, at the first
        // question, which is the delete question.
        prompter.whenAsked([&] {
            if (!std::exchange(asked, true)) // while "Do you want to delete" is up
                other->execute(road.theirs);
        });
        prompter.answer(ui::Answer::Yes);
        EXPECT_TRUE(remove.remove(prompter, conn(), "alpha"));
        // Drops the hook so it cannot fire on a later road.
        prompter.whenAsked({});
        EXPECT_EQ(prompter.lastMessage().text(), road.said);
        EXPECT_EQ(conn().count("SELECT * FROM preferences WHERE configid = 3"), road.left);
    }
}

// The grid kind picks the slot: A sets the abstract configuration and the current name, M sets the
// consolidated one, taking the name without its tag, and an empty choice changes nothing.
TEST_P(Choosers, TheActiveChoiceFollowsTheGridsKind)
{
    ChooseActiveConfig("A", "alpha");
    EXPECT_EQ(editState().gstrAbstractConfig, "alpha");
    EXPECT_EQ(editState().gstrConfigName, "alpha");
    ChooseActiveConfig("M", "Default Consolidated *Consolidated");
    EXPECT_EQ(editState().gstrConsolidatedConfig, "Default Consolidated");
    ChooseActiveConfig("A", ""); // nothing chosen: nothing changes
    EXPECT_EQ(editState().gstrAbstractConfig, "alpha");
}

// The windows, offscreen.
class PreferenceWindows : public Preferences {};

// Drives the real window offscreen: ticking marks the configuration changed, Save stores the tick
// and clears the mark, and Close with changes asks before saving.
TEST_P(PreferenceWindows, SystemPreferencesSavesWhatTheUserTicks)
{
    frmEdSetOptions window(prompter, engine, conn());
    ASSERT_TRUE(window.load());
    EXPECT_EQ(window.windowTitle(), "System Preferences: Default Abstracts");
    EXPECT_TRUE(window.cbSkipEmpty->isChecked());
    EXPECT_EQ(window.LowerBDt->text(), "01/01/1973");
    EXPECT_EQ(window.cmbEditSets->currentText(), kRequired);
    EXPECT_TRUE(window.mnuSetDefault->isChecked());

    window.cbSuppressWarn->click();
    EXPECT_TRUE(editState().gblnConfigChanged);
    window.mnuSave->trigger();
    EXPECT_NE(storedFlag("Default Abstracts", "SuppressWarn"), 0);
    EXPECT_FALSE(editState().gblnConfigChanged);

    // A date typed short is refused when the box is left, and the other boxes wait for it.
    window.show();
    window.UpperDXDt->setText("12/31/20");
    // The check runs when editing finishes, so the signal is emitted by hand; until the date is
    // valid the other date boxes are disabled and only this one stays usable.
    emit window.UpperDXDt->editingFinished();
    EXPECT_EQ(prompter.lastMessage().text(), "All eight digits are required: MM/DD/YYYY.");
    EXPECT_FALSE(window.LowerBDt->isEnabled());
    EXPECT_TRUE(window.UpperDXDt->isEnabled());
    window.UpperDXDt->setText("12/31/2029");
    emit window.UpperDXDt->editingFinished();
    EXPECT_TRUE(window.LowerBDt->isEnabled());

    window.cbSkipFail->click();
    // The queued Yes answers Close's save question, so the SkipFail tick and the corrected date
    // are stored before the window hides.
    prompter.answer(ui::Answer::Yes);
    window.cmdClose->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(storedFlag("Default Abstracts", "SkipFail"), 0);
    EXPECT_EQ(conn().scalar("SELECT UpperDXDt FROM preferences WHERE configid = 1").toString(), "12312029");
}

// The window is deleted while shown with a date being typed: the box, left as the window goes,
// checks nothing against a form that is gone (the sanitized build reports the call into a window
// already destroyed), and nothing is asked.
TEST_P(PreferenceWindows, AWindowDeletedWhileADateIsTypedReadsNothingFreed)
{
    // QPointer becomes null when the window is deleted, which shows that the delete below really
    // destroyed it.
    QPointer<frmEdSetOptions> window = new frmEdSetOptions(prompter, engine, conn());
    ASSERT_TRUE(window->load());
    window->show();
    QApplication::setActiveWindow(window);
    window->UpperDXDt->setFocus();
    // Puts the cursor at the end without a selection, so the typed character is added to the date
    // and not typed over it.
    window->UpperDXDt->end(false);
    testsupport::typeIntoWindow(window, "1");
    ASSERT_EQ(QApplication::focusWidget(), window->UpperDXDt);
    // Counted before the delete, so that losing focus while the window goes down is seen to ask
    // nothing.
    const std::size_t asked = prompter.messages().size();
    delete window.data();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(prompter.messages().size(), asked);
}

// The grid widget shows entry 1 in row 0; moving its Yes from column 1 to column 3 gives column 3
// one Yes, which OK writes as Option 1.
TEST_P(PreferenceWindows, IndividualEditsToggleAndWriteOnOk)
{
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Default Abstracts"));
    frmEdSetCnfg window(prompter);
    ASSERT_EQ(window.grdEdSet->rowCount(), editState().glngEditCount);
    EXPECT_EQ(window.grdEdSet->item(0, 1)->text(), "Yes");
    window.grdEdSet->setCurrentCell(0, 3);
    window.grdEdSet_DblClick();
    EXPECT_EQ(window.grdEdSet->item(0, 1)->text(), "");
    EXPECT_EQ(window.grdEdSet->item(0, 3)->text(), "Yes");
    EXPECT_TRUE(window.grdEdSet->horizontalHeaderItem(3)->text().endsWith("(1)"));
    window.cmdOk->click();
    EXPECT_EQ(editState().gEditEntries[1].Option, 1);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

// In open mode, clicking an entry puts its bare name in the name box, and OK accepts the dialog
// and makes that configuration current.
TEST_P(PreferenceWindows, TheSaveDialogTakesAClickedEntrysName)
{
    editState().gstrConfigName = kOpenMarker;
    frmSaveConfig dialog(prompter, conn());
    EXPECT_EQ(dialog.windowTitle(), "Open Configuration");
    QListWidgetItem* item = dialog.Configs->item(0);
    ASSERT_EQ(item->text(), "Default Abstracts *Abstracts");
    emit dialog.Configs->itemClicked(item);
    EXPECT_EQ(dialog.ConfigName->text(), "Default Abstracts");
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(editState().gstrConfigName, "Default Abstracts");
}

// Save As as the program runs it: while the chooser is up another user saves a configuration under
// the name typed, which the chooser's list did not show. The write asks the replace question again,
// once nothing of it is left open: No stores nothing and leaves theirs as they saved it; Yes
// replaces it. A name the list showed is asked once, in the chooser.
TEST_P(PreferenceWindows, SaveAsAsksAgainBeforeReplacingAConfigurationSavedMeanwhile)
{
    // Listed roads store Theirs before the window loads, so the chooser asks its own question; the
    // other roads have another user store it while the chooser is up, so the save asks. Each road
    // expects exactly one question titled Save Configuration As.
    const struct Road {
        const char* name;
        bool listed;
        ui::Answer answer;
        bool replaced;
    } roads[] = {
        {"saved meanwhile, No", false, ui::Answer::No, false},
        {"saved meanwhile, Yes", false, ui::Answer::Yes, true},
        {"listed, Yes", true, ui::Answer::Yes, true},
    };
    const auto theirs = [](db::Connection& c) {
        c.execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName, SkipFail) "
                  "VALUES (9, 'Theirs', 'C', ?, -1)",
                  {kRequired});
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Removes Theirs from the previous road so that each road decides alone whether Theirs
        // exists before the chooser opens.
        conn().execute("DELETE FROM preferences WHERE ConfigName = 'Theirs'");
        if (road.listed)
            theirs(conn());
        frmEdSetOptions window(prompter, engine, conn());
        ASSERT_TRUE(window.load());
        prompter.clear();
        prompter.answer(road.answer);
        // Runs when the chooser opens modally: types the name, lets another user save Theirs if
        // the road needs it, and presses OK.
        testsupport::WhenModal<frmSaveConfig> atChooser([&](frmSaveConfig& chooser) {
            chooser.ConfigName->setText("Theirs");
            if (!road.listed)
                theirs(*anotherUser().mainConnection());
            chooser.cmdOK->click();
        });
        window.mnuSaveAs->trigger();
        ASSERT_TRUE(atChooser.ran());
        EXPECT_EQ(core::testing::messageTexts(prompter),
                  QStringList{"Theirs\nThis configuration already exists.\nDo you want to replace it?"});
        EXPECT_EQ(prompter.lastMessage().title(), "Save Configuration As");
        // Replacing rewrites the one row and adds none; No leaves their ApplyTo C and SkipFail
        // set, and keeps the window on Default Abstracts.
        EXPECT_EQ(conn().count("SELECT 1 FROM preferences WHERE ConfigName = 'Theirs'"), 1);
        EXPECT_EQ(conn().scalar("SELECT ApplyTo FROM preferences WHERE ConfigName = 'Theirs'").toString(),
                  road.replaced ? "A" : "C");
        EXPECT_EQ(storedFlag("Theirs", "SkipFail") != 0, !road.replaced);
        EXPECT_EQ(editState().gstrConfigName, road.replaced ? "Theirs" : "Default Abstracts");
        EXPECT_EQ(window.windowTitle(),
                  road.replaced ? "System Preferences: Theirs" : "System Preferences: Default Abstracts");
    }
}

QUENDLE_DB_TEST(Preferences);
QUENDLE_DB_TEST(Choosers);
QUENDLE_DB_TEST(PreferenceWindows);

} // namespace

namespace {

// Save and Close's "save it now?" as the program runs them: the clerk ticks Suppress Warnings on the
// loaded configuration while another user saves or removes it. The save goes only over the
// configuration as it was loaded: another's save since is replaced only after the question (No keeps
// it as they saved it), another's removal is said plainly with nothing stored, and Close then keeps
// the window and the clerk's ticks. With nobody acting it saves without a word.
TEST_P(PreferenceWindows, SaveWritesOnlyOverTheConfigurationAsLoaded)
{
    // The two texts a save may show: the replace question, and the refusal when the row has been
    // deleted.
    const QString changed = "Default Abstracts\nThis configuration was changed by another user since it was "
                            "loaded.\nDo you want to replace it?";
    const QString deleted = "Default Abstracts\nThis configuration was deleted by another user since it was "
                            "loaded.\nNothing was saved.";
    const char* theirName = "UPDATE preferences SET DisplayName = 'THEIRS' WHERE configid = 1";
    const char* theirOption = "INSERT INTO EditConfigExceptions (configid, EditName, suppress) VALUES (1, 'THEIRS', -1)";
    const char* theirRemoval = "DELETE FROM preferences WHERE configid = 1";
    const struct Road {
        const char* name;
        const char* theirs; // another user's write after the window loaded the configuration
        bool byClose;       // saved by Yes to Close's question, else by the Save menu
        std::vector<ui::Answer> answers;
        QStringList asked;
        const char* displayName; // stored afterwards; none: no row
        bool ours;               // the clerk's tick is stored
        bool windowOpen;         // after Close
    } roads[] = {
        {"nobody acting", nullptr, false, {}, {}, "OURS", true, true},
        {"a column saved, No", theirName, false, {ui::Answer::No}, {changed}, "THEIRS", false, true},
        {"a column saved, Yes", theirName, false, {ui::Answer::Yes}, {changed}, "OURS", true, true},
        {"an edit's option saved, No", theirOption, false, {ui::Answer::No}, {changed}, "OURS", false, true},
        {"an edit's option saved, Yes", theirOption, false, {ui::Answer::Yes}, {changed}, "OURS", true, true},
        {"removed", theirRemoval, false, {}, {deleted}, nullptr, false, true},
        {"Close, nobody acting", nullptr, true, {ui::Answer::Yes}, {}, "OURS", true, false},
        {"Close, a column saved, No", theirName, true, {ui::Answer::Yes, ui::Answer::No}, {changed}, "THEIRS", false,
         false},
        {"Close, removed", theirRemoval, true, {ui::Answer::Yes}, {deleted}, nullptr, false, true},
    };
    const QString stored = "SELECT DisplayName, SuppressWarn FROM preferences WHERE ConfigName = 'Default Abstracts'";
    // Each road starts from the same stored row: another user's leftovers are deleted and Default
    // Abstracts is reinserted with DisplayName OURS before the window loads it.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM EditConfigExceptions WHERE EditName = 'THEIRS'");
        conn().execute("DELETE FROM preferences WHERE configid = 1");
        conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, BxAbstractDefault, DisplayName, "
                       "SkipEmpty, EditSetName, LowerBDt, UpperDXDt, UpperFUDt) VALUES (1, 'Default Abstracts', 'A', "
                       "-1, 'OURS', 1, ?, '01011973', '12312030', '12312030')",
                       {kRequired});
        frmEdSetOptions window(prompter, engine, conn());
        ASSERT_TRUE(window.load());
        window.show();
        prompter.clear();
        window.cbSuppressWarn->click();
        // Another user writes after the load and before the save, which is what the save must
        // detect.
        if (road.theirs)
            anotherUser().mainConnection()->execute(road.theirs);
        // On Close roads the first answer is Yes to Close's own save question and any second
        // answers the replace question.
        for (const ui::Answer a : road.answers)
            prompter.answer(a);
        if (road.byClose)
            window.cmdClose->click();
        else
            window.mnuSave->trigger();
        QStringList asked = core::testing::messageTexts(prompter);
        // Close's own save question is dropped so that only the questions the save itself asked
        // are compared.
        if (road.byClose)
            asked.removeFirst(); // "Configuration has not been saved."
        EXPECT_EQ(asked, road.asked);
        // Every scripted answer was used, so no road asked fewer questions than it scripted.
        EXPECT_EQ(prompter.pendingAnswers(), 0u);
        const std::vector<QVariantList> now = db::RowsAsRead::read(conn(), stored).rows();
        ASSERT_EQ(now.size(), road.displayName ? 1u : 0u);
        if (road.displayName) {
            EXPECT_EQ(now[0][0].toString(), road.displayName);
            EXPECT_EQ(now[0][1].toInt() != 0, road.ours);
        }
        EXPECT_EQ(conn().count("SELECT 1 FROM EditConfigExceptions WHERE EditName = 'THEIRS'"),
                  road.theirs == theirOption && !road.ours ? 1 : 0);
        // Whenever the clerk's tick was not stored, the configuration stays marked changed.
        EXPECT_EQ(editState().gblnConfigChanged, !road.ours);
        if (road.byClose) {
            EXPECT_EQ(window.isVisible(), road.windowOpen);
        }
        // No road loses the clerk's tick, not even when the save is refused.
        EXPECT_TRUE(window.cbSuppressWarn->isChecked());
    }
}

// Told of the removal, the clerk's next Save stores the configuration anew; another user's save
// while the replace question is up is asked about again, and Yes then writes over that one only.
TEST_P(PreferenceWindows, SaveAfterARefusalStoresAnewOrAsksAgain)
{
    // After a refusal over a deleted row, the next Save stores a new row without asking.
    frmEdSetOptions window(prompter, engine, conn());
    ASSERT_TRUE(window.load());
    auto& other = *anotherUser().mainConnection();
    window.cbSuppressWarn->click();
    other.execute("DELETE FROM preferences WHERE ConfigName = 'Default Abstracts'");
    window.mnuSave->trigger();
    EXPECT_TRUE(prompter.lastMessage().text().endsWith("Nothing was saved."));
    prompter.clear();
    window.mnuSave->trigger();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_NE(storedFlag("Default Abstracts", "SuppressWarn"), 0);

    window.cbSkipFail->click();
    other.execute("UPDATE preferences SET DisplayName = 'FIRST' WHERE ConfigName = 'Default Abstracts'");
    int asked = 0;
    // On the first question another user writes again, so the Yes given there is out of date and
    // the save asks a second time; the second Yes writes over SECOND.
    prompter.whenAsked([&] {
        if (++asked == 1)
            other.execute("UPDATE preferences SET DisplayName = 'SECOND' WHERE ConfigName = 'Default Abstracts'");
    });
    prompter.answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    window.mnuSave->trigger();
    prompter.whenAsked({});
    EXPECT_EQ(asked, 2);
    EXPECT_NE(storedFlag("Default Abstracts", "SkipFail"), 0);
    EXPECT_FALSE(editState().gblnConfigChanged);
    // Saved here, it is what the next save is checked on.
    prompter.clear();
    window.cbSkipFail->click();
    window.mnuSave->trigger();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(storedFlag("Default Abstracts", "SkipFail"), 0);
}

class ActiveEditsWindow : public Preferences {};

// Filling the dialog makes the stored default of the kind active before any choice, which is why
// Cancel still leaves Default Abstracts active.
TEST_P(ActiveEditsWindow, CancellingStillMakesTheStoredDefaultActiveAndOkChoosesAnother)
{
    conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName) VALUES (3, 'alpha', 'A', ?)",
                   {kRequired});
    editState().gstrAbstractConfig = "alpha";
    {
        frmActiveEdits dialog("A");
        ASSERT_TRUE(dialog.fill(prompter));
        ASSERT_EQ(dialog.lstEditsConfigs->count(), 2);
        EXPECT_EQ(dialog.lstEditsConfigs->item(0)->text(), "Default Abstracts *Abstracts");
        EXPECT_EQ(editState().gstrAbstractConfig, "Default Abstracts"); // before any choice
        dialog.cmdCancel->click();
        EXPECT_EQ(editState().gstrAbstractConfig, "Default Abstracts");
    }
    frmActiveEdits dialog("A");
    ASSERT_TRUE(dialog.fill(prompter));
    // Row 1 is alpha; OK makes it both the active abstract configuration and the current one.
    dialog.lstEditsConfigs->setCurrentRow(1);
    dialog.cmdOk->click();
    EXPECT_EQ(editState().gstrAbstractConfig, "alpha");
    EXPECT_EQ(editState().gstrConfigName, "alpha");

    // An empty kind refuses to fill and asks the user to pick a grid.
    frmActiveEdits none("");
    EXPECT_FALSE(none.fill(prompter));
    EXPECT_EQ(prompter.lastMessage().text(),
              "Please select either an Abstract grid or a Tumor Summary grid to display active EDIT sets");
}

TEST_P(ActiveEditsWindow, TheMainWindowsCommandsOpenTheEditsWindows)
{
    // Handlers are cleared before and after, so the check sees only what installEditsCommands
    // registered and leaves nothing behind for later tests.
    core::MainCommands::clearHandlers();
    installEditsCommands();
    for (const char* control : {"mnu1AdminOptions", "cmdActiveEdits", "mnuNAACCREdits"})
        EXPECT_TRUE(core::MainCommands::handler(control)) << control;
    core::MainCommands::clearHandlers();

    // The file-level edits ask the EDITOR right themselves.
    auto scripted = std::make_shared<ui::ScriptedPrompter>();
    // frmEdits asks through the global prompter, so a scripted one is installed for the call and
    // removed after it.
    ui::setPrompter(scripted);
    // A user ID assumed to lack the EDITOR right, so ShowModal is expected to refuse access.
    core::coreState().gstrUserID = "NOBODY";
    frmEdits::ShowModal();
    ui::setPrompter(nullptr);
    ASSERT_FALSE(scripted->messages().empty());
    EXPECT_EQ(scripted->lastMessage().text(), "You do not have authorization to run the Ulv EDITS. [EDITOR]");
    EXPECT_EQ(scripted->lastMessage().title(), "Access Denied");
}

QUENDLE_DB_TEST(ActiveEditsWindow);

} // namespace
