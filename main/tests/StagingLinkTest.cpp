#include "main/SubsystemLinks.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/PickLists.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/core/CoreState.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/staging/CaseEditorLink.h"
#include "main/staging/CollabStage.h"
#include "main/staging/frmCollabLookup.h"
#include "main/staging/frmCollabResult.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::staging::testkit;

namespace {

// The staging layer answering from a script, the program's layout of the stage items, and the
// subsystems joined.
class StagingLink : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        useAsMain(layout);
        core::resetGridState();
        case_editor::resetCaseEditorState();
        edits::editState().giCSCalculation = 7;
        staging::resetStagingState();
        staging::setStagingLibrary(lib);
        scriptPrompts();
        linkSubsystems();
    }
    void TearDown() override
    {
        staging::setCaseEditorGridSlot({});
        staging::setStagingLibrary(nullptr);
        edits::editState().giCSCalculation = 0;
        case_editor::resetCaseEditorState();
        core::resetGridState();
        RegistryTest::TearDown();
    }
    // A tumour slot's grid: the date of diagnosis and the derived items, DerivedT holding 99.
    static core::FieldGrid grid()
    {
        core::FieldGrid g("GridNum2", 1, 6);
        g.addRow({"DxDate", "01/15/2010", "390", "1", "0", ""});
        for (const char* n : {"CSVer1st", "CSVerLatest", "DerivedTNMFlag", "DerivedT", "DerivedSS1977"})
            g.addRow({n, "", "", "", "0", ""});
        g.setText(core::FindGridRow(g, "DerivedT"), 1, "99");
        return g;
    }
    static QString value(const core::FieldGrid& g, const QString& name)
    {
        return g.text(core::FindGridRow(g, name), 1);
    }
    QString record() { return csRecord(*layout, {{"DxDate", "01152010"}, {"PSite", "C509"}}); }

    std::shared_ptr<dataobjects::NAACCRInfo> layout = std::make_shared<dataobjects::NAACCRInfo>(csLayout());
    std::shared_ptr<ScriptedStagingLibrary> lib = std::make_shared<ScriptedStagingLibrary>();
};

TEST_P(StagingLink, TheSaveStepDerivesThroughTheStagingLayer)
{
    auto g = grid();
    EXPECT_TRUE(case_editor::RunStageUpdate(g, record(), true));
    EXPECT_EQ(value(g, "DerivedT"), "10");
    EXPECT_EQ(value(g, "CSVerLatest"), "T01.02");

    lib->flags = 0x2;
    auto failed = grid();
    EXPECT_FALSE(case_editor::RunStageUpdate(failed, record(), true));
    EXPECT_EQ(value(failed, "DerivedT"), "");

    lib->calls = 0;
    auto early = grid();
    EXPECT_TRUE(case_editor::RunStageUpdate(early, record(), false));
    EXPECT_EQ(lib->calls, 0);
    EXPECT_EQ(value(early, "DerivedT"), "");
}

TEST_P(StagingLink, TheStageKeyShowsTheResultWindowAndWritesTheGrid)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = staging::frmCollabResult::exists();
        if (shown)
            staging::frmCollabResult::instance()->close();
    });
    auto g = grid();
    EXPECT_TRUE(case_editor::RunStageDerivation(g, record()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown);
    EXPECT_EQ(value(g, "DerivedT"), "10");
    EXPECT_TRUE(prompts->messages().empty());

    // Diagnosed before 2004: only the refusal, no window.
    auto early = grid();
    EXPECT_FALSE(case_editor::RunStageDerivation(early, csRecord(*layout, {{"DxDate", "01152003"}})));
    EXPECT_EQ(prompts->lastMessage().text(), staging::kPre2004Refusal);
    EXPECT_EQ(value(early, "DerivedT"), "99");
}

