#include "main/extracts/ExtractEngine.h"
#include "main/extracts/SelectionText.h"
#include "main/extracts/frmExtractParams.h"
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

namespace {

ExtractField field(const QString& name, int patientTable, int tumorTable)
{
    ExtractField f;
    f.fieldName = name;
    f.patientTable = patientTable;
    f.tumorTable = tumorTable;
    return f;
}

} // namespace

TEST(BuildSelection, DateWindowsAndUnknownParts)
{
    const std::vector<ExtractField> fields{field("LastName", 1, 0), field("BPCODE", 2, 0), field("DxDate", 0, 1)};
    ExtractRequest r;
    r.extractId = kNAACCRCallForData;
    r.state = "WA";
    r.dxDateFrom = "20000115";
    r.dxDateTo = "20001231";
    struct Case {
        bool day, month, year;
        const char* clause;
        int params;
    } cases[] = {
        {true, true, true, " OR substring(medicalsum.DxDate,1,4) = '9999')", 3},
        {true, true, false, " OR (substring(medicalsum.DxDate,5,2) = '99' AND substring(medicalsum.DxDate,1,4) >= ?", 5},
        {true, false, false, " OR (substring(medicalsum.DxDate,1,6) >= ?", 5},
        {false, false, false, " AND substring(medicalsum.DxDate,1,4) <> '9999'", 3},
    };
    for (const Case& c : cases) {
        r.unknownDay = c.day;
        r.unknownMonth = c.month;
        r.unknownYear = c.year;
        const ExtractSelection s = BuildSelection(fields, r);
        EXPECT_EQ(s.columns, QStringList({"Patients.LastName", "Patients_2.BPCODE", "MedicalSum.DxDate"}));
        EXPECT_TRUE(s.where.contains(QString::fromLatin1(c.clause))) << c.clause << "\n" << s.where.toStdString();
        EXPECT_EQ(s.params.size(), c.params) << c.clause;
    }
    // Without both dates no date condition is added.
    r.dxDateTo.clear();
    EXPECT_FALSE(BuildSelection(fields, r).where.contains("DxDate"));
    // Dates must be eight digits.
    r.dxDateTo = "2000'--";
    EXPECT_THROW(BuildSelection(fields, r), AppError);
}

TEST(BuildSelection, CountiesAreBoundAndShownQuoted)
{
    ExtractRequest r;
    r.extractId = kTypeI;
    r.state = "WA";
    r.counties = {"001", "0'3"};
    const ExtractSelection s = BuildSelection({field("DxCounty", 0, 1)}, r);
    EXPECT_TRUE(s.where.contains(" AND DxCounty IN (?, ?)"));
    EXPECT_TRUE(s.shownWhere.contains(" AND DxCounty IN ('001', '0''3')"));
    EXPECT_EQ(s.params, QVariantList({"001", "0'3", "WA"}));
    r.counties = {"***"};
    EXPECT_FALSE(BuildSelection({field("DxCounty", 0, 1)}, r).where.contains("DxCounty IN"));
    // A field in no patient or tumour table selects nothing.
    EXPECT_TRUE(BuildSelection({field("RegistryID", 0, 0)}, r).columns.isEmpty());
}

