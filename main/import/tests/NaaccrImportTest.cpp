/*
 * Tests the fixed-width record import end to end against a database fixture, with each TEST_P run
 * once per parameter of the QUENDLE_DB_TEST instantiation at the end. Most tests build record text
 * through the fixture's generate, setField, renumbered and frameRecords helpers, write it to a
 * file and call QndImportData with settings and an optional ImportObserver. They then check the
 * outcome, the ABSTRACTS, PATIENTS and MEDICALSUM rows, the IMPORTLOG and ImportDetail rows, the
 * prompts shown, and whether the file is still there. The linkage run and the candidate search are
 * swapped for scripted lambdas to force each decision. Failure tests compare snapshot() before and
 * after to prove the whole file was undone.
 */
#include "main/import/tests/ImportFixture.h"

#include "main/records/Restructure.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/error/AppError.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace quendle;
using namespace quendle::import;
using dataobjects::testkit::frameRecords;

namespace {

// Adds nothing to the fixture. Every helper used below (generate, write, count, value, snapshot,
// importer, settings, prompts, layout, dir, conn) comes from testkit::ImportDb.
class NaaccrImportTest : public testkit::ImportDb {};

// Default settings do no matching, so every abstract stays unfiled: Status1 99, Status2 0,
// PatientID 0, and no patient rows. The default project flags mark projects 1 and 3 with -1, which
// the detail row lists as " Main Breast", leading blank included.
TEST_P(NaaccrImportTest, WithoutMatchingEveryAbstractWaitsUnfiledWithItsProjectsAndDetailRow)
{
    const auto file = generate(6);
    const QString path = write(file.bytes);
    // Records are counted from the generated file, not from the 6 asked for, because each count
    // below is compared with this number.
    const int n = int(file.records.size());
    const ImportOutcome out = importer->QndImportData(path, settings);

    ASSERT_FALSE(out.notImported) << out.message.toStdString();
    EXPECT_EQ(out.message, "Import Complete.");
    EXPECT_FALSE(QFile::exists(path)); // committed, then removed
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE Status1 = 99 AND Status2 = 0 AND PatientID = 0"), n);
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE Project1 = -1 AND Project3 = -1 AND Project2 = 0"), n);
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);
    // With no case made, every abstract keeps "00" as its sequence number.
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE SeqNumCentr = '00'"), n);

    // Only this query filters by importId. The later unfiltered value() calls read the single
    // IMPORTLOG row this test creates.
    EXPECT_EQ(value("SELECT ABSIMPORTED FROM IMPORTLOG WHERE IMPORTID = ?", {qint64(out.importId)}).toInt(), n);
    EXPECT_EQ(value("SELECT ABSCOUNT FROM IMPORTLOG").toInt(), n);
    EXPECT_EQ(value("SELECT MATCHRUN FROM IMPORTLOG").toInt(), 0);
    // The comparison is exact, so the trailing blank in the stored AUTHID is part of the
    // expectation.
    EXPECT_EQ(value("SELECT AUTHID FROM IMPORTLOG").toString(), "AB ");
    EXPECT_EQ(value("SELECT FILENAME FROM IMPORTLOG").toString(), path);
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), "Import Complete.");
    EXPECT_EQ(value("SELECT NEWCASECOUNT FROM IMPORTLOG").toInt(), 0);

    // There is one detail row per abstract with Score 0, because no match ran. The count of
    // distinct DetailIDs equalling n shows that each row got its own key.
    EXPECT_EQ(count("SELECT * FROM ImportDetail WHERE ImportID = ? AND Score = 0 AND Status = 99",
                    {qint64(out.importId)}),
              n);
    EXPECT_EQ(value("SELECT Projects FROM ImportDetail WHERE AbsRefID = 1").toString(), " Main Breast");
    // The detail row copies the record's DxDate text as it stands in the file. value_or("") covers
    // a field the generator left absent.
    EXPECT_EQ(value("SELECT DxDate FROM ImportDetail WHERE AbsRefID = 1").toString(),
              file.records[0].values.at(layout->IndexOfField("DxDate")).value_or(""));
    EXPECT_EQ(count("SELECT DISTINCT DetailID FROM ImportDetail"), n);
    EXPECT_TRUE(prompts->messages().empty()); // unattended: no box at all
}

TEST_P(NaaccrImportTest, EveryChosenProjectIsWrittenNotOnlyTheFirstFive)
{
    // Clearing the flags first lets the Project1 = 0 check prove that the defaults were really
    // replaced. Flag 20 proves that projects past the fifth reach the abstract.
    settings.projectFlags = {};
    settings.projectFlags[7] = -1;
    settings.projectFlags[20] = -1;
    const QString path = write(generate(2).bytes);
    ASSERT_FALSE(importer->QndImportData(path, settings).notImported);
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE Project7 = -1 AND Project20 = -1 AND Project1 = 0"),
              count("SELECT * FROM ABSTRACTS"));
    // The detail row's Projects text is compared exactly.
    EXPECT_EQ(value("SELECT Projects FROM ImportDetail WHERE AbsRefID = 1").toString(), " Outreach");
}

