#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include "platform/dataobjects/LayoutCsv.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/ExpectAppError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <map>
#include <sqlite3.h>

using namespace quendle;
using namespace quendle::dataobjects;
using quendle::testsupport::expectAppError;

namespace {

class RecordObjectsTest : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        layout = std::make_shared<const NAACCRInfo>(testkit::smallLayout().build());
        createCaseTables(conn(), *layout);
        factory = std::make_unique<RecordObjectFactory>(sharedConn(), layout, [this](const QString& name) {
            auto it = counters.find(name);
            return it == counters.end() ? std::int64_t(0) : ++it->second;
        });
    }

    // A case: one patient, three tumours, two abstracts per tumour, every table with a row.
    void makeCase(std::int64_t patientId)
    {
        db::Transaction tx(conn());
        auto p = factory->GetPatient(-1);
        p->SetDisplayValues(false);
        p->AddNew(patientId);
        p->SetField("LastName", QString("Marsh"));
        p->SetField("BIRTHDATE", QString("19500317"));
        p->SetField("DatePtUpdated", QString("20100101"));
        p->SetField("NAMEX", QString("MARSH,ANN,"));
        p->Update();
        auto t = factory->GetTumors(-1, -1);
        auto a = factory->GetAbstracts(-1, -1, -1);
        t->SetDisplayValues(false);
        a->SetDisplayValues(false);
        for (int k = 1; k <= 3; ++k) {
            const std::int64_t med = patientId * 10 + k;
            t->AddNew(med);
            t->SetField("PatientID", QString::number(patientId));
            t->SetField("SeqNumCentr", QString("0%1").arg(k));
            t->SetField("DxDate", QString("2001%1").arg(k, 2, 10, QChar('0')) + "15");
            t->SetField("Laterality", QString::number(k));
            t->Update();
            for (int j = 1; j <= 2; ++j) {
                a->AddNew(med * 10 + j);
                a->SetField("PatientID", QString::number(patientId));
                a->SetField("MedRefID", QString::number(med));
                a->SetField("SeqNumHosp", QString("0%1").arg(j));
                a->SetField("Date1stCont", QString("20020101"));
                a->SetField("Status2", QString("0"));
                a->Update();
            }
        }
        tx.commit();
    }

    int rowsIn(const QString& table) { return int(conn().scalar("SELECT COUNT(*) FROM " + table).toLongLong()); }

    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<RecordObjectFactory> factory;
    std::map<QString, std::int64_t> counters{{"Patients", 100}, {"MedicalSum", 7}};
};

// Stores generated abstracts through the record objects and reads each back as a record text.
void roundTrip(RecordObjectFactory& factory, db::Connection& conn, const NAACCRInfo& info)
{
    testkit::GeneratorOptions options;
    options.patients = 4;
    options.fillAllFields = true;
    const auto file = testkit::generateRecordFile(info, options);
    ASSERT_FALSE(file.records.empty());

    db::Transaction tx(conn);
    auto a = factory.GetAbstracts(-1, -1, -1);
    a->SetDisplayValues(false);
    for (const auto& rec : file.records) {
        a->AddNew(rec.values.text(info.IndexOfField("AbsRefID")).toLongLong());
        TextItems texts;
        for (int i = 1; i <= info.FieldCount(); ++i) {
            if (info.IsTextField(i))
                texts[size_t(i)] = rec.values.text(i);
            else if (a->IsOwnField(i) && info.FieldName(i).compare("AbsRefID", Qt::CaseInsensitive) != 0)
                a->SetField(i, rec.values.at(i));
        }
        a->SetField("REMARKS", info.JoinTextFields(texts));
        setProjectFlagsFromRecord(*a, rec.values.projectIds);
        a->Update();
    }
    tx.commit();

    for (const auto& rec : file.records) {
        // Fields that no abstract table holds do not come back.
        QString expected = rec.text;
        for (int i = 1; i <= info.FieldCount(); ++i)
            if (info.IsPositioned(i) && !info.IsTextField(i) && !info.IsAbstractField(i))
                expected.replace(info.FieldStart(i) - 1, info.FieldLength(i), QString(info.FieldLength(i), ' '));
        auto back = factory.GetAbstracts(rec.values.text(info.IndexOfField("AbsRefID")).toLongLong(), -1, -1);
        ASSERT_FALSE(back->IsEOF());
        EXPECT_EQ(factory.AbstractBuffer(*back), expected);
        // Built in part: the whole text cut there, wherever the cut falls (inside a field, a
        // long text or the project ids, at an end).
        const int whole = info.RecordLength(1);
        const int p = info.ProjectIDsStart();
        for (const int length : {0, 1, 19, 20, info.FieldStart(info.TextFieldIndex(1)) + 7, 6000, p, p + 9,
                                 p + NAACCRInfo::ProjectIdCount, whole - 1, whole, whole + 5})
            EXPECT_EQ(factory.AbstractBuffer(*back, length), expected.left(length)) << length;
    }
}

