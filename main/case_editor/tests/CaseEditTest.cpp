#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "testsupport/WhenModal.h"

#include <QLabel>
#include <QPushButton>
#include <future>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class CaseEditTest : public testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        c = controller();
        c->enterCaseNumber("55");
        ASSERT_TRUE(c->hasCase());
    }
    void TearDown() override
    {
        c.reset();
        CaseEditorDb::TearDown();
    }
    // Selects a field of a slot, types a value and commits it.
    bool put(int slot, const QString& field, const QString& typed)
    {
        c->selectField(slot, row(c->grid(slot), field));
        c->typeValue(typed);
        return c->commitValue();
    }
    std::unique_ptr<CaseController> c;
};

TEST_P(CaseEditTest, OutlineClicksLoadTheChosenSlot)
{
    const auto& o = c->outline();
    // A project node, and a click with no selector on a record not shown, change nothing.
    c->outlineClick(o.indexOfKey("PROJECT3"));
    EXPECT_TRUE(prompts->messages().empty());
    c->outlineClick(o.indexOfKey("T02"));
    EXPECT_EQ(prompts->lastMessage().text(), "Please select a grid for display first.");
    // The patient is refused naming its grid, before the selector is looked at.
    c->outlineClick(0);
    EXPECT_EQ(prompts->lastMessage().text(), "Patient Summary is already displayed in Grid 1.");
    EXPECT_EQ(prompts->lastMessage().title(), "ZUR");
    c->outlineClick(o.indexOfKey("A:7001"));
    EXPECT_EQ(prompts->lastMessage().text(), "Hospital Abstract is already displayed in Grid 3.");
    // Tumour 02 into slot 1; the record text follows it.
    c->setTargetSlot(1);
    c->outlineClick(o.indexOfKey("T02"));
    EXPECT_EQ(c->slotKind(1), "M");
    EXPECT_EQ(c->slotKey(1), "02");
    EXPECT_EQ(c->slotLabel(1), "G1-Tumor Summary, TumSeq:02");
    EXPECT_EQ(c->grid(1).text(row(c->grid(1), "DxDate"), 1), "06/01/2001");
    EXPECT_EQ(c->consolidatedRecord().mid(layout->FieldStart(index("DxDate")) - 1, 8), "06012001");
    // An abstract with no reporting hospital is labelled without a sequence number.
    c->setTargetSlot(3);
    c->outlineClick(o.indexOfKey("A:7002"));
    EXPECT_EQ(c->slotLabel(3), "G3-Abs#: 7002 H:");
    EXPECT_EQ(c->abstractRecord().mid(layout->FieldStart(index("AbsRefID")) - 1, 10), "0000007002");
}

TEST_P(CaseEditTest, UnsavedEditsOfTheTargetSlotAreOffered)
{
    // The Save Options prompt answers with one of its buttons; what it showed is noted.
    QString title, line;
    const auto answer = [&](bool save) {
        return [&title, &line, save](SavePrompt& prompt) {
            title = prompt.windowTitle();
            line = prompt.lblMsg->text();
            (save ? prompt.cmdSave : prompt.cmdCancel)->click();
        };
    };
    ASSERT_TRUE(put(2, "PSite", "C619"));
    EXPECT_TRUE(c->slotChanged(2));
    c->setTargetSlot(2);
    {
        testsupport::WhenModal<SavePrompt> dontSave(answer(false));
        c->outlineClick(c->outline().indexOfKey("T02"));
        EXPECT_TRUE(dontSave.ran());
    }
    EXPECT_EQ(line, "G2-Tumor Summary, TumSeq:01");
    EXPECT_EQ(title, "Save Options");
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_FALSE(c->slotChanged(2));
    EXPECT_EQ(c->slotKey(2), "02");
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C500");
    // Save Changes saves the slot with its audit before the new record comes in.
    ASSERT_TRUE(put(2, "PSite", "C620"));
    {
        testsupport::WhenModal<SavePrompt> save(answer(true));
        c->outlineClick(c->outline().indexOfKey("T01"));
        EXPECT_TRUE(save.ran());
    }
    EXPECT_EQ(line, "G2-Tumor Summary, TumSeq:02");
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 502").toString(), "C620");
    EXPECT_EQ(count("SELECT * FROM ICULOG WHERE DBTABLE = 'M' AND SEQTUM = '02'"), 1);
    EXPECT_EQ(c->slotKey(2), "01");
}