// A case made from an abstract of project 7 alone belongs to project 7, patient and tumour.
TEST_P(NaaccrImportTest, ANewCaseBelongsToEveryProjectOfItsAbstract)
{
    // A no-op linkage run means later abstracts of the same patient change nothing. Only the
    // new-case path writes the project columns checked on PATIENTS and MEDICALSUM.
    setImportLinkageRun([](dataobjects::Abstracts&, ImportCounters&, bool) {});
    settings.projectFlags = {};
    settings.projectFlags[7] = -1;
    settings.matchRun = true;
    const QString path = write(generate(4).bytes);
    ASSERT_FALSE(importer->QndImportData(path, settings).notImported);
    const qint64 patients = count("SELECT * FROM PATIENTS");
    ASSERT_GT(patients, 0);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE Project7 = -1 AND Project1 = 0"), patients);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE Project7 = -1 AND Project1 = 0"), patients);
}

// New cases, their sequence numbers and the linking of later abstracts of the same patient.
TEST_P(NaaccrImportTest, WithMatchingNewPatientsBecomeCasesAndLaterAbstractsAreHandedToTheLinkageRun)
{
    // Collects the PatientID of every abstract passed to the linkage run. Each ID must be
    // positive, showing that the abstract was saved with its patient before being handed over.
    std::vector<std::int64_t> handed;
    setImportLinkageRun([&](dataobjects::Abstracts& a, ImportCounters& c, bool) {
        // The run receives a saved abstract that names its patient.
        handed.push_back(a.Fields("PatientID").value_or("").toLongLong());
        // The stub files the abstract and bumps both DisposedAtImport and NewFacilities. This is
        // what lets the later checks compare those counters with Linked and with the IMPORTLOG
        // columns.
        a.SetField("Status1", QString::number(dataobjects::kStatusFiledNewFacility));
        a.SetField("MedRefID", QString("0"));
        ++c.DisposedAtImport;
        ++c.NewFacilities;
    });
    settings.matchRun = true;
    const auto file = generate(8);
    const QString path = write(file.bytes);
    const ImportOutcome out = importer->QndImportData(path, settings);
    ASSERT_FALSE(out.notImported) << out.message.toStdString();

    const qint64 n = qint64(file.records.size());
    const qint64 patients = count("SELECT * FROM PATIENTS");
    EXPECT_GT(patients, 0);
    // Each new patient is one new case. It has exactly one MEDICALSUM row and one abstract with
    // Status1 101, so all three counts must agree.
    EXPECT_EQ(out.newCases, patients);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM"), patients);
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE Status1 = 101"), patients);
    EXPECT_EQ(qint64(handed.size()), out.counters.Linked);
    EXPECT_EQ(out.counters.NewFacilities, out.counters.Linked);
    for (auto id : handed)
        EXPECT_GT(id, 0);
    // Each abstract counted once, under its outcome.
    EXPECT_EQ(out.counters.DisposedAtImport + out.counters.PendingTumorSequence + out.counters.PendingPatientLinkage, n);
    // Abstracts left for tumour sequencing are exactly those with Status1 99 and Status2 1.
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE Status1 = 99 AND Status2 = 1"), out.counters.PendingTumorSequence);

    // Builds the expected CASEIDS text: every PatientID in ascending order, bracketed and followed
    // by a blank. Patients 3 and 7 give "[3] [7] ".
    QString caseIds;
    auto rs = db::Recordset::open(conn(), "SELECT PatientID FROM PATIENTS ORDER BY PatientID");
    for (; !rs.eof(); rs.moveNext())
        caseIds += "[" + rs.value(0).toString() + "] ";
    EXPECT_EQ(value("SELECT CASEIDS FROM IMPORTLOG").toString(), caseIds);
    EXPECT_EQ(value("SELECT NEWCASECOUNT FROM IMPORTLOG").toInt(), patients);
    EXPECT_EQ(value("SELECT DisposedAtImport FROM IMPORTLOG").toInt(), out.counters.DisposedAtImport);
    EXPECT_EQ(value("SELECT NewFacilities FROM IMPORTLOG").toInt(), out.counters.NewFacilities);
    EXPECT_EQ(value("SELECT PendingTumorSequence FROM IMPORTLOG").toInt(), out.counters.PendingTumorSequence);
    // MATCHRUN is -1 when settings.matchRun is on, against 0 in the test without matching.
    EXPECT_EQ(value("SELECT MATCHRUN FROM IMPORTLOG").toInt(), -1);
    // Linked abstracts carry the best score in their detail row.
    EXPECT_EQ(count("SELECT * FROM ImportDetail WHERE Score >= 90"), out.counters.Linked);
    // The new patient was made from the abstract.
    EXPECT_EQ(count("SELECT * FROM PATIENTS p JOIN ABSTRACTS a ON a.PatientID = p.PatientID "
                    "WHERE a.Status1 = 101 AND p.LastName = a.LastName AND p.SOUNDEX IS NOT NULL"),
              patients);
}

TEST_P(NaaccrImportTest, WithoutALinkageRunAMatchedAbstractWaitsForPatientLinkage)
{
    settings.matchRun = true;
    // The same record twice (new AbsRefID): the second matches the first's new patient.
    const QString record = newCaseRecord();
    QStringList records{record, setField(record, "AbsRefID", "777")};
    const ImportOutcome out = importer->QndImportData(write(frameRecords(records, true)), settings);
    ASSERT_FALSE(out.notImported) << out.message.toStdString();
    EXPECT_EQ(out.counters.PendingPatientLinkage, 1);
    EXPECT_EQ(value("SELECT Status2 FROM ABSTRACTS WHERE AbsRefID = 777").toInt(), 2);
    EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 777").toInt(), 0);
    EXPECT_EQ(value("SELECT StatusDate2 FROM ABSTRACTS WHERE AbsRefID = 777").toString(), "20260304");
    EXPECT_EQ(value("SELECT Score FROM ImportDetail WHERE AbsRefID = 777").toInt(), 100);
}