TEST_P(RecordObjectsTest, GeneratedRecordsComeBackAsTheSameText)
{
    roundTrip(*factory, conn(), *layout);
}

TEST_P(RecordObjectsTest, GeneratedRecordsOfTheDeliveredLayoutComeBackAsTheSameText)
{
    auto delivered = std::make_shared<const NAACCRInfo>(quendle::testsupport::deliveredLayout());
    auto other = db().extraDatabase("delivered");
    auto conn2 = db::Connection::connect(other);
    createCaseTables(*conn2, *delivered);
    RecordObjectFactory f(conn2, delivered);
    roundTrip(f, *conn2, *delivered);
}

TEST_P(RecordObjectsTest, ACaseSpanningEveryTableLoadsAndSaves)
{
    makeCase(5);
    for (const char* table : {"PATIENTS", "PATIENTS_2", "MEDICALSUM", "MEDICALSUM_2", "ABSTRACTS", "ABSTRACTS_2",
                              "ABSTRACTS_3"})
        EXPECT_EQ(rowsIn(table), QString(table).startsWith("PAT") ? 1 : QString(table).startsWith("MED") ? 3 : 6)
            << table;

    auto p = factory->GetPatient(5);
    auto t = factory->GetTumors(-1, 5);
    auto a = factory->GetAbstracts(-1, 5, -1);
    ASSERT_EQ(p->RecordCount(), 1);
    ASSERT_EQ(t->RecordCount(), 3);
    ASSERT_EQ(a->RecordCount(), 6);
    // Shown forms by default; stored forms with DisplayValues off.
    EXPECT_EQ(p->Fields("BIRTHDATE"), QString("03/17/1950"));
    EXPECT_EQ(p->Fields("DatePtUpdated"), QString("01/01/2010"));
    p->SetDisplayValues(false);
    EXPECT_EQ(p->Fields(layout->IndexOfField("BIRTHDATE")), QString("19500317"));
    EXPECT_EQ(p->Fields("SOCSEC"), std::nullopt);     // Null, not ""
    EXPECT_EQ(p->Fields("DxDate"), std::nullopt);     // a tumour field
    EXPECT_EQ(p->Fields("CaseLockedBy"), std::nullopt); // a column without a dictionary row
    EXPECT_THROW(p->Fields("NoSuchField"), AppError);
    EXPECT_THROW(p->Fields(0), AppError);

    // Changes in every numbered table, written with one statement per changed table.
    db::Transaction tx(conn());
    p->SetField("SOCSEC", QString(""));
    p->SetField("DatePtUpdated", QString("20200202"));
    p->Update();
    t->SetDisplayValues(false);
    t->Find(Criterion::equal("SeqNumCentr", "02"));
    ASSERT_FALSE(t->IsEOF());
    t->SetField("Laterality", QString("9"));
    t->SetField("PSite", QString("C509"));
    t->Update();
    a->SetDisplayValues(false);
    for (a->MoveFirst(); !a->IsEOF(); a->MoveNext()) {
        a->SetField("Date1stCont", QString("20030303"));
        a->SetField("SeqNumHosp", QString("09"));
    }
    for (a->MoveFirst(); !a->IsEOF(); a->MoveNext())
        a->Update();
    tx.commit();

    auto p2 = factory->GetPatient(5);
    p2->SetDisplayValues(false);
    EXPECT_EQ(p2->Fields("SOCSEC"), QString(""));
    EXPECT_EQ(p2->Fields("DatePtUpdated"), QString("20200202"));
    EXPECT_EQ(p2->Fields("LastName"), QString("Marsh"));
    auto t2 = factory->GetTumors(52, -1);
    EXPECT_EQ(t2->Fields("Laterality"), QString("9"));
    EXPECT_EQ(t2->Fields("PSite"), QString("C509"));
    EXPECT_EQ(t2->Fields("SeqNumCentr"), QString("02"));
    auto a2 = factory->GetAbstracts(-1, -1, 53, {{Criterion::equal("SeqNumHosp", "09")}, {"AbsRefID DESC"}});
    ASSERT_EQ(a2->RecordCount(), 2);
    EXPECT_EQ(a2->Fields("AbsRefID"), QString("532"));
    a2->SetDisplayValues(false);
    EXPECT_EQ(a2->Fields("Date1stCont"), QString("20030303"));
    EXPECT_EQ(t->MaxValue("seqnumcentr"), QString("03"));
}

