/*
 * Tests DataExport, which writes abstracts and cases as fixed-width records, and the frmDataExport
 * window that drives it. The fixture builds a database from the main schema and the layout's case
 * tables, then reads the written files back line by line. The tests cover the status condition's
 * SQL text, the count question, the record contents, cancelling, empty selections, termination and
 * failure. In the last three cases an older file must stay untouched and no stray file may be
 * left. Several tests set the global prompter and core state, and they reset both before
 * returning.
 */
#include "main/extracts/DataExport.h"

#include "main/core/TerminationSignals.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/extracts/frmDataExport.h"
#include "main/extracts/frmExtractParams.h"
#include "main/extracts/tests/ExtractsTestKit.h"
#include "main/shell/Commands.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/AnswerDialogs.h"
#include "testsupport/FileModes.h"
#include "testsupport/QtPrinters.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <csignal>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::extracts;

namespace {

std::shared_ptr<const dataobjects::NAACCRInfo> sharedLayout()
{
    return core::testing::sharedDeliveredLayout();
}
const dataobjects::NAACCRInfo& layout()
{
    return *sharedLayout();
}

// Cuts a named field out of a record by the layout. FieldStart is 1-based, hence the -1: a field
// starting at column 5 with length 3 gives bytes 4 to 6 of the record.
QByteArray at(const QByteArray& record, const char* fieldName)
{
    const int i = layout().IndexOfField(fieldName);
    return record.mid(layout().FieldStart(i) - 1, layout().FieldLength(i));
}

class DataExportDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        // The main schema first, then the case tables built from the delivered layout's fields.
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn(), false);
        dataobjects::createCaseTables(conn(), layout());
    }

    // Besides the ABSTRACTS row, adds key rows with the same AbsRefID to ABSTRACTS_2 and
    // ABSTRACTS_3. The export reads ABSTRACTS_3 too: dropping that table makes an export fail
    // further down. remarks defaults to a Null value.
    void addAbstract(qint64 id, int status, const QString& last, const QVariant& remarks = QVariant())
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, Status1, LastName, REMARKS) VALUES (?, ?, ?, ?)",
                       {id, status, last, remarks});
        core::testing::addKeyRows(conn(), {"ABSTRACTS_2", "ABSTRACTS_3"}, "AbsRefID", id);
    }

    // Splits the file at LF and drops the last element, which is empty because the file ends with
    // a line break. Each line then loses its final byte, the CR of CR LF. A file that can't be
    // opened gives an empty list.
    QList<QByteArray> records(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.pop_back();
        for (QByteArray& l : lines)
            l.chop(1);
        return lines;
    }

    // Puts the known text "older" at path, so a test can check that a stopped or refused export
    // left it as it was.
    static void writeOlder(const QString& path)
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    // Returns "<no file>" when the file can't be opened, so a comparison with "older" fails
    // visibly.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir dir;
    // Scripted answers are queued with answer and answerFile and taken in order; every message
    // shown is recorded for the checks.
    ui::ScriptedPrompter prompter;
};

} // namespace

// status1 > 99 is always there; pending adds status1 = 99, void adds status1 = 97, and pending
// comes before void when both are asked for.
TEST(ExportStatusCondition, FiledAlwaysPendingAndVoidOnRequest)
{
    EXPECT_EQ(ExportStatusCondition(false, false), " status1 > 99");
    EXPECT_EQ(ExportStatusCondition(true, true), " status1 > 99 OR status1 = 99 OR status1 = 97");
    EXPECT_EQ(ExportStatusCondition(false, true), " status1 > 99 OR status1 = 97");
}

