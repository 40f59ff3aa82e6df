/*
 * Tests how UpdateCase::RunEdits builds a record from the loaded case, passes it to an edits
 * engine and reports the outcome. SetUp loads case 55, registers the UpdateCase commands under
 * grid window 1, and installs a fake engine with two callbacks. The first callback records each
 * configuration name it is given. The second records each record text and answers with the
 * messages in `next`, or fails when `failRun` is set. Each test puts configuration names into the
 * shared edit state, selects a field in a grid slot, runs the edits and checks what the engine
 * received, the prompt shown and the results window. TearDown undoes the registrations before it
 * destroys the objects they point at.
 */
#include "main/case_editor/CaseEditsRun.h"
#include "main/case_editor/UpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/edits/frmEditResults.h"
#include "platform/ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>

using namespace quendle;
using namespace quendle::case_editor;
using Outcome = quendle::case_editor::CaseEditsRun::Outcome;

namespace {

// One message of the fake engine: its type, text and the fields it names (item, shown line).
struct FakeMessage {
    QString type;
    QString text;
    // Each pair is an item number and the line shown for that field; each pair becomes one entry
    // of the message's FieldText.
    std::vector<std::pair<int, QString>> fields;
};

class CaseEditsRunTest : public testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        c = controller();
        cmds = std::make_unique<UpdateCase>(*c);
        // TearDown clears this registration before it resets `cmds`, and reopen re-registers it
        // with the new object.
        core::SetCaseGridWindow(1, cmds.get());
        c->enterCaseNumber("55");
        ASSERT_TRUE(c->hasCase());
        auto& e = edits::editState();
        // These two names reach the results window's title, which the messages test expects as
        // "Registry (Demo Set)".
        e.gstrConfigName = "Registry";
        e.gstrEditSetName = "Demo Set";
        SetCaseEditsEngine({[this](const QString& config) {
                                configs << config;
                                return true;
                            },
                            [this](const QString& text) -> edits::EditRunResult {
                                // Every record text sent to the engine is kept, so a test can
                                // check both whether a run happened and what the record held.
                                records << text;
                                // A run that returns no result is reported as Outcome::Failed, as
                                // AFailedRunIsReportedNotPassed checks.
                                if (failRun)
                                    return std::nullopt;
                                auto& messages = edits::editState().gEditMessages;
                                // The list is reset to one default message, so the fake messages
                                // follow it from index 1; the returned count leaves that first
                                // entry out.
                                messages.assign(1, edits::EditMessage{});
                                for (const auto& m : next) {
                                    edits::EditMessage out;
                                    out.TypeLabel = m.type;
                                    out.Text = m.text;
                                    out.EditName = m.text;
                                    out.FieldCount = std::int32_t(m.fields.size());
                                    for (const auto& [item, line] : m.fields)
                                        out.FieldText += QString::number(item) + QChar(u'\0') + line + "\r\n";
                                    messages.push_back(out);
                                }
                                // An empty `next` returns 0, which the tests see reported as "No
                                // edit errors were found."
                                return std::int32_t(next.size());
                            }});
    }
    void TearDown() override
    {
        // The results window is found by name in the registry and deleted, so the next test starts
        // with none shown.
        if (QWidget* results = ui::WindowRegistry::instance().find("frmEditResults"))
            delete results;
        // The fake engine's lambdas capture `this`, so they are removed before the fixture goes
        // away.
        SetCaseEditsEngine({});
        core::SetCaseGridWindow(1, nullptr);
        cmds.reset();
        c.reset();
        CaseEditorDb::TearDown();
    }
    // The case loaded afresh in a new window's controller.
    void reopen()
    {
        cmds.reset();
        // closeCase must succeed before the new controller can load case 55 again.
        ASSERT_TRUE(c->closeCase());
        c = controller();
        cmds = std::make_unique<UpdateCase>(*c);
        core::SetCaseGridWindow(1, cmds.get());
        c->enterCaseNumber("55");
        ASSERT_TRUE(c->hasCase());
    }
    bool put(int slot, const QString& field, const QString& typed)
    {
        // Selecting the field's row, typing and committing changes only the grid; the database
        // keeps its value until a save.
        c->selectField(slot, row(c->grid(slot), field));
        c->typeValue(typed);
        return c->commitValue();
    }
    void showInGrid(int slot, const QString& key)
    {
        c->setTargetSlot(slot);
        // Clicking the node with that key while `slot` is the target loads that node into that
        // grid.
        c->outlineClick(c->outline().indexOfKey(key));
    }
    // The value at a field's columns of a record text.
    QString at(const QString& record, const QString& field) const
    {
        const int i = layout->IndexOfField(field);
        // FieldStart counts from 1 and QString::mid from 0; a field starting at column 10 with
        // length 4 gives mid(9, 4).
        return record.mid(layout->FieldStart(i) - 1, layout->FieldLength(i));
    }
    static edits::frmEditResults* resultsWindow()
    {
        // This is null when no window is registered under that name or the one found is not an
        // frmEditResults.
        return qobject_cast<edits::frmEditResults*>(ui::WindowRegistry::instance().find("frmEditResults"));
    }

    std::unique_ptr<CaseController> c;
    std::unique_ptr<UpdateCase> cmds;
    QStringList configs;
    QStringList records;
    std::vector<FakeMessage> next;
    bool failRun = false;
};

