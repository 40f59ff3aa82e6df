#include "main/ProgramAssembly.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/ProgramHooks.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/shell/Commands.h"
#include "main/staging/CaseEditorLink.h"
#include "main/staging/CollabStage.h"
#include "main/staging/frmCollabLookup.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace quendle;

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
        b.field(2879, "CSSSF25", 3, "Y").tumor(1).lookup("COLLABLOOKUP(10)"); // no title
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
    static void pressF4On(case_editor::frmUpdateCase& w, const QString& field)
    {
        auto* view = w.editor->GridNum[1];
        const auto* model = static_cast<const core::FieldGridTableModel*>(view->model());
        const QModelIndex index = model->index(model->modelRow(row(w.controller().grid(2), field)), 1);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        ASSERT_EQ(case_editor::caseEditorState().gstrEditFieldName, field);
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

// A lung tumour: its schema has no size table, nor a table 10. Told so plainly, as the lookup's
// other refusals, naming the field by its title, or by its name when it has none; no table window
// opens.
TEST_P(StageTableInUpdateCase, ATableTheSchemaLacksIsRefusedPlainly)
{
    auto* w = open(kLung);
    ASSERT_NE(w, nullptr);
    const struct {
        const char* field;
        const char* refusal;
    } cases[] = {
        {"CSTumorSize",
         "Cannot get the lookup since the schema 'Other sites (demonstration)' has no table for 'CS Tumor Size'."},
        {"CSSSF25", "Cannot get the lookup since the schema 'Other sites (demonstration)' has no table for 'CSSSF25'."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field);
        prompts->clear();
        pressF4On(*w, k.field);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastMessage().text(), k.refusal);
        EXPECT_EQ(prompts->lastMessage().title(), "Tallowin");
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Information);
        EXPECT_EQ(shownLookup(), nullptr);
    }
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
        pressF4On(*w, "CSTumorSize");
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
            EXPECT_EQ(storedSize(kBreast), k.committed)
                << core::testing::messageTexts(*prompts).join(" | ").toStdString();
            EXPECT_GT(count("SELECT 1 FROM ICULOG"), 0);
        }
    }
}

QUENDLE_DB_TEST(StageTableInUpdateCase);

} // namespace