TEST_P(RecordObjectsTest, UpdateFailsWhenTheRowChangedUnderneath)
{
    makeCase(6);
    auto t = factory->GetTumors(61, -1);
    t->SetDisplayValues(false);
    conn().execute("UPDATE MEDICALSUM_2 SET Laterality = '8' WHERE MedRefID = 61");
    t->SetField("Laterality", QString("2"));
    expectAppError(int(db::kRowChangedError), [&] { t->Update(); });
    EXPECT_EQ(conn().scalar("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 61").toString(), "8");
    t->CancelUpdate();
    EXPECT_EQ(t->Fields("Laterality"), QString("1"));
    EXPECT_FALSE(t->IsChanged());
}

// A stamp (who or when the row was last saved) another user's save wrote since the read is no
// conflict: the later stamp stands. A stamp written as a plain value is compared as any value is.
TEST_P(RecordObjectsTest, AStampAnotherSaveWroteSinceTheReadIsNoConflict)
{
    makeCase(6);
    for (const bool stamp : {true, false}) {
        SCOPED_TRACE(stamp ? "stamped" : "set as a value");
        conn().execute("UPDATE PATIENTS SET LastName = 'Marsh' WHERE PatientID = 6");
        conn().execute("UPDATE PATIENTS_2 SET DatePtUpdated = '20100101' WHERE PatientID = 6");
        auto p = factory->GetPatient(6);
        p->SetDisplayValues(false);
        // Another save since: another item, and its stamp.
        conn().execute("UPDATE PATIENTS SET BIRTHDATE = '19500318' WHERE PatientID = 6");
        conn().execute("UPDATE PATIENTS_2 SET DatePtUpdated = '20260303' WHERE PatientID = 6");
        p->SetField("LastName", QString("Marks"));
        if (stamp) {
            p->SetStamp("DatePtUpdated", QString("20260304"));
            p->Update();
        } else {
            p->SetField("DatePtUpdated", QString("20260304"));
            expectAppError(int(db::kRowChangedError), [&] { p->Update(); });
        }
        EXPECT_EQ(conn().scalar("SELECT LastName FROM PATIENTS WHERE PatientID = 6").toString(),
                  stamp ? "Marks" : "Marsh");
        EXPECT_EQ(conn().scalar("SELECT DatePtUpdated FROM PATIENTS_2 WHERE PatientID = 6").toString(),
                  stamp ? "20260304" : "20260303");
        EXPECT_EQ(conn().scalar("SELECT BIRTHDATE FROM PATIENTS WHERE PatientID = 6").toString(), "19500318");
    }
    // A stamp does not lift the comparison of the values written with it.
    auto p = factory->GetPatient(6);
    p->SetDisplayValues(false);
    conn().execute("UPDATE PATIENTS SET LastName = 'Moss' WHERE PatientID = 6");
    p->SetField("LastName", QString("Mars"));
    p->SetStamp("DatePtUpdated", QString("20260305"));
    expectAppError(int(db::kRowChangedError), [&] { p->Update(); });
    EXPECT_EQ(conn().scalar("SELECT LastName FROM PATIENTS WHERE PatientID = 6").toString(), "Moss");
    EXPECT_EQ(conn().scalar("SELECT DatePtUpdated FROM PATIENTS_2 WHERE PatientID = 6").toString(), "20260303");
}

// A row written inside a transaction that was then undone, put back as it was kept before: it holds
// the values first read again, so that the next write finds another change since and writes
// nothing over it.
TEST_P(RecordObjectsTest, ARowKeptBeforeAnUndoneWriteComparesWithTheValuesFirstRead)
{
    makeCase(6);
    auto t = factory->GetTumors(61, -1);
    t->SetDisplayValues(false);
    const auto kept = t->KeepRow();
    {
        db::Transaction undone(conn());
        t->SetField("Laterality", QString("2"));
        t->Update();
    }
    EXPECT_EQ(conn().scalar("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 61").toString(), "1");
    t->RestoreRow(kept);
    EXPECT_EQ(t->Fields("Laterality"), QString("1"));
    EXPECT_FALSE(t->IsChanged());
    conn().execute("UPDATE MEDICALSUM_2 SET Laterality = '8' WHERE MedRefID = 61");
    t->SetField("Laterality", QString("2"));
    expectAppError(int(db::kRowChangedError), [&] { t->Update(); });
    EXPECT_EQ(conn().scalar("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 61").toString(), "8");
}