namespace {

class ExtractDb : public extracts::testing::RegistryDb {
protected:
    void SetUp() override
    {
        RegistryDb::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    void addTumor(qint64 patient, qint64 tumor, const QString& last, const QString& dxDate, const QString& seq = "00",
                  const QString& county = "001", const QString& vital = "1")
    {
        if (conn().scalar("SELECT COUNT(*) FROM PATIENTS WHERE PatientID = ?", {patient}).toInt() == 0) {
            conn().execute("INSERT INTO PATIENTS (PatientID, LastName, VITALSTATUS) VALUES (?, ?, ?)", {patient, last, vital});
            conn().execute("INSERT INTO PATIENTS_2 (PatientID, BPCODE, DatePtUpdated) VALUES (?, '123', '20050101')",
                           {patient});
        }
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, DxState, DxCounty, DxDate, SeqNumCentr, FupUnusual) "
                       "VALUES (?, ?, 'WA', ?, ?, ?, '0')",
                       {tumor, patient, county, dxDate, seq});
        conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID, RxSummSurgPrimSite, DateTumUpdated) VALUES (?, '22', "
                       "'20050101')",
                       {tumor});
    }

    void defineExtract(int id, const std::vector<int>& items)
    {
        for (int item : items)
            conn().execute("INSERT INTO ExtractFields (ExtractId, Field) VALUES (?, ?)", {id, item});
    }

    ExtractRequest request(int id, const QString& recordType)
    {
        ExtractRequest r;
        r.extractId = id;
        r.regType = "1";
        r.registryId = "5300";
        r.state = "WA";
        r.recordType = recordType;
        r.dxDateFrom = "20000101";
        r.dxDateTo = "20049999";
        r.unknownDay = r.unknownMonth = true;
        r.fileName = id == kTypeI || id == kCustomized ? folder.filePath("typei.txt") : QStringLiteral("out.txt");
        return r;
    }

    ExtractEngine engine(ExtractEngine::Hooks hooks = {})
    {
        return ExtractEngine(prompter, conn(), layout(), folder.path(), std::move(hooks));
    }

    QList<QByteArray> records(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        for (QByteArray& l : lines) {
            EXPECT_TRUE(l.endsWith('\r'));
            l.chop(1);
        }
        return lines;
    }

    static QByteArray at(const QByteArray& record, const char* fieldName)
    {
        const int i = layout().IndexOfField(fieldName);
        return record.mid(layout().FieldStart(i) - 1, layout().FieldLength(i));
    }

    QTemporaryDir folder;
    ui::ScriptedPrompter prompter;
};

const std::vector<int> kItems{10, 40, 50, 20, 2230, 80, 90, 250, 380, 390, 1290, 1760};

} // namespace

TEST_P(ExtractDb, NAACCRCallForDataWritesOneJustifiedRecordPerTumour)
{
    defineExtract(kNAACCRCallForData, kItems);
    addTumor(2, 20, "Jones", "20010715", "01");
    addTumor(1, 11, "Smith", "20030102", "02");
    addTumor(1, 10, "Smith", "20020399", "01");
    addTumor(3, 30, "Brown", "19990101"); // outside the window
    for (const char* type : {"I", "C"}) {
        prompter.clear();
        prompter.answer(ui::Answer::OK);
        ExtractRequest r = request(kNAACCRCallForData, QString::fromLatin1(type));
        ASSERT_TRUE(engine().ExtractCases(r)) << prompter.lastMessage().text().toStdString();
        EXPECT_EQ(r.fileName, QDir(folder.filePath("Extracts")).filePath("out.txt"));
        EXPECT_EQ(prompter.messages()[0].text(), "3 records have been selected for extraction.\r\nProceed with extract?");
        EXPECT_TRUE(prompter.lastMessage().text().startsWith("Extraction complete!\r\nRecords have been extracted to "));
        const auto lines = records(r.fileName);
        ASSERT_EQ(lines.size(), 3);
        const int kind = QString::fromLatin1(type) == "I" ? 3 : 2;
        for (const QByteArray& l : lines)
            EXPECT_EQ(l.size(), layout().RecordLength(kind));
        // Patient, then central sequence number.
        EXPECT_EQ(at(lines[0], "PatientID"), "00000001");
        EXPECT_EQ(at(lines[0], "SeqNumCentr"), "01");
        EXPECT_EQ(at(lines[1], "SeqNumCentr"), "02");
        EXPECT_EQ(at(lines[2], "PatientID"), "00000002");
        EXPECT_EQ(at(lines[0], "DxDate"), "03992002"); // stored yyyymmdd, written mmddyyyy
        EXPECT_EQ(at(lines[0], "RECTYPE"), type);
        EXPECT_EQ(at(lines[0], "REGISTRYID"), "0000005300");
        EXPECT_EQ(at(lines[0], "NAACCRRecVer"), layout().Version().left(1).toLatin1());
        EXPECT_EQ(at(lines[0], "BPCODE"), QString::fromLatin1(type) == "I" ? "   " : "123");
    }
    QFile sql(QDir(folder.filePath("Extracts")).filePath("extract.sql"));
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    const QByteArray statement = sql.readAll();
    EXPECT_TRUE(statement.startsWith("SELECT Patients.RECTYPE") || statement.startsWith("SELECT "));
    EXPECT_TRUE(statement.contains("medicalsum.DxState = 'WA'"));
    EXPECT_TRUE(statement.endsWith("SEQNUMCENTR\r\n"));
}