TEST_P(CaseEditTest, ValuePanelOfAField)
{
    sexTable({{"1", "Male"}, {"02", "Female"}, {"9", "Unknown"}});
    auto& cache = core::validationTableCache();
    conn().execute("UPDATE PATIENTS SET SEX = '2' WHERE PatientID = 55");
    conn().execute("CREATE TABLE Messages (MsgID INTEGER, MsgSeq INTEGER, Message VARCHAR(80))");
    conn().execute("INSERT INTO Messages VALUES (12, 2, 'second'), (12, 1, 'first'), (12, 3, NULL)");
    ASSERT_TRUE(c->closeCase());
    c->enterCaseNumber("55");
    auto& p = c->valuePanel();
    // A table field: its codes, the value selected by number when no code matches exactly.
    c->selectField(1, row(c->grid(1), "SEX"));
    ASSERT_EQ(p.items.size(), 3);
    EXPECT_EQ(p.items[1], " 02\t\tFemale");
    EXPECT_EQ(p.selected, 1);
    EXPECT_EQ(p.text, "2");
    EXPECT_FALSE(p.readOnly);
    c->typeValue("U");
    EXPECT_EQ(p.selected, 2);
    c->chooseListItem(0);
    EXPECT_EQ(p.text, "1");
    // A date: two characters more and a hint; the case number is read-only.
    c->selectField(2, row(c->grid(2), "DxDate"));
    EXPECT_EQ(p.maxLength, 10);
    EXPECT_EQ(p.items, QStringList{"Valid Date Entry Format : MMDDYYYY (no slashes)"});
    c->selectField(1, row(c->grid(1), "PatientID"));
    EXPECT_TRUE(p.readOnly);
    EXPECT_FALSE(c->commitValue());
    // A field without a table.
    c->selectField(1, row(c->grid(1), "LastName"));
    EXPECT_EQ(p.items, QStringList{QString::fromUtf16(kNoChoiceList)});
    EXPECT_EQ(p.caption, layout->FieldTitle(index("LastName")));
    // Message lines, bound by number; a spec that is no number lists nothing.
    caseEditorState().giEditFieldIndex = index("LastName");
    caseEditorState().gstrEditEntryCheck = "M";
    caseEditorState().gstrEditLookupSpec = "12";
    PrepareValuePanel(p, caseEditorState(), *layout, cache, &conn(), 0);
    EXPECT_EQ(p.items, (QStringList{"    NOTE:", "first", "second"}));
    caseEditorState().gstrEditLookupSpec = "12 OR 1=1";
    PrepareValuePanel(p, caseEditorState(), *layout, cache, &conn(), 0);
    EXPECT_EQ(p.items, QStringList{QString::fromUtf16(kNoChoiceList)});
    // Rows without a message give the heading alone; an empty message is a line of its own.
    conn().execute("INSERT INTO Messages VALUES (13, 1, NULL), (13, 2, NULL), (14, 1, ''), (14, 2, 'last')");
    const struct {
        const char* spec;
        QStringList items;
    } notes[] = {{"13", {"    NOTE:"}}, {"14", {"    NOTE:", "", "last"}}, {"15", {QString::fromUtf16(kNoChoiceList)}}};
    for (const auto& k : notes) {
        SCOPED_TRACE(k.spec);
        caseEditorState().gstrEditLookupSpec = k.spec;
        PrepareValuePanel(p, caseEditorState(), *layout, cache, &conn(), 0);
        EXPECT_EQ(p.items, k.items);
    }
}