// A record-object update that fails inside a caller's transaction undoes only its own writes and
// leaves that transaction usable (on PostgreSQL a failed statement would otherwise spoil it).
TEST_P(RecordObjectsTest, FailedUpdateLeavesTheCallersTransactionUsable)
{
    db::Transaction caller(conn());
    auto p = factory->GetPatient(-1);
    p->AddNew(9);
    p->SetField("LastName", QString("Lowe"));
    // A row that only the second table holds: the first INSERT succeeds, the second fails.
    conn().execute("INSERT INTO PATIENTS_2 (PatientID) VALUES (9)");
    EXPECT_THROW(p->Update(), AppError);
    ASSERT_TRUE(conn().inTransaction());
    EXPECT_EQ(rowsIn("PATIENTS"), 0); // the failed update's own write is undone
    conn().execute("DELETE FROM PATIENTS_2 WHERE PatientID = 9");
    p->Update();
    caller.commit();
    EXPECT_EQ(rowsIn("PATIENTS"), 1);
    EXPECT_EQ(rowsIn("PATIENTS_2"), 1);
}

// A caller that undoes everything on failure has its new rows written without savepoints; a row
// whose second table refuses it then fails the caller's whole transaction, and nothing stands.
TEST_P(RecordObjectsTest, UpdateJoinedWholeWritesWithTheCallerOrFailsItsTransaction)
{
    {
        db::Transaction caller(conn());
        auto p = factory->GetPatient(-1);
        p->AddNew(8);
        p->SetField("LastName", QString("Reed"));
        p->Update(db::Join::Whole);
        caller.commit();
    }
    EXPECT_EQ(rowsIn("PATIENTS"), 1);
    EXPECT_EQ(rowsIn("PATIENTS_2"), 1);

    db::Transaction caller(conn());
    auto p = factory->GetPatient(-1);
    p->AddNew(9);
    p->SetField("LastName", QString("Lowe"));
    conn().execute("INSERT INTO PATIENTS_2 (PatientID) VALUES (9)");
    EXPECT_THROW(p->Update(db::Join::Whole), AppError);
    EXPECT_TRUE(conn().transactionFailed());
    EXPECT_THROW(caller.commit(), AppError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(rowsIn("PATIENTS"), 1);
    EXPECT_EQ(rowsIn("PATIENTS_2"), 1);
}

TEST_P(RecordObjectsTest, FindOnAMissingRowSetsEOF)
{
    makeCase(7);
    auto t = factory->GetTumors(-1, 7);
    t->Find(Criterion::equal("SeqNumCentr", "04"));
    EXPECT_TRUE(t->IsEOF());
    EXPECT_THROW(t->Fields("PSite"), AppError);
    t->Find(Criterion::equal("MedRefID", 73));
    ASSERT_FALSE(t->IsEOF());
    EXPECT_EQ(t->Fields("SeqNumCentr"), QString("03"));
    auto a = factory->GetAbstracts(-1, -1, -1, {{Criterion::equal("AbsRefID", 999)}, {}});
    EXPECT_TRUE(a->IsEOF());
    EXPECT_EQ(a->RecordCount(), 0);
    auto none = factory->GetPatient(12345);
    EXPECT_TRUE(none->IsEOF());
}

TEST_P(RecordObjectsTest, NewRowsAndCancelledRows)
{
    makeCase(8);
    auto p = factory->GetPatient(-1);
    EXPECT_TRUE(p->IsEOF());
    EXPECT_THROW(p->AddNew(8), AppError); // the key exists
    p->AddNew(9);
    p->SetField("LastName", QString("Lowe"));
    p->CancelUpdate();
    EXPECT_TRUE(p->IsEOF());
    EXPECT_EQ(rowsIn("PATIENTS"), 1);

    // A new row lands in every numbered table, written in its own transaction.
    p->AddNew(9);
    p->SetField("LastName", QString("Lowe"));
    EXPECT_THROW(p->SetField("Status1", QString("pending")), AppError); // not a number
    p->Update();
    EXPECT_EQ(rowsIn("PATIENTS"), 2);
    EXPECT_EQ(rowsIn("PATIENTS_2"), 2);
    EXPECT_FALSE(conn().inTransaction());

    // A rolled-back transaction takes the writes with it.
    db::Transaction tx(conn());
    auto t = factory->GetTumors(-1, -1);
    t->AddNew(91);
    t->SetField("PatientID", QString("9"));
    t->Update();
    tx.rollback();
    EXPECT_EQ(rowsIn("MEDICALSUM WHERE MedRefID = 91"), 0);
}

TEST_P(RecordObjectsTest, DictionaryViewsAndDisplayForms)
{
    auto a = factory->GetAbstracts(-1, -1, -1);
    auto t = factory->GetTumors(-1, -1);
    const int text = layout->IndexOfField("TextRemarks");
    const int age = layout->IndexOfField("AgeDx");
    const int dx = layout->IndexOfField("DxDate");
    EXPECT_EQ(a->FieldKind(text), "X");
    EXPECT_EQ(t->FieldKind(age), "H");
    EXPECT_EQ(a->FieldType(dx), "D");
    EXPECT_EQ(a->FieldStart(dx), QString::number(layout->FieldStart(dx)));
    EXPECT_EQ(a->FieldLength(dx), "8");
    EXPECT_TRUE(t->IsOwnField(dx));
    EXPECT_FALSE(t->IsOwnField(layout->IndexOfField("LastName")));
    EXPECT_FALSE(a->IsOwnField(text));

    t->AddNew(1);
    t->SetField(dx, QString("03/04/2005")); // shown form in, stored form kept
    t->SetField(age, QString("7"));
    t->SetDisplayValues(false);
    EXPECT_EQ(t->Fields(dx), QString("20050304"));
    EXPECT_EQ(t->Fields(age), QString("007")); // the stored form of its justification
    t->SetField(age, QString("007"));
    t->SetDisplayValues(true);
    EXPECT_EQ(t->Fields(age), QString("7"));
    EXPECT_EQ(t->Fields("MedRefID"), QString("1"));
}

TEST_P(RecordObjectsTest, TumoursInNumberOrderPutTheOneWithoutANumberFirstOnBothEngines)
{
    conn().beginTrans();
    auto t = factory->GetTumors(-1, -1);
    t->SetDisplayValues(false);
    const std::pair<int, FieldValue> tumours[] = {{41, QString("02")}, {42, std::nullopt}, {43, QString("01")}};
    for (const auto& [med, seq] : tumours) {
        t->AddNew(med);
        t->SetField("PatientID", QString("4"));
        t->SetField("SeqNumCentr", seq);
        t->Update();
    }
    conn().commitTrans();
    const auto keys = [&](const QString& order) {
        auto set = factory->GetTumors(-1, 4, {{}, {order}});
        QStringList out;
        for (; !set->IsEOF(); set->MoveNext())
            out << set->Fields("MedRefID").value_or("?");
        return out;
    };
    EXPECT_EQ(keys("SeqNumCentr"), QStringList({"42", "43", "41"}));
    EXPECT_EQ(keys("seqnumcentr ASC"), QStringList({"42", "43", "41"}));
    EXPECT_EQ(keys("SeqNumCentr DESC"), QStringList({"41", "43", "42"}));
}

TEST_P(RecordObjectsTest, ATextLongerThanItsFieldIsRefusedBeforeAnythingIsWritten)
{
    makeCase(2);
    auto p = factory->GetPatient(2);
    p->SetDisplayValues(false);
    const int lastName = layout->IndexOfField("LastName");
    const int length = layout->FieldLength(lastName);
    try {
        p->SetField("LastName", QString(length + 1, 'X'));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 3163);
        EXPECT_EQ(e.description(), QString("The value for LastName has %1 characters; the field holds at most %2.")
                                       .arg(length + 1)
                                       .arg(length));
    }
    EXPECT_THROW(p->SetField(lastName, QString(length + 5, 'Y')), AppError);
    EXPECT_FALSE(p->IsChanged());
    p->Update();
    EXPECT_EQ(conn().scalar("SELECT LastName FROM PATIENTS WHERE PatientID = 2").toString(), "Marsh");

    // A value that fits is taken; a shown date is measured in its stored form.
    p->SetField("LastName", QString(length, 'Z'));
    p->SetDisplayValues(true);
    p->SetField("BIRTHDATE", QString("04/18/1951"));
    p->Update();
    EXPECT_EQ(conn().scalar("SELECT LastName FROM PATIENTS WHERE PatientID = 2").toString(), QString(length, 'Z'));
    EXPECT_EQ(conn().scalar("SELECT BIRTHDATE FROM PATIENTS WHERE PatientID = 2").toString(), "19510418");
}

