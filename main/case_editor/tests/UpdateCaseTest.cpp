/*
 * Tests of the case update workflow: entry checks on typed values, protected items, saving with an
 * audit row, voiding abstracts, copying marked rows between grids, and the update window's buttons
 * and close path. Each test starts with case 55 loaded through the controller. A scripted prompter
 * supplies queued answers and notes, for each message, whether the main connection was inside a
 * transaction. Tests either drive the controller and UpdateCase directly or emit the window's
 * widget signals. They then check the messages, grid cells, shared editor and grid state, and
 * database rows.
 */
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/UpdateCase.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/shell/Commands.h"
#include "platform/ui/WindowRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

using namespace quendle;
using namespace quendle::case_editor;
using core::FieldGridColumn::Item;

namespace {

// Records, for every message shown, whether the main connection was inside a transaction.
class TransactionWatchingPrompter : public ui::ScriptedPrompter {
public:
    // Keeps only a reference, so the connection must outlive the prompter; the fixture passes its
    // own conn().
    explicit TransactionWatchingPrompter(db::Connection& conn) : m_conn(conn) {}
    // One entry per message, in the order shown; tests compare the whole vector or look only at
    // back() for the latest message.
    std::vector<bool> inTransaction;

protected:
    // Reads the transaction flag before delegating, so the entry records the moment the message
    // appears rather than after the answer is acted on.
    ui::Answer showMessage(const ui::MessageRequest& request) override
    {
        inTransaction.push_back(m_conn.inTransaction());
        return ScriptedPrompter::showMessage(request);
    }

private:
    db::Connection& m_conn;
};

// Every test begins with case 55 loaded and no value edited yet.
class UpdateCaseTest : public testkit::CaseEditorDb {
protected:
    // The prompter is installed before the case is made and loaded, so any message raised while
    // loading also lands in the script; the ASSERT ends only SetUp, and gtest then skips the test
    // body.
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        // The same object serves as the fixture's prompts, the global prompter and the transaction
        // watcher, so all three views see one message list.
        watcher = std::make_shared<TransactionWatchingPrompter>(conn());
        prompts = watcher;
        ui::setPrompter(watcher);
        makeCase();
        c = controller();
        cmds = std::make_unique<UpdateCase>(*c);
        c->enterCaseNumber("55");
        ASSERT_TRUE(c->hasCase());
    }
    // Releases in reverse order of SetUp: the commands built from the controller go first, then
    // the controller, then the database fixture.
    void TearDown() override
    {
        cmds.reset();
        c.reset();
        CaseEditorDb::TearDown();
    }
    // Grid rows are found by field name. The return value is commitValue's answer: true when the
    // value was taken, false when it was refused, in which case a message is expected.
    bool put(int slot, const QString& field, const QString& typed)
    {
        c->selectField(slot, row(c->grid(slot), field));
        c->typeValue(typed);
        return c->commitValue();
    }
    // Shows the abstract in grid 3 and selects one of its rows.
    void selectAbstract(qint64 absRefId)
    {
        // The target slot is chosen before the outline click so the abstract opens in grid 3;
        // outline keys for abstracts are "A:" plus the id, e.g. "A:7002".
        c->setTargetSlot(3);
        c->outlineClick(c->outline().indexOfKey("A:" + QString::number(absRefId)));
        // This ASSERT only leaves the helper, so a failed load still lets the calling test go on
        // and fail at its own checks.
        ASSERT_EQ(c->slotKey(3), QString::number(absRefId));
        // Selecting a row of grid 3 makes it the selected grid, which voidAbstract requires; with
        // the patient grid selected, the void is refused.
        c->selectField(3, row(c->grid(3), "PSite"));
    }
    std::shared_ptr<TransactionWatchingPrompter> watcher;
    std::unique_ptr<CaseController> c;
    std::unique_ptr<UpdateCase> cmds;
};

