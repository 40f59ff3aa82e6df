#include "main/import/frmBatchMatch.h"
#include "main/import/frmQndImport.h"
#include "main/import/frmSpecImport.h"
#include "main/import/tests/ImportFixture.h"

#include "main/shell/Commands.h"
#include "platform/config/UserSettings.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/db/testkit/TestDatabase.h"
#include "testsupport/KeyboardLists.h"
#include "testsupport/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

using namespace quendle;
using namespace quendle::import;
using dataobjects::testkit::frameRecords;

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
        linkage::linkageSettings().giPotentialPatientMatch = 45;
        EXPECT_EQ(PrepareImport(prompts, c.files, c.projects, c.match, c.cutOff, s), c.go);
        ASSERT_FALSE(prompts.messages().empty());
        EXPECT_TRUE(prompts.messages()[0].text().startsWith(c.firstMessage)) << prompts.messages()[0].text().toStdString();
        if (c.go) {
            EXPECT_EQ(s.matchRun, c.match);
            EXPECT_EQ(s.linkage.giPotentialPatientMatch, c.match ? c.cutOff.toInt() : 0);
        }
        // The program's cut-off changes only when the import goes ahead.
        EXPECT_EQ(linkage::linkageSettings().giPotentialPatientMatch, c.go ? s.linkage.giPotentialPatientMatch : 45);
    }
    linkage::linkageSettings() = {};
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
    w.AddFiles({path});
    w.AddFiles({path});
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
    // The imported file is gone, and so is its entry.
    EXPECT_EQ(w.lstFiles->count(), 0);
    // The same file again: its AbsRefIDs are in the registry, so it counts as failed.
    ASSERT_EQ(write(file.bytes), path);
    w.AddFiles({path});
    ASSERT_EQ(w.lstFiles->count(), 1);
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

    // The warning names the check Quendle offers for an import file: its file-level edits.
    const auto labels = w.findChildren<QLabel*>();
    const auto warning = std::find_if(labels.begin(), labels.end(),
                                      [](QLabel* l) { return l->text().contains("Warning:"); });
    ASSERT_NE(warning, labels.end());
    EXPECT_TRUE((*warning)->text().contains("check the import data for its validity using Quendle's file-level edits."));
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

// The import window as the program opens it: the main window's command with the handler the
// program installs, over the program's state and prompter, answered from the script.
class ProgramImportWindow : public testkit::ImportReportDb {
protected:
    void SetUp() override
    {
        ImportReportDb::SetUp();
        auto& s = core::coreState();
        s.gobjLayout = std::make_shared<dataobjects::NAACCRInfo>(testsupport::deliveredLayout());
        s.gstrNAACCRVersion = layout->Version();
        s.gstrAppPath = home.path();
        config::setUserSettings(std::make_shared<config::UserSettings>(dir.filePath("user.ini")));
        installImportWindows();
    }
    void TearDown() override
    {
        core::MainCommands::clearHandlers();
        config::setUserSettings(nullptr);
        ImportReportDb::TearDown();
    }
    // Runs the import command; drive works the window while it is open, then it is closed. The
    // handler alone, or as the main window runs it (rights, exclusive use taken and given back).
    enum class Run { Handler, MainCommand };
    void runImportCommand(const std::function<void(frmQndImport&)>& drive, Run run = Run::Handler)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<frmQndImport*>(QApplication::activeModalWidget());
            if (!w)
                return;
            opened = true;
            drive(*w);
            w->cmdClose->click();
        });
        if (run == Run::MainCommand)
            core::MainCommands(*prompts).run("cmdImportAbs");
        else
            core::MainCommands::handler("cmdImportAbs")();
        EXPECT_TRUE(opened);
    }
    // AB signed on with every right, as the main window's commands check them.
    void signOnAb()
    {
        conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR, LogonStatus) "
                       "VALUES ('AB', 'Ann Bell', -1, -1, -1, -1, -1, -1)");
        core::coreState().gstrLogonUserID = "AB";
    }
    // Two files of three patient summaries each for the special import, the first changed as given.
    std::pair<QString, QString> twoSpecialFiles(const std::function<void(QByteArray&)>& changeFirst = {})
    {
        dataobjects::testkit::GeneratorOptions o;
        o.patients = 3;
        QByteArray first = dataobjects::testkit::generateSpecialFile(*layout, o, 'D').bytes;
        if (changeFirst)
            changeFirst(first);
        o.seed = 2;
        return {write(first, "first.txt"), write(dataobjects::testkit::generateSpecialFile(*layout, o, 'D').bytes,
                                                 "second.txt")};
    }
    QString logMessage(const QString& file)
    {
        return value("SELECT Message FROM IMPORTLOG WHERE FILENAME = ?", {file}).toString();
    }
    bool wasShown(const QString& text)
    {
        for (const auto& m : prompts->messages())
            if (m.text() == text)
                return true;
        return false;
    }
};