TEST_P(RecordObjectsTest, NextIdComesFromTheCounter)
{
    EXPECT_EQ(factory->NextID("Patients"), 101);
    EXPECT_EQ(factory->NextID("Patients"), 102);
    EXPECT_EQ(factory->NextID("MedicalSum"), 8);
    EXPECT_THROW(factory->NextID("ImportLog"), AppError); // no such counter
    RecordObjectFactory bare(sharedConn(), layout);
    EXPECT_THROW(bare.NextID("Patients"), AppError);
    RecordObjectFactory givesUp(sharedConn(), layout, [](const QString&) { return std::int64_t(-1); });
    EXPECT_THROW(givesUp.NextID("Patients"), AppError);
}

TEST_P(RecordObjectsTest, ConsolidatedBufferTakesPatientAndTumourFields)
{
    makeCase(4);
    auto p = factory->GetPatient(4);
    auto t = factory->GetTumors(42, -1);
    const QString text = factory->ConsolidatedBuffer(*p, *t);
    ASSERT_EQ(text.size(), layout->RecordLength(1));
    const int dx = layout->IndexOfField("DxDate");
    const int name = layout->IndexOfField("LastName");
    EXPECT_EQ(text.mid(layout->FieldStart(dx) - 1, 8), "02152001");
    EXPECT_EQ(text.mid(layout->FieldStart(name) - 1, 5), "Marsh");
}