// Each case checks four things: the commit result, that exactly one message is added only on
// refusal, that message's text, and the cell shown afterwards. For example, "007" for AgeDx shows
// "7", while "03/15/2021" is refused and the cell keeps the stored "03/15/2020".
TEST_P(UpdateCaseTest, EntryChecksOfEachKind)
{
    // Gives SEX a list of codes 1 and 2 only, so "3" is outside the list and refused.
    sexTable({{"1", "Male"}, {"2", "Female"}});
    const QString notListed =
        "Value not found in the listed selections.  Please select an item from listed selections for 'SEX'.";
    struct Case {
        int slot;
        const char* field;
        const char* typed;
        QString refusal; // empty: taken
        const char* shown;
    } cases[] = {
        {1, "SEX", "3", notListed, ""},
        {1, "SEX", "2", {}, "2"},
        {1, "SEX", "", {}, ""},          // empty skips the value checks
        {2, "AgeDx", "007", {}, "7"},    // "H": leading zeros dropped
        {2, "AgeDx", "070", {}, "70"},
        {2, "DxCounty", "ZZZ", {}, "ZZZ"}, // pick-list form: no check here
        {2, "DxDate", "03/15/2021", "No slashes are allowed in the date field.", "03/15/2020"},
        {2, "DxDate", "01012004", {}, "01/01/2004"},
    };
    // Cases run in order against one case, so a refused value leaves the previous cell text, which
    // the next check reads.
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.field) + " " + k.typed);
        // Taken before the commit so that a refusal is shown to add exactly one message.
        const std::size_t before = prompts->messages().size();
        EXPECT_EQ(put(k.slot, k.field, k.typed), k.refusal.isEmpty());
        EXPECT_EQ(prompts->messages().size(), before + (k.refusal.isEmpty() ? 0 : 1));
        if (!k.refusal.isEmpty()) {
            EXPECT_EQ(prompts->lastMessage().text(), k.refusal);
        }
        // Column 1 holds the shown value; it is trimmed because grid text may be padded.
        EXPECT_EQ(c->grid(k.slot).text(row(c->grid(k.slot), k.field), 1).trimmed(), k.shown);
    }
    // The first message comes from the first refusal in the table, the SEX "3" case, so its title
    // and icon are what is checked.
    EXPECT_EQ(prompts->messages().front().title(), "Field Value Error");
    EXPECT_EQ(prompts->messages().front().icon(), ui::Icon::Critical);
    // The record text takes the date as mmddyyyy.
    EXPECT_EQ(c->consolidatedRecord().mid(layout->FieldStart(index("DxDate")) - 1, 8), "01012004");
}

// sexTable is not called, so the SEX list has no codes, and even "1" matches none of the entries.
TEST_P(UpdateCaseTest, AListOfHintsOnlyRefusesEveryListedValue)
{
    // No table for SEX: the list holds only a hint line.
    EXPECT_FALSE(put(1, "SEX", "1"));
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Value not found in the listed selections."));
    // A refused commit leaves the grid unmarked, so a later save has nothing to write for it.
    EXPECT_FALSE(c->slotChanged(1));
}

// The stage input flag is set by any commit to CSExt, even when the value is unchanged or refused,
// while the grid's changed mark follows the real outcome.
TEST_P(UpdateCaseTest, AStageInputCountsAsChangedEvenWhenUnchangedOrRefused)
{
    // Saving first makes "100" the stored value, so typing it again is no change.
    ASSERT_TRUE(put(2, "CSExt", "100"));
    ASSERT_TRUE(cmds->save());
    auto& s = caseEditorState();
    // The value already shown.
    s.gblnCSInputChanged = false;
    // Same value as stored: the commit is accepted, the flag is raised, and the slot stays
    // unchanged.
    EXPECT_TRUE(put(2, "CSExt", "100"));
    EXPECT_TRUE(s.gblnCSInputChanged);
    EXPECT_FALSE(c->slotChanged(2));
    // A value the edits refuse.
    s.gblnCSInputChanged = false;
    // Replaces the per-field edit with one that always reports an error, so every commit from here
    // on is refused.
    SetPerFieldEdit([](const PerFieldEditRequest&) {
        PerFieldEditResult result;
        result.available = true;
        result.messages.push_back({"Error:   ", "Extension is not valid", "CS check"});
        return result;
    });
    EXPECT_FALSE(put(2, "CSExt", "999"));
    EXPECT_TRUE(s.gblnCSInputChanged);
    EXPECT_FALSE(c->slotChanged(2));
}

