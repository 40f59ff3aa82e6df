/*
 * Tests for the collaborative staging result and lookup windows and the code behind them.
 * ResultView and ShowCSResult turn the shared staging state into the result window's text.
 * LoadCollabTable reads a schema table through a staging library. AskInRange and CollabPicker turn
 * grid gestures into codes handed back through a CollabHandBack. Prompt-driven tests use the
 * Prompts fixture, whose ScriptedPrompter gives out queued answers in order and records every
 * request.
 */
#include "main/staging/CollabLookup.h"
#include "main/staging/CollabStage.h"
#include "main/staging/frmCollabLookup.h"
#include "main/staging/frmCollabResult.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "main/edits/EditState.h"
#include "platform/staging/FixtureStagingLibrary.h"
#include "platform/ui/ScriptedPrompter.h"

#include "platform/error/AppError.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::staging;

namespace {

// Resets the shared staging state, then fills the derived TNM texts, the version and a message
// that the result tests read. Each descriptor "c" becomes the prefix of its value in the TNM line,
// so "c" with "T1" shows as "cT1".
void tnmResult()
{
    resetStagingState();
    auto& t = stagingState().CSResult.texts;
    t[kDerivedTDescrip] = "c";
    t[kDerivedT] = "T1";
    t[kDerivedNDescrip] = "c";
    t[kDerivedN] = "N0";
    t[kDerivedMDescrip] = "c";
    t[kDerivedM] = "M0";
    t[kDerivedStageGroup] = "I";
    t[kDerivedSS1977] = "L";
    t[kDerivedSS2000] = "R";
    stagingState().CSResult.version = "T01.02";
    // The CRLF here is expected to reach the window's message box as a single "\n".
    stagingState().gstrCSMessage = "msg\r\nline";
}

// Each test gets a fresh ScriptedPrompter installed as the program's prompter. TearDown clears
// both the prompter and the staging library, so a library set by one test does not reach the next.
class Prompts : public ::testing::Test {
protected:
    void SetUp() override { ui::setPrompter(prompts); }
    void TearDown() override
    {
        ui::setPrompter(nullptr);
        setStagingLibrary(nullptr);
    }
    std::shared_ptr<ui::ScriptedPrompter> prompts = std::make_shared<ui::ScriptedPrompter>();
};

} // namespace

// ---- Result window ----

TEST(CSResultView, ShowsTheTnmLineAndTheSwitchedOnPreferences)
{
    tnmResult();
    // The argument selects which results are switched on: 7 switches on all three, 0 none, and
    // with AJCC off the TNM line is empty even though the texts are filled.
    const auto v = ResultView(7);
    EXPECT_EQ(v.ajccTnm, "cT1    cN0    cM0    Stage I");
    EXPECT_EQ(v.version, "T01.02");
    EXPECT_EQ(v.ss1977, "L");
    EXPECT_EQ(v.ss2000, "R");
    EXPECT_TRUE(v.computeAJCC && v.computeSEER77 && v.computeSEER2000);
    const auto off = ResultView(0);
    EXPECT_EQ(off.ajccTnm, "");
    EXPECT_FALSE(off.computeAJCC || off.computeSEER77 || off.computeSEER2000);
}

TEST(CSResultView, AfterADerivationWithMaskZeroTheBoxesAreEmpty)
{
    resetStagingState();
    auto layout = testkit::csLayout();
    testkit::ScriptedStagingLibrary lib;
    // Mask 0 through a scripted library: the stage boxes stay empty, but the message still reads
    // "calculated".
    DeriveCSStage(testkit::csRecord(layout, {{"DxDate", "01012010"}}), layout, 0, lib);
    const auto v = ResultView(0);
    EXPECT_EQ(v.ss1977, "");
    EXPECT_EQ(v.ss2000, "");
    EXPECT_EQ(v.ajccTnm, "");
    EXPECT_EQ(v.message, "calculated");
}

TEST(frmCollabResult, ShowCSResultFillsTheSharedWindowModally)
{
    tnmResult();
    // 5 switches on AJCC and SEER 1977 but not 2000, as the checkboxes below show. Edit state is
    // shared, so it is set back to 0 at the end.
    edits::editState().giCSCalculation = 5;
    // ShowCSResult blocks while the window is modal. The checks therefore run from a zero-delay
    // timer inside its event loop, and clicking OK ends that loop.
    QTimer::singleShot(0, [] {
        auto* w = frmCollabResult::instance();
        EXPECT_EQ(w->windowTitle(), "Collaborative Staging Result");
        EXPECT_EQ(w->txtAjcctnm->text(), "cT1    cN0    cM0    Stage I");
        EXPECT_EQ(w->txtSS77->text(), "L");
        EXPECT_TRUE(w->chkComputeAJCC->isChecked());
        EXPECT_TRUE(w->chkComputeSEER77->isChecked());
        EXPECT_FALSE(w->chkComputeSEER2000->isChecked());
        EXPECT_EQ(w->txtMessage->toPlainText(), "msg\nline");
        EXPECT_EQ(w->Label7->text(), "SEER Summary Stage  2000");
        w->cmdOk->click();
    });
    ShowCSResult();
    // Delivering pending deferred deletes lets the closed shared window be destroyed, so exists()
    // then reports false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmCollabResult::exists());
    edits::editState().giCSCalculation = 0;
}