TEST_P(CaseEditTest, PerFieldEditsDecideWhetherAValueIsTaken)
{
    std::vector<PerFieldEditRequest> seen;
    QString verdict;
    SetPerFieldEdit([&](const PerFieldEditRequest& r) {
        seen.push_back(r);
        PerFieldEditResult result;
        result.available = true;
        if (!verdict.isEmpty())
            result.messages.push_back({verdict, "Site is not valid", "Site check"});
        return result;
    });
    verdict = "Error:   ";
    EXPECT_FALSE(put(3, "PSite", "X999"));
    EXPECT_EQ(prompts->lastMessage().text(), "Site is not valid");
    EXPECT_EQ(prompts->lastMessage().title(), "Edit Error in " + layout->FieldTitle(index("PSite")));
    EXPECT_EQ(c->grid(3).text(row(c->grid(3), "PSite"), 1), "C501");
    EXPECT_FALSE(c->slotChanged(3));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].slotKind, "A");
    EXPECT_EQ(seen[0].recordText.mid(layout->FieldStart(index("PSite")) - 1, 4), "X999");
    verdict = "Warning: ";
    EXPECT_FALSE(put(3, "PSite", "X998"));
    EXPECT_EQ(prompts->lastMessage().title(), "Edit Warning for " + layout->FieldTitle(index("PSite")));
    verdict.clear();
    EXPECT_TRUE(put(3, "PSite", "c509"));
    const int r = row(c->grid(3), "PSite");
    EXPECT_EQ(c->grid(3).text(r, 1), "c509");
    EXPECT_EQ(c->grid(3).text(r, 4), "1");
    EXPECT_TRUE(c->slotChanged(3));
    EXPECT_EQ(c->abstractRecord().mid(layout->FieldStart(index("PSite")) - 1, 4), "c509");
    // Without an edits check installed the value passes.
    SetPerFieldEdit({});
    EXPECT_TRUE(put(2, "PSite", "C111"));
}