TEST_P(ProgramImportWindow, SeveralFilesAreChosenAtOnceAndEveryLogRowTellsWhatHappened)
{
    // A row left by an import that was killed.
    conn().execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, ABSCOUNT, AUTHID, MATCHRUN, DATEIMPORTED) "
                   "VALUES (1, '/old.txt', 9, 'AB', 0, ?)",
                   {conn().dialect().timestampValue(QDateTime(QDate(2026, 3, 1), QTime(8, 5, 0)))});
    conn().execute("UPDATE BaseIDs SET BaseID = 1 WHERE BaseIDName = 'ImportLog'");
    const auto one = generate(3, 1);
    const QString a = write(one.bytes, "a.txt");
    const QStringList bRecords = renumbered(texts(generate(2, 2)), 500);
    const QString b = write(frameRecords(bRecords, true), "b.txt");
    const QString bad = write("too short", "bad.txt");
    prompts->answerFiles({a, bad, "  " + b + " "}).answerFiles({b});
    prompts->answer(ui::Answer::Yes).answer(ui::Answer::Yes); // no matching: go on; keep a's data
    runImportCommand([&](frmQndImport& w) {
        w.cmdSelect->click();
        ASSERT_EQ(w.lstFiles->count(), 2);
        EXPECT_EQ(w.lstFiles->item(1)->text(), b);
        EXPECT_EQ(w.txtFileName->text(), " " + a + "; " + b);
        w.cmdSelect->click();
        EXPECT_EQ(prompts->messages().back().text(), b + " is already selected.");
        EXPECT_TRUE(w.txtFileName->text().isEmpty());
        ASSERT_TRUE(QFile::remove(b)); // gone before the import
        w.chkMatch->setChecked(false);
        w.cmdImport->click();
    });
    ASSERT_EQ(prompts->fileDialogs().size(), 2u);
    EXPECT_EQ(prompts->fileDialogs()[0].request.title, "Open NAACCR File As");
    EXPECT_EQ(config::userSettings().GetSetting("ImportPath", "ImportFileName"), dir.path());
    EXPECT_EQ(logMessage(a), "Import Complete.");
    EXPECT_EQ(value("SELECT ABSCOUNT FROM IMPORTLOG WHERE FILENAME = ?", {a}).toInt(), int(one.records.size()));
    // The missing file's row keeps the count the window showed for it.
    EXPECT_EQ(logMessage(b), b + " not found. ");
    EXPECT_EQ(value("SELECT ABSCOUNT FROM IMPORTLOG WHERE FILENAME = ?", {b}).toInt(), int(bRecords.size()));
    EXPECT_EQ(logMessage("/old.txt"),
              "Import interrupted: started 03/01/2026 08:05:00, it did not finish and nothing of the file was saved.");
    EXPECT_TRUE(wasShown("Error(s) occurred during import. Please look at the import log table for details."));
}