// ---- Schema table lookup ----

TEST(LoadCollabTable, CodeColumnsAskTheLibraryForColumnOneThenCMinusOne)
{
    auto demo = FixtureStagingLibrary::demo();
    // The breast table has a code column, its description and two more code columns. A code the
    // library lacks leaves an empty cell rather than failing the load.
    const auto t = LoadCollabTable(*demo, "C504", "8500", 2, "CS Extension");
    EXPECT_EQ(t.schemaName, "Breast (demonstration)");
    EXPECT_EQ(t.headers, (QStringList{"CODE", "DESCRIPTION", "CODE", "CODE"}));
    ASSERT_EQ(t.cells.size(), 4u);
    EXPECT_EQ(t.cells[0], (QStringList{"000", "In situ; no invasion", "T0", "U"}));
    EXPECT_EQ(t.cells[3][2], ""); // a cell the library has no code for
    EXPECT_EQ(t.notes.size(), 1);
    EXPECT_EQ(t.footnotes.size(), 2);

    // Here the description heads the table, and descriptionColumn reports 1.
    const auto first = LoadCollabTable(*demo, "C619", "8140", 2, "");
    EXPECT_EQ(first.descriptionColumn, 1);
    EXPECT_EQ(first.headers, (QStringList{"DESCRIPTION", "CODE"}));
    EXPECT_EQ(first.cells[0], (QStringList{"Clinically inapparent tumour", "100"}));

    const auto sizes = LoadCollabTable(*demo, "C504", "8500", 1, "");
    // A multi-line cell keeps its CRLF.
    EXPECT_EQ(sizes.cells[1][1], "001 - 988 millimetres\r\n(exact size in mm)");
}

namespace {
// Reports 32767 rows, which LoadCollabTable refuses. The window test below shows that refusal
// reported as Overflow(6).
class HugeTable : public testkit::ScriptedStagingLibrary {
public:
    std::int32_t numberOfRows(std::int32_t, std::int32_t) override { return 32767; }
    QString tablePattern(std::int32_t, std::int32_t) override { return "1-1-0"; }
};
// Its pattern has a part that is not a number, which LoadCollabTable cannot read.
class BadPattern : public testkit::ScriptedStagingLibrary {
public:
    std::int32_t numberOfRows(std::int32_t, std::int32_t) override { return 2; }
    QString tablePattern(std::int32_t, std::int32_t) override { return "1-x-0"; }
};
} // namespace

TEST(LoadCollabTable, TooManyRowsOrAnUnreadablePatternRaise)
{
    HugeTable huge;
    EXPECT_THROW(LoadCollabTable(huge, "C504", "8500", 1, ""), AppError);
    BadPattern bad;
    EXPECT_THROW(LoadCollabTable(bad, "C504", "8500", 1, ""), AppError);
}

// A table the library does not have (it gives no pattern) is said to be missing in plain words,
// not taken for an unreadable pattern.
TEST(LoadCollabTable, ATableTheSchemaLacksIsRefusedInPlainWords)
{
    auto demo = FixtureStagingLibrary::demo();
    struct Case {
        const char* name;
        QString site, histology;
        int table;
        QString heading;
        QString refusal;
    } cases[] = {
        {"lung: the schema has no size table", "C341", "8070", 1, "CS Tumor Size",
         "Cannot get the lookup since the schema 'Other sites (demonstration)' has no table for 'CS Tumor Size'."},
        {"without a heading", "C341", "8070", 10, "",
         "Cannot get the lookup since the schema 'Other sites (demonstration)' has no table for table 10."},
        {"breast: a table number the schema lacks", "C504", "8500", 3, "CS Site-Specific Factor 1",
         "Cannot get the lookup since the schema 'Breast (demonstration)' has no table for 'CS Site-Specific Factor 1'."},
        {"no schema for the histology", "C341", "9999", 2, "CS Extension",
         "Cannot get the lookup since there is no schema for Primary Site 'C341' and Histology Type '9999'."},
    };
    // Each case must throw CollabTableMissing with the exact text. Reaching ADD_FAILURE means
    // nothing was thrown, and any other exception type escapes the catch and fails the test.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            LoadCollabTable(*demo, k.site, k.histology, k.table, k.heading);
            ADD_FAILURE() << "no refusal";
        } catch (const CollabTableMissing& missing) {
            EXPECT_EQ(missing.text, k.refusal);
        }
    }
    // The table the same schema has is read.
    EXPECT_EQ(LoadCollabTable(*demo, "C341", "8070", 2, "").cells.size(), 2u);
}

