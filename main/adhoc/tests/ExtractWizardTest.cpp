#include "main/adhoc/QueryWindows.h"
#include "main/adhoc/frmExtractWizard.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/shell/Commands.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/CaseTables.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/AnswerDialogs.h"
#include "testsupport/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <set>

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

// The Delete window over a definition another user deleted while "Delete ...?" was up: it says so,
// never that this delete deleted it, and its list no longer shows the definition.
TEST_P(ExtractWizardDb, DeleteOfADefinitionDeletedMeanwhileSaysSo)
{
    conn().execute("INSERT INTO ExtractID (ExtractID, ExtractName, SQLStmt, editor) VALUES (10, 'Smiths', "
                   "'SELECT 1 FROM Patients', 'ABC'), (11, 'Joneses', 'SELECT 2 FROM Patients', 'ABC')");
    auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
    frmSavedExtracts list(*wizard, frmSavedExtracts::Mode::Delete);
    ASSERT_EQ(list.lstExtracts->count(), 2);
    list.lstExtracts->setCurrentRow(1);
    ASSERT_EQ(list.lstExtracts->currentItem()->text(), "Smiths");
    prompter.whenAsked([&] { other->execute("DELETE FROM ExtractID WHERE ExtractID = 10"); });
    prompter.answer(ui::Answer::Yes);
    list.cmdEdit->click();
    prompter.whenAsked({});
    EXPECT_EQ(core::testing::messageTexts(prompter), QStringList({"Delete Smiths?", "Smiths was deleted by another user."}));
    ASSERT_EQ(list.lstExtracts->count(), 1);
    EXPECT_EQ(list.lstExtracts->item(0)->text(), "Joneses");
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

namespace {

// The wizard opened through the command the program installs, asking through the program's
// prompter.
class WizardCommandDb : public ExtractWizardDb {
protected:
    void SetUp() override
    {
        ExtractWizardDb::SetUp();
        if (HasFatalFailure())
            return;
        scriptPrompts();
        useAsMain(core::testing::sharedDeliveredLayout());
        core::coreState().gstrLogonUserID = "ABC";
        core::MainCommands::clearHandlers();
        installCommands();
    }

    void TearDown() override
    {
        // A wizard a failed test left open goes before the database does.
        wizard.reset();
        std::vector<QPointer<frmExtractWizard>> open;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<frmExtractWizard*>(window))
                open.emplace_back(w);
        for (const auto& w : open)
            delete w.data();
        core::MainCommands::clearHandlers();
        ExtractWizardDb::TearDown();
    }

    // The wizard as the main window's Extract Wizard command opens it.
    frmExtractWizard& openWizard()
    {
        const auto command = core::MainCommands::handler("mnuExtractWizard");
        EXPECT_TRUE(command);
        if (command)
            command();
        return *frmExtractWizard::Show();
    }

    // Runs the saved definition of that name from the saved-extracts window of a wizard.
    void runSaved(frmExtractWizard& w, const QString& name)
    {
        auto* list = new frmSavedExtracts(w, frmSavedExtracts::Mode::Edit);
        const auto found = list->lstExtracts->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->lstExtracts->setCurrentItem(found[0]);
        list->cmdRun->click();
    }
};

// One case filled in every field of the delivered layout, each value as wide as its field and
// told apart from the others.
class EveryFieldDb : public WizardCommandDb {
protected:
    void SetUp() override
    {
        WizardCommandDb::SetUp();
        if (HasFatalFailure())
            return;
        fillTheCase();
    }

    // The columns field i takes on a fixed-width line: its length in the layout, or for the
    // fields the layout gives no columns, what their registry column can hold.
    int fixedWidth(int i) const
    {
        static const std::map<QString, int> unplaced = {{"MEDREFID", 20}, {"STATUS1", 11}, {"NAMEX", 255}};
        const auto found = unplaced.find(layout->FieldName(i).toUpper());
        if (found != unplaced.end()) {
            EXPECT_EQ(layout->FieldLength(i), 0) << found->first.toStdString();
            return found->second;
        }
        EXPECT_GT(layout->FieldLength(i), 0) << layout->FieldName(i).toStdString();
        return layout->FieldLength(i);
    }

    // The value stored for field i.
    QString stored(int i) const
    {
        const QString name = layout->FieldName(i).toUpper();
        if (name == "PATIENTID")
            return "10000007";
        if (name == "MEDREFID")
            return "70";
        if (name == "ABSREFID")
            return "1000000700";
        if (name == "STATUS1")
            return "98";
        if (layout->IsTextField(i))
            return texts[size_t(i)];
        const int width = fixedWidth(i);
        if (layout->IsDate(i))
            return QDate(1940, 1, 1).addDays(i * 53).toString("yyyyMMdd");
        static const QString marks = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const QString token = marks.at(i % marks.size()) + QString::number(i) + '|';
        return token.repeated(width / int(token.size()) + 1).left(width);
    }

    // What field i reads in a record: the stored value, dates as month, day and year, the record
    // type letter for the record type.
    QString written(int i, const QString& typeLetter) const
    {
        if (layout->FieldName(i).compare("RECTYPE", Qt::CaseInsensitive) == 0)
            return typeLetter;
        const QString value = stored(i);
        return layout->IsDate(i) ? value.mid(4, 4) + value.left(4) : value;
    }

    void fillTheCase()
    {
        // The long texts: one longer than its field, one shorter, the others exactly as long.
        for (int j = 1; j <= layout->TextFieldCount(); ++j) {
            const int i = layout->TextFieldIndex(j);
            const QString name = layout->FieldName(i);
            const QString token = name + QString(" %1 ").arg(j);
            int width = layout->FieldLength(i);
            if (name == "RxTextSurgery")
                width += 300;
            else if (name == "TextRemarks")
                width = 25;
            texts[size_t(i)] = token.repeated(width / int(token.size()) + 1).left(width);
        }
        for (const dataobjects::CaseTableFields& t : dataobjects::caseTableFields(*layout)) {
            const QString key = dataobjects::caseTableKey(t.kind);
            QStringList columns{key};
            QVariantList values{stored(layout->IndexOfField(key))};
            for (int i : t.fieldIndexes) {
                if (layout->FieldName(i).compare(key, Qt::CaseInsensitive) == 0)
                    continue;
                columns << layout->FieldName(i);
                values << stored(i);
            }
            if (t.kind == dataobjects::RecordKind::Abstract && t.number == 1) {
                columns << "REMARKS";
                values << layout->JoinTextFields(texts);
            }
            QStringList marks;
            for (qsizetype k = 0; k < columns.size(); ++k)
                marks << "?";
            conn().execute("INSERT INTO " + t.table + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")",
                           values);
        }
    }

    // The fields of the wizard's selected list, as dictionary indexes.
    std::vector<int> selectedFields(const frmExtractWizard& w) const
    {
        std::vector<int> out;
        for (int k = 0; k < w.lstSelectedFields->count(); ++k)
            out.push_back(layout->IndexOfField(FieldEntry::Name(w.lstSelectedFields->item(k)->data(Qt::UserRole).toString())));
        return out;
    }

    // The one record the file must hold.
    QString expectedRecord(const std::vector<int>& fields, OutputFormat format) const
    {
        if (format == OutputFormat::FixedWidth) {
            QString line;
            for (int i : fields)
                line += written(i, "").leftJustified(fixedWidth(i), u' ', true);
            return line;
        }
        QString record(layout->RecordLength(1), u' ');
        for (int i : fields)
            if (layout->IsPositioned(i))
                record.replace(layout->FieldStart(i) - 1, layout->FieldLength(i),
                               written(i, "A").leftJustified(layout->FieldLength(i), u' ', true));
        record[0] = u'A';
        record[18] = layout->Version().at(0);
        return record;
    }

    // Compares a written file with its one expected record, field by field, then whole.
    void expectFile(const QString& file, const std::vector<int>& fields, OutputFormat format) const
    {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString text = QString::fromLatin1(in.readAll());
        ASSERT_TRUE(text.endsWith("\r\n"));
        const QString line = text.chopped(2);
        ASSERT_FALSE(line.contains("\r\n")) << "one record";
        const QString expected = expectedRecord(fields, format);
        int column = 0; // fixed width: where the field begins
        for (int i : fields) {
            const bool fixed = format == OutputFormat::FixedWidth;
            const int width = fixed ? fixedWidth(i) : layout->FieldLength(i);
            const int at = fixed ? column : layout->FieldStart(i) - 1;
            column += width;
            if (!fixed && !layout->IsPositioned(i))
                continue;
            EXPECT_EQ(line.mid(at, width), expected.mid(at, width))
                << layout->FieldName(i).toStdString() << " at column " << at + 1 << ", width " << width;
        }
        EXPECT_EQ(line.size(), expected.size());
        qsizetype first = 0;
        while (first < std::min(line.size(), expected.size()) && line.at(first) == expected.at(first))
            ++first;
        EXPECT_EQ(first, expected.size()) << "first difference at column " << first + 1 << ": \""
                                          << line.mid(first, 40).toStdString() << "\" for \""
                                          << expected.mid(first, 40).toStdString() << "\"";
    }

    dataobjects::TextItems texts;
};

} // namespace

