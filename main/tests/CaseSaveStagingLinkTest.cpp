#include "main/SubsystemLinks.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/edits/EditState.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/staging/CaseEditorLink.h"
#include "main/staging/CollabStage.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "platform/db/Recordset.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <utility>

using namespace quendle;

namespace {

// The Update Case window's Save with the program's staging step (the subsystems joined) over a
// scripted staging library, on a case whose tumour 501 is diagnosed in 2020.
class CaseSaveStaging : public case_editor::testkit::CaseEditorDb {
protected:
    void extendLayout(dataobjects::testkit::LayoutBuilder& b) override
    {
        b.field(440, "Grade", 1).tumor(1);
        b.field(2800, "CSTumorSize", 3, "Y").tumor(1);
        staging::testkit::addStageItems(b, 1);
    }
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        // The derived items as a staged import leaves them: blanks of their width, and the version.
        conn().execute("UPDATE MEDICALSUM SET DerivedT = '  ', DerivedTDescrip = ' ', DerivedTNMFlag = ' ', "
                       "DerivedSS77Flag = ' ', CSVer1st = 'T01.02', CSVerLatest = 'T01.02' WHERE MedRefID = 501");
        edits::editState().giCSCalculation = 7;
        staging::resetStagingState();
        staging::setStagingLibrary(lib);
        linkSubsystems();
    }
    void TearDown() override
    {
        staging::setCaseEditorGridSlot({});
        staging::setStagingLibrary(nullptr);
        CaseEditorDb::TearDown();
    }
    // A value typed into the value box for a row of grid 2 and committed with its button.
    void type(case_editor::frmUpdateCase& w, const QString& field, const QString& text)
    {
        auto* view = w.editor->GridNum[1];
        emit view->pressed(view->model()->index(core::FindGridRow(w.controller().grid(2), field) - 1, 1));
        w.editor->txtItem->setText(text);
        emit w.editor->txtItem->textEdited(text);
        w.editor->cmdFldOk->click();
    }
    // The tumour's ICULOG rows written after the key after that log a blank staying blank or name
    // a value the tumour does not hold ("field: logged / stored"); blanks (Null, empty, blanks only)
    // count alike.
    QStringList rowsNotStored(qint64 after, int& rows)
    {
        const auto blank = [](const QString& v) { return v.trimmed().isEmpty(); };
        QStringList out;
        rows = 0;
        auto rs = db::Recordset::open(conn(),
                                      "SELECT fieldname, OldValue, NewValue FROM ICULOG WHERE DBTABLE = 'M' AND "
                                      "ZURLogID > ? ORDER BY ZURLogID",
                                      {after});
        for (; !rs.eof(); rs.moveNext()) {
            ++rows;
            const QString field = rs.text("fieldname");
            const QString logged = rs.text("NewValue");
            if (blank(rs.text("OldValue")) && blank(logged)) {
                out << field + ": a blank that stays blank";
                continue;
            }
            // The name is one of the layout's own columns.
            const QString stored = value("SELECT " + field + " FROM MEDICALSUM WHERE MedRefID = 501").toString();
            if (!(blank(stored) && blank(logged)) && stored.trimmed() != logged.trimmed())
                out << field + ": '" + logged + "' / '" + stored + "'";
        }
        return out;
    }

    std::shared_ptr<staging::testkit::ScriptedStagingLibrary> lib =
        std::make_shared<staging::testkit::ScriptedStagingLibrary>();
};

TEST_P(CaseSaveStaging, TheSaveDerivesTheStageAndEveryAuditRowNamesAStoredValue)
{
    case_editor::frmUpdateCase w(controller());
    w.resize(1200, 700);
    w.show();
    w.editor->txtCaseID->setText("55");
    emit w.editor->txtCaseID->returnPressed();
    ASSERT_EQ(w.controller().slotKey(2), "01");

    // Derived: the results and the latest version are written with the user's change.
    type(w, "CSExt", "100");
    w.editor->cmdSave->click();
    EXPECT_EQ(value("SELECT CSExt FROM MEDICALSUM WHERE MedRefID = 501").toString(), "100");
    EXPECT_EQ(value("SELECT DerivedT FROM MEDICALSUM WHERE MedRefID = 501").toString().trimmed(), "10");
    EXPECT_EQ(lib->calls, 1);
    int rows = 0;
    EXPECT_EQ(rowsNotStored(0, rows).join("\n").toStdString(), "") << "after a derivation";
    EXPECT_GT(rows, 1);

    // A failed derivation: the derived items are blanked, the user is told, and the save goes on.
    lib->flags = 0x2;
    prompts->clear();
    const qint64 before = value("SELECT MAX(ZURLogID) FROM ICULOG").toLongLong();
    type(w, "CSExt", "200");
    w.editor->cmdSave->click();
    ASSERT_FALSE(prompts->messages().empty());
    EXPECT_EQ(prompts->messages().front().text(),
              "There were errors in calculating collaborative stage. All the derived collaborative stage fields are "
              "blank.");
    EXPECT_EQ(value("SELECT CSExt FROM MEDICALSUM WHERE MedRefID = 501").toString(), "200");
    EXPECT_EQ(value("SELECT DerivedT FROM MEDICALSUM WHERE MedRefID = 501").toString().trimmed(), "");
    EXPECT_FALSE(w.controller().slotChanged(2));
    EXPECT_EQ(rowsNotStored(before, rows).join("\n").toStdString(), "") << "after a failed derivation";
    EXPECT_GT(rows, 1);
    EXPECT_EQ(count("SELECT * FROM ICULOG WHERE fieldname = 'DerivedT' AND OldValue = '10'"), 1);
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The stage step asks (its derivation failed) after the Save has looked at the case's hold; while
// its question waits, another user takes the case an administrator had given back. The hold is
// looked at again after the question, right before the write: the save is refused in one plain box,
// nothing is written, and the change stays on screen.
TEST_P(CaseSaveStaging, AHoldLookedAtBeforeTheStageQuestionIsLookedAtAgainAfterIt)
{
    case_editor::frmUpdateCase w(controller());
    w.resize(1200, 700);
    w.show();
    w.editor->txtCaseID->setText("55");
    emit w.editor->txtCaseID->returnPressed();
    ASSERT_EQ(w.controller().slotKey(2), "01");
    lib->flags = 0x2;
    type(w, "CSExt", "200");
    const QString before = snapshot();
    prompts->clear();
    bool taken = false;
    prompts->whenAsked([&] {
        if (!std::exchange(taken, true))
            caseGivenBack(55);
    });
    w.editor->cmdSave->click();
    prompts->whenAsked({});
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              (QStringList{"There were errors in calculating collaborative stage. All the derived collaborative stage "
                           "fields are blank.",
                           core::testing::inUseText("Case ID 55")}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(w.controller().slotChanged(2));
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "ZZ");
    anotherUser().unlockCase("55");
    case_editor::caseEditorState().clearGridChanged();
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QUENDLE_DB_TEST(CaseSaveStaging);

} // namespace
