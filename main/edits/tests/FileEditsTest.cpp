/*
 * Tests the file-level batch edits from end to end. CheckNaaccrFile checks an input file's
 * records, BuildEditsConfig fills the marked template lines, and EditsBatch launches a separate
 * runner process and waits until the runner removes the WAIT.DOS flag file to signal its end. The
 * tests also cover BatchRunnerMain's refusals, report printing, and the frmEdits window driving
 * all of these steps. The FileEdits fixture makes a temporary home with EDITS and EXPORTS folders
 * and resets core and edit state to the demo metafile, main layout and "Codes and Dates" set.
 * runOurRunner follows the order the run needs: input file, template, configuration, start, wait,
 * then read the report. Small shell scripts stand in for the runner to produce failures, hangs and
 * cancels.
 */
#include "main/edits/testkit/EditsTestSupport.h"

#include "main/core/ActionGuard.h"
#include "main/core/TerminationSignals.h"
#include "main/edits/BatchEditsRun.h"
#include "main/edits/FileEdits.h"
#include "main/edits/frmEdits.h"
#include "main/edits/tests/ManyMessagesMetafile.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/error/AppError.h"
#include "platform/print/PrinterSurface.h"
#include "platform/print/RecordingPrintSurface.h"
#include "testsupport/FileModes.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <csignal>

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;

namespace {

const QString kRunner = QStringLiteral(QUENDLE_BATCH_RUNNER);
const QString kCodesAndDates = QStringLiteral("Quendle Demo - Codes and Dates");

// A missing file reads as "<missing>", so a comparison fails visibly instead of matching an empty
// report.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Permissions are only set when some are given; otherwise the file keeps the mode it was created
// with.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (permissions)
        f.setPermissions(permissions);
}

class FileEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath("EDITS");
        QDir(home.path()).mkpath("EXPORTS");
        core::resetCoreState();
        resetEditState();
        core::CoreState& core = core::coreState();
        core.gstrAppPath = home.path();
        core.gobjLayout = sharedDeliveredLayout();
        core.gstrEditsMetafile = kDemoMetafile;
        core.gstrEditsLayout = kMainLayout;
        editState().gstrEditSetName = kCodesAndDates;
    }
    void TearDown() override
    {
        resetEditState();
        core::resetCoreState();
    }
    QString edits(const QString& name = {}) const { return QDir(home.path()).filePath("EDITS/" + name); }
    QString at(const QString& name) const { return QDir(home.path()).filePath(name); }
    // Records of a type, each its type's length, blank after the type letter.
    QByteArray records(char type, int count, int kind, const char* end = "\r\n") const
    {
        // Each record is the type letter plus length - 1 spaces and then the line end, so with CR
        // LF a line is the length plus 2 bytes.
        const int length = sharedDeliveredLayout()->RecordLength(kind);
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += type + QByteArray(length - 1, ' ') + end;
        return out;
    }
    // Our runner over `file` through the file-level configuration; the report it wrote.
    QByteArray runOurRunner(const QByteArray& file, const QString& metafile = kDemoMetafile,
                            const QString& layout = kMainLayout, const QString& editSet = kCodesAndDates)
    {
        writeFile(at("EXPORTS/in.txt"), file);
        EnsureEditsTemplate(edits(), metafile, layout, editSet, 0);
        // The runner is always given record length 1 (type A), whatever type the file holds.
        BuildEditsConfig(edits(), at("EXPORTS/in.txt"), at("report.txt"), sharedDeliveredLayout()->RecordLength(1));
        EditsBatch batch;
        batch.setPollInterval(20);
        QString error;
        // Start takes the command, the working folder and the flag path; the flag must be gone
        // once the run ends as Done.
        if (!batch.start({kRunner, {edits()}}, home.path(), edits("WAIT.DOS"), &error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        EXPECT_EQ(batch.waitForEnd(), EditsBatch::Outcome::Done) << batch.detail().toStdString();
        EXPECT_FALSE(QFile::exists(edits("WAIT.DOS")));
        return readAll(at("report.txt"));
    }
    // A script standing in for the runner.
    process::Command script(const QByteArray& body)
    {
        // The script is executable by its owner only, and the command passes the EDITS folder as
        // $1, which the flag-removing case relies on.
        const QString path = at("runner.sh");
        writeFile(path, "#!/bin/sh\n" + body + "\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return {path, {edits()}};
    }
    QTemporaryDir home;
    ui::ScriptedPrompter prompter;
};

TEST_F(FileEdits, TheFileCheckTakesEachTypesOwnLength)
{
    const auto& layout = *sharedDeliveredLayout();
    const int a = layout.RecordLength(1);
    const struct {
        QByteArray bytes;
        bool ok;
        const char* type;
        qint64 total;
        const char* message; // after the path
    } cases[] = {
        {records('A', 3, 1), true, "A", 3, ""},
        {records('c', 2, 2), true, "C", 2, ""},
        {records('I', 1, 3), true, "I", 1, ""},
        {records('A', 1, 1, "\n"), false, "", 0, " does not contain Carraige Return Line Feed characters."},
        {records('A', 2, 1) + "A", false, "", 0, " has wrong length for record size."},
        {records('X', 1, 1), false, "", 0, " does not identify a valid NAACCR record type (A,I, or C)."},
        // A C file read with the length of A has no CR LF where A's record ends.
        {"C" + QByteArray(a - 1, ' ') + "  \r\n", false, "", 0,
         " does not contain Carraige Return Line Feed characters."},
    };
    // n is increased as the path is made, so file0 is reported as case 1.
    int n = 0;
    for (const auto& c : cases) {
        const QString path = at(QString("file%1.txt").arg(n++));
        writeFile(path, c.bytes);
        const NaaccrFileCheck check = CheckNaaccrFile(path, layout);
        EXPECT_EQ(check.ok, c.ok) << n;
        EXPECT_EQ(check.type, c.type) << n;
        EXPECT_EQ(check.total, c.total) << n;
        if (!c.ok) {
            EXPECT_EQ(check.message, path + c.message + QString("  Ulv EDITS run terminated.")) << n;
        }
    }
    // An unopenable file gives a message without the path prefix pattern or the suffix.
    EXPECT_EQ(CheckNaaccrFile(at("none.txt"), layout).message, "Unable to open " + at("none.txt") + ".");
}

TEST_F(FileEdits, TheConfigurationFillsTheMarkedTemplateLines)
{
    // The template's markers sit at the start of a line: '>' gets the quoted input path, '<' gets
    // the record length and '!' gets the quoted report path. "PLAIN>" stays as it is because its
    // marker is at the end. Every line comes out ending in CR LF, whether it was read with LF or
    // CR LF.
    writeFile(edits("GENERIC.BCF"), "; note\n>INPUT=\r\n<LEN \n!REPORT=\nPLAIN>\n");
    BuildEditsConfig(edits(), "/data/in file.txt", "/data/report.txt", 1024);
    EXPECT_EQ(readAll(edits("GENERIC.CFG")),
              "; note\r\nINPUT='/data/in file.txt'\r\nLEN 1024\r\nREPORT='/data/report.txt'\r\nPLAIN>\r\n");

    // Without a template the failure is reported and the earlier configuration stays.
    QFile::remove(edits("GENERIC.BCF"));
    // A missing template throws, and the configuration written earlier is left unchanged.
    EXPECT_THROW(BuildEditsConfig(edits(), "x", "y", 1), AppError);
    EXPECT_TRUE(readAll(edits("GENERIC.CFG")).startsWith("; note"));
}

TEST_F(FileEdits, OurRunnerEditsTheFileAndSignalsItsEnd)
{
    QByteArray report;
    {
        // The umask is only changed for the run and is restored when this scope ends, before the
        // report's mode is read.
        const testsupport::UsualUmask umask; // the runner inherits it
        report = runOurRunner(records('A', 3, 1));
    }
    EXPECT_EQ(testsupport::modeOf(at("report.txt")), 0600u); // it quotes the records
    EXPECT_TRUE(report.contains("Edit set:   Quendle Demo - Codes and Dates\r\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("Records edited:        3\r\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("Record 1  [")) << report.toStdString();
}

// A file longer than the runner reads at once, its last line ended or not, or followed by an empty one.
TEST_F(FileEdits, OurRunnerEditsEveryRecordOfALongFile)
{
    const QByteArray whole = records('A', 80, 1);
    // 80 records of type A exceed 1 << 20 = 1,048,576 bytes.
    ASSERT_GT(whole.size(), 1 << 20);
    // The variants are the whole file, the file with its last CR LF removed, and the file with an
    // extra empty line; each must give exactly 80 records and no 81st.
    for (const QByteArray& file : {whole, whole.chopped(2), whole + "\r\n"}) {
        const QByteArray report = runOurRunner(file);
        EXPECT_TRUE(report.contains("Records edited:        80\r\n")) << file.size();
        EXPECT_TRUE(report.contains("\r\nRecord 80  [")) << file.size();
        EXPECT_FALSE(report.contains("Record 81")) << file.size();
    }
}

// The engine keeps 400 messages of a record and counts the rest: the runner lists those kept,
// reports the full count and goes on with the next record.
TEST_F(FileEdits, OurRunnerReportsARecordWithMoreMessagesThanTheEngineKeeps)
{
    const QString metafile = at("many.rmf");
    // Each record raises 450 messages. The runner lists 399 "Saved once more" lines plus the
    // engine's maximum-exceeded line, which makes the 400 kept. The totals still count 2 × 450 =
    // 900, not 800.
    writeManyMessagesMetafile(metafile, 450);
    const QByteArray report = runOurRunner(records('A', 2, 1), metafile, kManyMessagesLayout, kManyMessagesSet);
    const std::string shown = report.left(600).toStdString();
    for (const QByteArray record : {"1", "2"}) {
        const QByteArray line = "Record " + record + "  [E] SAVES MANY: Saved once more\r\n";
        EXPECT_EQ(report.count(line), 399) << shown;
        EXPECT_EQ(report.count("Record " + record +
                               "  [M] SAVES MANY: Edit Engine Message: MAXIMUM OF 399 ERRORS "
                               "PER RECORD EXCEEDED.\r\n"),
                  1)
            << shown;
        EXPECT_EQ(report.count("Record " + record + "  450 messages in all; the edits engine keeps the first 400.\r\n"),
                  1)
            << shown;
    }
    EXPECT_TRUE(report.endsWith("Records edited:        2\r\nRecords with messages: 2\r\n"
                                "Messages:              900\r\n"))
        << report.right(200).toStdString();
}

TEST_F(FileEdits, ARunnerThatFailsOrNeverEndsIsReportedNotPassedOff)
{
    // Only the runner that never ends meets the short time limit; the others have one no busy
    // machine reaches.
    constexpr int kLong = 10 * 60'000;
    const struct {
        QByteArray body;
        EditsBatch::Outcome outcome;
        const char* detail;
        int timeLimitMs;
    } cases[] = {
        {"echo broken; exit 3", EditsBatch::Outcome::Failed, "status 3", kLong},
        {"exit 0", EditsBatch::Outcome::Failed, "without signalling its end", kLong},
        {"exec sleep 30", EditsBatch::Outcome::TimedOut, "0.3", 300},
        {"rm \"$1/WAIT.DOS\"; exit 0", EditsBatch::Outcome::Done, "", kLong},
    };
    for (const auto& c : cases) {
        EditsBatch batch;
        batch.setPollInterval(20);
        batch.setTimeLimit(c.timeLimitMs);
        QString error;
        ASSERT_TRUE(batch.start(script(c.body), home.path(), edits("WAIT.DOS"), &error)) << error.toStdString();
        if (c.outcome == EditsBatch::Outcome::TimedOut) {
            // While the run is in progress, the flag file holds "OPEN\r\n".
            EXPECT_EQ(readAll(edits("WAIT.DOS")), "OPEN\r\n");
        }
        EXPECT_EQ(batch.waitForEnd(), c.outcome) << c.body.constData();
        EXPECT_TRUE(batch.detail().contains(c.detail)) << batch.detail().toStdString();
        // The flag is gone after every outcome, including failure and time-out.
        EXPECT_FALSE(QFile::exists(edits("WAIT.DOS")));
    }
    EXPECT_EQ(BatchFailureText(EditsBatch::Outcome::TimedOut, "0.3"),
              "The batch edits did not finish within 0.3 seconds and was stopped.  No report was made.");
    EditsBatch batch;
    QString error;
    // A runner path that does not exist fails at start, with the reason in the error text.
    EXPECT_FALSE(batch.start({at("no-such-runner"), {}}, home.path(), edits("WAIT.DOS"), &error));
    EXPECT_TRUE(error.startsWith("Unable to start ")) << error.toStdString();
}

// A termination of the program (a log-out, a shut-down) stops a run being waited on at the next
// look, as Cancel does: the runner is stopped, no flag is left and the program's ending is not
// held up by it.
TEST_F(FileEdits, ATerminationStopsARunAsCancelDoes)
{
    // The handlers must be in place before the raise, since an unhandled SIGTERM would end the
    // test process itself.
    core::TerminationSignals termination;
    EditsBatch batch;
    batch.setPollInterval(20);
    batch.setTimeLimit(10 * 60'000);
    QString error;
    ASSERT_TRUE(batch.start(script("exec sleep 30"), home.path(), edits("WAIT.DOS"), &error)) << error.toStdString();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(batch.waitForEnd(), EditsBatch::Outcome::Cancelled);
    // The script sleeps 30 seconds, so an end within 20 seconds shows the run was stopped and not
    // waited out.
    EXPECT_LT(waited.elapsed(), 20'000) << "the run was waited out";
    EXPECT_FALSE(QFile::exists(edits("WAIT.DOS")));
    EXPECT_FALSE(core::LongJobGuard::running());
}

TEST_F(FileEdits, TheRunnerRefusesAConfigurationItCannotUse)
{
    QString errors;
    // With no folder argument the result is 2. An unreadable configuration gives 1, and so does
    // one that lacks RECORDLENGTH.
    EXPECT_EQ(BatchRunnerMain({"runner"}, &errors), 2);
    EXPECT_EQ(BatchRunnerMain({"runner", edits()}, &errors), 1);
    EXPECT_TRUE(errors.startsWith("Unable to read ")) << errors.toStdString();
    writeFile(edits("GENERIC.CFG"), "METAFILE='x'\r\nLAYOUT=L\r\nEDITSET=S\r\nINPUT='in'\r\nREPORT='r'\r\n");
    EXPECT_EQ(BatchRunnerMain({"runner", edits()}, &errors), 1);
    EXPECT_TRUE(errors.endsWith("gives no RECORDLENGTH.")) << errors.toStdString();
}

TEST_F(FileEdits, APrintedReportStartsEachPageWithTwoBlankLines)
{
    QByteArray report;
    for (int i = 1; i <= 61; ++i)
        report += "line " + QByteArray::number(i) + "\r\n";
    writeFile(at("report.txt"), report);
    print::RecordingPrintSurface printer;
    std::vector<int> shown;
    ASSERT_TRUE(PrintReportFile(prompter, printer, at("report.txt"), [&](int p) { shown.push_back(p); }));
    ASSERT_EQ(printer.jobs().size(), 1u);
    const auto& pages = printer.jobs()[0].pages;
    ASSERT_EQ(pages.size(), 2u);
    const QStringList first = pages[0].texts(), second = pages[1].texts();
    ASSERT_EQ(first.size(), 62);
    EXPECT_EQ(first[0], "");
    EXPECT_EQ(first[1], "");
    EXPECT_EQ(first[2], "line 1");
    EXPECT_EQ(first[61], "line 60");
    EXPECT_EQ(second, QStringList({"", "", "line 61"}));
    EXPECT_EQ(pages[0].lines[2].pieces[0].font.name, "Courier New");
    EXPECT_EQ(pages[0].lines[2].pieces[0].font.size, 10);
    EXPECT_EQ(printer.jobPapers()[0], QPageSize::Letter);
    // The progress callback's last value is 100.
    EXPECT_EQ(shown.back(), 100);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(FileEdits, PrintingRefusesWhatItCannotPrint)
{
    writeFile(at("empty.txt"), "");
    writeFile(at("report.txt"), "a\r\nb\r\nc\r\n");
    print::RecordingPrintSurface printer;
    const struct {
        QString path;
        const char* text;
        const char* title;
    } cases[] = {
        {"", "Please specify a report file first.", "Print Report File"},
        {at("missing.txt"), "Unable to locate report file.", "Print Report File"},
        {at("empty.txt"), "Nothing to print.  Print cancelled.", "Print Report File"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PrintReportFile(prompter, printer, c.path));
        EXPECT_EQ(prompter.lastMessage().text(), c.text);
        EXPECT_EQ(prompter.lastMessage().title(), c.title);
    }
    // A surface with an empty name counts as having no printer: the run is refused before any job
    // is started or aborted.
    print::RecordingPrintSurface none{QString()};
    EXPECT_FALSE(PrintReportFile(prompter, none, at("report.txt")));
    EXPECT_EQ(prompter.lastMessage().text(), print::noPrinterMessage());
    EXPECT_TRUE(none.jobs().empty() && none.abortedJobs().empty());
    // A failure after the first text ends the print under the "Print Abstract" title and leaves no
    // finished job.
    printer.failAfterTexts(1);
    EXPECT_FALSE(PrintReportFile(prompter, printer, at("report.txt")));
    EXPECT_EQ(prompter.lastMessage().text(), "Default printer is not accepting the job.  Print cancelled.");
    EXPECT_EQ(prompter.lastMessage().title(), "Print Abstract");
    EXPECT_TRUE(printer.jobs().empty());
}

TEST_F(FileEdits, TheWindowRunsAFileFromTheCheckToThePrintedReport)
{
    writeFile(at("EXPORTS/in.txt"), records('A', 2, 1));
    frmEdits window(prompter, home.path(), sharedDeliveredLayout());
    // The window is given the built runner and a PDF printer, so the run and the print happen for
    // real.
    window.runnerCommand = [](const QString& folder) { return process::Command{kRunner, {folder}}; };
    const QString pdf = at("report.pdf");
    window.printer = [pdf] {
        // The printer is static so it outlives each call that builds a surface on it.
        static QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return std::make_unique<print::PrinterSurface>(printer);
    };

    // Run without both files is refused.
    window.cmdEdits->click();
    EXPECT_EQ(prompter.lastMessage().text(), "You must specify both Input File name and Report File name.");

    prompter.answerFile(at("EXPORTS/in.txt"));
    window.cmdSelect->click();
    EXPECT_EQ(prompter.fileDialogs().back().request.title, "Open NAACCR File As");
    // The labels show values with a leading space; for the type the label shows the letter.
    EXPECT_EQ(window.lblFileName->text(), " " + at("EXPORTS/in.txt"));
    EXPECT_EQ(window.lblTotal->text(), " 2");
    EXPECT_EQ(window.lblType->text(), " A");
    prompter.answerFile(at("report.txt"));
    window.cmdRptFileName->click();
    EXPECT_EQ(window.lblRptFileName->text(), " " + at("report.txt"));

    window.cmdEdits->click();
    // While the run is in progress, Run is disabled and Cancel enabled; both go back once it ends.
    EXPECT_FALSE(window.cmdEdits->isEnabled());
    EXPECT_TRUE(window.cmdCancel->isEnabled());
    EXPECT_EQ(window.batch().waitForEnd(), EditsBatch::Outcome::Done) << window.batch().detail().toStdString();
    EXPECT_TRUE(window.cmdEdits->isEnabled());
    EXPECT_FALSE(window.cmdCancel->isEnabled());
    // The configuration carries type A's record length, matching the file that was chosen.
    EXPECT_TRUE(readAll(edits("GENERIC.CFG")).contains("RECORDLENGTH=" + QByteArray::number(sharedDeliveredLayout()->RecordLength(1))));
    EXPECT_TRUE(readAll(at("report.txt")).contains("Records edited:        2\r\n"));

    window.cmdPrint->click();
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
    EXPECT_EQ(window.pnlPrtStatus->value(), 100);

    // A file that fails its check leaves the labels empty; Run then refuses.
    writeFile(at("EXPORTS/bad.txt"), records('A', 1, 1, "\n"));
    prompter.answerFile(at("EXPORTS/bad.txt"));
    window.cmdSelect->click();
    EXPECT_EQ(prompter.lastMessage().title(), "Ulv EDITS");
    EXPECT_EQ(window.lblFileName->text(), "");
    EXPECT_EQ(window.lblTotal->text(), "");
}

TEST_F(FileEdits, TheWindowOffersCancelWhileTheRunnerWaits)
{
    writeFile(at("EXPORTS/in.txt"), records('A', 1, 1));
    frmEdits window(prompter, home.path(), sharedDeliveredLayout());
    const process::Command sleeper = script("exec sleep 30");
    window.runnerCommand = [sleeper](const QString&) { return sleeper; };
    // The two answers are used in order, the first by Select and the second by the report button.
    prompter.answerFile(at("EXPORTS/in.txt")).answerFile(at("report.txt"));
    window.cmdSelect->click();
    window.cmdRptFileName->click();
    window.cmdEdits->click();
    ASSERT_TRUE(window.batch().running());
    // A run being waited on is a long job: the idle log-out waits for its end.
    EXPECT_FALSE(core::testkit::IdleLogoutDue());
    // A click on a disabled button is ignored, so no second run starts.
    window.cmdEdits->click(); // disabled: no second run
    window.cmdCancel->click();
    EXPECT_FALSE(window.batch().running());
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
    EXPECT_EQ(prompter.lastMessage().text(), "The batch edits run was cancelled.  No report was made.");
    EXPECT_TRUE(window.cmdEdits->isEnabled());
    EXPECT_FALSE(QFile::exists(edits("WAIT.DOS")));
}

} // namespace