// The cut-off typed for a matched import becomes the program's, and the detail rows of earlier
// files keep the scores they were imported with.
TEST_P(ProgramImportWindow, AMatchedImportSetsTheProgramsCutOffAndLeavesEarlierScoresAlone)
{
    // The same person twice: first left pending for its facility sequence, then as a new case.
    const QString newCase = setField(newCaseRecord(), "AbsRefID", "501");
    const QString pending = setField(setField(newCase, "AbsRefID", "502"), "SeqNumHosp", "01");
    const QString first = write(frameRecords({pending}, true), "one.txt");
    const QString second = write(frameRecords({newCase}, true), "two.txt");
    prompts->answerFiles({first, second}).answer(ui::Answer::Yes);
    runImportCommand([&](frmQndImport& w) {
        w.cmdSelect->click();
        w.chkSuppress->setChecked(true);
        w.txtCutOff->setText("37");
        w.cmdImport->click();
    });
    ASSERT_EQ(logMessage(first), "Import Complete.");
    ASSERT_EQ(logMessage(second), "Import Complete.");
    ASSERT_EQ(count("SELECT * FROM PATIENTS"), 1);
    EXPECT_EQ(value("SELECT Status2 FROM ABSTRACTS WHERE AbsRefID = 502").toInt(), 1);
    // Matched now, the pending abstract finds the new case; its detail row keeps the score it was
    // imported with.
    std::vector<linkage::MatchingParameter> parameters;
    linkage::readMatchingParameters(conn(), parameters);
    linkage::LocalMatcher matcher(parameters);
    matcher.setPotentialMatchScore(37);
    const auto candidates = matcher.match(conn(), linkage::fieldsOf(*factory->GetAbstracts(502, -1, -1)));
    ASSERT_FALSE(candidates.empty());
    EXPECT_GE(candidates[0].Score, 37);
    EXPECT_EQ(value("SELECT Score FROM ImportDetail WHERE AbsRefID = 502").toInt(), 0);
    EXPECT_EQ(linkage::linkageSettings().giPotentialPatientMatch, 37);
    prompts->clear();
    runImportCommand([&](frmQndImport& w) { EXPECT_EQ(w.txtCutOff->text(), "37"); });
}

// A file refused midway is undone whole, and so is one whose data the user does not keep: the
// window's counters then read 0 and its status line says that nothing of the file was saved.
TEST_P(ProgramImportWindow, AfterAWholeFileUndoTheCountersReadZero)
{
    QStringList good = texts(generate(3));
    ASSERT_GE(good.size(), 3);
    good = renumbered(good.mid(0, 3), 101);
    const QString fourth = setField(good[0], "AbsRefID", "104");
    struct Case {
        const char* name;
        QString last; // the fourth record
        bool keep;    // the answer to "... Save imported data to the database?" (asked unsuppressed)
        QString status;
    } cases[] = {
        {"a duplicate AbsRefID", setField(fourth, "AbsRefID", "101"), true,
         "Import aborted due to errors. Nothing of the file was saved."},
        {"a NUL byte", fourth.chopped(1) + QChar(0), true,
         "Import aborted due to errors. Nothing of the file was saved."},
        {"a bad AbsRefID", setField(fourth, "AbsRefID", "12AB"), true,
         "Import aborted due to errors. Nothing of the file was saved."},
        {"a zero AbsRefID", setField(fourth, "AbsRefID", "0"), true,
         "Import aborted due to errors. Nothing of the file was saved."},
        {"the user's No to saving", fourth, false, "Import cancelled by user. Nothing of the file was saved."},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        const QString path = write(frameRecords(good + QStringList{c.last}, true), QString("undone%1.txt").arg(++k));
        prompts->answerFiles({path}).answer(ui::Answer::Yes); // no matching: go on
        if (!c.keep)
            prompts->answer(ui::Answer::No);
        runImportCommand([&](frmQndImport& w) {
            w.cmdSelect->click();
            w.chkMatch->setChecked(false);
            w.chkSuppress->setChecked(c.keep); // the question is asked only unsuppressed
            w.cmdImport->click();
            for (QLabel* counter :
                 {w.lblCurrent, w.lblLoaded, w.lblNewCases, w.lblNewTumors, w.lblNewFacility, w.lblPending})
                EXPECT_EQ(counter->text(), "0");
            EXPECT_EQ(w.pnlStatus->value(), 0);
            EXPECT_EQ(w.lblStatus->text(), c.status);
        });
        if (c.keep) {
            EXPECT_TRUE(logMessage(path).endsWith("Record Number:  4")) << logMessage(path).toStdString();
        }
        EXPECT_EQ(count("SELECT * FROM ABSTRACTS"), 0);
        EXPECT_TRUE(QFile::exists(path));
    }
}