TEST_P(DataExportDb, AbstractsOfTheChosenStatusesAsTypeARecords)
{
    addAbstract(1, 100, "Filed", "remark one");
    addAbstract(2, 99, "Pending");
    addAbstract(3, 97, "Void");
    // Status 98 is matched by none of the conditions used here, so it is never exported.
    addAbstract(4, 98, "NonAnalytic");
    const QString path = dir.filePath("abstracts.txt");
    // Both passes write the same path, so the second pass replaces the first file.
    for (bool pending : {false, true}) {
        prompter.clear();
        prompter.answer(ui::Answer::OK);
        DataExport exporter(prompter, conn(), layout());
        {
            // Under a usual umask a plain new file would be readable by others, so the 0600
            // checked below comes from the export itself.
            const testsupport::UsualUmask umask;
            ASSERT_TRUE(exporter.ExportAbstractsEx(path, ExportStatusCondition(pending, false)))
                << prompter.lastMessage().text().toStdString();
        }
        EXPECT_EQ(testsupport::modeOf(path), 0600u); // new, then replaced: its owner's only
        // The count text starts with a space and uses CR LF; the count is 1 without pending and 2
        // with it.
        EXPECT_EQ(prompter.messages()[0].text(),
                  QStringLiteral(" %1 records have been selected for extraction.\r\nProceed with extract?").arg(pending ? 2 : 1));
        const auto lines = records(path);
        ASSERT_EQ(lines.size(), pending ? 2 : 1);
        EXPECT_EQ(lines[0].size(), layout().RecordLength(1));
        EXPECT_EQ(at(lines[0], "LastName").trimmed(), "Filed");
        EXPECT_EQ(at(lines[0], "RECTYPE"), "A");
        const int remarks = layout().IndexOfItem(2680); // the remarks text, from the REMARKS column
        ASSERT_GT(remarks, 0);
        EXPECT_EQ(lines[0].mid(layout().FieldStart(remarks) - 1, 10), "remark one");
        // Only the first character of the layout's version is written at VersionStart.
        EXPECT_EQ(lines[0].mid(layout().VersionStart() - 1, 1), layout().Version().left(1).toLatin1());
        if (pending) {
            EXPECT_EQ(at(lines[1], "LastName").trimmed(), "Pending"); // a Null remark is an empty text
        }
    }
}

TEST_P(DataExportDb, CasesGiveOneRecordPerTumour)
{
    // Patient 2 has no tumour and gives no record; patient 1's three MEDICALSUM rows give the
    // three lines.
    conn().execute("INSERT INTO PATIENTS (PatientID, LastName) VALUES (1, 'Smith'), (2, 'NoTumour')");
    conn().execute("INSERT INTO PATIENTS_2 (PatientID) VALUES (1), (2)");
    conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, DxDate, SeqNumCentr) VALUES (10, 1, '20010203', '7'), "
                   "(11, 1, '99999999', '1'), (12, 1, NULL, '2')");
    conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID) VALUES (10), (11), (12)");
    // Kind 1 writes type A records and kind 2 type C; each has its own record length.
    for (int kind : {1, 2}) {
        prompter.clear();
        prompter.answer(ui::Answer::OK);
        const QString path = dir.filePath(QStringLiteral("cases%1.txt").arg(kind));
        ASSERT_TRUE(DataExport(prompter, conn(), layout()).ExportCasesEx(path, kind))
            << prompter.lastMessage().text().toStdString();
        const auto lines = records(path);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0].size(), layout().RecordLength(kind));
        EXPECT_EQ(at(lines[0], "RECTYPE"), kind == 2 ? "C" : "A");
        // A stored yyyymmdd date is written as mmddyyyy ('20010203' becomes '02032001'); all nines
        // pass unchanged and a NULL date becomes blanks.
        EXPECT_EQ(at(lines[0], "DxDate"), "02032001");
        EXPECT_EQ(at(lines[1], "DxDate"), "99999999");
        EXPECT_EQ(at(lines[2], "DxDate").trimmed(), "");
        EXPECT_EQ(at(lines[0], "SeqNumCentr"), "07"); // zeros in front stay
        // PatientID 1 is zero-padded to eight digits.
        EXPECT_EQ(at(lines[0], "PatientID"), "00000001");
        EXPECT_EQ(at(lines[0], "LastName").trimmed(), "Smith");
    }
}

TEST_P(DataExportDb, CancelAndEmptyExportsWriteNoFile)
{
    const QString path = dir.filePath("none.txt");
    DataExport exporter(prompter, conn(), layout());
    // No cases exist yet, so the export returns false with an information message and no count
    // question.
    EXPECT_FALSE(exporter.ExportCasesEx(path, 1));
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Information);
    addAbstract(1, 100, "Filed");
    // Cancel answers the count question, so nothing is written and the cancel message names the
    // path.
    prompter.answer(ui::Answer::Cancel);
    EXPECT_FALSE(exporter.ExportAbstractsEx(path, ExportStatusCondition(false, false)));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(prompter.lastMessage().text(), "The extract was cancelled. Nothing was written to " + path + ".");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Information);
}