// The match decision, with the candidates scripted.
struct MatchCase {
    const char* name;
    // Each candidate is built from two numbers. The second is read back as Score. The first is the
    // patient the abstract is handed over with when it links, which is why linkedTo must be 5.
    std::vector<linkage::MatchResult> candidates;
    bool linkDuringImport;
    int status2;          // -1: handed to the linkage run
    bool pendingPatient;  // counted under PendingPatientLinkage
};

TEST_P(NaaccrImportTest, MatchDecisionTable)
{
    // The rows pin the thresholds. A single candidate links at 90 but not at 89. With two
    // candidates, 99 against 95 (lead 4) waits while 99 against 94 (lead 5) links. 80 against 60
    // has a lead of 20 but a top score under 90, so it waits. With linking off, even a sure score
    // leaves Status2 0 yet still counts as pending.
    const std::vector<MatchCase> cases = {
        {"one at the sure score links", {{5, 90}}, true, -1, false},
        {"one below the sure score waits", {{5, 89}}, true, 2, true},
        {"two equal scores wait", {{5, 99}, {6, 99}}, true, 2, true},
        {"lead too small waits", {{5, 99}, {6, 95}}, true, 2, true},
        {"enough lead and sure links", {{5, 99}, {6, 94}}, true, -1, false},
        {"enough lead, not sure, waits", {{5, 80}, {6, 60}}, true, 2, true},
        {"linkage off: matched, not linked", {{5, 99}}, false, 0, true},
    };
    std::int64_t linkedTo = 0;
    setImportLinkageRun([&](dataobjects::Abstracts& a, ImportCounters& c, bool) {
        linkedTo = a.Fields("PatientID").value_or("").toLongLong();
        a.SetField("Status1", QString("102"));
        ++c.DisposedAtImport;
    });
    settings.matchRun = true;
    // One generated record is reused. Each case gets its own AbsRefID (1001, 1002, …) and file
    // name (f1, f2, …), because an AbsRefID the registry already holds refuses the whole file.
    const QString record = texts(generate(1))[0];
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++k;
        linkedTo = 0;
        settings.linkage.gblnLinkDuringImport = c.linkDuringImport;
        // Replaces the candidate search: it fills r with the case's candidates and returns their
        // count. It captures the loop's c by reference, which stays valid only for this
        // iteration's import.
        settings.match = [&](db::Connection&, const dataobjects::Abstracts&, std::vector<linkage::MatchResult>& r) {
            r = c.candidates;
            return int(r.size());
        };
        const QString abs = QString::number(1000 + k);
        const auto out = importer->QndImportData(
            write(frameRecords({setField(record, "AbsRefID", abs)}, true), QString("f%1").arg(k)), settings);
        ASSERT_FALSE(out.notImported) << out.message.toStdString();
        // A negative status2 means the case should link. The abstract must reach the run with
        // patient 5 and come back filed with Status1 102 by the stub. Otherwise the run is never
        // called and PatientID stays 0.
        if (c.status2 < 0) {
            EXPECT_EQ(linkedTo, 5);
            EXPECT_EQ(out.counters.Linked, 1);
            EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = ?", {abs}).toInt(), 102);
        } else {
            EXPECT_EQ(linkedTo, 0);
            EXPECT_EQ(value("SELECT Status2 FROM ABSTRACTS WHERE AbsRefID = ?", {abs}).toInt(), c.status2);
            EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = ?", {abs}).toInt(), 0);
        }
        EXPECT_EQ(out.counters.PendingPatientLinkage, c.pendingPatient ? 1 : 0);
        // The detail row records the top candidate's score whether or not the abstract linked.
        EXPECT_EQ(value("SELECT Score FROM ImportDetail WHERE AbsRefID = ?", {abs}).toInt(), c.candidates[0].Score);
    }
}

// Calls NewCaseSeqNumCentr directly. The two C539 rows differ by one day of diagnosis date and
// give 98 and 00, so that rule starts at the later date. A hospital sequence of 88 or 60 with
// behaviour 3 gives 60. Behaviour 1 or 0 with a blank or empty sequence gives 60, while behaviour
// 3 or 9 blank gives 00. The last row (C539 with 88) still gives 98, so the site rule is checked
// before the 88 rule.
TEST(NewCaseSeqNumCentr, FirstFittingRuleDecides)
{
    struct Case {
        const char *psite, *behavior, *dx, *seqHosp, *expected;
    } cases[] = {
        {"C539", "2", "19960101", "00", "98"}, {"C539", "2", "19951231", "00", "00"},
        {"C500", "3", "20000101", "88", "60"}, {"C500", "3", "20000101", "60", "60"},
        {"C500", "1", "20000101", "  ", "60"}, {"C500", "0", "20000101", "", "60"},
        {"C500", "3", "20000101", "  ", "00"}, {"C500", "9", "20000101", "  ", "00"},
        {"C500", "3", "20000101", "98", "00"}, {"C539", "2", "19960101", "88", "98"},
    };
    // The hospital sequence is printed in quotes so that blank and empty inputs can be told apart
    // in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(NewCaseSeqNumCentr(c.psite, c.behavior, c.dx, c.seqHosp), c.expected)
            << c.psite << " " << c.behavior << " " << c.dx << " '" << c.seqHosp << "'";
}