// Each of the two item numbers is written into a row's Item column in each grid in turn. Grids 1
// and 2 refuse the selection with a message, keep grid 1 selected and leave the value panel
// caption alone, while grid 3 lets the row be selected.
TEST_P(UpdateCaseTest, ProtectedItemsCannotBeSelectedInThePatientAndTumourGrids)
{
    // Makes grid 1 the selected grid and fixes the caption that refused selections must leave
    // unchanged.
    c->selectField(1, row(c->grid(1), "LastName"));
    const QString caption = c->valuePanel().caption;
    for (const auto& [item, text] : {std::pair{30, "Sequence of Tumor May Only Be Updated During Rekey Processing."},
                                     std::pair{212, "Editor Initials May Not Be Updated."}}) {
        SCOPED_TRACE(item);
        for (int slot : {1, 2, 3}) {
            auto& g = c->grid(slot);
            // Grid rows are 1-based, so row() > 0 means the field was found; grids with a PSite
            // row use it, and the others use FirstName.
            const int r = row(g, "PSite") > 0 ? row(g, "PSite") : row(g, "FirstName");
            const QString was = g.text(r, Item);
            // Only the Item column is changed, so protection is judged by item number, not by
            // field name.
            g.setText(r, Item, QString::number(item));
            const std::size_t before = prompts->messages().size();
            c->selectField(slot, r);
            if (slot < 3) {
                ASSERT_EQ(prompts->messages().size(), before + 1);
                EXPECT_EQ(prompts->lastMessage().text(), text);
                EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
                EXPECT_EQ(core::gridState().giSelectedGrid, 1);
                EXPECT_EQ(c->valuePanel().caption, caption);
            } else {
                EXPECT_EQ(prompts->messages().size(), before);
                EXPECT_EQ(core::gridState().giSelectedGrid, 3);
                // Grid 3 accepted the selection, so grid 1 is selected again to restore the state
                // that the next iteration's checks expect.
                c->selectField(1, row(c->grid(1), "LastName"));
            }
            // Restores the original item number so that the other slots and the next item start
            // from the real grid.
            g.setText(r, Item, was);
        }
    }
}

// An unchanged case still gives a true save but writes nothing. Its single message is shown
// outside any transaction, which the one-element vector {false} proves, and no ICULOG row is
// added.
TEST_P(UpdateCaseTest, NothingChangedStartsNoTransaction)
{
    EXPECT_TRUE(cmds->save());
    EXPECT_EQ(prompts->lastMessage().text(), "Case contents are unchanged.  There is nothing to update.");
    EXPECT_EQ(prompts->lastMessage().title(), "Save Case");
    EXPECT_EQ(watcher->inTransaction, std::vector<bool>{false});
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
    // No case shown: nothing at all.
    ASSERT_TRUE(c->closeCase());
    prompts->clear();
    // With no case loaded, save returns false without showing anything.
    EXPECT_FALSE(cmds->save());
    EXPECT_TRUE(prompts->messages().empty());
}

// A patient edit is saved with one ICULOG row for table 'P', no message, and the selected grid
// reset to 0. A stage input on a tumour diagnosed before 2004 is still written, but a warning
// follows the save and saveOK turns false.
TEST_P(UpdateCaseTest, SaveWritesRowsAndAuditThenPointsOutStageItemsBefore2004)
{
    ASSERT_TRUE(put(1, "FirstName", "JOAN"));
    EXPECT_TRUE(cmds->save());
    EXPECT_TRUE(cmds->saveOK());
    EXPECT_EQ(core::gridState().giSelectedGrid, 0);
    EXPECT_EQ(count("SELECT * FROM ICULOG WHERE DBTABLE = 'P'"), 1);
    EXPECT_TRUE(prompts->messages().empty());

    // Tumour 02 was diagnosed in 2001: a stage input there is pointed out after the save.
    c->setTargetSlot(2);
    c->outlineClick(c->outline().indexOfKey("T02"));
    ASSERT_TRUE(put(2, "CSExt", "100"));
    EXPECT_TRUE(cmds->save());
    EXPECT_EQ(prompts->lastMessage().text(), "If Date of Diagnosis is prior to 2004, CS items should be blank.");
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle: Grid 2");
    // The warning is shown after the transaction has ended, so the stored value is already
    // committed when the user sees it.
    EXPECT_FALSE(watcher->inTransaction.back());
    EXPECT_FALSE(cmds->saveOK());
    EXPECT_EQ(value("SELECT CSExt FROM MEDICALSUM WHERE MedRefID = 502").toString(), "100");
}

