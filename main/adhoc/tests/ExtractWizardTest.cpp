#include "main/adhoc/frmExtractWizard.h"
#include "main/core/ActionGuard.h"
#include "main/core/testkit/RegistryTest.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::adhoc;

namespace {

class ExtractWizardDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        layout = core::testing::sharedDeliveredLayout();
        dataobjects::createCaseTables(conn(), *layout);
        conn().execute("INSERT INTO PATIENTS (PatientID, LastName) VALUES (1, 'Smith'), (2, 'Jones')");
        db::ReadOnlyExecutor::grantReaderRole(conn());
        wizard = std::make_unique<frmExtractWizard>(prompter, conn(), layout, "ABC");
    }

    void select(QListWidget* list, const QString& title)
    {
        list->clearSelection();
        const auto found = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        found[0]->setSelected(true);
        list->setCurrentItem(found[0]);
    }

    QString title(const char* field) const { return layout->FieldTitle(layout->IndexOfField(field)).trimmed(); }

    ui::ScriptedPrompter prompter;
    std::shared_ptr<const dataobjects::NAACCRInfo> layout;
    std::unique_ptr<frmExtractWizard> wizard;
    QTemporaryDir dir;
};

} // namespace

TEST_P(ExtractWizardDb, StepsBuildTheStatementAndWriteTheFile)
{
    frmExtractWizard& w = *wizard;
    EXPECT_FALSE(w.cmdPrevious->isEnabled());
    EXPECT_FALSE(w.txtSQL->isVisibleTo(&w));

    // A delimited format needs its delimiter before step 2.
    w.optOutputFormat[3]->setChecked(true);
    w.cmdNext->click();
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(prompter.lastMessage().text(), "You must specify a character delimeter");
    w.txtCharacter->setText("|");
    w.cmdNext->click();
    ASSERT_EQ(w.step(), 2);

    w.cmdNext->click();
    EXPECT_EQ(prompter.lastMessage().text(), "Please select fields to extract.");
    EXPECT_EQ(w.step(), 2);

    select(w.lstAvailableFields, title("LastName"));
    w.cmdAdd->click();
    w.cmdAdd->click();
    EXPECT_EQ(prompter.lastMessage().text(), title("LastName").left(50).trimmed() + " has already been selected.");
    EXPECT_EQ(w.txtSQL->toPlainText(), "SELECT Patients.LastName FROM Patients");

    w.cmdNext->click();
    ASSERT_EQ(w.step(), 3);
    w.cboFields->setCurrentIndex(w.cboFields->findText(title("LastName")));
    w.cboOperator->setCurrentText("=");
    w.cboOperator->setCurrentIndex(w.cboOperator->findText("="));
    w.txtValue->setText("Smith");
    w.cmdDone->click();
    EXPECT_EQ(w.txtRowSelection->toPlainText(), "Patients.LastName = 'Smith'");
    w.cmdAddCriteria->click();
    EXPECT_EQ(w.txtSQL->toPlainText(), "SELECT Patients.LastName FROM Patients WHERE Patients.LastName = 'Smith'");

    w.cmdNext->click();
    ASSERT_EQ(w.step(), 4);
    EXPECT_FALSE(w.cmdNext->isEnabled());
    select(w.lstOrderAvailable, title("LastName"));
    w.cmdAdd1->click();
    EXPECT_EQ(w.txtSQL->toPlainText(),
              "SELECT Patients.LastName FROM Patients WHERE Patients.LastName = 'Smith' ORDER BY Patients.LastName");

    w.cmdVerify->click();
    EXPECT_EQ(prompter.lastMessage().text(), "SQL executed successfully");

    const QString file = dir.filePath("wizard.txt");
    prompter.answer(ui::Answer::Yes).answerFile(file);
    w.cmdFinish->click();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "'Smith'\r\n");

    // Saved, then loaded into a fresh wizard: format, fields and order come back, at step 1.
    prompter.answerInput(QString("Smiths"));
    w.mnuSave->trigger();
    frmExtractWizard again(prompter, conn(), layout, "ABC");
    const auto saved = again.saved().Load("Smiths");
    ASSERT_TRUE(saved);
    again.load(*saved, true);
    EXPECT_TRUE(again.optOutputFormat[3]->isChecked());
    ASSERT_EQ(again.lstSelectedFields->count(), 1);
    EXPECT_EQ(again.lstOrderSelected->count(), 1);
    EXPECT_EQ(again.step(), 1);
    EXPECT_TRUE(again.windowTitle().endsWith(" - Smiths"));

    // Run from a fresh wizard writes the saved statement in the saved format.
    frmExtractWizard fresh(prompter, conn(), layout, "ABC");
    frmSavedExtracts list(fresh, frmSavedExtracts::Mode::Edit);
    ASSERT_EQ(list.lstExtracts->count(), 1);
    list.lstExtracts->setCurrentRow(0);
    const QString runFile = dir.filePath("run.txt");
    prompter.answer(ui::Answer::Yes).answerFile(runFile);
    list.cmdRun->click();
    QFile run(runFile);
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    EXPECT_EQ(run.readAll(), "'Smith'\r\n");
}