TEST(ParseAbsRefID, DigitsWithBlanksAroundOnly)
{
    // Blanks around the digits are dropped and so are leading zeros, so "  00012 " parses to 12.
    EXPECT_EQ(ParseAbsRefID(u"  00012 ", 1), 12);
    // All blanks, an exponent, a decimal point, a sign, an all-zero value and an inner blank each
    // throw AppError.
    for (const char16_t* bad : {u"          ", u"1e3", u"12.5", u"-4", u"0000000000", u"12 3"})
        EXPECT_THROW(ParseAbsRefID(bad, 1), AppError) << QString::fromUtf16(bad).toStdString();
}

// A failure at record 250 of 1000 leaves nothing of the file but its log row.
TEST_P(NaaccrImportTest, AFailureAtRecord250UndoesTheWholeFile)
{
    // Interactive mode makes the failure show its message box, which is checked below.
    settings.unattended = false;
    settings.matchRun = true;
    dataobjects::testkit::GeneratorOptions o;
    // 700 patients with up to 2 tumours each give at least 1000 records. The list is cut to
    // exactly 1000 so that ABSCOUNT is known.
    o.patients = 700;
    o.maxTumorsPerPatient = 2;
    auto records = texts(dataobjects::testkit::generateRecordFile(*layout, o));
    ASSERT_GE(records.size(), 1000);
    records = records.mid(0, 1000);
    // Index 249 is record number 250. A blank AbsRefID refuses the record and with it the file.
    records[249] = setField(records[249], "AbsRefID", "");
    const QString path = write(frameRecords(records, true));
    const QString before = snapshot();

    const ImportOutcome out = importer->QndImportData(path, settings);
    EXPECT_TRUE(out.notImported);
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].title(), "QndImportData");
    EXPECT_TRUE(prompts->messages()[0].text().startsWith("Import aborted due to errors.\r\nError: "));
    // The record number is written with two blanks after the colon.
    EXPECT_TRUE(prompts->messages()[0].text().endsWith("Record Number:  250"));
    // The logged Message is the same text as the box.
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), prompts->messages()[0].text());
    // The log row survives the rollback with ABSIMPORTED 0, ABSCOUNT still the file's 1000, and
    // PendingCS left null.
    EXPECT_EQ(value("SELECT ABSIMPORTED FROM IMPORTLOG").toInt(), 0);
    EXPECT_EQ(value("SELECT ABSCOUNT FROM IMPORTLOG").toInt(), 1000);
    EXPECT_EQ(value("SELECT NEWCASECOUNT FROM IMPORTLOG").toInt(), 0);
    EXPECT_TRUE(value("SELECT PendingCS FROM IMPORTLOG").isNull());
    // The connection must not be left in an open transaction after the rollback.
    EXPECT_FALSE(conn().inTransaction());
}

// Bad records, each refusing the whole file with a message naming the record.
TEST_P(NaaccrImportTest, BadRecordsFailTheFileAndNameTheRecord)
{
    // Each case builds its bytes lazily from three good records. It gives the text the outcome
    // message must end with and, optionally, text it must contain. The default empty error always
    // passes contains().
    const QStringList good = texts(generate(3));
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        QString expected;
        QString error = {};
    };
    const QString nul =
        "Error: The record holds a NUL character (code 0), which no field may hold.\r\nError Number: 62";
    const std::vector<Case> cases = {
        {"blank AbsRefID",
         [&] {
             return frameRecords({good[0], setField(good[1], "AbsRefID", "")}, true);
         },
         "Record Number:  2"},
        {"letters in AbsRefID", [&] { return frameRecords({setField(good[0], "AbsRefID", "12AB")}, true); },
         "Record Number:  1"},
        {"duplicate AbsRefID in the file",
         [&] {
             // AbsRefID "1" repeats an ID already used earlier in the same file, so the third
             // record is the one named.
             return frameRecords({good[0], good[1], setField(good[2], "AbsRefID", "1")}, true);
         },
         "Record Number:  3"},
        {"a record not followed by CR LF",
         [&] {
             QByteArray b = frameRecords({good[0], good[1], good[2]}, true);
             // One record on disk is its layout length plus CR LF. Positions 2*unit-2 and 2*unit-1
             // are the second record's terminator: with a length of 100, unit is 102 and bytes 202
             // and 203 are overwritten.
             const int unit = layout->RecordLength(1) + 2;
             b[2 * unit - 2] = 'X';
             b[2 * unit - 1] = 'Y';
             return b;
         },
         "Record Number:  2"},
        // PostgreSQL cannot store NUL: refused as a malformed record on both engines, never a
        // database error.
        {"NUL in a name",
         [&] {
             return frameRecords({good[0], setField(good[1], "LastName", QString("SMI") + QChar(0) + "TH")}, true);
         },
         "Record Number:  2", nul},
        {"NUL in the last column",
         [&] {
             // chopped(1) drops the last character of the third record and puts a NUL in its
             // place, so the length is unchanged.
             return frameRecords({good[0], good[1], good[2].chopped(1) + QChar(0)}, true);
         },
         "Record Number:  3", nul},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = snapshot();
        // Each case writes its own file (bad1, bad2, …) and takes its own snapshot, so one case's
        // leftovers cannot mask another's.
        const auto out = importer->QndImportData(write(c.bytes(), QString("bad%1").arg(++k)), settings);
        EXPECT_TRUE(out.notImported);
        EXPECT_TRUE(out.message.endsWith(c.expected)) << out.message.toStdString();
        EXPECT_TRUE(out.message.contains(c.error)) << out.message.toStdString();
        EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    }
    // An AbsRefID the registry already holds.
    ASSERT_FALSE(importer->QndImportData(write(frameRecords({good[0]}, true), "first"), settings).notImported);
    const QString before = snapshot();
    // good[1] is new but good[0] is already held, so the file fails at its second record and
    // good[1] is not kept either.
    const auto again = importer->QndImportData(write(frameRecords({good[1], good[0]}, true), "again"), settings);
    EXPECT_TRUE(again.notImported);
    EXPECT_TRUE(again.message.endsWith("Record Number:  2"));
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
}

