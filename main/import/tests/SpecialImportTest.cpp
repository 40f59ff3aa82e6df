/*
 * Tests SpecialImport against a database fixture. The fixture builds one SpecialImport over the
 * fixture's connection, record factory, layout and prompt recorder. Each test generates special
 * files of record type D, M or H, writes them to disk, checks them with CheckFile, and imports
 * them with a shared set of project flags. The checks cover the patient, tumour and abstract rows
 * written, the whole-file rollback on a bad record, a failed transaction or a SIGTERM, and the
 * progress callbacks sent through SpecialObserver.
 */
#include "main/import/SpecialImport.h"

#include "main/core/TerminationSignals.h"
#include "main/import/tests/ImportFixture.h"

#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::import;
using dataobjects::testkit::frameRecords;

namespace {

class SpecialImportTest : public testkit::ImportDb {
protected:
    // The base SetUp has to run first: it provides conn(), factory, layout and prompts, which the
    // SpecialImport constructor takes. Setting flags 2 and 4 to -1 picks those projects;
    // PatientSummariesBecomePatientRows expects Project2 and Project4 to be -1 and Project1 to be
    // 0 on every patient row.
    void SetUp() override
    {
        ImportDb::SetUp();
        special = std::make_unique<SpecialImport>(conn(), *factory, *layout, *prompts);
        flags[2] = -1;
        flags[4] = -1;
    }
    // The type letter picks the kind of record the generator writes. fillPatientId makes every
    // record carry a PatientID, which the tests use to look rows up.
    dataobjects::testkit::GeneratedFile file(char type, int patients = 5)
    {
        dataobjects::testkit::GeneratorOptions o;
        o.patients = patients;
        o.fillPatientId = true;
        return dataobjects::testkit::generateSpecialFile(*layout, o, type);
    }
    // The ++files counter gives every run its own file name (special1, special2, …), so a second
    // run in the same test never overwrites the first file. A refused check is recorded as a test
    // failure, but the import is still attempted.
    bool run(const QByteArray& bytes, const SpecialObserver& observer = {})
    {
        const FileFacts facts = CheckFile(write(bytes, QString("special%1").arg(++files)), *layout);
        EXPECT_FALSE(facts.refused) << facts.message.toStdString();
        return special->ImportSpecialFile(facts, flags, observer);
    }
    // A field with no value reads as an empty string, so comparisons against blank stored values
    // still work.
    QString item(const dataobjects::testkit::GeneratedRecord& r, const char* name)
    {
        return r.values.at(layout->IndexOfField(name)).value_or("");
    }

    std::unique_ptr<SpecialImport> special;
    // The flags start zero-initialized; SetUp turns on only indexes 2 and 4.
    std::array<std::int16_t, 21> flags{};
    int files = 0;
};

// Date fields are read as month, day, year and stored as year, month, day. A one-digit month with
// a trailing blank ("3151999 ") still gives 19990315, and an all-blank date gives an empty value.
// Digit or non-digit text that is no valid date stays as it is. Non-date fields are only trimmed:
// "  0042 " becomes "0042".
TEST(SpecialItemValue, DatesAreReadMonthFirstAndStoredYearFirst)
{
    const struct {
        const char16_t* raw;
        bool date;
        const char* stored;
    } cases[] = {{u"03151999", true, "19990315"}, {u"3151999 ", true, "19990315"}, {u"        ", true, ""},
                 {u"99999999", true, "99999999"}, {u"0399ABCD", true, "0399ABCD"}, {u"  0042 ", false, "0042"}};
    for (const auto& c : cases)
        EXPECT_EQ(SpecialItemValue(c.raw, c.date), c.stored) << QString::fromUtf16(c.raw).toStdString();
}

TEST_P(SpecialImportTest, PatientSummariesBecomePatientRows)
{
    const auto d = file('D');
    ASSERT_TRUE(run(d.bytes));
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), qint64(d.records.size()));
    EXPECT_EQ(count("SELECT * FROM PATIENTS_2 WHERE DatePtUpdated = '20260304'"), qint64(d.records.size()));
    const auto& r = d.records[0];
    const QString id = QString::number(r.patient);
    EXPECT_EQ(value("SELECT NAMEX FROM PATIENTS WHERE PatientID = ?", {id}).toString(),
              item(r, "LastName") + "," + item(r, "FirstName") + "," + item(r, "MiddleName").left(1));
    EXPECT_EQ(value("SELECT BIRTHDATE FROM PATIENTS WHERE PatientID = ?", {id}).toString(), item(r, "BIRTHDATE"));
    EXPECT_EQ(value("SELECT DATECREATED FROM PATIENTS WHERE PatientID = ?", {id}).toString(), "20260304");
    EXPECT_FALSE(value("SELECT SOUNDEX FROM PATIENTS WHERE PatientID = ?", {id}).toString().isEmpty());
    // Every chosen project, wherever it stands.
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE Project2 = -1 AND Project4 = -1 AND Project1 = 0"),
              qint64(d.records.size()));
}

