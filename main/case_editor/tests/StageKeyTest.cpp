/*
 * Tests the stage key and the F4 lookup of the case editor against case 55. The fixture swaps in a
 * stage derivation that logs each call (the grid and the record text it was given), writes fixed
 * text into the slot's PSite row and returns `derives`. The tests then check which slot the key
 * derives, what it marks changed and when it does nothing. They also check that F5 on the value
 * box reaches the key, and how a COLLABLOOKUP spec on a stage field picks the table to open.
 * TearDown takes the derivation away, because the lambda captures the fixture.
 */
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/case_editor/PickLists.h"
#include "platform/error/AppError.h"

using namespace quendle;
using namespace quendle::case_editor;

namespace {

// Case 55 loaded: slot 1 the patient, slot 2 tumour 01 (diagnosed 2020), slot 3 abstract 7001.
class StageKeyTest : public testkit::CaseEditorDb {
protected:
    // The base SetUp runs before makeCase and controller. The lambda reads `calls` and `derives`
    // through `this` at each call, so a test can change `derives` after SetUp.
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        c = controller();
        c->enterCaseNumber("55");
        ASSERT_TRUE(c->hasCase());
        SetStageDerivation([this](core::FieldGrid& grid, const QString& record) {
            calls.push_back({&grid, record});
            // What a derivation writes into the slot.
            if (const int r = row(grid, "PSite"); r > 0) {
                grid.setText(r, 1, "C999");
                grid.setText(r, 4, "1");
            }
            return derives;
        });
    }
    void TearDown() override
    {
        // The derivation is cleared before the controller goes, so no later code can call a lambda
        // bound to this destroyed fixture.
        SetStageDerivation({});
        c.reset();
        CaseEditorDb::TearDown();
    }
    // A press on a row of the slot, standing for a derived item (the small layout has none).
    void pressDerivedItem(int slot, int item = 2940)
    {
        // Slot 1 has no PSite row, so the patient slot selects LastName instead. The item number
        // is set after the selection, so the key sees this number and not the one the selection
        // left.
        c->selectField(slot, row(c->grid(slot), slot == 1 ? "LastName" : "PSite"));
        ASSERT_EQ(core::gridState().giSelectedGrid, slot);
        caseEditorState().giEditItemNumber = item;
    }
    struct Call {
        core::FieldGrid* grid;
        QString record;
    };
    std::vector<Call> calls;
    // Set to false to make the derivation refuse.
    bool derives = true;
    std::unique_ptr<CaseController> c;
};

TEST_P(StageKeyTest, TheKeyDerivesTheSelectedSlotFromItsRecordText)
{
    struct Case {
        int slot;
        QString kind;
    };
    // Slots are visited in the order 2, 3, 1. Each time the change flags are cleared, so the
    // results belong to this press alone.
    for (const Case& k : {Case{2, "M"}, Case{3, "A"}, Case{1, "P"}}) {
        SCOPED_TRACE(k.kind.toStdString());
        calls.clear();
        caseEditorState().clearGridChanged();
        caseEditorState().gblnCSInputChanged = true;
        ASSERT_EQ(c->slotKind(k.slot), k.kind);
        pressDerivedItem(k.slot);
        // The expected record is read before the press because the derivation's writes change the
        // record text. The patient slot expects an empty string.
        const QString expected = k.kind == "M" ? c->consolidatedRecord() : k.kind == "A" ? c->abstractRecord() : QString();
        EXPECT_TRUE(PressStageKey(*c));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].grid, &c->grid(k.slot));
        EXPECT_EQ(calls[0].record, expected);
        EXPECT_TRUE(c->slotChanged(k.slot));
        EXPECT_FALSE(caseEditorState().gblnCSInputChanged);
    }
    // What the derivation wrote is in the record text afterwards.
    EXPECT_EQ(c->consolidatedRecord().mid(layout->FieldStart(index("PSite")) - 1, 4), "C999");
}