// The factory reads the row by column position; the record texts must be the ones the named
// row gives.
TEST_P(RecordObjectsTest, RecordTextsOfTheFactoryAreThoseOfTheNamedRows)
{
    makeCase(6);
    auto p = factory->GetPatient(6);
    auto a = factory->GetAbstracts(-1, 6, -1);
    a->SetField("PROJECT3", QString("-1"));
    a->SetField("REMARKS", QString("first") + NAACCRInfo::TextSeparator + "second");
    for (auto t = factory->GetTumors(-1, 6); !t->IsEOF(); t->MoveNext()) {
        const QString whole = ConsolidatedBuffer(*layout, p->CurrentRow(), t->CurrentRow());
        EXPECT_EQ(factory->ConsolidatedBuffer(*p, *t), whole);
        for (const int length : {0, 8, layout->FieldStart(layout->IndexOfField("DxDate")) + 3, 6000})
            EXPECT_EQ(factory->ConsolidatedBuffer(*p, *t, length), whole.left(length)) << length;
    }
    const QString text = factory->AbstractBuffer(*a);
    FieldValues values = valuesFromRow(*layout, a->CurrentRow(), true);
    values.projectIds = QStringLiteral("  1");
    EXPECT_EQ(text, buildRecordText(*layout, values, 1));
    EXPECT_EQ(text.mid(layout->ProjectIDsStart() - 1, 4), "  1 ");

    // A project is marked by -1 however it is spaced; any other number leaves it blank.
    const struct {
        QString stored;
        QChar mark;
    } flags[] = {{"-1", u'1'}, {" -1 ", u'1'}, {"-1 ", u'1'}, {"0", u' '}, {"", u' '}, {"1", u' '},
                 {"-10", u' '}, {"-2", u' '}, {"10", u' '}};
    for (const auto& f : flags) {
        a->SetField("PROJECT3", f.stored);
        EXPECT_EQ(factory->AbstractBuffer(*a).at(layout->ProjectIDsStart() + 1), f.mark) << f.stored.toStdString();
    }
    // The same once stored and read again.
    for (const auto& f : flags) {
        db::Transaction tx(conn());
        auto stored = factory->GetAbstracts(-1, 6, -1);
        stored->SetField("PROJECT3", f.stored);
        stored->Update();
        tx.commit();
        auto read = factory->GetAbstracts(-1, 6, -1);
        EXPECT_EQ(factory->AbstractBuffer(*read).at(layout->ProjectIDsStart() + 1), f.mark) << f.stored.toStdString();
    }
}