// Each case resets the edit state, reopens the case, sets at most one configuration and selects a
// field in the given slot, where 0 means none. The run must send no record, show exactly one
// prompt with the given text and icon, and open no results window.
TEST_P(CaseEditsRunTest, RefusalsRunNothing)
{
    const QString noConsolidated = "Cannot create consolidated buffer to run edits on - either medical summary is "
                                   "missing or cannot be determined.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int selected;
        Outcome outcome;
        QString message;
        ui::Icon icon;
    } cases[] = {
        {"no grid selected", [] {}, 0, Outcome::NoGrid, "Error occurred while running EDITS. Grid not selected.",
         ui::Icon::Critical},
        {"abstract without its configuration", [] { edits::editState().gstrConsolidatedConfig = "Cons"; }, 3,
         Outcome::NoConfig, "No EDITS configuration has been selected for abstracts.", ui::Icon::Information},
        {"tumour without its configuration", [] { edits::editState().gstrAbstractConfig = "Abs"; }, 2,
         Outcome::NoConfig, "No EDITS configuration has been selected for consolidated cases.",
         ui::Icon::Information},
        {"patient beside two tumour summaries",
         [this] {
             edits::editState().gstrConsolidatedConfig = "Cons";
             // Tumour 02 goes into grid 3 while grid 2 keeps tumour 01, so the patient grid stands
             // beside two tumour summaries.
             showInGrid(3, "T02");
         },
         1, Outcome::NoConsolidated, noConsolidated, ui::Icon::Information},
        {"patient without a tumour summary",
         [this] {
             edits::editState().gstrConsolidatedConfig = "Cons";
             // Abstract 7002 replaces the tumour summary in grid 2, which leaves no tumour summary
             // shown beside the patient.
             showInGrid(2, "A:7002");
         },
         1, Outcome::NoConsolidated, noConsolidated, ui::Icon::Information},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        edits::resetEditState();
        reopen();
        k.arrange();
        if (k.selected != 0)
            c->selectField(k.selected, row(c->grid(k.selected), k.selected == 1 ? "LastName" : "PSite"));
        // The prompts are cleared here so that the count below holds only the run's own message.
        prompts->clear();
        EXPECT_EQ(cmds->RunEdits().outcome, k.outcome);
        EXPECT_TRUE(records.isEmpty());
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastMessage().text(), k.message);
        EXPECT_EQ(prompts->lastMessage().icon(), k.icon);
        EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
        EXPECT_EQ(resultsWindow(), nullptr);
    }
}

TEST_P(CaseEditsRunTest, AnAbstractRunsAloneOverBlanksAndTheGridsValues)
{
    edits::editState().gstrAbstractConfig = "Abs";
    edits::editState().gstrConsolidatedConfig = "Cons";
    // The committed PSite stays unsaved; the record is still expected to carry it, and the
    // database to keep C501.
    ASSERT_TRUE(put(3, "PSite", "C502")); // unsaved
    const auto result = cmds->RunEdits();
    EXPECT_EQ(result.outcome, Outcome::NoErrors);
    EXPECT_EQ(configs, QStringList{"Abs"});
    ASSERT_EQ(records.size(), 1);
    const QString& record = records.front();
    // An abstract record is as long as layout record 1.
    EXPECT_EQ(record.size(), layout->RecordLength(1));
    EXPECT_EQ(at(record, "PSite"), "C502");
    EXPECT_EQ(at(record, "LastName").trimmed(), "DOE");
    // Every column that no row of the grid fills is blank.
    const auto& g = c->grid(3);
    // Row 0 of the grid is the title row, so field rows start at 1; each row's Index column names
    // the layout field whose columns it marks as filled.
    std::vector<bool> filled(std::size_t(record.size()), false);
    for (int r = 1; r < g.rows(); ++r) {
        const int i = g.text(r, core::FieldGridColumn::Index).toInt();
        for (int p = 0; p < layout->FieldLength(i); ++p)
            filled[std::size_t(layout->FieldStart(i) - 1 + p)] = true;
    }
    for (int p = 0; p < record.size(); ++p) {
        if (!filled[std::size_t(p)]) {
            // Every column left unmarked must be a space in the record.
            ASSERT_EQ(record[p], QChar(u' ')) << "column " << p + 1;
        }
    }
    EXPECT_EQ(prompts->lastMessage().text(), "No edit errors were found.");
    EXPECT_EQ(resultsWindow(), nullptr);
    // Nothing was written.
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "C501");
    EXPECT_TRUE(c->slotChanged(3));
}