// The grid 3 LastName row gets a 21-character value and the "1" that copied rows carry in column
// 4, and grid 3 is flagged as changed. The failing save must leave every grid as it was, including
// grid 1's valid edit.
TEST_P(UpdateCaseTest, AFailedSaveKeepsTheEditsAndSaysSo)
{
    ASSERT_TRUE(put(1, "FirstName", "JOAN"));
    auto& g = c->grid(3);
    g.setText(row(g, "LastName"), 1, QString(21, 'X'));
    g.setText(row(g, "LastName"), 4, "1");
    caseEditorState().gblnGrid3Changed = true;
    const QString before = snapshot();
    EXPECT_FALSE(cmds->save());
    EXPECT_FALSE(cmds->saveOK());
    // snapshot() taken before and after must match, so a failed save rolls nothing on screen back
    // or forward.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(c->slotChanged(1));
}

// Each refusal returns false and leaves its own message; the last step shows that answering No to
// the confirmation writes nothing.
TEST_P(UpdateCaseTest, VoidRefusals)
{
    // Changed directly in the database, so it only shows after the case is read again.
    conn().execute("UPDATE ABSTRACTS SET Status2 = 8 WHERE AbsRefID = 7003");
    c->selectField(1, row(c->grid(1), "LastName"));
    EXPECT_FALSE(cmds->voidAbstract());
    EXPECT_EQ(prompts->lastMessage().text(), "You can only void abstracts. Please select an abstract to void.");
    // With no grid selected, the refusal is the same as with the patient grid selected.
    core::gridState().giSelectedGrid = 0;
    EXPECT_FALSE(cmds->voidAbstract());
    EXPECT_EQ(prompts->lastMessage().text(), "You can only void abstracts. Please select an abstract to void.");

    // Abstracts awaiting consolidation show only when the user asked to see them.
    core::coreState().gblnViewUnconsolidatedAbstracts = true;
    // Closing and reloading makes the outline list 7003 now that unconsolidated abstracts are
    // shown.
    ASSERT_TRUE(c->closeCase());
    c->enterCaseNumber("55");
    selectAbstract(7003);
    EXPECT_FALSE(cmds->voidAbstract());
    EXPECT_EQ(prompts->lastMessage().text(), "This abstract is awaiting consolidation. You cannot void it.");

    // 7001 is the only complete abstract of tumour 01.
    selectAbstract(7001);
    EXPECT_FALSE(cmds->voidAbstract());
    EXPECT_EQ(prompts->lastMessage().text(),
              "The selected abstract is the only abstract for tumor = 01 of this patient. You can not void it.");
    // Answering No to the question writes nothing.
    selectAbstract(7002);
    prompts->answer(ui::Answer::No);
    EXPECT_FALSE(cmds->voidAbstract());
    // Status1 still holds its fixture value, so no field of the abstract row was written.
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 7002").toInt(), 104);
}

// No to saving the edit and then Yes to the void: the abstract row loses its patient and tumour
// links and gets new status values. The pending name is thrown away, the case reloads without
// 7002, and nothing is logged to ICULOG.
TEST_P(UpdateCaseTest, VoidingAnAbstractDetachesItAndReloads)
{
    // Tumour 02's only abstract waits for edits (Status2 6): no complete one, so it may go.
    ASSERT_TRUE(put(1, "FirstName", "JOAN"));
    selectAbstract(7002);
    // Answers are used in queue order: the first answers the save question, the second the void
    // confirmation.
    prompts->answer(ui::Answer::No).answer(ui::Answer::Yes);
    EXPECT_TRUE(cmds->voidAbstract());
    EXPECT_EQ(prompts->messages()[0].text(),
              "Case contents have been modified.  Do you wish to save case contents before voiding?");
    EXPECT_EQ(prompts->lastMessage().text(), "AbsrefID = 7002 has been voided.");
    auto rs = db::Recordset::open(
        conn(), "SELECT Status1, Status2, StatusDate1, StatusDate2, PatientID, MedRefID FROM ABSTRACTS WHERE AbsRefID = 7002");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.integer("Status1"), 97);
    EXPECT_EQ(rs.integer("Status2"), 0);
    EXPECT_EQ(rs.text("StatusDate1"), "20260304");
    EXPECT_EQ(rs.text("StatusDate2"), "20260304");
    EXPECT_EQ(rs.integer("PatientID"), 0);
    EXPECT_EQ(rs.integer("MedRefID"), 0);
    // The unsaved name was dropped (answer No), and the case was read again without 7002.
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JANE");
    EXPECT_EQ(c->outline().indexOfKey("A:7002"), -1);
    EXPECT_EQ(core::gridState().giSelectedGrid, 0);
    EXPECT_FALSE(caseEditorState().anyGridChanged());
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
}

