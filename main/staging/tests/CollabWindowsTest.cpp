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
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::staging;

namespace {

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
    stagingState().gstrCSMessage = "msg\r\nline";
}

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
    edits::editState().giCSCalculation = 5;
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmCollabResult::exists());
    edits::editState().giCSCalculation = 0;
}

// ---- Schema table lookup ----

TEST(LoadCollabTable, CodeColumnsAskTheLibraryForColumnOneThenCMinusOne)
{
    auto demo = FixtureStagingLibrary::demo();
    const auto t = LoadCollabTable(*demo, "C504", "8500", 2, "CS Extension");
    EXPECT_EQ(t.schemaName, "Breast (demonstration)");
    EXPECT_EQ(t.headers, (QStringList{"CODE", "DESCRIPTION", "CODE", "CODE"}));
    ASSERT_EQ(t.cells.size(), 4u);
    EXPECT_EQ(t.cells[0], (QStringList{"000", "In situ; no invasion", "T0", "U"}));
    EXPECT_EQ(t.cells[3][2], ""); // a cell the library has no code for
    EXPECT_EQ(t.notes.size(), 1);
    EXPECT_EQ(t.footnotes.size(), 2);

    const auto first = LoadCollabTable(*demo, "C619", "8140", 2, "");
    EXPECT_EQ(first.descriptionColumn, 1);
    EXPECT_EQ(first.headers, (QStringList{"DESCRIPTION", "CODE"}));
    EXPECT_EQ(first.cells[0], (QStringList{"Clinically inapparent tumour", "100"}));

    const auto sizes = LoadCollabTable(*demo, "C504", "8500", 1, "");
    EXPECT_EQ(sizes.cells[1][1], "001 - 988 millimetres\r\n(exact size in mm)");
}

namespace {
class HugeTable : public testkit::ScriptedStagingLibrary {
public:
    std::int32_t numberOfRows(std::int32_t, std::int32_t) override { return 32767; }
    QString tablePattern(std::int32_t, std::int32_t) override { return "1-1-0"; }
};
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

TEST_F(Prompts, RangePromptComparesAsTextAndAsksAgain)
{
    prompts->answerInput(QString("5"));
    EXPECT_EQ(AskInRange(*prompts, "000-988"), "5");
    prompts->answerInput(QString("999")).answerInput(QString(""));
    EXPECT_EQ(AskInRange(*prompts, "000-988"), "");
    ASSERT_EQ(prompts->inputs().size(), 3u);
    EXPECT_EQ(prompts->inputs()[1].request.prompt, "Please select a value in the range 000-988");
    EXPECT_EQ(prompts->inputs()[1].request.title, "Tallowin");
    prompts->answerInput(std::nullopt);
    EXPECT_EQ(AskInRange(*prompts, "000-988"), "");
}

struct PickLog {
    QStringList items;
    int confirms = 0;
    int closes = 0;
};

TEST_F(Prompts, PicksReachTheUpdateWindowOnly)
{
    PickLog log;
    CollabHandBack back{[&](const QString& c) { log.items << c; }, [&] { ++log.confirms; }};
    CollabPicker update(*prompts, back, [&] { ++log.closes; });
    update.click(0, "CODE");
    EXPECT_TRUE(log.items.isEmpty());
    update.click(2, "100");
    EXPECT_EQ(log.items, QStringList{"100"});
    EXPECT_EQ(log.confirms, 0);
    EXPECT_EQ(log.closes, 0);
    update.selectionChanged(3, "400");
    EXPECT_EQ(log.items.last(), "400");
    update.doubleClick();
    EXPECT_EQ(log.confirms, 1);
    EXPECT_EQ(log.closes, 1);
    update.enter(1, "000");
    EXPECT_EQ(log.items.last(), "000");
    EXPECT_EQ(log.confirms, 2);
    EXPECT_EQ(log.closes, 2);
    // A range code is asked for, handed back, confirmed once, and the lookup closes.
    prompts->answerInput(QString("25"));
    update.enter(2, "001-988");
    EXPECT_EQ(log.items.last(), "25");
    EXPECT_EQ(log.confirms, 3);
    EXPECT_EQ(log.closes, 3);

    PickLog view;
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
    ASSERT_TRUE(w.CollabLookup("C504", "8500", 2, "CS Extension",
                               {[&](const QString& c) { items << c; }, [&] { ++confirms; }}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblSchema->text(), "Breast (demonstration)");
    EXPECT_EQ(w.lblTable->text(), "CS Extension");
    EXPECT_EQ(w.m_iNotes, 1);
    EXPECT_EQ(w.m_iFootnotes, 2);
    EXPECT_EQ(w.MSFlexGrid1->columnCount(), 4);
    EXPECT_EQ(w.MSFlexGrid1->rowCount(), 4);
    EXPECT_TRUE(items.isEmpty()); // selecting the first row while filling hands nothing back
    w.MSFlexGrid1->setCurrentCell(1, 2);
    EXPECT_EQ(items.last(), "100"); // the first column's code, whatever column was chosen
    EXPECT_EQ(confirms, 0);
    w.close();
}

TEST_F(Prompts, LookupFailureIsReportedAndTheWindowStaysHidden)
{
    setStagingLibrary(std::make_shared<HugeTable>());
    frmCollabLookup w;
    EXPECT_FALSE(w.CollabLookup("C504", "8500", 1, "", {}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(prompts->lastMessage().text(), "Error occurred in CollabLookup.\r\nOverflow(6)");
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
}
