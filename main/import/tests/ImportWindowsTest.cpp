#include "main/import/frmBatchMatch.h"
#include "main/import/frmQndImport.h"
#include "main/import/frmSpecImport.h"
#include "main/import/tests/ImportFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::import;

namespace {

TEST(PrepareImport, RefusalsAndQuestionsBeforeAnyFile)
{
    const std::vector<ProjectEntry> analytic{{1, "Main", 1, true}, {3, "Breast", 1, true}};
    const std::vector<ProjectEntry> mixed{{1, "Main", 1, true}, {7, "Outreach", 2, true}};
    const std::vector<ProjectEntry> nonAnalytic{{1, "Main", 1, false}, {7, "Outreach", 2, true}};
    const std::vector<ProjectEntry> none{{1, "Main", 1, false}};
    struct Case {
        const char* name;
        QStringList files;
        std::vector<ProjectEntry> projects;
        bool match;
        QString cutOff;
        std::vector<ui::Answer> answers;
        bool go;
        QString firstMessage;
    };
    const std::vector<Case> cases = {
        {"no file", {}, analytic, true, "70", {}, false, "Please select a file to import."},
        {"mixed projects", {"f"}, mixed, false, "70", {}, false,
         "Analytical and Non-analytical projects assignment mix is not allowed."},
        {"match with non-analytic", {"f"}, nonAnalytic, true, "70", {}, false,
         "Database match is not allowed with non-analytical project selection."},
        {"no project", {"f"}, none, false, "", {}, false, "You must assign at least one default project"},
        {"empty cut-off", {"f"}, analytic, true, "", {}, false, "You must specify a cut-off score"},
        {"match refused", {"f"}, analytic, true, "70", {ui::Answer::No}, false, "Abstracts will be matched"},
        {"match accepted", {"f"}, analytic, true, "70", {ui::Answer::Yes}, true, "Abstracts will be matched"},
        {"cut-off 0 accepted", {"f"}, analytic, true, "0", {ui::Answer::Yes}, true, "Abstracts will be matched"},
        {"no match, non-analytic", {"f"}, nonAnalytic, false, "", {ui::Answer::Yes}, true,
         "Abstracts will NOT be matched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedPrompter prompts;
        for (auto a : c.answers)
            prompts.answer(a);
        ImportSettings s;
        EXPECT_EQ(PrepareImport(prompts, c.files, c.projects, c.match, c.cutOff, s), c.go);
        ASSERT_FALSE(prompts.messages().empty());
        EXPECT_TRUE(prompts.messages()[0].text().startsWith(c.firstMessage)) << prompts.messages()[0].text().toStdString();
        if (c.go) {
            EXPECT_EQ(s.matchRun, c.match);
            EXPECT_EQ(s.linkage.giPotentialPatientMatch, c.match ? c.cutOff.toInt() : 0);
        }
    }
    std::array<std::int16_t, 21> flags{};
    EXPECT_EQ(ChosenProjectFlags(nonAnalytic, flags), 1);
    EXPECT_EQ(flags[7], -1);
    EXPECT_EQ(flags[1], 0);
}

class ImportWindowsTest : public testkit::ImportReportDb {};

TEST_P(ImportWindowsTest, TheImportWindowImportsItsFilesAndShowsTheCounts)
{
    conn().execute("INSERT INTO tblFnkParameters VALUES (-1, 0, 0, 0, 90, 60, 5, 0)");
    conn().execute("INSERT INTO tblQndParameters VALUES (0, -1, 0)");
    frmQndImport w(conn(), *factory, *layout, layout->Version(), *prompts);
    EXPECT_EQ(w.lstProjects->count(), 3);
    EXPECT_TRUE(w.lstProjects->item(0)->isSelected());
    EXPECT_EQ(w.lstProjects->item(1)->text(), "Breast\t3\t1");
    const auto file = generate(4);
    const QString path = write(file.bytes);
    w.AddFile(path);
    w.AddFile(path);
    ASSERT_EQ(w.lstFiles->count(), 1);
    EXPECT_EQ(prompts->messages().back().text(), path + " is already selected.");
    EXPECT_EQ(w.lblTotal->text(), QString::number(file.records.size()) + " ");
    EXPECT_EQ(w.lblCrLf->text(), " Yes");

    w.chkMatch->setChecked(false);
    w.chkSuppress->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    w.show();
    EXPECT_EQ(w.cmdImport_Click(), 0);
    EXPECT_EQ(w.lblLoaded->text(), QString::number(file.records.size()));
    EXPECT_EQ(w.lblPending->text(), QString::number(file.records.size()));
    EXPECT_EQ(prompts->messages().back().text(), "Selected file(s) were successfully imported into the database.");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(w.cmdImport->isEnabled());
    // The import activity report over the file's log row, without a date range.
    ASSERT_EQ(shown.size(), 1u);
    const report::DataTable& rows = shown[0].dataSource();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, "FileName").toString(), path);
    EXPECT_EQ(rows.value(0, "AbsImported").toInt(), int(file.records.size()));
    EXPECT_EQ(rows.value(0, "pending").toInt(), int(file.records.size()));
    // Opened again after an import without match, the window shows the cut-off 0.
    frmQndImport again(conn(), *factory, *layout, layout->Version(), *prompts);
    EXPECT_EQ(again.txtCutOff->text(), "0");
    // Importing the same list again: the file is gone and counts as failed.
    prompts->answer(ui::Answer::Yes);
    EXPECT_EQ(w.cmdImport_Click(), 1);
    EXPECT_EQ(prompts->messages().back().title(), "Qnd Import");
    // The report is shown after a failed run too, with the path's earlier import included.
    ASSERT_EQ(shown.size(), 2u);
    const report::DataTable& again2 = shown[1].dataSource();
    ASSERT_EQ(again2.rowCount(), 2);
    EXPECT_EQ(again2.value(0, "AbsImported").toInt(), int(file.records.size()));
    EXPECT_EQ(again2.value(1, "AbsImported").toInt(), 0);
    EXPECT_EQ(again2.value(1, "pending").toInt(), 0);
}

