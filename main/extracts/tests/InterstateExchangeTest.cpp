/*
 * Tests the interstate exchange in two parts: the parameter form's refusals and its choice of run,
 * then the facility extract over a small registry database. InterstateParams gets two callbacks,
 * and the tests judge it by which callback it calls and what request it fills in. FacilityExtract
 * runs with a scripted prompter whose queued answers reply, in order, to the overwrite question
 * and then the count question. Optional hooks replace its summary report and id counter. Each
 * facility test checks the written file, the XCHGLOG and XCHGDETAIL rows and the messages shown.
 */
#include "main/extracts/InterstateExchange.h"
#include "main/extracts/frmInterStateExtract.h"
#include "main/extracts/tests/ExtractsTestKit.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/DeliveredLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::extracts;
using quendle::extracts::testing::layout;

// Each case leaves every entry valid but one, so the message checked is the refusal for that one
// rule.
TEST(InterstateParams, RefusalsInOrderThenOneRunOfTheChosenKind)
{
    // from and to are the date boxes as typed, "__/__/____" being an empty box; refusal and icon
    // are the message the form must show.
    struct Case {
        const char* from;
        const char* to;
        bool regType, sending, receiving;
        const char* refusal;
        ui::Icon icon;
    } cases[] = {
        {"__/__/____", "12/31/2004", true, true, true, "Invalid begin date!", ui::Icon::Critical},
        {"01/01/2004", "02/30/2004", true, true, true, "Invalid end date!", ui::Icon::Critical},
        {"05/01/2004", "04/30/2004", true, true, true, "Begin date can not be later than end date!", ui::Icon::Critical},
        {"05/01/2004", "05/01/2004", false, true, true, "You must enter a Registry Type and Registry ID", ui::Icon::None},
        {"05/01/2004", "05/01/2004", true, false, true, "You must select a sending state", ui::Icon::Information},
        {"05/01/2004", "05/01/2004", true, true, false, "You must select a receiving state", ui::Icon::Information},
    };
    for (const Case& c : cases) {
        ui::ScriptedPrompter prompter;
        int runs = 0;
        // Both callbacks bump runs and return true, so a run of either kind would leave runs above
        // zero; runs staying 0 proves a refusal starts nothing.
        InterstateParams p(prompter, [&](ExtractRequest&) { return ++runs > 0; }, [&](FacilityRequest&) { return ++runs > 0; });
        p.dxDateFrom = QString::fromLatin1(c.from);
        p.dxDateTo = QString::fromLatin1(c.to);
        // Entries are given as picked from the lists, a code followed by a name; an empty string
        // stands for nothing chosen.
        p.regTypeEntry = c.regType ? "1    Population" : "";
        p.regId = "0000005300";
        p.sendingEntry = c.sending ? "WA\tWashington" : "";
        p.receivingEntry = c.receiving ? "OR\tOregon" : "";
        EXPECT_FALSE(p.Extract());
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(prompter.lastMessage().text(), QString::fromLatin1(c.refusal));
        // The icon differs by rule: Critical for the three date rules, None for the registry,
        // Information for the two states.
        EXPECT_EQ(prompter.lastMessage().icon(), c.icon) << c.refusal;
    }

    ui::ScriptedPrompter prompter;
    ExtractRequest consolidated;
    FacilityRequest facility;
    int facilityRuns = 0;
    // With every entry valid, the consolidated callback copies its request and the facility
    // callback copies its request and counts its calls.
    InterstateParams p(
        prompter, [&](ExtractRequest& r) { consolidated = r; return true; },
        [&](FacilityRequest& r) { facility = r; ++facilityRuns; return true; });
    p.dxDateFrom = "01/01/2001";
    p.dxDateTo = "12/31/2004";
    p.regTypeEntry = "1    Population";
    p.regId = "0000005300";
    p.sendingEntry = "WA\tWashington";
    // The same state may be both sender and receiver.
    p.receivingEntry = "WA\tWashington";
    // Month turns on unknownMonth alone, as the next checks on the request show.
    p.unknowns = InterstateParams::Unknowns::Month;
    ASSERT_TRUE(p.Extract());
    // facilityRecords is still off, so only the consolidated kind runs.
    EXPECT_EQ(facilityRuns, 0);
    EXPECT_EQ(consolidated.extractId, kInterstateExchange);
    // The name joins sender, receiver, the two-digit years of the range and "V10.DAT": WA + WA +
    // 01 + 04.
    EXPECT_EQ(consolidated.fileName, "WAWA0104V10.DAT");
    // The typed MM/DD/YYYY date arrives as YYYYMMDD.
    EXPECT_EQ(consolidated.dxDateFrom, "20010101");
    EXPECT_EQ(consolidated.recordType, "C");
    EXPECT_TRUE(consolidated.unknownMonth && !consolidated.unknownDay && !consolidated.unknownYear);
    // Same entries with facility records on; with both dates now in 2001 the name carries that
    // year once, "WAWA01V10.DAT".
    p.facilityRecords = true;
    p.dxDateTo = "12/31/2001";
    ASSERT_TRUE(p.Extract());
    EXPECT_EQ(facilityRuns, 1);
    EXPECT_EQ(facility.fileName, "WAWA01V10.DAT");
    EXPECT_EQ(facility.stateSend, "WA");
}