// The second record is renumbered to 55 to avoid a duplicate AbsRefID. Both bad dates are stored
// empty instead of refusing the file.
TEST_P(NaaccrImportTest, ADateThatIsNoDateIsStoredEmptyAndTheRestImports)
{
    const QStringList good = texts(generate(1));
    const ImportOutcome out = importer->QndImportData(
        write(frameRecords({setField(good[0], "DxDate", "13452001"), setField(setField(good[0], "AbsRefID", "55"),
                                                                               "BIRTHDATE", "ABCDEFGH")},
                           true)),
        settings);
    ASSERT_FALSE(out.notImported) << out.message.toStdString();
    EXPECT_EQ(value("SELECT DxDate FROM ABSTRACTS WHERE AbsRefID = 1").toString(), "");
    EXPECT_EQ(value("SELECT BIRTHDATE FROM ABSTRACTS WHERE AbsRefID = 55").toString(), "");
}

TEST_P(NaaccrImportTest, TheUserRefusingTheCommitRollsEverythingBackAndKeepsTheFile)
{
    settings.unattended = false;
    settings.matchRun = true;
    const QString path = write(generate(4).bytes);
    const QString before = snapshot();
    // The scripted prompter answers No to the save question.
    prompts->answer(ui::Answer::No);
    const ImportOutcome out = importer->QndImportData(path, settings);
    EXPECT_TRUE(out.notImported);
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    // Exactly two messages are expected: the save question, then the rollback notice naming the
    // file.
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages()[0].title(), "Confirm Import");
    EXPECT_EQ(prompts->messages()[0].text(), "Data from " + path +
                                                 " is ready to become part of the database permanently.  Save "
                                                 "imported data to the database?");
    EXPECT_EQ(prompts->messages()[1].text(), "Data imported from " + path + " is rolled back.");
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), "Import cancelled by user.");
    // The result columns hold nothing of the run. ABSIMPORTED is null, CASEIDS empty and
    // NEWCASECOUNT 0, even though matching made cases inside the undone transaction.
    EXPECT_TRUE(value("SELECT ABSIMPORTED FROM IMPORTLOG").isNull());
    EXPECT_EQ(value("SELECT CASEIDS FROM IMPORTLOG").toString(), "");
    EXPECT_EQ(value("SELECT NEWCASECOUNT FROM IMPORTLOG").toInt(), 0);
}

// The import holds the registry for itself and its save question decides its transaction: a report
// of work joined to that transaction (a failure inside its linkage) comes before the question, so
// that the clerk can still answer No.
TEST_P(NaaccrImportTest, AReportOfWorkInsideTheImportComesBeforeTheSaveQuestion)
{
    bool reported = false;
    // Only the first call reports. std::exchange returns the old false once and leaves reported
    // true. ResetTumorSequence on case 0 raises the "Case number 0 not found." prompt.
    setImportLinkageRun([&](dataobjects::Abstracts&, ImportCounters&, bool) {
        if (!std::exchange(reported, true))
            records::ResetTumorSequence(0, "00", "01");
    });
    settings.unattended = false;
    settings.matchRun = true;
    // The second record matches the case the first makes, and is handed to the linkage run.
    const QString record = newCaseRecord();
    const QString path = write(frameRecords({record, setField(record, "AbsRefID", "99")}, true));
    const QString before = snapshot();
    prompts->answer(ui::Answer::No);
    const ImportOutcome out = importer->QndImportData(path, settings);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(out.notImported);
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    ASSERT_GE(prompts->messages().size(), 2u);
    // The report must come first, while the transaction can still be refused.
    EXPECT_EQ(prompts->messages()[0].text(), "Case number 0 not found.");
    EXPECT_EQ(prompts->messages()[1].title(), "Confirm Import");
}

TEST_P(NaaccrImportTest, TheUserSayingYesCommitsThenRemovesTheFileAndSaysSo)
{
    settings.unattended = false;
    const QString path = write(generate(2).bytes);
    // The second message is the success notice, titled "Import".
    prompts->answer(ui::Answer::Yes);
    const ImportOutcome out = importer->QndImportData(path, settings);
    EXPECT_FALSE(out.notImported);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages()[1].text(), "Data from " + path + " is successfully posted to the database.");
    EXPECT_EQ(prompts->messages()[1].title(), "Import");
}