// The tumour file is imported first, so MEDICALSUM rows exist when the abstract file is imported.
// Each abstract must then take its patient's lowest MedRefID.
TEST_P(SpecialImportTest, TumoursThenAbstractsFindTheirTumour)
{
    const auto m = file('M', 3);
    ASSERT_TRUE(run(m.bytes));
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM"), qint64(m.records.size()));
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM_2 WHERE DateTumUpdated = '20260304'"), qint64(m.records.size()));

    auto h = file('H', 3);
    QStringList texts;
    for (const auto& r : h.records)
        texts << r.text;
    // A patient with no tumour gets MedRefID 0.
    texts << setField(texts[0], "PatientID", "999");
    ASSERT_TRUE(run(frameRecords(texts, true)));
    // The counts include the extra record for patient 999, so every record, linked or not, becomes
    // an abstract with status 103.
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE Status1 = 103 AND StatusDate1 = '20260304'"), texts.size());
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS_3 WHERE DateFacUpdated = '20260304'"), texts.size());
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS WHERE RECTYPE = 'A'"), texts.size());
    EXPECT_EQ(value("SELECT MedRefID FROM ABSTRACTS WHERE PatientID = 999").toInt(), 0);
    const auto& first = h.records[0];
    EXPECT_EQ(value("SELECT a.MedRefID FROM ABSTRACTS a WHERE a.PatientID = ? ORDER BY a.AbsRefID",
                    {first.patient})
                  .toLongLong(),
              value("SELECT MIN(MedRefID) FROM MEDICALSUM WHERE PatientID = ?", {first.patient}).toLongLong());
    EXPECT_TRUE(value("SELECT REMARKS FROM ABSTRACTS ORDER BY AbsRefID").toString().contains("of patient"));
}

// Each case starts again from the unspoiled records and spoils exactly one of them. The file must
// then be refused whole: the database snapshot is unchanged, there is one prompt and no
// transaction is left open. Copying record 2 over record 4 repeats a PatientID. That case's empty
// expected error matches any message text.
TEST_P(SpecialImportTest, AFailingRecordUndoesTheWholeFile)
{
    auto d = file('D', 6);
    QStringList good;
    for (const auto& r : d.records)
        good << r.text;
    struct Case {
        const char* what;
        std::function<void(QStringList&)> spoil;
        QString error;
    };
    const Case cases[] = {
        {"an existing PatientID", [](QStringList& t) { t[3] = t[1]; }, {}},
        // PostgreSQL cannot store NUL: refused on both engines, never a database error.
        {"a NUL in a name",
         [&](QStringList& t) { t[3] = setField(t[3], "LastName", QString("SMI") + QChar(0) + "TH"); },
         "Record 4 holds a NUL character (code 0), which no field may hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the prompts makes the single-message assertion count only this case's prompt.
        prompts->clear();
        QStringList texts = good;
        c.spoil(texts);
        const QString before = snapshot();
        EXPECT_FALSE(run(frameRecords(texts, true)));
        EXPECT_EQ(snapshot().toStdString(), before.toStdString());
        EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->messages()[0].title(), "Special Import");
        EXPECT_TRUE(
            prompts->messages()[0].text().startsWith("Error occurred while importing data. Nothing of this file"));
        EXPECT_TRUE(prompts->messages()[0].text().contains(c.error)) << prompts->messages()[0].text().toStdString();
        EXPECT_FALSE(conn().inTransaction());
    }
}