TEST_P(StagingLink, TheGridWritersReachTheUpdateCaseWindowsSlots)
{
    staging::BlankCSFields(2);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text(),
              "Error occurred in blanking out CS fields.\r\nThe Update Case window is not open.(5)");

    dataobjects::createCaseTables(conn(), *layout);
    auto factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
    {
        case_editor::frmUpdateCase window(std::make_unique<case_editor::CaseController>(layout, factory));
        auto& slot = window.controller().grid(2);
        slot = grid();
        core::gridState().giSelectedGrid = 2;
        prompts->clear();
        staging::BlankCSFields(0);
        EXPECT_TRUE(prompts->messages().empty());
        EXPECT_EQ(value(window.controller().grid(2), "DerivedT"), "");
        EXPECT_TRUE(case_editor::caseEditorState().gridChanged(2));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(StagingLink, ASchemaTableCodeGoesIntoTheUpdateCaseWindowsValueBox)
{
    staging::setStagingLibrary(staging::FixtureStagingLibrary::demo());
    dataobjects::createCaseTables(conn(), *layout);
    auto factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
    auto* window = new case_editor::frmUpdateCase(std::make_unique<case_editor::CaseController>(layout, factory));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The field pressed: CS Extension, whose list is schema table 2; the row press stored the
    // record's site and histology.
    auto& s = case_editor::caseEditorState();
    s.giEditField = s.giEditItemNumber = 2810;
    s.giEditFieldIndex = layout->IndexOfField("CSExt");
    s.gstrEditLookupSpec = "COLLABLOOKUP(2)";
    layout->SetValue(layout->IndexOfField("PSite"), "C504");
    layout->SetValue(layout->IndexOfField("HistTypeICDO3"), "8500");
    EXPECT_EQ(case_editor::UpdateCaseF4(window->controller(), window), case_editor::PickListOpened::StageTable);
    auto* lookup = window->findChild<staging::frmCollabLookup*>();
    ASSERT_NE(lookup, nullptr);
    EXPECT_TRUE(lookup->isVisible());
    ASSERT_GT(lookup->MSFlexGrid1->rowCount(), 0);
    EXPECT_EQ(lookup->lblTable->text(), layout->FieldTitle(layout->IndexOfField("CSExt")));
    lookup->MSFlexGrid1->setCurrentCell(0, 0);
    emit lookup->MSFlexGrid1->cellClicked(0, 0);
    EXPECT_EQ(window->controller().valuePanel().text, "000");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<staging::frmCollabLookup*>(w), nullptr);
}

QUENDLE_DB_TEST(StagingLink);

} // namespace

#include "main/ProgramAssembly.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/ProgramHooks.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/shell/Commands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The Update Case window opened as other windows open it, with everything the program plugs in
// at its start, on a lung tumour (C341/8070: the demonstration schema for other sites, which has
// no size table) and a breast tumour (C504/8500), both diagnosed in 2010 with size 025. F4 on
// the size field opens its schema table; the staging library is the program's own choice.
class StageTableInUpdateCase : public case_editor::testkit::CaseEditorDb {
protected:
    static constexpr qint64 kLung = 81;
    static constexpr qint64 kBreast = 82;

    // The staging items a save derives from and into (the common layout has the site, histology,
    // behaviour, age and extension).
    void extendLayout(dataobjects::testkit::LayoutBuilder& b) override
    {
        b.field(2800, "CSTumorSize", 3, "Y").tumor(1).lookup("COLLABLOOKUP(1)").title("CS Tumor Size");
        b.field(440, "Grade", 1).tumor(1);
        staging::testkit::addStageItems(b, 1);
    }
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        conn().execute("INSERT INTO USERS (USERID, NAME, EDITOR) VALUES ('AB', 'Ann Bell', -1)");
        addCase(kLung, "C341", "8070");
        addCase(kBreast, "C504", "8500");
        staging::setStagingLibrary(nullptr);
        installProgram();
    }
    void TearDown() override
    {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* update = qobject_cast<case_editor::frmUpdateCase*>(w)) {
                prompts->answer(ui::Answer::No); // a save question, if any
                update->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::MainCommands::clearHandlers();
        core::resetProgramHooks();
        case_editor::SetStageDerivation({});
        staging::setCaseEditorGridSlot({});
        edits::resetEditState();
        CaseEditorDb::TearDown();
    }
    void addCase(qint64 id, const QString& site, const QString& histology)
    {
        addPatient(id, "ROE", "ANN");
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr, PSite, HistTypeICDO3, DxDate, "
                       "CSTumorSize) VALUES (?, ?, '00', ?, ?, '20100315', '025')",
                       {id * 10, id, site, histology});
        addAbstract(id * 100, id, id * 10, "00");
    }
    case_editor::frmUpdateCase* open(qint64 caseId)
    {
        auto* w = case_editor::OpenUpdateCase(caseId);
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_EQ(w->controller().slotKind(2), "M");
        }
        return w;
    }
    // A click on the field's value in the tumour summary, then F4 in the value box.
    static void pressF4OnSize(case_editor::frmUpdateCase& w)
    {
        auto* view = w.editor->GridNum[1];
        const auto* model = static_cast<const core::FieldGridTableModel*>(view->model());
        const QModelIndex index = model->index(model->modelRow(row(w.controller().grid(2), "CSTumorSize")), 1);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        ASSERT_EQ(case_editor::caseEditorState().gstrEditFieldName, "CSTumorSize");
        QTest::keyClick(w.editor->txtItem, Qt::Key_F4);
    }
    static staging::frmCollabLookup* shownLookup()
    {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* lookup = qobject_cast<staging::frmCollabLookup*>(w); lookup && lookup->isVisible())
                return lookup;
        return nullptr;
    }
    static QString size(case_editor::frmUpdateCase& w, int column = 1)
    {
        const auto& g = w.controller().grid(2);
        return g.text(row(g, "CSTumorSize"), column);
    }
    QString storedSize(qint64 caseId)
    {
        return value("SELECT CSTumorSize FROM MEDICALSUM WHERE MedRefID = ?", {caseId * 10}).toString();
    }
};