namespace {

class FacilityDb : public extracts::testing::RegistryDb {
protected:

    // Writes one abstract across ABSTRACTS, ABSTRACTS_2 and ABSTRACTS_3 under one id. Patient and
    // medical ids are id*10 and id*100, so they stay distinct per abstract. REGTYPE is stored as
    // '9' so the file can show that the request's value wins. project3 is stored as -1 when set
    // and 0 otherwise.
    void addAbstract(qint64 id, int status, const QString& state, const QString& dxDate, bool project3 = false)
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, Status1, DxDate, LastName, REGTYPE, PROJECT3) "
                       "VALUES (?, ?, ?, ?, ?, 'Smith', '9', ?)",
                       {id, id * 10, id * 100, status, dxDate, project3 ? -1 : 0});
        conn().execute("INSERT INTO ABSTRACTS_2 (AbsRefID) VALUES (?)", {id});
        // DXState is the column the extract compares with the receiving state; abstract 3 below is
        // left out through it.
        conn().execute("INSERT INTO ABSTRACTS_3 (AbsRefID, DXState, FupUnusual) VALUES (?, ?, '0')", {id, state});
    }

    // A 2005 run from WA to OR under a bare file name; ExportAbstracts replaces fileName with the
    // full path it writes.
    FacilityRequest request()
    {
        FacilityRequest r;
        r.fileName = "WAOR05V10.DAT";
        r.fromDxDate = "20050101";
        r.toDxDate = "20051231";
        r.stateReceive = "OR";
        r.stateSend = "WA";
        r.regType = "1";
        r.regId = "0000005300";
        r.sendingStateEntry = "WA\tWashington";
        return r;
    }

    // FieldStart is 1-based, hence the -1: a field starting at 10 with length 2 is bytes 9 and 10
    // of the record.
    QByteArray at(const QByteArray& record, const char* fieldName)
    {
        const int i = layout().IndexOfField(fieldName);
        return record.mid(layout().FieldStart(i) - 1, layout().FieldLength(i));
    }

    // Passed as the home folder; the extract writes into its Extracts subfolder.
    QTemporaryDir folder;
    ui::ScriptedPrompter prompter;
};

} // namespace