// The file's rows are written in one transaction: once a write of it failed (here before the tenth
// record), the connection refuses the next statement, so the run stops there, and the whole file
// is undone and reported.
TEST_P(SpecialImportTest, AFailedWholeFileWriteRefusesTheNextStatement)
{
    const auto d = file('D', 25);
    // With at least 20 records, failing at the tenth record still leaves later records that must
    // not be reached.
    ASSERT_GE(d.records.size(), 20u);
    SpecialObserver o;
    std::vector<int> reached;
    o.current = [&](std::int32_t i) {
        reached.push_back(i);
        if (i == 10)
            conn().failTransaction();
    };
    const QString before = snapshot();
    EXPECT_FALSE(run(d.bytes, o));
    // The callback fires only at record 10, and only once, because the run stops at the next
    // statement after the failed write.
    EXPECT_EQ(reached, std::vector<int>{10});
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), 0);
    EXPECT_FALSE(conn().inTransaction());
    ASSERT_EQ(prompts->messages().size(), 1u);
    const QString text = prompts->messages()[0].text();
    EXPECT_TRUE(text.startsWith("Error occurred while importing data. Nothing of this file was imported;"));
    EXPECT_TRUE(text.contains("the transaction can only be rolled back")) << text.toStdString();
    // The connection takes the next file as usual.
    prompts->clear();
    // The same bytes import cleanly the second time. This shows the rolled-back run left no
    // PatientIDs behind that would clash.
    EXPECT_TRUE(run(d.bytes));
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), qint64(d.records.size()));
}

// A termination of the program (here just after the tenth record) stops the file before its next
// record, without a word: nothing of the file stays (its rows, the numbers it drew), the file is
// kept, and the stop passes on to the window.
TEST_P(SpecialImportTest, ATerminationStopsTheFileWhole)
{
    for (char type : {'D', 'M', 'H'}) {
        SCOPED_TRACE(type);
        prompts->clear();
        const auto f = file(type, 15);
        ASSERT_GE(f.records.size(), 12u);
        const QString path = write(f.bytes, QString("stopped%1").arg(type));
        const FileFacts facts = CheckFile(path, *layout);
        ASSERT_FALSE(facts.refused);
        // With TerminationSignals in scope, raising SIGTERM inside the progress callback must make
        // ImportSpecialFile throw JobStopped rather than return.
        core::TerminationSignals termination;
        SpecialObserver o;
        std::vector<int> reached;
        o.current = [&](std::int32_t i) {
            reached.push_back(i);
            if (i == 10) {
                ASSERT_EQ(std::raise(SIGTERM), 0);
            }
        };
        const QString before = snapshot();
        // The import is called directly here instead of through run(), because run() expects a
        // bool result and this call throws.
        EXPECT_THROW(special->ImportSpecialFile(facts, flags, o), core::JobStopped);
        EXPECT_EQ(reached, std::vector<int>{10});
        EXPECT_EQ(snapshot().toStdString(), before.toStdString());
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_TRUE(prompts->messages().empty());
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

// Only 25 of the 40 generated records are framed. current fires at records 10 and 20 but not at
// 25. percent reports 0 at the start, then 10/25 = 40 and 20/25 = 80, then 100 at the end,
// followed by a final 0.
TEST_P(SpecialImportTest, ProgressEveryTenRecords)
{
    auto d = file('D', 40);
    QStringList texts;
    for (int i = 0; i < 25; ++i)
        texts << d.records[size_t(i)].text;
    SpecialObserver o;
    std::vector<int> current, percent;
    o.current = [&](std::int32_t i) { current.push_back(i); };
    o.percent = [&](int p) { percent.push_back(p); };
    ASSERT_TRUE(run(frameRecords(texts, false), o));
    EXPECT_EQ(current, (std::vector<int>{10, 20}));
    EXPECT_EQ(percent, (std::vector<int>{0, 40, 80, 100, 0}));
}

// The parameterized TEST_P cases above receive their parameter through this macro.
QUENDLE_DB_TEST(SpecialImportTest);

} // namespace