// A termination of the program (a log-out, a shut-down) while the export writes stops it after
// the record it is at, as a failure would leave it: no file is written, an older one of that name
// stays, and nothing is said (nobody is there); the stop reaches the guard of the export's action.
TEST_P(DataExportDb, ATerminationStopsTheWritingWithNoFileWritten)
{
    // Five abstracts, so stopping after the second record leaves records unwritten.
    for (qint64 id = 1; id <= 5; ++id)
        addAbstract(id, 100, "Filed");
    const QString path = dir.filePath("export.txt");
    writeOlder(path);
    // Kept alive while the export runs, so the SIGTERM raised below is taken as a termination
    // instead of ending the test process.
    core::TerminationSignals termination;
    prompter.answer(ui::Answer::OK);
    int steps = 0;
    // The progress callback counts the "Extracting record" steps and raises SIGTERM on the second
    // one.
    DataExport exporter(prompter, conn(), layout(), [&](const QString& label, int) {
        if (label.startsWith("Extracting record") && ++steps == 2) {
            EXPECT_EQ(std::raise(SIGTERM), 0);
        }
    });
    // The stop leaves the export as the JobStopped exception, not as a false result.
    EXPECT_THROW(exporter.ExportAbstractsEx(path, ExportStatusCondition(false, false)), core::JobStopped);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(contents(path), "older");
    // Only the older file is in the folder: no temporary or partial file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.txt"});
    // The count question is the only message; nothing is said about the stop.
    EXPECT_EQ(core::testing::messageTexts(prompter),
              QStringList{" 5 records have been selected for extraction.\r\nProceed with extract?"});
}

TEST_P(DataExportDb, WindowAsksForTheFileAndFollowsTheScope)
{
    addAbstract(1, 100, "Filed");
    frmDataExport window(prompter, sharedConn(), sharedLayout());
    // The window lives on the stack, so closing it must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // At first no scope is chosen and the combined option is disabled.
    EXPECT_FALSE(window.optAbstractsOnly->isChecked());
    EXPECT_FALSE(window.optConsolidatedOnly->isChecked());
    EXPECT_FALSE(window.optAbstractsAndConsolidated->isEnabled());
    // No scope: the file is asked for, nothing written, an old one kept after Yes.
    const QString path = dir.filePath("export.txt");
    writeOlder(path);
    // The file is chosen and Yes agrees to replace it; with no scope chosen, the export still
    // writes nothing.
    prompter.answerFile(path).answer(ui::Answer::Yes);
    window.exportData();
    EXPECT_EQ(contents(path), "older");
    // Ticking pending selects abstracts only, as the next check shows.
    window.chkPending->click();
    EXPECT_TRUE(window.optAbstractsOnly->isChecked());
    // The third answer, OK, is for the count question.
    prompter.answerFile(path).answer(ui::Answer::Yes).answer(ui::Answer::OK);
    window.exportData();
    EXPECT_EQ(records(path).size(), 1);
    // Choosing type C switches the scope to consolidated only.
    window.optTypeC->click();
    EXPECT_TRUE(window.optConsolidatedOnly->isChecked());
}