TEST_P(CaseEditTest, ValuesTheFieldCannotHoldAreRefused)
{
    const QString invalid = "Invalid date format for 'BIRTHDATE'.";
    struct Case {
        const char* field;
        const char* typed;
        QString refusal; // empty: taken
        QString title;
        const char* shown;
    } cases[] = {
        {"LastName", "ABCDEFGHIJKLMNOPQRSTU", "LastName holds at most 20 characters.", "ZUR", "DOE "},
        {"LastName", "ABCDEFGHIJKLMNOPQRST", {}, {}, "ABCDEFGHIJKLMNOPQRST"},
        {"BIRTHDATE", "02/28/2000", "No slashes are allowed in the date field.", "Quendle", ""},
        {"BIRTHDATE", "0228200", "Invalid date format for BIRTHDATE", "Field Value Error: Date", ""},
        {"BIRTHDATE", "13452001", invalid, "Quendle", ""},
        {"BIRTHDATE", "02291999", invalid, "Quendle", ""},
        {"BIRTHDATE", "022819999", invalid, "Quendle", ""},
        {"BIRTHDATE", "02282000", {}, {}, "02/28/2000"},
        {"BIRTHDATE", "99999999", {}, {}, "99/99/9999"},
        {"BIRTHDATE", "00000000", {}, {}, "00/00/0000"},
        {"BIRTHDATE", "88888888", {}, {}, "88/88/8888"},
        {"BIRTHDATE", "", {}, {}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        const std::size_t before = prompts->messages().size();
        EXPECT_EQ(put(1, k.field, k.typed), k.refusal.isEmpty());
        EXPECT_EQ(prompts->messages().size(), before + (k.refusal.isEmpty() ? 0 : 1));
        if (!k.refusal.isEmpty()) {
            EXPECT_EQ(prompts->lastMessage().text(), k.refusal);
            EXPECT_EQ(prompts->lastMessage().title(), k.title);
        }
        EXPECT_EQ(c->grid(1).text(row(c->grid(1), k.field), 1), k.shown);
    }
    // A date refused by the validation stays in the value box with slashes.
    put(1, "BIRTHDATE", "13452001");
    EXPECT_EQ(c->valuePanel().text, "13/45/2001");
    // Saved as stored dates.
    ASSERT_TRUE(put(1, "BIRTHDATE", "02282000"));
    ASSERT_TRUE(c->save());
    EXPECT_EQ(value("SELECT BIRTHDATE FROM PATIENTS WHERE PatientID = 55").toString(), "20000228");
}

TEST_P(CaseEditTest, TwinItemsAreSavedTogether)
{
    ASSERT_TRUE(put(3, "TwinA", "12"));
    const auto& g = c->grid(3);
    EXPECT_EQ(g.text(row(g, "TwinB"), 1).trimmed(), "12");
    EXPECT_EQ(g.text(row(g, "TwinB"), 4), "1");
    ASSERT_TRUE(c->save());
    EXPECT_EQ(value("SELECT TwinB FROM ABSTRACTS WHERE AbsRefID = 7001").toString().trimmed(), "12");
}

TEST_P(CaseEditTest, SavingAnAbstractWritesItsAuditInOneTransaction)
{
    ASSERT_TRUE(put(3, "PSite", "C509"));
    ASSERT_TRUE(put(3, "LastName", "ROE"));
    ASSERT_TRUE(c->save());
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "C509");
    EXPECT_EQ(value("SELECT NAMEX FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "ROE,JANE,Q");
    EXPECT_EQ(value("SELECT DateFacUpdated FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "20260304");
    EXPECT_EQ(count("SELECT * FROM ICULOG WHERE DBTABLE = 'A' AND CaseID = '7001'"), 2);
    EXPECT_EQ(value("SELECT OldValue FROM ICULOG WHERE fieldname = 'PSite'").toString(), "C501");
    EXPECT_FALSE(c->slotChanged(3));
    EXPECT_EQ(c->grid(3).text(row(c->grid(3), "PSite"), 4), "0");
    // Nothing left to save.
    EXPECT_TRUE(c->save());
    EXPECT_EQ(prompts->lastMessage().text(), "Case contents are unchanged.  There is nothing to update.");
}

// A save takes the case's rows before the counter of its audit rows, as every write does: another
// workstation that holds the counters meanwhile finds the case's tumour and abstract rows already
// taken by the save (a write of its own would wait for the save, never the other way round too).
TEST_P(CaseEditTest, ASaveTakesTheCasesRowsBeforeTheCounters)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole registry";
    ASSERT_TRUE(put(3, "PSite", "C509"));
    const qint64 mine = db::testkit::sessionOf(conn());
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    other->beginTrans();
    other->execute("SELECT BaseIDName FROM BaseIDs ORDER BY BaseIDName FOR UPDATE");
    QStringList taken;
    auto theirs = std::async(std::launch::async, [&] {
        EXPECT_TRUE(db::testkit::waitsForALock(*other, mine));
        for (const char* row : {"SELECT 1 FROM PATIENTS WHERE PatientID = 55", "SELECT 1 FROM MEDICALSUM WHERE MedRefID = 501",
                                "SELECT 1 FROM ABSTRACTS WHERE AbsRefID = 7001"}) {
            auto probe = db::testkit::connectAsAnotherProgram(db().connectionString());
            try {
                probe->scalar(QString(row) + " FOR UPDATE NOWAIT");
            } catch (const AppError&) {
                taken << row;
            }
        }
        other->rollbackTrans();
    });
    EXPECT_TRUE(c->save());
    theirs.get();
    EXPECT_EQ(taken.size(), 3) << taken.join(" | ").toStdString();
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "C509");
}

TEST_P(CaseEditTest, TumourSaveTrimsAndStamps)
{
    ASSERT_TRUE(put(2, "PSite", " C61"));
    ASSERT_TRUE(c->save());
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C61");
    EXPECT_EQ(value("SELECT EDITORINIT FROM MEDICALSUM WHERE MedRefID = 501").toString().trimmed(), "AB");
    EXPECT_EQ(value("SELECT DateTumUpdated FROM MEDICALSUM WHERE MedRefID = 501").toString(), "20260304");
    EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 501").toString(), "tumour notes");
    EXPECT_EQ(value("SELECT SEQTUM FROM ICULOG WHERE DBTABLE = 'M'").toString(), "01");
    EXPECT_EQ(value("SELECT CaseID FROM ICULOG WHERE DBTABLE = 'M'").toString(), "55");
}

// A save failing half-way (the abstract after the patient) leaves nothing written, keeps what
// was typed and its marks, and saves whole once the value is corrected.
TEST_P(CaseEditTest, AFailedSaveUndoesEverythingAndKeepsTheTypedValues)
{
    ASSERT_TRUE(put(1, "FirstName", "JOAN"));
    ASSERT_TRUE(put(3, "PSite", "C509"));
    // A value too long for its field reaches the grid some other way (a copy between grids).
    auto& g = c->grid(3);
    const int r = row(g, "LastName");
    g.setText(r, 1, QString(21, 'X'));
    g.setText(r, 4, "1");
    const QString before = snapshot();
    EXPECT_FALSE(c->save());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error occurred while saving Abstracts Grid"));
    EXPECT_EQ(c->grid(1).text(row(c->grid(1), "FirstName"), 1).trimmed(), "JOAN");
    EXPECT_EQ(c->grid(1).text(row(c->grid(1), "FirstName"), 4), "1");
    EXPECT_EQ(g.text(row(g, "PSite"), 1), "C509");
    EXPECT_TRUE(c->slotChanged(1));
    EXPECT_TRUE(c->slotChanged(3));
    g.setText(r, 1, "ROE");
    ASSERT_TRUE(c->save());
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JOAN");
    EXPECT_EQ(value("SELECT LastName FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "ROE");
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 3);
}

TEST_P(CaseEditTest, MovingAwayAsksAboutUnsavedEdits)
{
    addPatient(72, "OTHER", "CASE");
    addTumor(721, 72, "01");
    addAbstract(7201, 72, 721, "01");
    ASSERT_TRUE(put(3, "PSite", "C509"));
    // No drops the edits and moves.
    prompts->answer(ui::Answer::No);
    c->enterCaseNumber("72");
    EXPECT_EQ(prompts->lastMessage().title(), "Save Case Update");
    EXPECT_EQ(caseEditorState().glngCaseID, 72);
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "C501");
    // Yes with a save that fails stays on the case with its edits.
    ASSERT_TRUE(put(3, "PSite", "C509"));
    auto& g = c->grid(3);
    g.setText(row(g, "LastName"), 1, QString(21, 'X'));
    g.setText(row(g, "LastName"), 4, "1");
    prompts->answer(ui::Answer::Yes);
    c->enterCaseNumber("55");
    EXPECT_EQ(caseEditorState().glngCaseID, 72);
    EXPECT_EQ(c->caseBoxText(), "72");
    EXPECT_TRUE(c->slotChanged(3));
}

TEST_P(CaseEditTest, CollaborativeStageItemsBefore2004HoldTheMoveBack)
{
    c->setTargetSlot(2);
    c->outlineClick(c->outline().indexOfKey("T02")); // diagnosed 2001
    ASSERT_TRUE(put(2, "CSExt", "100"));
    EXPECT_TRUE(caseEditorState().gblnCSInputChanged);
    EXPECT_EQ(c->CheckCSItemsBlank(), 2);
    prompts->answer(ui::Answer::No).answer(ui::Answer::Cancel);
    c->enterCaseNumber("72");
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle: Grid: 2");
    EXPECT_EQ(c->caseBoxText(), "55");
    EXPECT_TRUE(c->slotChanged(2));
}

TEST_P(CaseEditTest, TheDisplaySwitchKeepsUnsavedEdits)
{
    ASSERT_TRUE(put(1, "FirstName", "JOAN"));
    auto& view = core::gridState().gblnFieldInView;
    view[std::size_t(index("LastName"))] = true;
    c->setAllFields(false);
    const auto& g = c->grid(1);
    // The custom display's field, and the edited row kept at the end.
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.text(1, 0), "LastName");
    EXPECT_EQ(g.text(2, 0), "FirstName");
    EXPECT_EQ(g.text(2, 1).trimmed(), "JOAN");
    EXPECT_EQ(g.text(2, 4), "1");
    c->setAllFields(true);
    EXPECT_EQ(c->grid(1).text(row(c->grid(1), "FirstName"), 1).trimmed(), "JOAN");
    EXPECT_GT(c->grid(1).rows(), 5);
}

TEST_P(CaseEditTest, StageStepRunsBeforeASaveAfterAStageInput)
{
    std::vector<bool> derives;
    bool succeed = true;
    SetStageUpdate([&](core::FieldGrid& grid, const QString& record, bool derive) {
        derives.push_back(derive);
        EXPECT_EQ(record.mid(layout->FieldStart(index("CSExt")) - 1, 3), "100");
        grid.setText(row(grid, "PSite"), 1, succeed ? "C999" : "");
        grid.setText(row(grid, "PSite"), 4, "1");
        return succeed;
    });
    // Without a stage input changed the step does not run.
    ASSERT_TRUE(put(2, "PSite", "C111"));
    ASSERT_TRUE(c->save());
    EXPECT_TRUE(derives.empty());
    // Diagnosed 2020: derived; the derived values are saved with the slot.
    ASSERT_TRUE(put(2, "CSExt", "100"));
    ASSERT_TRUE(c->save());
    EXPECT_EQ(derives, std::vector<bool>{true});
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C999");
    EXPECT_TRUE(caseEditorState().gblnCSInputChanged); // grid 1 holds no tumour: kept
    // A failed derivation blanks the derived items and says so; the save goes on and writes them
    // blank with the user's change.
    succeed = false;
    ASSERT_TRUE(put(2, "CSExt", "101"));
    c->grid(2).setText(row(c->grid(2), "CSExt"), 1, "100");
    EXPECT_TRUE(c->save());
    EXPECT_EQ(prompts->lastMessage().text(),
              "There were errors in calculating collaborative stage. All the derived collaborative stage fields are "
              "blank.");
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
    EXPECT_EQ(value("SELECT CSExt FROM MEDICALSUM WHERE MedRefID = 501").toString(), "100");
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString().trimmed(), "");
    EXPECT_EQ(count("SELECT * FROM ICULOG WHERE fieldname = 'PSite' AND OldValue = 'C999'"), 1);
    EXPECT_FALSE(c->slotChanged(2));
    EXPECT_TRUE(caseEditorState().gblnCSInputChanged); // grid 1 holds no tumour: the next save derives again
    // The outline click's save stops at a failed derivation, and loads nothing.
    ASSERT_TRUE(put(2, "CSExt", "102"));
    c->grid(2).setText(row(c->grid(2), "CSExt"), 1, "100");
    c->setTargetSlot(2);
    {
        testsupport::WhenModal<SavePrompt> save([](SavePrompt& p) { p.cmdSave->click(); });
        c->outlineClick(c->outline().indexOfKey("T02"));
    }
    EXPECT_EQ(c->slotKey(2), "01");
    // Diagnosed 2001: the step only blanks.
    succeed = true;
    {
        testsupport::WhenModal<SavePrompt> dontSave([](SavePrompt& p) { p.cmdCancel->click(); });
        c->outlineClick(c->outline().indexOfKey("T02"));
    }
    ASSERT_TRUE(put(2, "CSExt", "100"));
    derives.clear();
    ASSERT_TRUE(c->save());
    EXPECT_EQ(derives, std::vector<bool>{false});
}

QUENDLE_DB_TEST(CaseEditTest);

} // namespace