TEST_P(NaaccrImportTest, CancelDuringTheRunRollsBack)
{
    const QString path = write(generate(5).bytes);
    const QString before = snapshot();
    int polls = 0;
    ImportObserver observer;
    // The third poll asks to cancel. Only records 1 and 2 reach progress, so the poll is expected
    // ahead of each record's progress report.
    observer.cancelRequested = [&] { return ++polls == 3; };
    std::vector<int> shown;
    observer.progress = [&](const ImportProgress& p) { shown.push_back(p.current); };
    const ImportOutcome out = importer->QndImportData(path, settings, observer);
    EXPECT_TRUE(out.notImported);
    EXPECT_EQ(out.message, "Import cancelled by user.");
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_P(NaaccrImportTest, AMissingFileIsLoggedAndNothingBegins)
{
    // Interactive mode, so the missing-file message is shown as well as logged.
    settings.unattended = false;
    const QString path = dir.filePath("gone.txt");
    const ImportOutcome out = importer->QndImportData(path, settings);
    EXPECT_TRUE(out.notImported);
    ASSERT_EQ(prompts->messages().size(), 1u);
    // The message ends with a blank, and the same text is logged.
    EXPECT_EQ(prompts->messages()[0].text(), path + " not found. ");
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), path + " not found. ");
    EXPECT_EQ(value("SELECT MATCHRUN FROM IMPORTLOG").toInt(), 0);
    // A log row is still written, with MATCHRUN 0 and ABSIMPORTED null, even though the import
    // never started.
    EXPECT_TRUE(value("SELECT ABSIMPORTED FROM IMPORTLOG").isNull());
}

TEST_P(NaaccrImportTest, AFileReplacedByAnotherVersionSinceItWasListedIsNotImported)
{
    QStringList records = texts(generate(2));
    for (QString& r : records)
        r[layout->VersionStart() - 1] = 'Z';
    const QString path = write(frameRecords(records, true));
    const QString before = snapshot();
    const ImportOutcome out = importer->QndImportData(path, settings);
    EXPECT_TRUE(out.notImported);
    // The outcome message starts with the bad version character.
    EXPECT_TRUE(out.message.startsWith("Invalid version number Z"));
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_EQ(value("SELECT ABSIMPORTED FROM IMPORTLOG").toInt(), 0);
}

TEST_P(NaaccrImportTest, TwoFilesEachStartTheirCountsFromNothing)
{
    settings.matchRun = true;
    const auto a = importer->QndImportData(write(generate(3, 1).bytes, "a"), settings);
    // The second file's records are renumbered from 500 so that their AbsRefIDs cannot clash with
    // the first file's.
    const auto b = importer->QndImportData(write(frameRecords(renumbered(texts(generate(3, 2)), 500), true), "b"),
                                           settings);
    ASSERT_FALSE(a.notImported);
    ASSERT_FALSE(b.notImported) << b.message.toStdString();
    EXPECT_NE(a.importId, b.importId);
    EXPECT_EQ(count("SELECT * FROM IMPORTLOG"), 2);
    EXPECT_EQ(value("SELECT ABSIMPORTED FROM IMPORTLOG WHERE IMPORTID = ?", {qint64(b.importId)}).toInt(),
              b.processed);
    EXPECT_EQ(count("SELECT * FROM ImportDetail WHERE ImportID = ?", {qint64(b.importId)}), b.processed);
    // Each new case adds one bracketed ID to caseIds, so counting '[' gives the number of new
    // cases.
    EXPECT_EQ(b.caseIds.count('['), b.newCases);
    EXPECT_EQ(a.newCases + b.newCases, count("SELECT * FROM PATIENTS"));
    EXPECT_EQ(value("SELECT NEWCASECOUNT FROM IMPORTLOG WHERE IMPORTID = ?", {qint64(b.importId)}).toInt(), b.newCases);
}

TEST_P(NaaccrImportTest, AFailingLinkageRunFailsTheFile)
{
    setImportLinkageRun([](dataobjects::Abstracts&, ImportCounters&, bool) {
        // A linkage run that throws AppError fails the file. Its text, number and source are
        // expected in that order in the message.
        throw AppError(1010, "ExecuteFennick", "engine down");
    });
    settings.matchRun = true;
    const QString record = newCaseRecord();
    const QString before = snapshot();
    const auto out = importer->QndImportData(write(frameRecords({record, setField(record, "AbsRefID", "99")}, true)),
                                             settings);
    EXPECT_TRUE(out.notImported);
    EXPECT_TRUE(out.message.contains("Error: engine down\r\nError Number: 1010\r\nError Source: ExecuteFennick"));
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
}