TEST_P(ExtractDb, CancelAndEmptySelectionsWriteNothing)
{
    defineExtract(kNAACCRCallForData, kItems);
    addTumor(1, 10, "Smith", "20020101");
    QDir().mkpath(folder.filePath("Extracts"));
    const QString out = QDir(folder.filePath("Extracts")).filePath("out.txt");
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    prompter.answer(ui::Answer::Cancel);
    ExtractRequest r = request(kNAACCRCallForData, "I");
    EXPECT_FALSE(engine().ExtractCases(r));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    EXPECT_FALSE(QFile::exists(QDir(folder.filePath("Extracts")).filePath("extract.sql")));

    prompter.clear();
    r = request(kNAACCRCallForData, "I");
    r.state = "OR";
    EXPECT_FALSE(engine().ExtractCases(r));
    EXPECT_EQ(prompter.lastMessage().text(), QString::fromUtf16(kNoRecordsMessage));

    prompter.clear();
    r = request(kTypeI, "I");
    EXPECT_FALSE(engine().ExtractCases(r));
    EXPECT_EQ(prompter.lastMessage().text(), QString::fromUtf16(kNoFieldsMessage));

    // A county with an apostrophe is a value, never part of the statement.
    prompter.clear();
    r = request(kNAACCRCallForData, "I");
    r.counties = {"001' OR '1'='1"};
    EXPECT_FALSE(engine().ExtractCases(r));
    EXPECT_EQ(prompter.lastMessage().text(), QString::fromUtf16(kNoRecordsMessage));
}

TEST_P(ExtractDb, CallForDataBlanksEarlyTreatmentAndWritesVitalStatusFourAsZero)
{
    defineExtract(kVoskCallForData, kItems);
    addTumor(1, 10, "Smith", "20020101", "00", "001", "4");
    addTumor(2, 20, "Jones", "20030101", "00", "001", "1");
    prompter.answer(ui::Answer::OK);
    ExtractRequest r = request(kVoskCallForData, "C");
    ASSERT_TRUE(engine().ExtractCases(r));
    const auto lines = records(r.fileName);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(at(lines[0], "RxSummSurgPrimSite"), "  ");
    EXPECT_EQ(at(lines[1], "RxSummSurgPrimSite"), "22");
    EXPECT_EQ(at(lines[0], "VITALSTATUS"), "0");
    EXPECT_EQ(at(lines[1], "VITALSTATUS"), "1");
}

TEST_P(ExtractDb, ExchangeLogsEveryRecordOrNothing)
{
    defineExtract(kInterstateExchange, {2230, 390, 9140, 9150});
    addTumor(1, 10, "Smith", "20020101");
    addTumor(2, 20, "Jones", "20030101");
    prompter.answer(ui::Answer::OK);
    ExtractRequest r = request(kInterstateExchange, "C");
    r.sendingState = "OR - Oregon";
    ASSERT_TRUE(engine().ExtractCases(r));
    const auto lines = records(r.fileName);
    ASSERT_EQ(lines.size(), 2);
    // Stamped though the definition lacks them; the requestor area stays blank.
    EXPECT_EQ(at(lines[0], "REGISTRYID"), "5300      ");
    EXPECT_EQ(at(lines[0], "RECTYPE"), "C");
    EXPECT_EQ(at(lines[0], "DatePtUpdated"), "        ");
    EXPECT_EQ(conn().scalar("SELECT TotalCount FROM XCHGLOG").toInt(), 2);
    EXPECT_EQ(conn().scalar("SELECT SendState FROM XCHGLOG").toString(), "OR");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGDETAIL WHERE PatientID = 2 AND MedRefID = 20").toInt(), 1)
        << conn().scalar("SELECT PatientID || '/' || MedRefID FROM XCHGDETAIL ORDER BY DETAILID").toString().toStdString();

    // A failure part-way leaves no file and no log rows.
    int taken = 0;
    ExtractEngine::Hooks hooks;
    hooks.nextId = [&](const QString&) -> std::int64_t {
        if (++taken == 3)
            throw AppError(3251, "Quendle", "counter locked");
        return 100 + taken;
    };
    prompter.clear();
    prompter.answer(ui::Answer::OK);
    r = request(kInterstateExchange, "C");
    r.fileName = "second.txt";
    EXPECT_FALSE(engine(hooks).ExtractCases(r));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Errors occurred while extracting records.\nError number = 3251"));
    EXPECT_FALSE(QFile::exists(r.fileName));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGLOG").toInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGDETAIL").toInt(), 2);
}