namespace {
// The six running figures of the import window, top to bottom.
QStringList figuresOf(const frmQndImport& w)
{
    QStringList out;
    for (const QLabel* l : {w.lblCurrent, w.lblLoaded, w.lblNewCases, w.lblNewTumors, w.lblNewFacility, w.lblPending})
        out << l->text();
    return out;
}
} // namespace

// The figures beside a file are that file's own: choosing a new file empties every one of them,
// and the import of each file starts them all at 0, also where the file is refused at its first
// record.
TEST_P(ProgramImportWindow, EveryCounterOfANewFileStartsAtZero)
{
    // Every matched abstract is filed by the linkage run as a new tumour of a new facility.
    setImportLinkageRun([](dataobjects::Abstracts& a, ImportCounters& c, bool) {
        a.SetField("Status1", QString::number(dataobjects::kStatusFiledNewFacility));
        ++c.NewTumors;
        ++c.NewFacilities;
    });
    const QStringList good = renumbered(texts(generate(3)).mid(0, 3), 101);
    ASSERT_EQ(good.size(), 3);
    const QString first = write(frameRecords(good, true), "first.txt");
    const QStringList later = renumbered(good, 201);
    const QString refused =
        write(frameRecords({setField(later[0], "AbsRefID", "12AB"), later[1], later[2]}, true), "refused.txt");
    const QStringList empty(6, QString());
    const QStringList zeros(6, QStringLiteral("0"));
    // The figures at each question, with the number of messages shown before it.
    std::vector<std::pair<std::size_t, QStringList>> asked;
    prompts->answerFiles({first}).answerFiles({refused});
    prompts->answer(ui::Answer::Yes).answer(ui::Answer::Yes); // matching: go on; keep first's data
    prompts->answer(ui::Answer::Yes);                         // matching: go on
    runImportCommand([&](frmQndImport& w) {
        w.adjustSettings = [](ImportSettings& s) {
            s.linkage.gblnLinkDuringImport = true;
            s.linkage.giSurePatientMatch = 90;
            s.match = [](db::Connection&, const dataobjects::Abstracts&, std::vector<linkage::MatchResult>& r) {
                r = {{5, 99}};
                return 1;
            };
        };
        w.cmdSelect->click();
        w.cmdImport->click();
        EXPECT_EQ(figuresOf(w), (QStringList{"3", "3", "0", "3", "3", "3"}));

        w.cmdSelect->click();
        EXPECT_EQ(figuresOf(w), empty);
        prompts->whenAsked([&] { asked.emplace_back(prompts->messages().size(), figuresOf(w)); });
        w.cmdImport->click();
        prompts->whenAsked({});
        EXPECT_EQ(figuresOf(w), zeros);
    });
    ASSERT_EQ(logMessage(first), "Import Complete.");
    const auto& shown = prompts->messages();
    const auto failure = std::find_if(
        shown.begin(), shown.end(), [](const auto& m) { return m.text().startsWith("Import aborted due to errors."); });
    ASSERT_NE(failure, shown.end());
    EXPECT_TRUE(failure->text().endsWith("Record Number:  1")) << failure->text().toStdString();
    const auto at = std::find_if(asked.begin(), asked.end(),
                                 [&](const auto& a) { return a.first == std::size_t(failure - shown.begin()); });
    ASSERT_NE(at, asked.end());
    EXPECT_EQ(at->second, zeros);
}