// The export holds the main connection from its first question to its last: the idle log-out
// waits while the person has not answered.
TEST_P(DataExportDb, TheExportsQuestionsHoldOffTheIdleLogOut)
{
    addAbstract(1, 100, "Filed");
    const QString path = dir.filePath("export.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    auto idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
    // Show takes no arguments, so the global prompter and the core state's main connection and
    // layout are set before it is called.
    ui::setPrompter(idle);
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    core::coreState().gobjLayout = std::make_shared<dataobjects::NAACCRInfo>(layout());
    idle->answerFile(path).answer(ui::Answer::Yes).answer(ui::Answer::OK);
    frmDataExport* window = frmDataExport::Show();
    window->chkPending->click();
    window->cmdOk->click();
    EXPECT_EQ(records(path).size(), 1);
    // The idle log-out was not due while either question was open; once both were answered, it is
    // due again.
    EXPECT_EQ(idle->logoutDueAt(path + " already exists."), false);
    EXPECT_EQ(idle->logoutDueAt(" 1 records have been selected for extraction."), false);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
    // The window from Show is deleted by hand, and the core state is reset so later tests start
    // clean.
    delete window;
    ui::setPrompter(nullptr);
    core::resetCoreState();
}

// The export as the program opens it, asking through the program's own prompter: writing over
// an existing file is asked once, in the program's words; the file dialog asks nothing of its own.
TEST_P(DataExportDb, AnExistingFileIsAskedAboutOnce)
{
    addAbstract(1, 100, "Filed");
    const QString path = dir.filePath("export.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    // With no prompter set, the program's own message boxes and file dialog appear, and
    // AnswerDialogs answers them with path.
    ui::setPrompter(nullptr);
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    core::coreState().gobjLayout = std::make_shared<dataobjects::NAACCRInfo>(layout());
    frmDataExport* window = frmDataExport::Show();
    window->chkPending->click();
    {
        testsupport::AnswerDialogs answers(path);
        window->cmdOk->click();
        EXPECT_EQ(answers.fileDialogsConfirmingOverwrite().size(), 1u);
        // The one overwrite question is the program's box with this wording.
        EXPECT_EQ(answers.boxes().filter("already exists"),
                  QStringList{path + " already exists. Do you want to overwrite it?"});
    }
    EXPECT_EQ(records(path).size(), 1);
    delete window;
    core::resetCoreState();
}

// Yes to writing over a file only agrees to the replacing: the older file stays as it was until
// the new one is written whole. The export as the program opens it, cancelled at the count (which
// says that nothing was written), or failing while it reads the abstracts.
TEST_P(DataExportDb, AnOlderFileStaysUntilTheNewOneIsWhole)
{
    addAbstract(1, 100, "Filed");
    const QString path = dir.filePath("export.txt");
    writeOlder(path);
    // Each road below sets what this prompter runs meanwhile; the failing road drops ABSTRACTS_3,
    // so reading the abstracts fails after the replace was agreed to.
    auto prompts = std::make_shared<extracts::testing::FilingWhileAsked>();
    ui::setPrompter(prompts);
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    core::coreState().gobjLayout = std::make_shared<dataobjects::NAACCRInfo>(layout());
    // Registers the menu handlers, so mnuExportData opens the window as the program's menu does.
    extracts::installCommands();
    const struct Road {
        const char* name;
        ui::Answer atCount;
        std::function<void()> meanwhile;
        QString said;
    } roads[] = {
        {"cancelled at the count",
         ui::Answer::Cancel,
         {},
         "The extract was cancelled. Nothing was written to " + path + "."},
        {"failing while it writes", ui::Answer::OK, [this] { conn().execute("DROP TABLE ABSTRACTS_3"); },
         "Error extracting abstracts.\r\nError number: "},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        prompts->clear();
        prompts->meanwhile = road.meanwhile;
        // The file, then Yes to replacing it, then the road's answer to the count question.
        prompts->answerFile(path).answer(ui::Answer::Yes).answer(road.atCount);
        core::MainCommands::handler("mnuExportData")();
        // The window opened by the handler is looked up by name in the window registry.
        auto* window = qobject_cast<frmDataExport*>(ui::WindowRegistry::instance().find("frmDataExport"));
        ASSERT_NE(window, nullptr);
        window->chkPending->click();
        window->cmdOk->click();
        EXPECT_EQ(contents(path), "older");
        // Only the start of the message is compared, because the error number and text follow it.
        EXPECT_TRUE(prompts->lastMessage().text().startsWith(road.said)) << prompts->lastMessage().text().toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.txt"}); // no half-written file beside it
        delete window;
    }
    // Removes the handlers and global state installed above, so later tests start clean.
    core::MainCommands::clearHandlers();
    ui::setPrompter(nullptr);
    core::resetCoreState();
}

// Instantiates the fixture's TEST_P cases.
QUENDLE_DB_TEST(DataExportDb);