TEST_P(ExtractDb, ExchangeLogCountsTheRecordsWritten)
{
    defineExtract(kInterstateExchange, {2230, 390});
    addTumor(1, 10, "Smith", "20020101");
    addTumor(2, 20, "Jones", "20030101");
    extracts::testing::FilingWhileAsked asked;
    asked.meanwhile = [this] { addTumor(3, 30, "Brown", "20030601"); };
    asked.answer(ui::Answer::OK);
    ExtractRequest r = request(kInterstateExchange, "C");
    std::int64_t reported = 0;
    ExtractEngine::Hooks hooks;
    hooks.summaryReport = [&](const ExtractRequest&, const ExtractSelection&, std::int64_t count) { reported = count; };
    ASSERT_TRUE(ExtractEngine(asked, conn(), layout(), folder.path(), hooks).ExtractCases(r))
        << asked.lastMessage().text().toStdString();
    EXPECT_EQ(reported, 3);
    EXPECT_EQ(asked.messages()[0].text(), "2 records have been selected for extraction.\r\nProceed with extract?");
    EXPECT_EQ(records(r.fileName).size(), 3);
    EXPECT_EQ(conn().scalar("SELECT TotalCount FROM XCHGLOG").toInt(), 3);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGDETAIL").toInt(), 3);
}

TEST_P(ExtractDb, ASelectionFileThatCannotBeWrittenFailsTheWholeRun)
{
    defineExtract(kInterstateExchange, {2230, 390});
    addTumor(1, 10, "Smith", "20020101");
    // A folder where the selection file goes.
    ASSERT_TRUE(QDir(folder.path()).mkpath("Extracts/extract.sql"));
    prompter.answer(ui::Answer::OK);
    ExtractRequest r = request(kInterstateExchange, "C");
    EXPECT_FALSE(engine().ExtractCases(r));
    EXPECT_TRUE(
        prompter.lastMessage().text().startsWith("Errors occurred while extracting records.\nError number = 75"))
        << prompter.lastMessage().text().toStdString();
    EXPECT_TRUE(prompter.lastMessage().text().contains("extract.sql"));
    EXPECT_FALSE(QFile::exists(r.fileName));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGLOG").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM XCHGDETAIL").toInt(), 0);
}

TEST(UpdatedSinceDate, AnEmptyBoxAddsNothingAndAPartDateIsRefused)
{
    EXPECT_EQ(UpdatedSinceDate(""), "");
    EXPECT_EQ(UpdatedSinceDate("  "), "");
    EXPECT_EQ(UpdatedSinceDate("__/__/____"), "");
    EXPECT_EQ(UpdatedSinceDate("01/15/2005"), "20050115");
    for (const char* typed : {"12/__/____", "__/15/2005", "02/30/2004", "1/2"})
        EXPECT_THROW(UpdatedSinceDate(QString::fromLatin1(typed)), AppError) << typed;
}