// "No" at the void's save question gives the edits up: whatever then ends the void, the screen
// shows what is stored, so that no later save forgets them unsaid or writes them unasked.
TEST_P(UpdateCaseTest, EditsGivenUpAtTheVoidLeaveTheScreenWhateverEndsIt)
{
    // Each case runs on a freshly loaded case. After the void ends, grid 1 must show the stored
    // "JANE" with no changed mark, and a later MiddleName save must not carry the given-up
    // FirstName.
    struct Case {
        const char* name;
        qint64 abstract; // selected after the edit; 0: the patient grid stays selected
        std::vector<ui::Answer> answers;
        QString last;
    } cases[] = {
        {"not an abstract", 0, {ui::Answer::No}, "You can only void abstracts. Please select an abstract to void."},
        {"the tumour's only abstract",
         7001,
         {ui::Answer::No},
         "The selected abstract is the only abstract for tumor = 01 of this patient. You can not void it."},
        {"the void not confirmed",
         7002,
         {ui::Answer::No, ui::Answer::No},
         "Are you sure you want to void this abstract - AbsRefID = 7002"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c->closeCase());
        c->enterCaseNumber("55");
        ASSERT_TRUE(put(1, "FirstName", "JOAN"));
        if (k.abstract != 0)
            selectAbstract(k.abstract);
        // Cleared after the edit so that front() is the void's save question.
        prompts->clear();
        for (auto a : k.answers)
            prompts->answer(a);
        EXPECT_FALSE(cmds->voidAbstract());
        EXPECT_EQ(prompts->messages().front().title(), "Save Case Update");
        EXPECT_EQ(prompts->lastMessage().text(), k.last);
        EXPECT_EQ(c->grid(1).text(row(c->grid(1), "FirstName"), 1).trimmed(), "JANE");
        EXPECT_FALSE(caseEditorState().anyGridChanged());
        // The next edit of the grid is written alone.
        ASSERT_TRUE(put(1, "MiddleName", "R"));
        ASSERT_TRUE(cmds->save());
        EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JANE");
        EXPECT_EQ(value("SELECT MiddleName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "R");
        // Resets the stored MiddleName so that typing "R" in the next case is a real change and
        // the save writes it.
        conn().execute("UPDATE PATIENTS SET MiddleName = 'Q' WHERE PatientID = 55");
    }
    // None of the three paths voids 7002.
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 7002").toInt(), 104);
}

// The stage inputs count as handled by a save only when grid 1 holds a changed tumour summary;
// after any other save the next one derives the stage again.
TEST_P(UpdateCaseTest, ASaveClearsTheStageInputMarkOnlyForAChangedTumourInGrid1)
{
    // Four saves, one per grid and kind of row. Only the tumour summary shown in grid 1 clears the
    // stage input flag after saving.
    struct Case {
        const char* name;
        bool tumourInGrid1;
        int slot;
        const char* field;
        const char* typed;
        bool cleared;
    } cases[] = {
        {"patient in grid 1", false, 1, "FirstName", "JOAN", false},
        {"tumour in grid 2", false, 2, "AgeDx", "62", false},
        {"abstract in grid 3", false, 3, "PSite", "C502", false},
        {"tumour in grid 1", true, 1, "AgeDx", "63", true},
    };
    // Counts calls of the replaced stage update. The hook always reports success, so the count
    // measures how often a save derives the stage.
    int derivations = 0;
    SetStageUpdate([&](core::FieldGrid&, const QString&, bool) {
        ++derivations;
        return true;
    });
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c->closeCase());
        c->enterCaseNumber("55");
        // Loads tumour 02 into grid 1; slotKind "M" confirms that grid 1 now holds a tumour row
        // set instead of the patient.
        if (k.tumourInGrid1) {
            c->setTargetSlot(1);
            c->outlineClick(c->outline().indexOfKey("T02"));
            ASSERT_EQ(c->slotKind(1), "M");
        }
        ASSERT_TRUE(put(k.slot, k.field, k.typed));
        // Raised just before each save so that only the save decides whether it is cleared.
        caseEditorState().gblnCSInputChanged = true;
        ASSERT_TRUE(cmds->save());
        EXPECT_EQ(caseEditorState().gblnCSInputChanged, !k.cleared);
    }
    // The mark kept by the abstract's save makes the tumour's next save derive its stage.
    derivations = 0;
    ASSERT_TRUE(c->closeCase());
    c->enterCaseNumber("55");
    caseEditorState().gblnCSInputChanged = true;
    ASSERT_TRUE(put(3, "PSite", "C503"));
    ASSERT_TRUE(cmds->save());
    ASSERT_TRUE(put(2, "AgeDx", "64"));
    ASSERT_TRUE(cmds->save());
    // Two calls of the hook across the abstract save and the tumour save show that the mark kept
    // by the first save reaches the second.
    EXPECT_EQ(derivations, 2);
}