TEST_P(EveryFieldDb, EveryFieldIsWrittenAtItsColumnsWithItsWidthNewAndSaved)
{
    const struct {
        int source; // 0 consolidated, 1 abstracts
        OutputFormat format;
        const char* name;
    } cases[] = {
        {0, OutputFormat::TypeA, "Consolidated A"},
        {0, OutputFormat::FixedWidth, "Consolidated fixed"},
        {1, OutputFormat::TypeA, "Abstracts A"},
        {1, OutputFormat::FixedWidth, "Abstracts fixed"},
    };
    std::set<int> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmExtractWizard& w = openWizard();
        w.optRecordSource[c.source]->click();
        w.optOutputFormat[int(c.format)]->setChecked(true);
        w.cmdNext->click();
        ASSERT_EQ(w.step(), 2);
        w.lstAvailableFields->selectAll();
        w.cmdAdd->click();
        const std::vector<int> fields = selectedFields(w);
        ASSERT_EQ(int(fields.size()), w.lstAvailableFields->count());
        covered.insert(fields.begin(), fields.end());

        // A new run, finished in the wizard.
        const QString file = dir.filePath(QString(c.name) + " new.txt");
        prompts->answer(ui::Answer::Yes).answerFile(file);
        w.cmdFinish->click();
        EXPECT_EQ(prompts->lastMessage().text().left(45), "Extraction complete! All the selected records");
        expectFile(file, fields, c.format);

        // Saved, then run from a wizard opened afresh.
        prompts->answerInput(QString(c.name));
        w.mnuSave->trigger();
        delete &w;
        frmExtractWizard& fresh = openWizard();
        auto* list = new frmSavedExtracts(fresh, frmSavedExtracts::Mode::Edit);
        const auto found = list->lstExtracts->findItems(c.name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->lstExtracts->setCurrentItem(found[0]);
        const QString savedFile = dir.filePath(QString(c.name) + " saved.txt");
        prompts->answer(ui::Answer::Yes).answerFile(savedFile);
        list->cmdRun->click();
        EXPECT_EQ(selectedFields(fresh), fields);
        expectFile(savedFile, fields, c.format);
        delete &fresh; // and its list window
    }
    // Between the two record sources, every field of the layout.
    EXPECT_EQ(int(covered.size()), layout->FieldCount());
}