TEST_F(Prompts, RangePromptComparesAsTextAndAsksAgain)
{
    // Values compare as text, so "5" sorts between "000" and "988" and is accepted at once.
    prompts->answerInput(QString("5"));
    EXPECT_EQ(AskInRange(*prompts, "000-988"), "5");
    // "999" sorts after "988", so it is refused and the prompt asks again; "988" is then accepted.
    prompts->answerInput(QString("999")).answerInput(QString("988"));
    EXPECT_EQ(AskInRange(*prompts, "000-988"), "988");
    ASSERT_EQ(prompts->inputs().size(), 3u);
    // inputs()[1] is the second request, the one asked again after "999".
    EXPECT_EQ(prompts->inputs()[1].request.prompt, "Please select a value in the range 000-988");
    EXPECT_EQ(prompts->inputs()[1].request.title, "Tallowin");
    // Cancel, or no answer, ends the prompt without a value.
    prompts->answerInput(QString("999")).answerInput(std::nullopt);
    EXPECT_EQ(AskInRange(*prompts, "000-988"), std::nullopt);
    prompts->answerInput(QString(""));
    EXPECT_EQ(AskInRange(*prompts, "000-988"), std::nullopt);
    // Every queued answer was used; none is left to leak into a later prompt.
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

// Records what a picker does: each code handed back, each confirm and each close.
struct PickLog {
    QStringList items;
    int confirms = 0;
    int closes = 0;
};

TEST_F(Prompts, PicksReachTheUpdateWindowOnly)
{
    PickLog log;
    // The first callback receives a code, the second confirms it.
    CollabHandBack back{[&](const QString& c) { log.items << c; }, [&] { ++log.confirms; }};
    CollabPicker update(*prompts, back, [&] { ++log.closes; });
    // A click with index 0 hands nothing back, while a click with index 2 below hands its code
    // back without confirming or closing.
    update.click(0, "CODE");
    EXPECT_TRUE(log.items.isEmpty());
    update.click(2, "100");
    EXPECT_EQ(log.items, QStringList{"100"});
    EXPECT_EQ(log.confirms, 0);
    EXPECT_EQ(log.closes, 0);
    update.selectionChanged(3, "400");
    EXPECT_EQ(log.items.last(), "400");
    // A double-click confirms and closes. Enter also hands its code back before confirming and
    // closing.
    update.doubleClick();
    EXPECT_EQ(log.confirms, 1);
    EXPECT_EQ(log.closes, 1);
    update.enter(1, "000");
    EXPECT_EQ(log.items.last(), "000");
    EXPECT_EQ(log.confirms, 2);
    EXPECT_EQ(log.closes, 2);
    // A range code is asked for, handed back, confirmed once, and the lookup closes.
    prompts->answerInput(QString("25"));
    // A range code goes through the prompt, and the answer "25" is handed back in its place.
    update.enter(2, "001-988");
    EXPECT_EQ(log.items.last(), "25");
    EXPECT_EQ(log.confirms, 3);
    EXPECT_EQ(log.closes, 3);

    // A range prompt ended without a value hands nothing back and confirms nothing: the field
    // keeps its value. The lookup closes as after any range prompt.
    for (const std::optional<QString>& ended : {std::optional<QString>(), std::optional<QString>(QString())}) {
        SCOPED_TRACE(ended ? "empty answer" : "Cancel");
        const auto before = log.items;
        prompts->answerInput(QString("999")).answerInput(ended);
        update.click(2, "001-988");
        EXPECT_EQ(log.items, before);
        EXPECT_EQ(log.confirms, 3);
        prompts->answerInput(ended);
        update.enter(2, "001-988");
        EXPECT_EQ(log.items, before);
        EXPECT_EQ(log.confirms, 3);
    }
    EXPECT_EQ(log.closes, 7);
    EXPECT_EQ(prompts->pendingAnswers(), 0u);

    PickLog view;
    // With an empty hand-back, clicks and selection changes do nothing. Double-click and Enter
    // only close (2 closes), and a range click still prompts and closes (3).
    CollabPicker reader(*prompts, {}, [&] { ++view.closes; });
    reader.click(2, "100");
    reader.selectionChanged(2, "100");
    EXPECT_EQ(view.closes, 0);
    reader.doubleClick();
    reader.enter(2, "100");
    EXPECT_EQ(view.closes, 2);
    prompts->answerInput(QString("5"));
    reader.click(2, "001-988");
    EXPECT_EQ(view.closes, 3);
}

TEST_F(Prompts, LookupWindowShowsTheTableAndHandsCodesBack)
{
    setStagingLibrary(FixtureStagingLibrary::demo());
    frmCollabLookup w;
    QStringList items;
    int confirms = 0;
    // CollabLookup returns true once the table is loaded and the window shown.
    ASSERT_TRUE(w.CollabLookup("C504", "8500", 2, "CS Extension",
                               {[&](const QString& c) { items << c; }, [&] { ++confirms; }}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblSchema->text(), "Breast (demonstration)");
    EXPECT_EQ(w.lblTable->text(), "CS Extension");
    EXPECT_EQ(w.m_iNotes, 1);
    EXPECT_EQ(w.m_iFootnotes, 2);
    // The grid has the same four columns and four rows that LoadCollabTable gave for this table.
    EXPECT_EQ(w.MSFlexGrid1->columnCount(), 4);
    EXPECT_EQ(w.MSFlexGrid1->rowCount(), 4);
    EXPECT_TRUE(items.isEmpty()); // selecting the first row while filling hands nothing back
    w.MSFlexGrid1->setCurrentCell(1, 2);
    EXPECT_EQ(items.last(), "100"); // the first column's code, whatever column was chosen
    EXPECT_EQ(confirms, 0);
    w.close();
}

// A double-click on a range row answered with Cancel: one prompt, nothing handed back or
// confirmed, the window closed; the rest of the gesture reaches a closed window and does nothing.
TEST_F(Prompts, ARangeRowDoubleClickedAndCancelledChangesNothing)
{
    setStagingLibrary(FixtureStagingLibrary::demo());
    frmCollabLookup w;
    QStringList items;
    int confirms = 0;
    ASSERT_TRUE(w.CollabLookup("C504", "8500", 1, "CS Tumor Size",
                               {[&](const QString& c) { items << c; }, [&] { ++confirms; }}));
    ASSERT_EQ(w.MSFlexGrid1->item(1, 0)->text(), "001-988");
    // visualItemRect is in viewport coordinates, which is where QTest must send the mouse events.
    // The double-click is real, so press, release and double-click all arrive.
    const QPoint at = w.MSFlexGrid1->visualItemRect(w.MSFlexGrid1->item(1, 0)).center();
    // One Cancel is queued. A second prompt would find no queued answer, and the input count would
    // show it.
    prompts->answerInput(std::nullopt);
    QTest::mouseDClick(w.MSFlexGrid1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(prompts->inputs().size(), 1u);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(confirms, 0);
    EXPECT_FALSE(w.isVisible());
    // Google Test evaluates the streamed text only on failure, so lastMessage is read only when a
    // message exists.
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();
}

// A table the schema lacks: the plain refusal, titled and marked as the lookup's other
// refusals; the window, shown before for another table, closes.
TEST_F(Prompts, ATableTheSchemaLacksIsRefusedAndTheWindowStaysClosed)
{
    setStagingLibrary(FixtureStagingLibrary::demo());
    frmCollabLookup w;
    // A table this schema has shows the window. A lacking table then returns false, hides the
    // window and gives exactly one message.
    ASSERT_TRUE(w.CollabLookup("C341", "8070", 2, "CS Extension", {}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.CollabLookup("C341", "8070", 1, "CS Tumor Size", {}));
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Cannot get the lookup since the schema 'Other sites (demonstration)' has no table for 'CS Tumor Size'.");
    EXPECT_EQ(prompts->lastMessage().title(), "Tallowin");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Information);
    EXPECT_EQ(prompts->lastMessage().buttons(), ui::Buttons::OK);
}

TEST_F(Prompts, LookupFailureIsReportedAndTheWindowStaysHidden)
{
    setStagingLibrary(std::make_shared<HugeTable>());
    frmCollabLookup w;
    EXPECT_FALSE(w.CollabLookup("C504", "8500", 1, "", {}));
    EXPECT_FALSE(w.isVisible());
    // A general failure gets the generic wording with the error's description and number, and a
    // different title from the plain refusal.
    EXPECT_EQ(prompts->lastMessage().text(), "Error occurred in CollabLookup.\r\nOverflow(6)");
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
}