TEST_P(UpdateCaseTest, CopyingMarkedRowsBetweenGrids)
{
    // Set in the shared core state before any marking, and left in place for both copies below.
    core::coreState().giSeqNumCentrItemNo = 380;
    auto& g3 = c->grid(3);
    // Marks: PSite, then Ctrl adds LastName and SeqNumCentr.
    cmds->pressRow(3, row(g3, "PSite"), 0, 0);
    cmds->pressRow(3, row(g3, "LastName"), 2, 0);
    cmds->pressRow(3, row(g3, "SeqNumCentr"), 2, 0);
    // Marked rows carry "X" in the Marked column.
    EXPECT_EQ(g3.text(row(g3, "PSite"), core::FieldGridColumn::Marked), "X");
    g3.setText(row(g3, "LastName"), 1, "ROE");

    // Copying from the abstract into the patient grid fills LastName and sets column 4 to "1",
    // which marks grid 1 as changed. Messages come in the order checked: the protected SeqNumCentr
    // first, then PSite, which the patient grid lacks.
    cmds->copyToGrid(1);
    const auto& g1 = c->grid(1);
    EXPECT_EQ(g1.text(row(g1, "LastName"), 1), "ROE");
    EXPECT_EQ(g1.text(row(g1, "LastName"), 4), "1");
    EXPECT_TRUE(c->slotChanged(1));
    std::vector<QString> shown;
    for (const auto& m : prompts->messages())
        shown.push_back(m.text());
    EXPECT_EQ(shown, (std::vector<QString>{"Can not copy protected field: SeqNumCentr",
                                           "PSite not found in the target grid."}));

    // Into the tumour of the same sequence: no question; the sequence row is passed over quietly.
    prompts->clear();
    // The abstract and the tumour in grid 2 share a sequence, so no question is asked, and only
    // LastName, which grid 2 lacks, gets a message.
    cmds->copyToGrid(2);
    const auto& g2 = c->grid(2);
    EXPECT_EQ(g2.text(row(g2, "PSite"), 1), "C501");
    EXPECT_EQ(g2.text(row(g2, "PSite"), 4), "1");
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().text(), "LastName not found in the target grid.");
    // The marks stay; the save writes the copies.
    EXPECT_EQ(g3.text(row(g3, "PSite"), core::FieldGridColumn::Marked), "X");
    // One save writes the copies into both the patient and tumour tables.
    ASSERT_TRUE(cmds->save());
    EXPECT_EQ(value("SELECT LastName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "ROE");
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C501");
}

// Each refusal shows a message and copies nothing. The last one asks before copying an abstract
// into a tumour of another sequence, and No leaves both target grids unchanged.
TEST_P(UpdateCaseTest, CopyRefusals)
{
    const QString notApplicable = "Interchange not applicable.";
    // No grid selected.
    cmds->copyToGrid(1);
    EXPECT_EQ(prompts->lastMessage().text(), notApplicable);
    EXPECT_EQ(prompts->lastMessage().title(), "Interchange");
    cmds->pressRow(3, row(c->grid(3), "PSite"), 0, 0);
    // The source grid is also the target.
    cmds->copyToGrid(3);
    EXPECT_EQ(prompts->lastMessage().text(), notApplicable);
    cmds->pressRow(1, row(c->grid(1), "LastName"), 0, 0);
    cmds->copyToGrid(2);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Data transfer between Patient Summary and Tumor Summary is prohibited.  Transfer Denied.");
    cmds->copyToGrid(3);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Data transfer to hospital submitted abstract from consolidated records is prohibited.  Transfer Denied.");
    // An abstract of tumour 01 into tumour 02: asked; No copies nothing.
    c->setTargetSlot(2);
    c->outlineClick(c->outline().indexOfKey("T02"));
    cmds->pressRow(3, row(c->grid(3), "PSite"), 0, 0);
    prompts->answer(ui::Answer::No);
    cmds->copyToGrid(2);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("You are trying to transfer values from an Abstract"));
    EXPECT_FALSE(c->slotChanged(2));
    EXPECT_FALSE(c->slotChanged(1));
}