TEST_P(FacilityDb, FiledAbstractsOfTheReceivingStateAreSentAndLogged)
{
    addAbstract(1, 100, "OR", "20050312", true);
    addAbstract(2, 99, "OR", "20050312");  // pending: not sent
    addAbstract(3, 100, "WA", "20050312"); // another state
    addAbstract(4, 100, "OR", "20059999"); // unknown month: left out without the option
    // One OK answers the count question; this first run finds no file to overwrite.
    prompter.answer(ui::Answer::OK);
    FacilityRequest r = request();
    QString reportedName;
    FacilityExtract::Hooks hooks;
    hooks.summaryReport = [&](const FacilityRequest&, const QString& name, std::int64_t) { reportedName = name; };
    ASSERT_TRUE(FacilityExtract(prompter, conn(), layout(), folder.path(), hooks).ExportAbstracts(r))
        << prompter.lastMessage().text().toStdString();
    EXPECT_EQ(r.fileName, QDir(folder.filePath("Extracts")).filePath("WAOR05V10.DAT"));
    EXPECT_EQ(reportedName, "WAOR05V10.DAT");
    QFile f(r.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // One record's length plus two bytes: exactly one record was written.
    ASSERT_EQ(content.size(), layout().RecordLength(1) + 2);
    EXPECT_EQ(at(content, "REGTYPE"), "1"); // the argument, not the stored value
    EXPECT_EQ(at(content, "REGISTRYID"), "0000005300");
    // Stored as YYYYMMDD, written as MMDDYYYY.
    EXPECT_EQ(at(content, "DxDate"), "03122005");
    // ProjectIDsStart is 1-based; +2 reaches the third project flag, "1" for the -1 stored under
    // PROJECT3.
    EXPECT_EQ(content.mid(layout().ProjectIDsStart() - 1 + 2, 1), "1");
    EXPECT_EQ(conn().scalar("SELECT ExtractType FROM XCHGLOG").toString(), "Facility records");
    EXPECT_EQ(conn().scalar("SELECT AbsRefID FROM XCHGDETAIL").toLongLong(), 1);

    // An existing file and No: nothing is counted or logged.
    prompter.clear();
    // The file now exists, so the first question asks about overwriting it; No stops before the
    // count, leaving one message and the single log row.
    prompter.answer(ui::Answer::No);
    r = request();
    EXPECT_FALSE(FacilityExtract(prompter, conn(), layout(), folder.path()).ExportAbstracts(r));
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGLOG").toInt(), 1);

    // Month option: the unknown month of 2005 comes along.
    prompter.clear();
    // Yes to overwriting, then OK to the count.
    prompter.answer(ui::Answer::Yes).answer(ui::Answer::OK);
    r = request();
    r.unknownMonth = true;
    ASSERT_TRUE(FacilityExtract(prompter, conn(), layout(), folder.path()).ExportAbstracts(r));
    // Abstract 1 plus abstract 4 with its 9999 month and day gives 2; DESC picks the newest log
    // row.
    EXPECT_EQ(conn().scalar("SELECT TotalCount FROM XCHGLOG ORDER BY XCHGLOGID DESC").toInt(), 2);
}

TEST_P(FacilityDb, APartlyTypedUpdatedSinceDateIsRefused)
{
    addAbstract(1, 100, "OR", "20050312");
    FacilityRequest r = request();
    // Month typed, day and year left as mask characters.
    r.updatedSince = "12/__/____";
    EXPECT_FALSE(FacilityExtract(prompter, conn(), layout(), folder.path()).ExportAbstracts(r));
    ASSERT_EQ(prompter.messages().size(), 1u) << "refused before the count";
    EXPECT_EQ(prompter.lastMessage().text(),
              "Error extracting abstracts.\nError number:13\nError description: The "
              "updated-since date 12/__/____ is not a valid date.");
    EXPECT_FALSE(QFile::exists(r.fileName));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGLOG").toInt(), 0);

    // An empty box adds no condition.
    prompter.clear();
    prompter.answer(ui::Answer::OK);
    r = request();
    // A box holding only the mask counts as empty.
    r.updatedSince = "__/__/____";
    EXPECT_TRUE(FacilityExtract(prompter, conn(), layout(), folder.path()).ExportAbstracts(r))
        << prompter.lastMessage().text().toStdString();
}

TEST_P(FacilityDb, TheLogCountsTheRecordsWritten)
{
    addAbstract(1, 100, "OR", "20050312");
    addAbstract(2, 100, "OR", "20050401");
    // Another workstation files a third while the user reads the count.
    extracts::testing::FilingWhileAsked asked;
    // Runs inside the count question, after the count of 2 is shown and before the file is
    // written.
    asked.meanwhile = [this] { addAbstract(3, 100, "OR", "20050501"); };
    asked.answer(ui::Answer::OK);
    FacilityRequest r = request();
    ASSERT_TRUE(FacilityExtract(asked, conn(), layout(), folder.path()).ExportAbstracts(r))
        << asked.lastMessage().text().toStdString();
    EXPECT_TRUE(asked.messages()[0].text().startsWith("2 records have been selected"));
    // TotalCount and the detail rows follow the three records written, not the two shown in the
    // question.
    EXPECT_EQ(conn().scalar("SELECT TotalCount FROM XCHGLOG").toInt(), 3);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGDETAIL").toInt(), 3);
}

TEST_P(FacilityDb, AFailedRunLeavesNoFileAndNoLog)
{
    addAbstract(1, 100, "OR", "20050312");
    prompter.answer(ui::Answer::OK);
    FacilityExtract::Hooks hooks;
    // Only the XCHGDETAIL counter fails; every other counter returns 7, so the failure comes after
    // the log's id is drawn.
    hooks.nextId = [](const QString& counter) -> std::int64_t {
        if (counter == "XCHGDETAIL")
            throw AppError(3251, "Quendle", "counter locked");
        return 7;
    };
    FacilityRequest r = request();
    EXPECT_FALSE(FacilityExtract(prompter, conn(), layout(), folder.path(), hooks).ExportAbstracts(r));
    // The AppError's number is carried into the message.
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error extracting abstracts.\nError number:3251"));
    EXPECT_FALSE(QFile::exists(r.fileName));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGLOG").toInt(), 0);
}

// The program's facility run holds the idle log-out off at its question and lets it go before its
// finished summary, which waits for the person to read it.
TEST_P(FacilityDb, TheProgramsRunLetsTheIdleLogOutGoBeforeItsSummary)
{
    addAbstract(1, 100, "OR", "20050312");
    // The delivered layout is made the program's main layout, and the home variable and an mdbs
    // folder point the program's run at the temp folder.
    useAsMain(std::make_shared<dataobjects::NAACCRInfo>(layout()));
    qputenv("QUENDLE_HOME", folder.path().toUtf8());
    ASSERT_TRUE(QDir(folder.path()).mkpath("mdbs"));
    // This prompter records whether the idle log-out was due at each message it answers.
    auto idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
    idle->answer(ui::Answer::OK);
    ui::setPrompter(idle);
    std::vector<bool> dueAtSummary;
    const reports::ReportViewer viewer = reports::reportViewer();
    // Stands in for the report preview: it records whether the log-out is due when the summary is
    // shown, and returns no dialog.
    reports::reportViewer() = [&](const report::ReportDefinition&, QWidget*, report::PreviewMode) {
        dueAtSummary.push_back(core::testkit::IdleLogoutDue());
        return static_cast<QPrintPreviewDialog*>(nullptr);
    };
    FacilityRequest r = request();
    const bool ran = RunFacilityExtractWithWaitBox(r);
    // The viewer, report connection, prompter and variable are restored before the checks, so a
    // failed check leaves none of them changed.
    reports::reportViewer() = viewer;
    reports::closeReportConnection();
    ui::setPrompter(nullptr);
    qunsetenv("QUENDLE_HOME");
    EXPECT_TRUE(ran) << idle->lastMessage().text().toStdString();
    // At the count question the log-out was held off.
    EXPECT_EQ(idle->logoutDueAt("1 records have been selected for extraction."), false);
    // The summary was shown once, with the log-out already let go.
    EXPECT_EQ(dueAtSummary, std::vector<bool>({true}));
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

QUENDLE_DB_TEST(FacilityDb);