// After an import the file list holds the files that are there, whatever became of each: an
// imported file has been removed, and so has its entry.
TEST_P(ProgramImportWindow, AfterAnImportTheListShowsTheFilesThatAreThere)
{
    const QStringList records = texts(generate(3)).mid(0, 2);
    ASSERT_EQ(records.size(), 2);
    const QString imported = write(frameRecords(renumbered(records, 101), true), "imported.txt");
    const QString missing = write(frameRecords(renumbered(records, 201), true), "missing.txt");
    const QStringList third = renumbered(records, 301);
    const QString failed = write(frameRecords({setField(third[0], "AbsRefID", "12AB"), third[1]}, true), "failed.txt");
    const QString declined = write(frameRecords(renumbered(records, 401), true), "declined.txt");
    prompts->answerFiles({imported, missing, failed, declined});
    prompts->answer(ui::Answer::Yes); // no matching: go on
    prompts->answer(ui::Answer::Yes); // keep imported's data
    prompts->answer(ui::Answer::Yes); // go on after missing
    prompts->answer(ui::Answer::Yes); // go on after failed
    prompts->answer(ui::Answer::No);  // do not keep declined's data
    runImportCommand([&](frmQndImport& w) {
        w.cmdSelect->click();
        ASSERT_EQ(w.lstFiles->count(), 4);
        ASSERT_TRUE(QFile::remove(missing));
        w.chkMatch->setChecked(false);
        w.cmdImport->click();
        QStringList listed;
        for (int i = 0; i < w.lstFiles->count(); ++i)
            listed << w.lstFiles->item(i)->text();
        EXPECT_EQ(listed, (QStringList{failed, declined}));
        // Each entry left is a file that can be chosen.
        const std::size_t before = prompts->messages().size();
        for (int i = 0; i < w.lstFiles->count(); ++i) {
            w.lstFiles->setCurrentRow(i);
            emit w.lstFiles->itemClicked(w.lstFiles->item(i));
            EXPECT_EQ(w.txtFileName->text(), listed[i]);
        }
        EXPECT_EQ(prompts->messages().size(), before);
    });
    EXPECT_EQ(logMessage(imported), "Import Complete.");
    EXPECT_EQ(logMessage(missing), missing + " not found. ");
    EXPECT_TRUE(logMessage(failed).startsWith("Import aborted due to errors."));
    EXPECT_EQ(logMessage(declined), "Import cancelled by user.");
    EXPECT_FALSE(QFile::exists(imported));
    EXPECT_TRUE(QFile::exists(failed));
    EXPECT_TRUE(QFile::exists(declined));
}

// A file moved to in the list with the keys is shown with its facts, as a click shows it.
TEST_P(ProgramImportWindow, TheFileListFollowsTheKeyboard)
{
    const QStringList records = texts(generate(3)).mid(0, 2);
    ASSERT_EQ(records.size(), 2);
    const QString one = write(frameRecords(renumbered(records.mid(0, 1), 101), true), "one.txt");
    const QString two = write(frameRecords(renumbered(records, 201), true), "two.txt");
    prompts->answerFiles({one, two});
    runImportCommand([&](frmQndImport& w) {
        w.cmdSelect->click();
        ASSERT_EQ(w.lstFiles->count(), 2);
        ASSERT_TRUE(testsupport::focusList(&w, w.lstFiles));
        ASSERT_EQ(w.lstFiles->currentRow(), -1);
        // The first key into the list chooses its first file.
        const struct {
            Qt::Key key;
            const QString& file;
            const char* total;
        } steps[] = {{Qt::Key_Down, one, "1 "}, {Qt::Key_End, two, "2 "}, {Qt::Key_Home, one, "1 "}};
        for (const auto& step : steps) {
            QTest::keyClick(w.lstFiles, step.key);
            EXPECT_EQ(w.txtFileName->text(), step.file);
            EXPECT_EQ(w.lblTotal->text(), step.total);
        }
    });
}