TEST_P(ExtractDb, UnknownMonthReachesPastTheWindow)
{
    defineExtract(kTypeI, {2230, 390});
    addTumor(1, 10, "Smith", "20009999");
    ExtractRequest r = request(kTypeI, "I");
    r.dxDateFrom = "20000115";
    r.dxDateTo = "20001231";
    r.unknownDay = false;
    r.unknownMonth = false;
    EXPECT_FALSE(engine().ExtractCases(r));
    EXPECT_EQ(prompter.lastMessage().text(), QString::fromUtf16(kNoRecordsMessage));
    r.unknownMonth = true;
    prompter.answer(ui::Answer::OK);
    ASSERT_TRUE(engine().ExtractCases(r));
    EXPECT_EQ(records(r.fileName).size(), 1);
}

// The program's run with its wait box asks its questions between its reads and writes on the main
// connection: thirty idle minutes at them do not log out; after the run they do.
TEST_P(ExtractDb, TheProgramsRunHoldsOffTheIdleLogOutAtItsQuestions)
{
    defineExtract(kTypeI, {2230, 390});
    addTumor(1, 10, "Smith", "20020101");
    useAsMain(std::make_shared<dataobjects::NAACCRInfo>(layout()));
    qputenv("QUENDLE_HOME", folder.path().toUtf8());
    auto idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
    idle->answer(ui::Answer::OK);
    ui::setPrompter(idle);
    ExtractRequest r = request(kTypeI, "I");
    const bool ran = RunExtractWithWaitBox(r);
    ui::setPrompter(nullptr);
    qunsetenv("QUENDLE_HOME");
    ASSERT_TRUE(ran) << idle->lastMessage().text().toStdString();
    EXPECT_EQ(records(r.fileName).size(), 1);
    EXPECT_EQ(idle->logoutDueAt("1 records have been selected for extraction."), false);
    EXPECT_EQ(idle->logoutDueAt("Extraction complete!"), false);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

// The finished summary waits for the person to read it: the program's run lets the idle log-out go
// before it shows it, after holding it off at the run's questions.
TEST_P(ExtractDb, TheProgramsRunLetsTheIdleLogOutGoBeforeItsSummary)
{
    defineExtract(kNAACCRCallForData, kItems);
    defineExtract(kInterstateExchange, {2230, 390});
    addTumor(1, 10, "Smith", "20020101");
    useAsMain(std::make_shared<dataobjects::NAACCRInfo>(layout()));
    qputenv("QUENDLE_HOME", folder.path().toUtf8());
    ASSERT_TRUE(QDir(folder.path()).mkpath("mdbs"));
    auto idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
    ui::setPrompter(idle);
    std::vector<bool> dueAtSummary;
    const reports::ReportViewer viewer = reports::reportViewer();
    reports::reportViewer() = [&](const report::ReportDefinition&, QWidget*, report::PreviewMode) {
        dueAtSummary.push_back(core::testkit::IdleLogoutDue());
        return static_cast<QPrintPreviewDialog*>(nullptr);
    };
    std::vector<bool> ran;
    for (int id : {kNAACCRCallForData, kInterstateExchange}) {
        idle->answer(ui::Answer::OK);
        ExtractRequest r = request(id, "C");
        ran.push_back(RunExtractWithWaitBox(r));
    }
    reports::reportViewer() = viewer;
    reports::closeReportConnection();
    ui::setPrompter(nullptr);
    qunsetenv("QUENDLE_HOME");
    EXPECT_EQ(ran, std::vector<bool>({true, true})) << idle->lastMessage().text().toStdString();
    EXPECT_EQ(idle->logoutDueAt("1 records have been selected for extraction."), false);
    EXPECT_EQ(dueAtSummary, std::vector<bool>({true, true}));
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

TEST_P(ExtractDb, BareNamesOnlyForTheExtractsFolder)
{
    defineExtract(kNAACCRCallForData, kItems);
    ExtractRequest r = request(kNAACCRCallForData, "I");
    r.fileName = "../escape.txt";
    EXPECT_FALSE(engine().ExtractCases(r));
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    r.fileName = "";
    EXPECT_FALSE(engine().ExtractCases(r));
}

QUENDLE_DB_TEST(ExtractDb);