TEST_P(EveryFieldDb, ADefinitionSavedBeforeRunsWithTheLayoutsColumns)
{
    // Rows as the wizard has always stored them: the statement, and the fields by item number.
    const QStringList names = {"AbsRefID", "RxTextSurgery", "TextRemarks", "LocalUseText", "TextUsualOccupation"};
    for (const char* type : {"A", "F"}) {
        SCOPED_TRACE(type);
        conn().execute("DELETE FROM ExtractID");
        conn().execute("DELETE FROM ExtractFields");
        conn().execute("INSERT INTO ExtractID (ExtractID, ExtractName, RecordSource, OutputType, WhereTables, FieldsTables, "
                       "RowSelection, SQLStmt, editor) VALUES (12, 'Texts', 'A', ?, 'Abstracts, Abstracts_3', "
                       "'Abstracts, Abstracts_3', '', ?, 'ABC')",
                       {type, "SELECT Abstracts.AbsRefID, Abstracts.Remarks, Abstracts_3.TextUsualOccupation FROM Abstracts, "
                              "Abstracts_3 WHERE (Abstracts.AbsRefID = Abstracts_3.AbsRefID) AND status1 > 97"});
        std::vector<int> fields;
        for (int seq = 0; seq < names.size(); ++seq) {
            fields.push_back(layout->IndexOfField(names[seq]));
            conn().execute("INSERT INTO ExtractFields (ExtractId, Field, Seq) VALUES (12, ?, ?)",
                           {layout->ItemNumber(fields.back()), seq});
        }
        frmExtractWizard& w = openWizard();
        auto* list = new frmSavedExtracts(w, frmSavedExtracts::Mode::Edit);
        ASSERT_EQ(list->lstExtracts->count(), 1);
        list->lstExtracts->setCurrentRow(0);
        const QString file = dir.filePath(QString("texts %1.txt").arg(type));
        prompts->answer(ui::Answer::Yes).answerFile(file);
        list->cmdRun->click();
        const OutputFormat format = QString(type) == "A" ? OutputFormat::TypeA : OutputFormat::FixedWidth;
        expectFile(file, fields, format);
        if (format == OutputFormat::TypeA) {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray record = in.readAll();
            // The columns the cut entries used to write at hold what the layout puts there.
            EXPECT_EQ(record.mid(10539, 20), texts[size_t(fields[1])].left(20).toLatin1());
            EXPECT_EQ(record.mid(17539, 30), texts[size_t(fields[2])].leftJustified(30).toLatin1());
            EXPECT_EQ(record.mid(18599, 1000), texts[size_t(fields[3])].toLatin1());
            EXPECT_EQ(record.mid(1053, 10).trimmed(), "");
            EXPECT_EQ(record.mid(1446, 10), "1000000700");
        }
        delete &w;
    }
}