// A row's record follows every write to the row, its cancelling and its storing, in the row
// written and not in the rows beside it.
TEST_P(RecordObjectsTest, ARowsRecordFollowsItsWrites)
{
    makeCase(7);
    auto a = factory->GetAbstracts(-1, 7, -1);
    a->SetDisplayValues(false);
    ASSERT_EQ(a->RecordCount(), 6);
    std::vector<QString> asRead;
    for (a->MoveFirst(); !a->IsEOF(); a->MoveNext())
        asRead.push_back(factory->AbstractBuffer(*a));
    const int sex = layout->IndexOfField("Sex");
    const int dxDate = layout->IndexOfField("DxDate");
    ASSERT_GT(sex, 0);
    ASSERT_GT(dxDate, 0);
    auto at = [&](const QString& text, int i) { return text.mid(layout->FieldStart(i) - 1, layout->FieldLength(i)); };

    a->MoveFirst();
    a->MoveNext();
    a->SetField(sex, QStringLiteral("2"));
    a->SetField(dxDate, QStringLiteral("20030405"));
    a->SetField("PROJECT2", QStringLiteral("-1"));
    const QString written = factory->AbstractBuffer(*a);
    EXPECT_EQ(at(written, sex).trimmed(), "2");
    EXPECT_EQ(at(written, dxDate), "04052003");
    EXPECT_EQ(written.at(layout->ProjectIDsStart()), u'1');
    EXPECT_EQ(factory->AbstractBytes(*a).bytes, text::EncodeWindows1252(written));
    a->SetField(sex, FieldValue());
    EXPECT_EQ(at(factory->AbstractBuffer(*a), sex), QString(layout->FieldLength(sex), u' '));

    a->CancelUpdate();
    EXPECT_EQ(factory->AbstractBuffer(*a), asRead[1]);
    a->MoveFirst();
    EXPECT_EQ(factory->AbstractBuffer(*a), asRead[0]);

    {
        db::Transaction tx(conn());
        a->MoveNext();
        a->SetField(sex, QStringLiteral("2"));
        a->Update();
        tx.commit();
    }
    EXPECT_EQ(at(factory->AbstractBuffer(*a), sex).trimmed(), "2");
    auto again = factory->GetAbstracts(-1, 7, -1);
    again->MoveNext();
    EXPECT_EQ(factory->AbstractBuffer(*again), factory->AbstractBuffer(*a));
    for (int row = 2; row < 6; ++row) {
        again->MoveNext();
        EXPECT_EQ(factory->AbstractBuffer(*again), asRead[size_t(row)]) << row;
    }
}