// The data of a file stands once it is committed: a log row that cannot be written then is said
// as the window says its own errors, and the file counts as imported.
TEST_P(ProgramImportWindow, ALogWriteFailingAfterTheCommitIsReportedAndTheFileCountsAsImported)
{
    const auto file = generate(2);
    const QString path = write(file.bytes);
    // The user's answers set the stage: the file cannot be removed after the commit, nor the
    // warning about it logged.
    struct Stage : ui::ScriptedPrompter {
        std::function<void(const QString&)> onMessage;
        ui::Answer showMessage(const ui::MessageRequest& r) override
        {
            onMessage(r.text);
            return ScriptedPrompter::showMessage(r);
        }
    };
    auto stage = std::make_shared<Stage>();
    stage->onMessage = [&](const QString& text) {
        if (text.startsWith("Data from " + path + " is ready")) {
            QFile::remove(path);
            QDir().mkpath(path);
        } else if (text.contains("could not be removed")) {
            conn().execute("ALTER TABLE IMPORTLOG RENAME TO IMPORTLOG_AWAY");
        } else if (text.startsWith("Source: cmdImport_Click")) {
            conn().execute("ALTER TABLE IMPORTLOG_AWAY RENAME TO IMPORTLOG");
        }
    };
    ui::setPrompter(stage);
    stage->answerFiles({path}).answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    runImportCommand([&](frmQndImport& w) {
        w.cmdSelect->click();
        w.chkMatch->setChecked(false);
        w.cmdImport->click();
    });
    std::vector<QString> texts;
    for (const auto& m : stage->messages())
        texts.push_back(m.text());
    ASSERT_GE(texts.size(), 3u);
    const auto source = std::find_if(texts.begin(), texts.end(),
                                     [](const QString& t) { return t.startsWith("Source: cmdImport_Click\r\n"); });
    ASSERT_NE(source, texts.end());
    EXPECT_EQ(stage->messages()[size_t(source - texts.begin())].title(), "Quendle");
    EXPECT_EQ(texts.back(), "Selected file(s) were successfully imported into the database.");
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS"), qint64(file.records.size()));
    EXPECT_EQ(logMessage(path), "Import Complete.");
    ASSERT_EQ(shown.size(), 1u); // the activity report, after all
}