// A lung tumour: its schema has no size table. Told so plainly, as the lookup's other refusals,
// and no table window opens.
TEST_P(StageTableInUpdateCase, ATableTheSchemaLacksIsRefusedPlainly)
{
    auto* w = open(kLung);
    ASSERT_NE(w, nullptr);
    prompts->clear();
    pressF4OnSize(*w);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Cannot get the lookup since the schema 'Other sites (demonstration)' has no table for 'CS Tumor Size'.");
    EXPECT_EQ(prompts->lastMessage().title(), "Tallowin");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Information);
    EXPECT_EQ(shownLookup(), nullptr);
    EXPECT_EQ(size(*w), "025");
    EXPECT_FALSE(w->controller().slotChanged(2));
}

// A breast tumour: a range row of the size table double-clicked. Ended without a value (Cancel,
// an empty answer, a refused answer then Cancel) the field keeps its value, nothing is marked and
// the next save writes nothing; a value in the range is committed and saved with its audit.
TEST_P(StageTableInUpdateCase, ARangePromptEndedWithoutAValueChangesNothing)
{
    auto* w = open(kBreast);
    ASSERT_NE(w, nullptr);
    const QString before = snapshot();
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> answers;
        QString committed; // empty: nothing
    } cases[] = {
        {"Cancel", {std::nullopt}, ""},
        {"an empty answer", {QString()}, ""},
        {"a refused answer, then Cancel", {QString("999"), std::nullopt}, ""},
        {"a value in the range", {QString("030")}, "030"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        prompts->clear();
        pressF4OnSize(*w);
        auto* lookup = shownLookup();
        ASSERT_NE(lookup, nullptr) << (prompts->messages().empty() ? "" : prompts->lastMessage().text().toStdString());
        EXPECT_EQ(lookup->lblSchema->text(), "Breast (demonstration)");
        const auto* range = lookup->MSFlexGrid1->item(1, 0);
        ASSERT_EQ(range->text(), "001-988");
        for (const auto& a : k.answers)
            prompts->answerInput(a);
        QTest::mouseDClick(lookup->MSFlexGrid1->viewport(), Qt::LeftButton, {},
                           lookup->MSFlexGrid1->visualItemRect(range).center());
        EXPECT_EQ(prompts->inputs().size(), k.answers.size());
        EXPECT_EQ(shownLookup(), nullptr);
        if (k.committed.isEmpty()) {
            EXPECT_EQ(size(*w), "025");
            EXPECT_EQ(size(*w, core::FieldGridColumn::Changed), "0");
            EXPECT_FALSE(w->controller().slotChanged(2));
            EXPECT_FALSE(case_editor::caseEditorState().gblnCSInputChanged);
            w->editor->cmdSave->click();
            EXPECT_EQ(prompts->lastMessage().text(), "Case contents are unchanged.  There is nothing to update.");
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_EQ(size(*w), k.committed);
            EXPECT_EQ(size(*w, core::FieldGridColumn::Changed), "1");
            EXPECT_TRUE(w->controller().slotChanged(2));
            w->editor->cmdSave->click();
            EXPECT_EQ(storedSize(kBreast), k.committed) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
            EXPECT_GT(count("SELECT 1 FROM ICULOG"), 0);
        }
    }
}

QUENDLE_DB_TEST(StageTableInUpdateCase);

} // namespace