TEST_P(ImportWindowsTest, AMatchedImportRefreshesTheScoresOfTheAbstractsWaitingForAPatient)
{
    conn().execute("INSERT INTO tblFnkParameters VALUES (0, 0, 0, 0, 90, 60, 5, 0)"); // no linking at import
    conn().execute("INSERT INTO tblQndParameters VALUES (0, -1, 0)");
    frmQndImport w(conn(), *factory, *layout, layout->Version(), *prompts);
    const auto file = generate(3);
    const int records = int(file.records.size());
    int calls = 0;
    w.adjustSettings = [&](ImportSettings& s) {
        s.match = [&](db::Connection&, const dataobjects::Abstracts&, std::vector<linkage::MatchResult>& out) {
            // Scores 77 while the file imports, 88 once it is in.
            out = {{900, qint16(++calls <= records ? 77 : 88)}};
            return 1;
        };
    };
    w.AddFile(write(file.bytes));
    w.chkSuppress->setChecked(true);
    w.txtCutOff->setText("60");
    prompts->answer(ui::Answer::Yes);
    w.show();
    EXPECT_EQ(w.cmdImport_Click(), 0);
    EXPECT_EQ(calls, 2 * records);
    EXPECT_EQ(count("SELECT * FROM ImportDetail WHERE Score = 88"), records);
    EXPECT_TRUE(w.lblStatus->text().isEmpty());
}

TEST_P(ImportWindowsTest, TheLogButtonOpensTheImportLogAndTheDetailButtonStaysHidden)
{
    frmQndImport w(conn(), *factory, *layout, layout->Version(), *prompts);
    int opened = 0;
    w.showImportLog = [&] { ++opened; };
    w.show();
    EXPECT_EQ(w.cmdLog->text(), "Import &Log ...");
    w.cmdLog->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(w.cmdImpDtl->isVisible());
}

TEST_P(ImportWindowsTest, TheSpecialImportWindowNeedsAProjectAndLogsEachFile)
{
    QTemporaryDir app;
    core::coreState().gstrAppPath = app.path();
    frmSpecImport w(conn(), *factory, *layout, *prompts);
    dataobjects::testkit::GeneratorOptions o;
    o.patients = 3;
    const QString path = write(dataobjects::testkit::generateSpecialFile(*layout, o, 'D').bytes, "d.txt");
    w.AddFile(path);
    EXPECT_EQ(w.lblMsg->text(), "Patient Summary Import");
    w.cmdImport_Click();
    EXPECT_EQ(prompts->messages().back().text(),
              "You must assign abstracts to at least one default project to the special import.");
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);

    w.lstProjects->item(1)->setSelected(true);
    w.cmdImport_Click();
    EXPECT_EQ(prompts->messages().back().text(), "Import complete!");
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE Project3 = -1"), 3);
    QFile log(frmSpecImport::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Started importing " + path + "-"));
    EXPECT_TRUE(lines[1].startsWith("Finished importing " + path + "-"));
}

TEST_P(ImportWindowsTest, TheBatchMatchWindowListsNonAnalyticProjectsOnly)
{
    frmBatchMatch w(conn());
    ASSERT_EQ(w.lstProjects->count(), 1);
    EXPECT_EQ(w.lstProjects->item(0)->text(), "Outreach");
    w.cmdRun->click();
    EXPECT_TRUE(w.lblTotal->text().isEmpty());
}

QUENDLE_DB_TEST(ImportWindowsTest);

} // namespace