namespace {

// A progress box stands: a progress dialog exists, shown or not, or a window that is up holds a
// progress bar.
bool progressBoxStands()
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (qobject_cast<QProgressDialog*>(w))
            return true;
        if (qobject_cast<QProgressBar*>(w) && w->window()->isVisible())
            return true;
    }
    return false;
}

// The Cancel of the progress box that is up, if one is.
QPushButton* progressCancel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QProgressBar*>(QString(), Qt::FindDirectChildrenOnly))
            return w->findChild<QPushButton*>("cmdCancel", Qt::FindDirectChildrenOnly);
    return nullptr;
}

} // namespace

// Finish asks everything before the progress box comes up, and takes it down before it says the
// extract is written: no box ever stands over a question.
TEST_P(WizardCommandDb, NoProgressBoxStandsOverAQuestion)
{
    frmExtractWizard& w = openWizard();
    w.show();
    w.cmdNext->click();
    select(w.lstAvailableFields, title("LastName"));
    w.cmdAdd->click();
    int asked = 0;
    std::vector<int> overQuestions; // the questions a box stood over, counted from 1
    prompts->whenAsked([&] {
        ++asked;
        if (progressBoxStands())
            overQuestions.push_back(asked);
    });
    // While the rows are written the box is up.
    bool upWhileWriting = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { upWhileWriting = upWhileWriting || progressBoxStands(); });
    watch.start();
    const QString file = dir.filePath("wizard.txt");
    prompts->answer(ui::Answer::Yes).answerFile(file);
    w.cmdFinish->click();
    watch.stop();
    EXPECT_EQ(prompts->messages().front().text(), "2 records were selected for output. Do you want to proceed?");
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Extraction complete!"));
    EXPECT_EQ(asked, 3); // the count, the file and the end
    EXPECT_EQ(overQuestions, std::vector<int>{});
    EXPECT_TRUE(upWhileWriting);
    EXPECT_TRUE(QFile::exists(file));
    QApplication::processEvents();
    EXPECT_FALSE(progressBoxStands());
}

// Cancel in the box stops the writing: it is said, and the file is not written (an older one
// stays as it was).
TEST_P(WizardCommandDb, ACancelledWriteSaysSoAndLeavesNoFile)
{
    frmExtractWizard& w = openWizard();
    w.show();
    w.cmdNext->click();
    select(w.lstAvailableFields, title("LastName"));
    w.cmdAdd->click();
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (QPushButton* button = progressCancel()) {
            button->click();
            cancel.stop();
        }
    });
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "over an older file" : "a new file");
        const QString file = dir.filePath(older ? "older.txt" : "new.txt");
        if (older) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        prompts->clear();
        prompts->answer(ui::Answer::Yes).answerFile(file);
        if (older)
            prompts->answer(ui::Answer::Yes);
        cancel.start();
        w.cmdFinish->click();
        EXPECT_FALSE(cancel.isActive()) << "the box came up and was cancelled";
        cancel.stop();
        EXPECT_EQ(prompts->lastMessage().text(), "The extract was cancelled. Nothing was written to " + file + ".");
        QFile f(file);
        if (older) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "older");
        } else {
            EXPECT_FALSE(f.exists());
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), older ? 1 : 0) << "no partial file";
    }
}