TEST_P(StageKeyTest, NothingHappensOffADerivedItemAndARefusalChangesNothing)
{
    // Any item number other than the default one leaves the key idle and the derivation uncalled.
    pressDerivedItem(2, 400);
    EXPECT_FALSE(PressStageKey(*c));
    EXPECT_TRUE(calls.empty());

    // The derivation refused (a diagnosis before 2004): the slot is not marked, the inputs still count.
    derives = false;
    caseEditorState().gblnCSInputChanged = true;
    pressDerivedItem(2);
    EXPECT_FALSE(PressStageKey(*c));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(c->slotChanged(2));
    EXPECT_TRUE(caseEditorState().gblnCSInputChanged);

    // Without the staging step installed the key does nothing.
    SetStageDerivation({});
    calls.clear();
    EXPECT_FALSE(PressStageKey(*c));
    EXPECT_TRUE(calls.empty());
}

QUENDLE_DB_TEST(StageKeyTest);

} // namespace

#include "main/case_editor/CaseEditorWidget.h"

#include <QLineEdit>
#include <QShortcut>

namespace {

TEST_P(StageKeyTest, F5InTheValueBoxIsTheStageKey)
{
    CaseEditorWidget widget(*c);
    QShortcut* key = nullptr;
    // The loop looks only at the value box's own shortcuts. WidgetShortcut means F5 acts only
    // while that box has focus.
    for (auto* s : widget.txtItem->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_F5))
            key = s;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->context(), Qt::WidgetShortcut);
    pressDerivedItem(2);
    // The signal is emitted directly, so the test needs no keyboard focus.
    QMetaObject::invokeMethod(key, "activated");
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(c->slotChanged(2));
}

} // namespace

namespace {

TEST_P(StageKeyTest, F4OnASchemaTableFieldOpensTheTableOfTheRecordsSiteAndHistology)
{
    // The tumour's histology as typed into its grid: the row press stores the grid's values.
    c->grid(2).setText(row(c->grid(2), "HistTypeICDO3"), 1, "8500");
    struct Opened {
        QString site, histology;
        int table;
        QString heading;
    };
    std::vector<Opened> opened;
    SetStageTableOpener([&](const QString& site, const QString& histology, int table, const QString& heading,
                            const PickListReceiver*, QWidget*) { opened.push_back({site, histology, table, heading}); });
    struct Case {
        int slot;
        QString spec;
        PickListOpened result;
        int table;     // 0: nothing opens
        QString shown; // the message; empty none
    };
    const QString missing = "Cannot get the lookup since either Primary Site or Histology Type or both are missing.";
    // The spec is matched without regard to case, and only the first argument is used as the table
    // ("collablookup(7,x)" opens 7). An empty spec opens nothing. The abstract slot is refused
    // with the message and opens nothing.
    const std::vector<Case> cases{
        {2, "COLLABLOOKUP(10)", PickListOpened::StageTable, 10, ""},
        {2, "collablookup(7,x)", PickListOpened::StageTable, 7, ""},
        {2, "", PickListOpened::Nothing, 0, ""},
        {3, "COLLABLOOKUP(10)", PickListOpened::StageTableRefused, 0, missing}, // the abstract has no histology
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spec.toStdString());
        opened.clear();
        prompts->clear();
        c->selectField(k.slot, row(c->grid(k.slot), "CSExt"));
        caseEditorState().gstrEditLookupSpec = k.spec;
        EXPECT_EQ(UpdateCaseF4(*c, nullptr), k.result);
        ASSERT_EQ(opened.size(), k.table ? 1u : 0u);
        if (k.table) {
            // The site C500 comes from the case that makeCase builds.
            EXPECT_EQ(opened[0].site, "C500");
            EXPECT_EQ(opened[0].histology, "8500");
            EXPECT_EQ(opened[0].table, k.table);
            EXPECT_EQ(opened[0].heading, layout->FieldTitle(index("CSExt")).trimmed());
        }
        if (k.shown.isEmpty()) {
            EXPECT_TRUE(prompts->messages().empty());
        } else {
            ASSERT_EQ(prompts->messages().size(), 1u);
            EXPECT_EQ(prompts->lastMessage().text(), k.shown);
            EXPECT_EQ(prompts->lastMessage().title(), "Tallowin");
        }
    }
    // A table argument that is no number is a fault of the field's definition, reported.
    c->selectField(2, row(c->grid(2), "CSExt"));
    caseEditorState().gstrEditLookupSpec = "COLLABLOOKUP(ten)";
    EXPECT_THROW(UpdateCaseF4(*c, nullptr), AppError);
    // The opener is cleared so later tests do not push into this test's local vector.
    SetStageTableOpener({});
}

} // namespace