// The record bytes are the record texts encoded, whatever the values hold: letters with and
// without a Windows-1252 byte, the euro sign, values filling their field, blanks, empty and Null,
// and parts ending anywhere.
TEST_P(RecordObjectsTest, RecordBytesAreTheEncodedRecordTexts)
{
    const QString variants[] = {QStringLiteral("Müller"), QStringLiteral("€5"), QStringLiteral("Ωmega"),
                                QStringLiteral("日本"), QStringLiteral("  a b  "), QStringLiteral("   "), QString(),
                                QStringLiteral("x\u0081\u00ff"), QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789")};
    const int count = int(std::size(variants));
    makeCase(8);
    {
        db::Transaction tx(conn());
        auto p = factory->GetPatient(8);
        p->SetField("LastName", QStringLiteral("Łukasz"));
        p->SetField("NAMEX", QStringLiteral("ÉMILE,ZOË,"));
        p->Update();
        auto a = factory->GetAbstracts(-1, 8, -1);
        a->SetDisplayValues(false);
        for (int row = 0; !a->IsEOF(); a->MoveNext(), ++row) {
            for (int i = 1; i <= layout->FieldCount(); ++i) {
                if (!a->IsOwnField(i) || isNumericCaseColumn(layout->FieldName(i)) || layout->IsTextField(i))
                    continue;
                const int v = (i + row) % (count + 1);
                // Values longer than their field are cut to it; one past the variants is Null.
                a->SetField(i, v == count ? FieldValue() : FieldValue(variants[v].left(layout->FieldLength(i))));
            }
            a->SetField("REMARKS", QStringLiteral("café ☃") + NAACCRInfo::TextSeparator + QString(3000, u'é'));
            a->Update();
        }
        tx.commit();
    }
    auto encodes = [](const QString& text) { return text::DecodeWindows1252(text::EncodeWindows1252(text)) == text; };
    const int whole = layout->RecordLength(1);
    const int p = layout->ProjectIDsStart();
    const int cuts[] = {-1, 0, 1, 19, p, p + 5, layout->FieldStart(layout->TextFieldIndex(1)) + 7, 6000, whole - 1, whole,
                        whole + 5};
    bool inexact = false;
    auto a = factory->GetAbstracts(-1, 8, -1);
    ASSERT_EQ(a->RecordCount(), 6);
    for (; !a->IsEOF(); a->MoveNext()) {
        for (const int length : cuts) {
            const QString text = factory->AbstractBuffer(*a, length);
            const RecordBytes bytes = factory->AbstractBytes(*a, length);
            EXPECT_EQ(bytes.bytes, text::EncodeWindows1252(text)) << length;
            EXPECT_EQ(bytes.exact, encodes(text)) << length;
            inexact = inexact || !bytes.exact;
        }
    }
    EXPECT_TRUE(inexact);
    auto patient = factory->GetPatient(8);
    for (auto t = factory->GetTumors(-1, 8); !t->IsEOF(); t->MoveNext()) {
        for (const int length : cuts) {
            const QString text = factory->ConsolidatedBuffer(*patient, *t, length);
            const RecordBytes bytes = factory->ConsolidatedBytes(*patient, *t, length);
            EXPECT_EQ(bytes.bytes, text::EncodeWindows1252(text)) << length;
            EXPECT_EQ(bytes.exact, encodes(text)) << length;
        }
        EXPECT_FALSE(factory->ConsolidatedBytes(*patient, *t).exact);
    }
}

// Values taken from a row stay whole after the rows are gone (closed, loaded again, destroyed).
TEST_P(RecordObjectsTest, ValuesTakenFromARowOutliveItsRecordObject)
{
    makeCase(9);
    FieldValue name, nameShown, remarks, maxSeq;
    NamedValues row;
    {
        auto p = factory->GetPatient(9);
        p->SetDisplayValues(false);
        name = p->Fields("LastName");
        p->SetDisplayValues(true);
        nameShown = p->Fields(layout->IndexOfField("LastName"));
        row = p->CurrentRow();
        auto t = factory->GetTumors(-1, 9);
        maxSeq = t->MaxValue("SeqNumCentr");
        t->Close();
        auto a = factory->GetAbstracts(-1, 9, -1);
        remarks = a->Fields("Status2");
        a->Close();
        p->Close();
    }
    // Other rows take the memory the closed ones held.
    for (int k = 0; k < 3; ++k)
        factory->GetPatient(9)->MoveFirst();
    EXPECT_EQ(name, QString("Marsh"));
    EXPECT_EQ(nameShown, QString("Marsh"));
    EXPECT_EQ(row.at("LastName"), QString("Marsh"));
    EXPECT_EQ(row.at("NAMEX"), QString("MARSH,ANN,"));
    EXPECT_EQ(maxSeq, QString("03"));
    EXPECT_EQ(remarks, QString("0"));
}

// Counts the statements an SQLite connection runs, by their first word.
class StatementCounter {
public:
    explicit StatementCounter(db::Connection& c)
    {
        const QVariant v = c.database().driver()->handle();
        m_handle = *static_cast<sqlite3* const*>(v.constData());
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCounter::trace, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    int count(const QString& verb) const { return m_counts.value(verb); }

private:
    static int trace(unsigned, void* self, void*, void* sql)
    {
        const QString text = QString::fromUtf8(static_cast<const char*>(sql)).trimmed();
        static_cast<StatementCounter*>(self)->m_counts[text.section(' ', 0, 0).toUpper()]++;
        return 0;
    }
    sqlite3* m_handle = nullptr;
    QHash<QString, int> m_counts;
};

TEST_P(RecordObjectsTest, ACaseCostsOneSelectPerKindAndOneStatementPerChangedRowAndTable)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "statements are counted through SQLite's trace";
    makeCase(3);
    factory->GetPatient(1); // the catalog is read once, before counting
    factory->GetTumors(1, -1);
    factory->GetAbstracts(1, -1, -1);

    StatementCounter counter(conn());
    db::Transaction tx(conn());
    auto p = factory->GetPatient(3);
    auto t = factory->GetTumors(-1, 3);
    auto a = factory->GetAbstracts(-1, 3, -1);
    EXPECT_EQ(counter.count("SELECT"), 3);
    p->SetDisplayValues(false);
    p->SetField("LastName", QString("Reed"));
    p->SetField("SOCSEC", QString("123456789"));
    p->Update(); // PATIENTS only
    for (t->MoveFirst(); !t->IsEOF(); t->MoveNext()) {
        t->SetField("PSite", QString("C619"));
        t->SetField("Laterality", QString("0")); // MEDICALSUM and MEDICALSUM_2
        t->Update();
    }
    for (a->MoveFirst(); !a->IsEOF(); a->MoveNext())
        a->Update(); // unchanged: nothing written
    tx.commit();
    EXPECT_EQ(counter.count("UPDATE"), 1 + 3 * 2);
    EXPECT_EQ(counter.count("INSERT"), 0);
    EXPECT_EQ(counter.count("SELECT"), 3);
}

QUENDLE_DB_TEST(RecordObjectsTest);

} // namespace