// A process killed in the middle of an import leaves the registry as it was before the file, and
// its log row reads as interrupted from the next import on.
TEST_P(NaaccrImportTest, AKilledImportLeavesNothingOfTheFileAndTheNextImportSaysItWasInterrupted)
{
    const auto generated = generate(60);
    const int n = int(generated.records.size());
    const QString path = write(generated.bytes);
    const QString before = snapshot();
    const QString connection = conn().connectionString();
    // The import runs in a forked child so that it can be killed mid-file while the parent keeps
    // its own connection and checks the result.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child imports on its own connection and is killed at its 40th record.
        auto c = db::Connection::connect(connection);
        // The child builds its own connection, record factory, quiet prompter and importer from
        // the connection string, so nothing of the parent's objects is used in the child.
        auto layoutCopy = layout;
        dataobjects::RecordObjectFactory f(c, layoutCopy,
                                           [c](const QString& name) { return core::GetNextBaseIDOn(*c, name, {}); });
        ui::ScriptedPrompter quiet;
        NaaccrImport child(*c, f, *layoutCopy, layoutCopy->Version(), quiet);
        ImportObserver o;
        o.progress = [](const ImportProgress& p) {
            if (p.current == 40)
                ::kill(::getpid(), SIGKILL);
        };
        // The fourth argument is the listed record count that goes into the log row's ABSCOUNT.
        // _exit is reached only if the kill did not happen, and it leaves without running the
        // parent's exit handlers.
        child.QndImportData(path, settings, o, n);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died by SIGKILL, not by returning.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // Reopened: nothing of the file, the file still there, the log row with its count and no result.
    auto reopened = db::Connection::connect(connection);
    EXPECT_EQ(reopened->count("SELECT * FROM ABSTRACTS"), 0);
    EXPECT_EQ(reopened->count("SELECT * FROM ImportDetail"), 0);
    // Exactly one log row is left with the listed count, a null ABSIMPORTED and a null Message.
    EXPECT_EQ(
        reopened->count("SELECT * FROM IMPORTLOG WHERE ABSIMPORTED IS NULL AND Message IS NULL AND ABSCOUNT = ?", {n}),
        1);
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_TRUE(QFile::exists(path));

    const qint64 killedId = value("SELECT IMPORTID FROM IMPORTLOG").toLongLong();
    const QVariant began = value("SELECT DATEIMPORTED FROM IMPORTLOG");
    // DATEIMPORTED may come back either as a QDateTime or as text. The text form has a blank where
    // ISO expects 'T'.
    const QDateTime start = began.metaType().id() == QMetaType::QDateTime
        ? began.toDateTime()
        : QDateTime::fromString(began.toString().replace(' ', 'T'), Qt::ISODateWithMs);
    ASSERT_TRUE(start.isValid()) << began.toString().toStdString();
    const auto next =
        importer->QndImportData(write(frameRecords(renumbered(texts(generate(2, 3)), 900), true), "next"), settings);
    ASSERT_FALSE(next.notImported) << next.message.toStdString();
    // The next successful import rewrites the killed row's Message, with the start time in
    // MM/dd/yyyy hh:mm:ss form. It leaves DATEIMPORTED unchanged.
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG WHERE IMPORTID = ?", {killedId}).toString(),
              "Import interrupted: started " + start.toString("MM/dd/yyyy hh:mm:ss") +
                  ", it did not finish and nothing of the file was saved.");
    EXPECT_EQ(value("SELECT DATEIMPORTED FROM IMPORTLOG WHERE IMPORTID = ?", {killedId}), began);
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG WHERE IMPORTID = ?", {qint64(next.importId)}).toString(),
              "Import Complete.");
}

// The log row's first count is the one the window showed, kept when the file is refused at import.
TEST_P(NaaccrImportTest, ALogRowStartsWithTheFilesCountAndKeepsTheListedOneWhenTheFileIsRefused)
{
    QStringList otherVersion = texts(generate(2));
    for (QString& r : otherVersion)
        r[layout->VersionStart() - 1] = 'Z';
    struct Case {
        const char* name;
        QString path;
        std::int32_t listed;
        std::int32_t logged;
    };
    const QString present = write(generate(3).bytes, "present");
    // The real record count of the present file: its size divided by the record length plus CR LF.
    const std::int32_t records = std::int32_t(QFileInfo(present).size() / (layout->RecordLength(1) + 2));
    // A gone file and a file of another version keep the listed count (12 and 7). A file that
    // imports replaces a listed count of 1 with its real count.
    const std::vector<Case> cases = {
        {"gone since it was listed", dir.filePath("gone.txt"), 12, 12},
        {"another version since it was listed", write(frameRecords(otherVersion, true), "changed"), 7, 7},
        {"changed length since it was listed", present, 1, records},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t firstCount = -1;
        ImportObserver o;
        // Read while the file runs: the row as it stands before its result.
        o.facts = [&](const FileFacts&) {
            // Reads the row that has no Message yet, which is the current import's row before its
            // result is written.
            firstCount = value("SELECT ABSCOUNT FROM IMPORTLOG WHERE Message IS NULL").toInt();
        };
        const ImportOutcome out = importer->QndImportData(c.path, settings, o, c.listed);
        EXPECT_EQ(value("SELECT ABSCOUNT FROM IMPORTLOG WHERE IMPORTID = ?", {qint64(out.importId)}).toInt(), c.logged);
        // firstCount is checked only for the file that imports.
        if (!out.notImported) {
            EXPECT_EQ(firstCount, c.logged);
        }
    }
}

// The log row's result is written in the file's transaction: when it cannot be, nothing of the
// file stays and the row says why.
TEST_P(NaaccrImportTest, AResultThatCannotBeWrittenUndoesTheFile)
{
    const auto file = generate(3);
    const QString path = write(file.bytes);
    const QString before = snapshot();
    ImportObserver o;
    o.progress = [&](const ImportProgress& p) {
        // IMPORTLOG is renamed inside the file's transaction once the last record reports
        // progress, so writing the result fails.
        if (p.current == p.total)
            conn().execute("ALTER TABLE IMPORTLOG RENAME TO IMPORTLOG_AWAY");
    };
    const ImportOutcome out = importer->QndImportData(path, settings, o);
    EXPECT_TRUE(out.notImported);
    // The failure is written to the restored log row, so it is not reported as a log failure.
    EXPECT_FALSE(out.logFailure);
    EXPECT_TRUE(conn().tableExists("IMPORTLOG")); // undone with the file
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    // After the rollback the row carries the abort message, with ABSIMPORTED 0.
    EXPECT_TRUE(value("SELECT Message FROM IMPORTLOG").toString().startsWith("Import aborted due to errors."));
    EXPECT_EQ(value("SELECT ABSIMPORTED FROM IMPORTLOG").toInt(), 0);
}