// A saved delimited definition keeps its delimiter; one saved without it asks for it when run.
TEST_P(WizardCommandDb, ASavedDelimitedExtractKeepsItsDelimiter)
{
    conn().execute("UPDATE PATIENTS SET FirstName = CASE PatientID WHEN 1 THEN 'Ann' ELSE 'Bob' END");
    frmExtractWizard& w = openWizard();
    w.optOutputFormat[3]->setChecked(true);
    w.txtCharacter->setText("|");
    w.cmdNext->click();
    for (const char* field : {"LastName", "FirstName"}) {
        select(w.lstAvailableFields, title(field));
        w.cmdAdd->click();
    }
    w.txtSQL->setPlainText("SELECT Patients.LastName, Patients.FirstName FROM Patients ORDER BY Patients.PatientID");
    prompts->answerInput(QString("Bars"));
    w.mnuSave->trigger();
    delete &w;

    // Opened again: the delimiter is back in its box.
    frmExtractWizard& edit = openWizard();
    const auto saved = edit.saved().Load("Bars");
    ASSERT_TRUE(saved);
    edit.load(*saved, true);
    EXPECT_TRUE(edit.optOutputFormat[3]->isChecked());
    EXPECT_EQ(edit.txtCharacter->text(), "|");
    delete &edit;

    // Run from a fresh wizard.
    const QString file = dir.filePath("bars.txt");
    prompts->answer(ui::Answer::Yes).answerFile(file);
    frmExtractWizard& fresh = openWizard();
    runSaved(fresh, "Bars");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "'Smith'|'Ann'\r\n'Jones'|'Bob'\r\n");
    delete &fresh;

    // Saved before delimiters were kept: asked for when run, never written without one.
    conn().execute("UPDATE ExtractID SET Delimiter = NULL");
    prompts->clear();
    prompts->answerInput(std::nullopt);
    frmExtractWizard& old = openWizard();
    runSaved(old, "Bars");
    ASSERT_EQ(prompts->inputs().size(), 1u);
    EXPECT_EQ(prompts->inputs()[0].request.prompt, QString::fromUtf16(kDelimiterPrompt));
    EXPECT_EQ(prompts->lastMessage().text(), "You must specify a character delimeter");
    EXPECT_TRUE(prompts->fileDialogs().empty());
    const QString tabs = dir.filePath("tabs.txt");
    prompts->answerInput(QString("Tab")).answer(ui::Answer::Yes).answerFile(tabs);
    runSaved(old, "Bars");
    QFile tabbed(tabs);
    ASSERT_TRUE(tabbed.open(QIODevice::ReadOnly));
    EXPECT_EQ(tabbed.readAll(), "'Smith'\t'Ann'\r\n'Jones'\t'Bob'\r\n");
}

// Asking through the program's own prompter, the wizard's Finish and a saved definition's Run ask
// once before writing over an existing file, in the program's words: the file dialog asks nothing
// of its own.
TEST_P(WizardCommandDb, AnExistingFileIsAskedAboutOnce)
{
    // A definition saved first, while the questions are scripted.
    frmExtractWizard& saving = openWizard();
    saving.cmdNext->click();
    select(saving.lstAvailableFields, title("LastName"));
    saving.cmdAdd->click();
    saving.txtSQL->setPlainText("SELECT Patients.LastName FROM Patients ORDER BY Patients.PatientID");
    prompts->answerInput(QString("Names"));
    saving.mnuSave->trigger();
    delete &saving;

    ui::setPrompter(nullptr);
    const QString file = dir.filePath("names.txt");
    const std::pair<const char*, std::function<void(frmExtractWizard&)>> roads[] = {
        {"Finish",
         [&](frmExtractWizard& w) {
             w.cmdNext->click();
             select(w.lstAvailableFields, title("LastName"));
             w.cmdAdd->click();
             w.cmdFinish->click();
         }},
        {"the saved definition's Run", [&](frmExtractWizard& w) { runSaved(w, "Names"); }},
    };
    for (const auto& [road, take] : roads) {
        SCOPED_TRACE(road);
        {
            QFile older(file);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
            older.write("older");
        }
        frmExtractWizard& w = openWizard();
        w.show();
        {
            testsupport::AnswerDialogs answers(file);
            take(w);
            EXPECT_EQ(answers.fileDialogsConfirmingOverwrite().size(), 1u);
            EXPECT_EQ(answers.boxes().filter("already exists"), QStringList{file + " already exists. Overwrite it?"})
                << answers.boxes().join(" | ").toStdString();
        }
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("Smith")); // written over
        delete &w;
    }
}

QUENDLE_DB_TEST(ExtractWizardDb);
QUENDLE_DB_TEST(WizardCommandDb);
QUENDLE_DB_TEST(EveryFieldDb);