TEST_P(UpdateCaseTest, ARowFoundFromAnotherWindowIsSelected)
{
    // Registers the commands as case grid window 1, making them the active form, so FindInGrids
    // can select the found row through them.
    core::SetCaseGridWindow(1, cmds.get());
    core::gridState().giActiveCaseForm = 1;
    // Finding item "400" in grid 3 selects its row, sets the edit item number and fills the value
    // panel with the row's value.
    ASSERT_TRUE(core::FindInGrids(c->grid(3), "400"));
    EXPECT_EQ(core::gridState().giSelectedGrid, 3);
    EXPECT_EQ(caseEditorState().giEditItemNumber, 400);
    EXPECT_EQ(c->valuePanel().text, "C501");
    // Unregistered before TearDown releases the commands, so no later test reaches them through
    // the core window table.
    core::SetCaseGridWindow(1, nullptr);
}

// The installed main command opens the update window on the case id in the shared state. The
// window loads the case; an edit made through its widgets and dropped with No at the close leaves
// the database unchanged.
TEST_P(UpdateCaseTest, TheWindowOpensFromTheMainCommandAndShowsTheCase)
{
    core::MainCommands::clearHandlers();
    installUpdateCase();
    ASSERT_TRUE(core::MainCommands::handler("cmdZUR"));
    caseEditorState().glngCaseID = 55;
    // The fixture's controller gives the case up so that the window can lock it; the id is then
    // set for the command to read.
    ASSERT_TRUE(c->closeCase()); // the window takes the lock
    caseEditorState().glngCaseID = 55;
    core::MainCommands::handler("cmdZUR")();
    auto* w = qobject_cast<frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Update Case");
    EXPECT_EQ(caseEditorState().glngCaseID, 55);
    // GridNum is 0-based, so GridNum[2] is grid 3 and GridNum[0] below is grid 1.
    EXPECT_EQ(w->editor->outlineCase->topLevelItemCount(), 1);
    EXPECT_GT(w->editor->GridNum[2]->model()->rowCount(), 0);
    if (qEnvironmentVariableIsSet("QUENDLE_GRAB"))
        w->grab().save(qEnvironmentVariable("QUENDLE_GRAB"));

    // A value, the window's save, then closing asks nothing more.
    auto* view = w->editor->GridNum[0];
    const int r = row(w->controller().grid(1), "FirstName");
    // Grid rows are 1-based and view indexes are 0-based, hence r - 1; column 1 is the value
    // column.
    emit view->pressed(view->model()->index(r - 1, 1));
    w->editor->txtItem->setText("JOAN");
    emit w->editor->txtItem->textEdited("JOAN");
    // Commits the typed value as the controller's commitValue would, marking grid 1 as changed.
    w->editor->cmdFldOk->click();
    // Closing with edits asks; No drops them and closes.
    prompts->answer(ui::Answer::No);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(prompts->lastMessage().title(), "Save Case Update");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JANE");
    core::MainCommands::clearHandlers();
}