// Once the file's data is committed, a log write that fails does not make it a failed import.
TEST_P(NaaccrImportTest, ALogWriteFailingAfterTheCommitLeavesTheFileImported)
{
    const auto file = generate(3);
    const QString path = write(file.bytes);
    ImportObserver o;
    o.status = [&](const QString& text) {
        // After the commit: the file cannot be removed, and its warning cannot be logged.
        if (text == " Ready" && !conn().inTransaction() && QFile::remove(path)) {
            QDir().mkpath(path);
            // With IMPORTLOG renamed, the warning about the kept file cannot be logged, which sets
            // logFailure.
            conn().execute("ALTER TABLE IMPORTLOG RENAME TO IMPORTLOG_AWAY");
        }
    };
    const ImportOutcome out = importer->QndImportData(path, settings, o);
    // Restores the table so the checks below can read it.
    conn().execute("ALTER TABLE IMPORTLOG_AWAY RENAME TO IMPORTLOG");
    EXPECT_FALSE(out.notImported);
    EXPECT_TRUE(out.fileKept);
    ASSERT_TRUE(out.logFailure);
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS"), qint64(file.records.size()));
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), "Import Complete.");
    EXPECT_EQ(value("SELECT ABSIMPORTED FROM IMPORTLOG").toInt(), int(file.records.size()));
}

// The import's detail rows come from the one detail writer, whose failures name their source.
TEST_P(NaaccrImportTest, AFailingDetailRowFailsTheFileNamingItsSource)
{
    // The first case's expected source is the engine name joined to "ImportDetailRtn".
    const QString engine = conn().engine() == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
    struct Case {
        const char* name;
        QString breakIt;
        QString source;
    };
    const std::vector<Case> cases = {
        {"no detail table", "DROP TABLE ImportDetail", engine + "ImportDetailRtn"},
        {"no DetailID counter", "DELETE FROM BaseIDs WHERE BaseIDName = 'ImportDetail'", "TakeLogKeyImportDetailRtn"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The breaks are not undone between cases. The second case still has no ImportDetail
        // table, yet it expects the key source, so the DetailID key is taken before the row is
        // written.
        conn().execute(c.breakIt);
        const auto out = importer->QndImportData(write(generate(2).bytes, QString("d%1").arg(++k)), settings);
        EXPECT_TRUE(out.notImported);
        EXPECT_TRUE(out.message.contains("\r\nError Source: " + c.source + "\r\n")) << out.message.toStdString();
        // No abstract survives, so the failing detail row undid the whole file.
        EXPECT_EQ(count("SELECT * FROM ABSTRACTS"), 0);
    }
}

// The record's own writes join the file's transaction without savepoints: a write the database
// refuses halfway through the file still undoes the whole file and is reported with its record.
TEST_P(NaaccrImportTest, AWriteRefusedByTheDatabaseUndoesTheWholeFile)
{
    settings.matchRun = true;
    const auto file = generate(6);
    const QString path = write(file.bytes);
    const QString before = snapshot();
    ImportObserver o;
    o.progress = [&](const ImportProgress& p) {
        // The table is renamed when record 2 reports progress, so the refused write lands on
        // record 3.
        if (p.current == 2)
            conn().execute("ALTER TABLE ABSTRACTS_3 RENAME TO ABSTRACTS_3_AWAY");
    };
    const ImportOutcome out = importer->QndImportData(path, settings, o);
    EXPECT_TRUE(out.notImported);
    EXPECT_TRUE(out.message.endsWith("Record Number:  3")) << out.message.toStdString();
    // The rename is undone with the file, as the table is back afterwards.
    EXPECT_TRUE(conn().tableExists("ABSTRACTS_3"));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(value("SELECT Message FROM IMPORTLOG").toString(), out.message);
}

TEST_P(NaaccrImportTest, TheShippedSampleFileImports)
{
    const QString path = dir.filePath("sample.txt");
    ASSERT_TRUE(QFile::copy(testsupport::sourcePath("data/samples/naaccr-abstracts-50.txt"), path));
    // CheckImportFile is run on its own first, so a refused sample shows its own message and
    // record count.
    const FileFacts facts = CheckImportFile(path, *layout, layout->Version());
    ASSERT_FALSE(facts.refused) << facts.message.toStdString();
    EXPECT_EQ(facts.totalRecords, 50);
    settings.matchRun = true;
    const ImportOutcome out = importer->QndImportData(path, settings);
    ASSERT_FALSE(out.notImported) << out.message.toStdString();
    EXPECT_EQ(out.processed, 50);
    EXPECT_GT(out.newCases, 0);
    // One detail row per record of the sample.
    EXPECT_EQ(count("SELECT * FROM ImportDetail"), 50);
}

// Instantiates every TEST_P above once for each database parameter.
QUENDLE_DB_TEST(NaaccrImportTest);

} // namespace