// Writing the file paints its progress box (window events run while the statement's rows are
// read): a long job, which the idle log-out waits for.
TEST_P(ExtractWizardDb, WritingTheFileIsALongJob)
{
    frmExtractWizard& w = *wizard;
    w.cmdNext->click();
    ASSERT_EQ(w.step(), 2);
    select(w.lstAvailableFields, title("LastName"));
    w.cmdAdd->click();
    const QString file = dir.filePath("wizard.txt");
    std::optional<bool> atFirstStep;
    QTimer::singleShot(0, [&] { atFirstStep = core::LongJobGuard::running(); });
    prompter.answer(ui::Answer::Yes).answerFile(file);
    w.cmdFinish->click();
    EXPECT_TRUE(QFile::exists(file)) << prompter.lastMessage().text().toStdString();
    EXPECT_EQ(atFirstStep, true);
    EXPECT_FALSE(core::LongJobGuard::running());
}

TEST_P(ExtractWizardDb, AnApostropheInACriterionIsPartOfTheValue)
{
    conn().execute("INSERT INTO PATIENTS (PatientID, LastName) VALUES (3, 'O''BRIEN')");
    frmExtractWizard& w = *wizard;
    w.cmdNext->click();
    select(w.lstAvailableFields, title("LastName"));
    w.cmdAdd->click();
    w.cmdNext->click();
    ASSERT_EQ(w.step(), 3);
    w.cboFields->setCurrentIndex(w.cboFields->findText(title("LastName")));
    w.cboOperator->setCurrentIndex(w.cboOperator->findText("="));
    w.txtValue->setText("O'BRIEN");
    w.cmdDone->click();
    EXPECT_EQ(w.txtRowSelection->toPlainText(), "Patients.LastName = 'O''BRIEN'");
    w.cmdAddCriteria->click();
    w.cmdVerify->click();
    EXPECT_EQ(prompter.lastMessage().text(), "SQL executed successfully");
    prompter.answer(ui::Answer::No);
    w.cmdFinish->click();
    EXPECT_EQ(prompter.lastMessage().text(), "1 records were selected for output. Do you want to proceed?");
}

TEST_P(ExtractWizardDb, MoveButtonsFollowTheSelectedFieldsList)
{
    frmExtractWizard& w = *wizard;
    w.cmdNext->click();
    ASSERT_EQ(w.step(), 2);
    for (const char* field : {"LastName", "FirstName", "DxDate"}) {
        select(w.lstAvailableFields, title(field));
        w.cmdAdd->click();
    }
    ASSERT_EQ(w.lstSelectedFields->count(), 3);
    auto buttons = [&] { return std::make_pair(w.cmdUp->isEnabled(), w.cmdDown->isEnabled()); };

    // Changing the selection is the click rule.
    w.lstSelectedFields->setCurrentRow(1);
    EXPECT_EQ(buttons(), std::make_pair(true, true));
    w.lstSelectedFields->setCurrentRow(0);
    EXPECT_EQ(buttons(), std::make_pair(false, true));
    // A key that does not move the selection is the key rule alone: in between, nothing changes.
    w.lstSelectedFields->setCurrentRow(2);
    EXPECT_EQ(buttons(), std::make_pair(true, false));
    w.cmdUp->setEnabled(false);
    w.lstSelectedFields->setCurrentRow(1);
    w.cmdDown->setEnabled(false);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(w.lstSelectedFields, &shift);
    EXPECT_EQ(buttons(), std::make_pair(true, false));
    // On the first entry a key turns Move Down on again.
    w.lstSelectedFields->setCurrentRow(0);
    w.cmdDown->setEnabled(false);
    QApplication::sendEvent(w.lstSelectedFields, &shift);
    EXPECT_EQ(buttons(), std::make_pair(false, true));
    w.lstSelectedFields->setCurrentRow(1);

    // Move Up moves the field, the highlight follows it and the statement follows the order.
    const QString first = w.lstSelectedFields->item(0)->text();
    const QString moved = w.lstSelectedFields->item(1)->text();
    w.cmdUp->setEnabled(true);
    w.cmdUp->click();
    EXPECT_EQ(w.lstSelectedFields->item(0)->text(), moved);
    EXPECT_EQ(w.lstSelectedFields->item(1)->text(), first);
    EXPECT_EQ(w.lstSelectedFields->currentRow(), 0);
    EXPECT_EQ(buttons(), std::make_pair(false, true));
    EXPECT_TRUE(w.txtSQL->toPlainText().startsWith("SELECT Patients.FirstName, Patients.LastName"))
        << w.txtSQL->toPlainText().toStdString();
}

TEST_P(ExtractWizardDb, PreviewShowsTheFirstRows)
{
    frmExtractWizard& w = *wizard;
    w.cmdNext->click();
    select(w.lstAvailableFields, title("LastName"));
    w.cmdAdd->click();
    w.txtSQL->setPlainText("SELECT Patients.LastName FROM Patients ORDER BY Patients.LastName");
    w.cmdPreview->click();
    ASSERT_TRUE(w.previewWindow());
    const QTableWidget* grid = w.previewWindow()->grdDataPreview;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "Jones");
}

QUENDLE_DB_TEST(ExtractWizardDb);