// Yes to saving at the close runs the window's save: a tumour diagnosed before 2004 that still
// holds a stage input is pointed out, and the close asks whether to go on.
TEST_P(UpdateCaseTest, SavingAtTheCloseWarnsAsTheSaveButtonDoes)
{
    // Yes at the close runs the window's save. Its pre-2004 stage warning is followed by a close
    // question, and Cancel keeps the window open with the case still loaded; a second close, with
    // nothing unsaved, combines both texts into one question.
    core::MainCommands::clearHandlers();
    installUpdateCase();
    ASSERT_TRUE(c->closeCase()); // the window takes the lock
    caseEditorState().glngCaseID = 55;
    core::MainCommands::handler("cmdZUR")();
    auto* w = qobject_cast<frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
    ASSERT_NE(w, nullptr);
    auto& controller = w->controller();
    // Tumour 02, diagnosed in 2001, in grid 2 with a stage input typed and committed.
    controller.setTargetSlot(2);
    controller.outlineClick(controller.outline().indexOfKey("T02"));
    ASSERT_EQ(controller.slotKey(2), "02");
    auto* view = w->editor->GridNum[1];
    const int r = row(controller.grid(2), "CSExt");
    emit view->pressed(view->model()->index(r - 1, 1));
    w->editor->txtItem->setText("100");
    emit w->editor->txtItem->textEdited("100");
    w->editor->cmdFldOk->click();
    ASSERT_TRUE(controller.slotChanged(2));
    prompts->clear();

    const QString warning = "If Date of Diagnosis is prior to 2004, CS items should be blank.";
    const QString closeText = "Click Ok to close, or Cancel to correct the errors.";
    // Yes saves; after the warning, Cancel keeps the window open.
    prompts->answer(ui::Answer::Yes).answer(ui::Answer::Cancel);
    EXPECT_FALSE(w->close());
    QStringList shown;
    for (const auto& m : prompts->messages())
        shown << m.text() + " | " + m.title();
    // Joined into one string so that a mismatch shows every text and title in order.
    EXPECT_EQ(shown.join("\n").toStdString(),
              QStringList({QString::fromUtf16(u"Case contents have been modified.  Do you wish to save case contents "
                                              u"before exiting?") +
                               " | Save Case Update",
                           warning + " | Quendle: Grid 2", closeText + " | Quendle"})
                  .join("\n")
                  .toStdString());
    // The save ran before the close was cancelled, so the value is stored and the grid no longer
    // counts as changed.
    EXPECT_EQ(value("SELECT CSExt FROM MEDICALSUM WHERE MedRefID = 502").toString(), "100");
    EXPECT_FALSE(controller.slotChanged(2));
    EXPECT_EQ(ui::WindowRegistry::instance().find("frmZUR"), w);
    EXPECT_EQ(caseEditorState().glngCaseID, 55);

    // Nothing left unsaved: the close asks about the stage items alone; OK closes.
    prompts->clear();
    prompts->answer(ui::Answer::OK);
    EXPECT_TRUE(w->close());
    // With nothing to save, the warning and the close question come as one message joined by a
    // newline.
    EXPECT_EQ(prompts->lastMessage().text(), warning + "\n" + closeText);
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle: Grid: 2");
    // A completed close resets the shared case id to 0.
    EXPECT_EQ(caseEditorState().glngCaseID, 0);
    core::MainCommands::clearHandlers();
}

TEST_P(UpdateCaseTest, TheWindowsSaveButtonSaves)
{
    // The window is built on the stack, so it is destroyed at the end of the test even if a check
    // fails.
    frmUpdateCase w(controller());
    w.resize(1200, 700);
    w.show();
    // Frees the case from the fixture's controller before the window loads it through its case id
    // field and Enter.
    ASSERT_TRUE(c->closeCase());
    w.editor->txtCaseID->setText("55");
    emit w.editor->txtCaseID->returnPressed();
    auto* view = w.editor->GridNum[0];
    const int r = row(w.controller().grid(1), "FirstName");
    emit view->pressed(view->model()->index(r - 1, 1));
    w.editor->txtItem->setText("JOAN");
    emit w.editor->txtItem->textEdited("JOAN");
    w.editor->cmdFldOk->click();
    // The save button writes the value and resets the selected grid to 0, like the commands' save.
    w.editor->cmdSave->click();
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JOAN");
    EXPECT_EQ(core::gridState().giSelectedGrid, 0);
    // Void with the patient grid selected is refused by the window's button too.
    emit view->pressed(view->model()->index(r - 1, 1));
    w.cmdVoid->click();
    EXPECT_EQ(prompts->lastMessage().text(), "You can only void abstracts. Please select an abstract to void.");
    // Nothing is left unsaved, so the close succeeds without a question to answer.
    EXPECT_TRUE(w.close());
}

QUENDLE_DB_TEST(UpdateCaseTest);

} // namespace