// The import window open when the server stops, opened and closed by the program's command: however
// the window meets the loss (its Import at the start or cut short midway, its Import Log, or only
// the command giving the exclusive use back after its closing), the lost connection is said once,
// plainly, over the command. The exclusive use it could not give back is given back by the first
// statement that reaches the server again.
TEST_P(ProgramImportWindow, AServerThatStopsWhileTheWindowIsOpenIsSaidOnce)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server";
    signOnAb();
    const QString path = write(generate(2).bytes);
    std::optional<db::testkit::ServerOutOfReach> down;
    const auto serverStops = [&] { down.emplace(conn()); };
    const auto importTheFile = [&](frmQndImport& w) {
        w.AddFiles({path});
        w.lstProjects->item(0)->setSelected(true);
        w.chkMatch->setChecked(false);
        prompts->answer(ui::Answer::Yes); // no matching: go on
        w.cmdImport->click();
    };
    struct Road {
        const char* name;
        std::function<void(frmQndImport&)> meetTheLoss;
    };
    const Road roads[] = {
        {"only the closing", [&](frmQndImport&) { serverStops(); }},
        {"the import log",
         [&](frmQndImport& w) {
             serverStops();
             w.cmdLog->click();
         }},
        {"the import, at its start",
         [&](frmQndImport& w) {
             serverStops();
             importTheFile(w);
         }},
        {"the import, cut short midway",
         [&](frmQndImport& w) {
             w.adjustSettings = [&](ImportSettings&) { serverStops(); };
             importTheFile(w);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        prompts->clear();
        runImportCommand(road.meetTheLoss, Run::MainCommand);
        const QStringList texts = core::testing::messageTexts(*prompts);
        EXPECT_EQ(texts.count(db::connectionLostText()), 1) << texts.join(" | ").toStdString();
        for (const QString& text : texts)
            EXPECT_TRUE(text == db::connectionLostText() || !text.contains("connection to the registry database"))
                << text.toStdString();
        down.reset();
        EXPECT_EQ(value("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'AB'").toInt(), 0);
        EXPECT_FALSE(conn().workWaitsForServer());
        EXPECT_TRUE(QFile::exists(path));
    }
}

// The server stops as Administration > Special Import begins on two files: the lost connection is
// said once over the command, in one box that says nothing of the first file was imported and the
// second was not begun; no box says the import is complete, and the log says what happened. The
// exclusive use it could not give back is given back once the server answers.
TEST_P(ProgramImportWindow, AServerLostDuringTheSpecialImportIsSaidOnceAndNothingIsCalledComplete)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server";
    signOnAb();
    const auto files = twoSpecialFiles();
    const QString& first = files.first;
    const QString& second = files.second;
    std::optional<db::testkit::ServerOutOfReach> down;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmSpecImport*>(QApplication::activeModalWidget());
        if (!w)
            return;
        opened = true;
        w->AddFile(first);
        w->AddFile(second);
        w->lstProjects->item(0)->setSelected(true);
        QObject::connect(w->pnlStatus, &QProgressBar::valueChanged, [&] {
            if (!down)
                down.emplace(conn());
        });
        w->cmdImport->click();
        w->reject();
    });
    core::MainCommands(*prompts).run("mnuSpecImport");
    EXPECT_TRUE(opened);
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              QStringList{db::connectionLostText() + "\r\n\r\nNothing of " + first +
                          " was imported. The files after it were not begun."});
    down.reset();
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);
    EXPECT_EQ(value("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'AB'").toInt(), 0);
    QFile log(frmSpecImport::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[0].startsWith("Started importing " + first + "-"));
    EXPECT_TRUE(lines[1].startsWith("Lost the connection to the registry database importing " + first + "-"));
    EXPECT_TRUE(lines[1].endsWith(". Nothing of this file was imported."));
}

// A file that fails (a record without a patient number) is said in its own box; the file after it is
// imported, and the last box names the file of which nothing was imported instead of calling the
// import complete.
TEST_P(ProgramImportWindow, TheSpecialImportIsCalledCompleteOnlyWhenEveryFileWasImported)
{
    signOnAb();
    // The first file's first record has no patient number.
    const auto files = twoSpecialFiles([](QByteArray& bytes) { bytes.replace(1, 8, "NOTANUMB"); });
    const QString& first = files.first;
    const QString& second = files.second;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmSpecImport*>(QApplication::activeModalWidget());
        if (!w)
            return;
        w->AddFile(first);
        w->AddFile(second);
        w->lstProjects->item(0)->setSelected(true);
        w->cmdImport->click();
        w->reject();
    });
    core::MainCommands(*prompts).run("mnuSpecImport");
    const QStringList texts = core::testing::messageTexts(*prompts);
    ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Error occurred while importing data. Nothing of this file was imported"));
    EXPECT_EQ(texts[1], "Import finished with errors. Nothing of these files was imported:\r\n" + first);
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), 3);
}

QUENDLE_DB_TEST(ProgramImportWindow);

} // namespace