TEST_P(CaseEditsRunTest, ATumourOrPatientRunsAsTheConsolidatedRecord)
{
    edits::editState().gstrConsolidatedConfig = "Cons";
    // The consolidated record must carry this unsaved patient value whether the run starts from
    // the tumour grid or from the patient grid.
    ASSERT_TRUE(put(1, "FirstName", "JOAN")); // unsaved, in the patient grid
    for (int slot : {2, 1}) {
        SCOPED_TRACE(slot);
        records.clear();
        c->selectField(slot, row(c->grid(slot), slot == 1 ? "LastName" : "PSite"));
        EXPECT_EQ(cmds->RunEdits().outcome, Outcome::NoErrors);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(at(records.front(), "FirstName").trimmed(), "JOAN");
        EXPECT_EQ(at(records.front(), "LastName").trimmed(), "DOE");
        // C500 comes from the tumour summary; the abstract in grid 3 holds C501.
        EXPECT_EQ(at(records.front(), "PSite"), "C500");
    }
    EXPECT_EQ(configs, (QStringList{"Cons", "Cons"}));
}

TEST_P(CaseEditsRunTest, MessagesFillTheResultsWindowAndSelectTheirFields)
{
    edits::editState().gstrConsolidatedConfig = "Cons";
    struct Case {
        int item;      // the first field of the message
        int foundSlot; // the grid whose row becomes selected
        const char* field;
    } cases[] = {
        {400, 2, "PSite"},    // in the tumour grid that is selected
        {2230, 1, "LastName"}, // a patient field: found in the patient grid
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field);
        c->selectField(2, row(c->grid(2), "AgeDx"));
        // The first field of the first message decides which grid row gets selected. Item 400 lies
        // in the selected tumour grid. Item 2230 is not in that grid and is found in the patient
        // grid 1.
        next = {{"Error:", "Site and age disagree", {{k.item, QString(k.field) + " = x"}, {230, "AgeDx = 061"}}},
                {"Warning:", "Second message", {{230, "AgeDx = 061"}}}};
        const auto result = cmds->RunEdits();
        EXPECT_EQ(result.outcome, Outcome::Messages);
        EXPECT_EQ(result.messages, 2);
        auto* window = resultsWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "Registry (Demo Set)");
        EXPECT_EQ(window->results().messageItems(), (QStringList{"Site and age disagree", "Second message"}));
        EXPECT_EQ(core::gridState().giSelectedGrid, k.foundSlot);
        EXPECT_EQ(caseEditorState().giEditItemNumber, k.item);
        EXPECT_EQ(c->grid(k.foundSlot).row(), row(c->grid(k.foundSlot), k.field));
        // Choosing the second message selects its field.
        window->SelectEditMessage(1);
        EXPECT_EQ(caseEditorState().giEditItemNumber, 230);
    }
}

TEST_P(CaseEditsRunTest, CommitsRunTheEditsAgainWhileTheResultsAreShown)
{
    edits::editState().gstrConsolidatedConfig = "Cons";
    edits::editState().gstrAbstractConfig = "Abs";
    // No results window: a commit runs nothing.
    ASSERT_TRUE(put(2, "AgeDx", "62"));
    EXPECT_TRUE(records.isEmpty());

    next = {{"Error:", "Age out of range", {{230, "AgeDx = 62"}}}};
    cmds->RunEdits();
    ASSERT_NE(resultsWindow(), nullptr);
    // Correcting the field: the run follows and, clean now, closes the window.
    next.clear();
    ASSERT_TRUE(put(2, "AgeDx", "61"));
    EXPECT_EQ(records.size(), 2);
    // The typed "61" is written into the record as "061".
    EXPECT_EQ(at(records.back(), "AgeDx"), "061");
    EXPECT_EQ(prompts->lastMessage().text(), "No edit errors were found.");
    // The results window is expected to close through a deferred delete, so posted deletions must
    // run before EditsResultsShown can report false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(EditsResultsShown());

    // A mirrored twin item runs the edits and shows what they found.
    next = {{"Error:", "Twins disagree", {{159, "TwinA = 12"}}}};
    ASSERT_TRUE(put(3, "TwinA", "12"));
    EXPECT_EQ(records.size(), 3);
    // "12" fills the first two columns of TwinA, and the other two are spaces.
    EXPECT_EQ(at(records.back(), "TwinA"), "12  ");
    EXPECT_TRUE(EditsResultsShown());
}

TEST_P(CaseEditsRunTest, AFailedRunIsReportedNotPassed)
{
    edits::editState().gstrAbstractConfig = "Abs";
    failRun = true;
    c->selectField(3, row(c->grid(3), "PSite"));
    EXPECT_EQ(cmds->RunEdits().outcome, Outcome::Failed);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error occurred while running edits.\n"));
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(resultsWindow(), nullptr);
}

QUENDLE_DB_TEST(CaseEditsRunTest);

} // namespace
