#include "main/records/CaseRecords.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/LogonState.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/SessionEndingRead.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/ExpectAppError.h"

using namespace quendle;
using namespace quendle::records;
using namespace quendle::dataobjects;
using quendle::testsupport::caughtAppError;
using quendle::testsupport::expectAppError;

namespace {

// Case tables made from a small layout, record objects over them, gconMain set.
class CaseRecordsTest : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        layout = std::make_shared<const NAACCRInfo>(testkit::smallLayout()
                                                        .unpositioned(9150, "DateFacUpdated")
                                                        .unpositioned(9160, "DateTumUpdated")
                                                        .tumor(1)
                                                        .unpositioned(9170, "EDITORINIT")
                                                        .tumor(1)
                                                        .unpositioned(9180, "DtTumorRecAvail")
                                                        .tumor(1)
                                                        .abstractTable(0)
                                                        .build());
        createCaseTables(conn(), *layout);
        factory = std::make_unique<RecordObjectFactory>(sharedConn(), layout);
        useAsMain();
        core::coreState().gstrUserID = "AB ";
        fixToday();
        skipWaits();
        scriptPrompts();
    }
    void TearDown() override
    {
        factory.reset();
        RegistryTest::TearDown();
    }

    // A record text with the given fields placed at their columns.
    QString record(const std::map<QString, QString>& values) const
    {
        QString text(layout->RecordLengthA(), ' ');
        for (const auto& [name, v] : values) {
            const int i = layout->IndexOfField(name);
            text.replace(layout->FieldStart(i) - 1, v.size(), v);
        }
        return text;
    }
    int index(const QString& name) const { return layout->IndexOfField(name); }

    // A case 55 made through the routines: patient, tumour "00", abstract 7001.
    void makeCase()
    {
        auto a = factory->GetAbstracts(-1, -1, -1);
        AddAbstract(7001, record({{"LastName", "DOE"}, {"FirstName", "JANE"}, {"RepHosp", "0000000042"}}), *a, *layout);
        a->SetField("PatientID", QString("55"));
        a->SetField("SeqNumCentr", QString("00"));
        for (const char* project : {"PROJECT2", "PROJECT7", "PROJECT20"})
            a->SetField(project, QString("-1"));
        auto p = factory->GetPatient(-1);
        auto t = factory->GetTumors(-1, -1);
        AddPatient(55, *a, *p, *layout);
        AddTumor(501, *a, *t, *layout);
        db::Transaction tx(conn());
        p->Update();
        t->Update();
        a->Update();
        tx.commit();
    }
    // Tumours of a patient with these numbers (keys patient * 100 + k, in this order), read back.
    std::unique_ptr<Tumor> tumoursNumbered(qint64 patientId, const QStringList& seqs)
    {
        db::Transaction tx(conn());
        auto t = factory->GetTumors(-1, -1);
        t->SetDisplayValues(false);
        for (int k = 0; k < seqs.size(); ++k) {
            t->AddNew(patientId * 100 + k);
            t->SetField("PatientID", QString::number(patientId));
            t->SetField("SeqNumCentr", seqs[k]);
            t->Update();
        }
        tx.commit();
        return factory->GetTumors(-1, patientId);
    }
    // A field grid of a record: rows of (field name, value text, changed mark).
    core::FieldGrid grid(const std::vector<std::tuple<QString, QString, QString>>& rows)
    {
        core::FieldGrid g("GridNum1", 1, 6);
        for (const auto& [name, v, mark] : rows)
            g.addRow({name, v, "", QString::number(index(name)), mark, ""});
        return g;
    }

    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<RecordObjectFactory> factory;
};

TEST_P(CaseRecordsTest, AddAbstractReadsTheRecord)
{
    auto a = factory->GetAbstracts(-1, -1, -1);
    a->SetDisplayValues(true);
    AddAbstract(7001,
                record({{"LastName", "  DOE "}, {"FirstName", "JANE"}, {"DxDate", "12252001"},
                        {"Date1stCont", "00000000"}, {"PatientID", "00000099"}, {"AbsRefID", "0000000123"}}),
                *a, *layout);
    EXPECT_FALSE(a->DisplayValues());
    EXPECT_EQ(a->Fields("LastName"), FieldValue("DOE"));
    EXPECT_EQ(a->Fields("DxDate"), FieldValue("20011225"));
    EXPECT_EQ(a->Fields("Date1stCont"), FieldValue("00000000"));
    EXPECT_EQ(a->Fields("BIRTHDATE"), FieldValue("")); // blanks give an empty date
    EXPECT_EQ(a->Fields("NAMEX"), FieldValue("DOE,JANE,"));
    EXPECT_EQ(a->Fields("PatientID"), FieldValue("0"));
    EXPECT_EQ(a->Fields("MedRefID"), FieldValue("0"));
    EXPECT_EQ(a->Fields("Status1"), FieldValue("99"));
    EXPECT_EQ(a->Fields("Status2"), FieldValue("0"));
    EXPECT_EQ(a->Fields("StatusDate1"), FieldValue("20260304"));
    EXPECT_EQ(a->Fields("DateFacUpdated"), FieldValue("20260304"));
    EXPECT_EQ(a->Fields("DATECREATED"), FieldValue("20260304"));
    a->Update();
    EXPECT_EQ(value("SELECT AbsRefID FROM ABSTRACTS").toLongLong(), 7001);

    // A short record and a record without names.
    auto b = factory->GetAbstracts(-1, -1, -1);
    AddAbstract(7002, "A", *b, *layout);
    EXPECT_EQ(b->Fields("NAMEX"), FieldValue(",,"));
    EXPECT_EQ(b->Fields("DxDate"), FieldValue(""));
}

TEST_P(CaseRecordsTest, NewPatientAndTumourFromAnAbstract)
{
    makeCase();
    auto p = factory->GetPatient(55);
    p->SetDisplayValues(false);
    EXPECT_EQ(p->Fields("LastName"), FieldValue("DOE"));
    EXPECT_EQ(p->Fields("NAMEX"), FieldValue("DOE,JANE,"));
    EXPECT_EQ(p->Fields("SOUNDEX"), FieldValue("D000"));
    EXPECT_EQ(p->Fields("DatePtUpdated"), FieldValue("20260304"));
    EXPECT_EQ(p->Fields("SOCSEC"), FieldValue("")); // null on the abstract: empty text
    auto t = factory->GetTumors(501, -1);
    t->SetDisplayValues(false);
    // Both summaries belong to every project of the abstract, 1 to 20, and to no other.
    for (int n = 1; n <= 20; ++n) {
        const QString project = "PROJECT" + QString::number(n);
        const FieldValue expected(n == 2 || n == 7 || n == 20 ? "-1" : "0");
        EXPECT_EQ(p->Fields(project), expected) << project.toStdString();
        EXPECT_EQ(t->Fields(project), expected) << project.toStdString();
    }
    EXPECT_EQ(t->Fields("PatientID"), FieldValue("55"));
    EXPECT_EQ(t->Fields("SeqNumCentr"), FieldValue("00"));
    EXPECT_EQ(t->Fields("DtTumorRecAvail"), FieldValue("20260304"));
    EXPECT_EQ(t->Fields("DateTumUpdated"), FieldValue("20260304"));
    EXPECT_EQ(value("SELECT MedRefID FROM ABSTRACTS WHERE AbsRefID = 7001").toLongLong(), 501);
}

TEST_P(CaseRecordsTest, AddingADuplicateTumourIsRefused)
{
    makeCase();
    auto a = factory->GetAbstracts(-1, -1, -1);
    AddAbstract(7002, record({{"LastName", "DOE"}}), *a, *layout);
    a->SetField("PatientID", QString("55"));
    a->SetField("SeqNumCentr", QString("00"));
    auto t = factory->GetTumors(-1, -1);
    {
        const AppError e = expectAppError(kDuplicateTumor, [&] { AddTumor(502, *a, *t, *layout); });
        EXPECT_EQ(e.source(), "AddTumor");
        EXPECT_EQ(e.description(), "You are attempting to add duplicate tumor record. Request denied.");
    }
    EXPECT_TRUE(t->IsEOF()); // untouched
    EXPECT_EQ(a->Fields("MedRefID"), FieldValue("0"));
    // Another number of the same case passes.
    a->SetField("SeqNumCentr", QString("01"));
    AddTumor(502, *a, *t, *layout);
    EXPECT_EQ(a->Fields("MedRefID"), FieldValue("502"));
}

// The duplicate test cannot run its query: the tumour is refused for what stopped it, said as the
// connection says it (a lost session plainly, once), never as a duplicate; the tumour is untouched.
TEST_P(CaseRecordsTest, ADuplicateTestThatCannotRunSaysWhy)
{
    makeCase();
    const struct {
        const char* name;
        bool postgresOnly;
        std::function<void()> breakIt;
    } cases[] = {
        {"a transaction a failed write broke", false, [this] { conn().failTransaction(); }},
        {"the server's session lost", true, [this] { db::testkit::endSessionOnFirstReadOf(conn(), "MEDICALSUM"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.postgresOnly && engine() != db::Engine::PostgreSQL)
            continue;
        auto a = factory->GetAbstracts(-1, -1, -1);
        AddAbstract(7002, record({{"LastName", "DOE"}}), *a, *layout);
        a->SetField("PatientID", QString("55"));
        a->SetField("SeqNumCentr", QString("01")); // no tumour of the case has it
        auto t = factory->GetTumors(-1, -1);
        db::Transaction tx(conn());
        c.breakIt();
        const AppError e = caughtAppError([&] { AddTumor(502, *a, *t, *layout); });
        EXPECT_NE(e.number(), kDuplicateTumor);
        EXPECT_FALSE(e.description().contains("duplicate")) << e.description().toStdString();
        if (c.postgresOnly) {
            EXPECT_TRUE(db::isConnectionLost(e));
            EXPECT_EQ(core::PlainOr(e, "detailed"), db::connectionLostText());
        } else {
            // As the connection refuses any statement of that transaction.
            const AppError any = caughtAppError([&] { conn().scalar("SELECT 1"); });
            EXPECT_EQ(e.number(), any.number());
            EXPECT_EQ(e.description(), any.description());
        }
        EXPECT_TRUE(t->IsEOF());
        EXPECT_EQ(a->Fields("MedRefID"), FieldValue("0"));
    }
}

TEST_P(CaseRecordsTest, AddPatientFailuresAndANullLastName)
{
    makeCase();
    auto a = factory->GetAbstracts(7001, -1, -1);
    auto p = factory->GetPatient(-1);
    a->SetDisplayValues(true);
    p->SetDisplayValues(true);
    // The key is taken: five attempts, then the failure goes on with the routine's name.
    {
        const AppError e = caughtAppError([&] { AddPatient(55, *a, *p, *layout); });
        EXPECT_TRUE(e.source().endsWith(", AddPatient")) << e.source().toStdString();
    }
    EXPECT_TRUE(a->DisplayValues());
    EXPECT_TRUE(p->DisplayValues());

    // A null last name gives the code of an empty name instead of a failure.
    a->SetField("LastName", FieldValue());
    AddPatient(56, *a, *p, *layout);
    p->SetDisplayValues(false);
    EXPECT_EQ(p->Fields("LastName"), FieldValue(""));
    EXPECT_TRUE(p->Fields("SOUNDEX").has_value());
}

TEST_P(CaseRecordsTest, SavePatientChangesWritesAuditRowsWithTheSave)
{
    makeCase();
    conn().execute("UPDATE PATIENTS SET MiddleName = NULL WHERE PatientID = 55");
    auto p = factory->GetPatient(55);
    const auto g = grid({{"LastName", "SMITH", "1"},
                         {"FirstName", "JANE", "1"}, // unchanged: no row
                         {"MiddleName", "", "1"},    // Null to empty: written, no row
                         {"SOCSEC", "123", "0"}});   // not marked
    std::vector<QString> statuses;
    EXPECT_TRUE(SavePatientChanges(*p, g, "notes", *layout, [&](const QString& s, int) {
        if (!s.isEmpty())
            statuses.push_back(s);
    }));
    EXPECT_EQ(statuses.front(), " Saving Patient ...");
    EXPECT_EQ(statuses.back(), " Ready");
    auto rs = db::Recordset::open(conn(), "SELECT * FROM ICULOG ORDER BY ZURLogID");
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text("DBTABLE"), "P");
    EXPECT_EQ(rs.text("CaseID"), "55");
    EXPECT_TRUE(rs.isNull("SEQTUM"));
    EXPECT_EQ(rs.text("fieldname"), "LastName");
    EXPECT_EQ(rs.text("OldValue"), "DOE");
    EXPECT_EQ(rs.text("NewValue"), "SMITH");
    EXPECT_EQ(rs.text("UserID"), "AB ");
    auto saved = db::Recordset::open(conn(), "SELECT * FROM PATIENTS WHERE PatientID = 55");
    EXPECT_EQ(saved.text("LastName"), "SMITH");
    EXPECT_EQ(saved.text("NAMEX"), "SMITH,JANE,");
    EXPECT_EQ(saved.text("SOUNDEX"), "S530");
    EXPECT_EQ(saved.text("REMARKS"), "notes");
    EXPECT_EQ(saved.text("SOCSEC"), "");
    EXPECT_FALSE(saved.isNull("MiddleName"));
    EXPECT_FALSE(conn().inTransaction());
}

// The save lets window events run before its caller goes on with the record: it is a long job,
// which the idle log-out waits for, from its first progress step to its last.
TEST_P(CaseRecordsTest, ASaveIsALongJobFromItsFirstStepToItsLast)
{
    makeCase();
    auto p = factory->GetPatient(55);
    std::vector<bool> asJob;
    EXPECT_TRUE(SavePatientChanges(*p, grid({{"LastName", "SMITH", "1"}}), "", *layout,
                                   [&](const QString&, int) { asJob.push_back(core::LongJobGuard::running()); }));
    ASSERT_FALSE(asJob.empty());
    EXPECT_EQ(asJob, std::vector<bool>(asJob.size(), true));
    EXPECT_FALSE(core::LongJobGuard::running());
}

// A blank that stays blank (Null, empty or blanks, as stored) is no change: no ICULOG row. Every
// row that is written names the value the record then holds.
TEST_P(CaseRecordsTest, ABlankThatStaysBlankIsNoChange)
{
    struct Case {
        std::optional<QString> stored;
        QString typed;
        bool logged;
    } cases[] = {
        {std::nullopt, "", false}, {std::nullopt, "   ", false}, {"", "", false},
        {"", "  ", false},         {"   ", "", false},           {" ", " ", false},
        {" ", "123", true},        {std::nullopt, "123", true},  {"123", "", true},
        {"123", "123", false},
    };
    makeCase();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.stored ? "'" + *c.stored + "'" : QString("Null")).toStdString() + " -> '" +
                     c.typed.toStdString() + "'");
        conn().execute("DELETE FROM ICULOG");
        conn().execute("UPDATE PATIENTS SET SOCSEC = ? WHERE PatientID = 55",
                       {c.stored ? QVariant(*c.stored) : QVariant()});
        auto p = factory->GetPatient(55);
        ASSERT_TRUE(SavePatientChanges(*p, grid({{"SOCSEC", c.typed, "1"}}), "", *layout));
        auto rs = db::Recordset::open(conn(), "SELECT OldValue, NewValue FROM ICULOG WHERE fieldname = 'SOCSEC'");
        ASSERT_EQ(rs.recordCount(), c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(rs.text("NewValue").trimmed(),
                      value("SELECT SOCSEC FROM PATIENTS WHERE PatientID = 55").toString().trimmed());
        }
    }
}

// Two users read the case; each saves another item of the patient or of the tumour. The notes
// the save passes on are the ones read: rewritten in another form (Null as an empty text), they
// would make the second save find the record changed.
TEST_P(CaseRecordsTest, AnotherUsersSaveOfAnotherItemIsNoConflictWhateverTheNotesHold)
{
    struct Case {
        const char* table;
        QVariant remarks;
    };
    const Case cases[] = {{"PATIENTS", QVariant()}, {"PATIENTS", QString("")}, {"PATIENTS", QString("SEEN 2019")},
                          {"MEDICALSUM", QVariant()}, {"MEDICALSUM", QString("")}, {"MEDICALSUM", QString("LEFT")}};
    makeCase();
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.table, c.remarks.isNull() ? "Null" : "'" + c.remarks.toString() + "'").toStdString());
        conn().execute("UPDATE PATIENTS SET VITALSTATUS = NULL, SOCSEC = NULL, REMARKS = NULL WHERE PatientID = 55");
        conn().execute("UPDATE MEDICALSUM SET PSite = NULL, HistTypeICDO3 = NULL, REMARKS = NULL WHERE MedRefID = 501");
        conn().execute(QString("UPDATE %1 SET REMARKS = ? WHERE PatientID = 55").arg(c.table), {c.remarks});
        const auto notes = [](RecordObject& o) { return o.Fields("REMARKS").value_or(QString()); };
        if (QString(c.table) == "PATIENTS") {
            auto mine = factory->GetPatient(55);
            auto theirs = factory->GetPatient(55);
            ASSERT_TRUE(SavePatientChanges(*theirs, grid({{"VITALSTATUS", "0", "1"}}), notes(*theirs), *layout));
            ASSERT_TRUE(SavePatientChanges(*mine, grid({{"SOCSEC", "123456789", "1"}}), notes(*mine), *layout));
            EXPECT_EQ(value("SELECT VITALSTATUS FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "0");
            EXPECT_EQ(value("SELECT SOCSEC FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "123456789");
        } else {
            auto mine = factory->GetTumors(501, -1);
            auto theirs = factory->GetTumors(501, -1);
            ASSERT_TRUE(SaveMedSumGrid(*theirs, grid({{"PSite", "C509", "1"}}), notes(*theirs), *layout));
            ASSERT_TRUE(SaveMedSumGrid(*mine, grid({{"HistTypeICDO3", "8500", "1"}}), notes(*mine), *layout));
            EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C509");
            EXPECT_EQ(value("SELECT HistTypeICDO3 FROM MEDICALSUM WHERE MedRefID = 501").toString(), "8500");
        }
        EXPECT_TRUE(prompts->messages().empty());
    }
}

TEST_P(CaseRecordsTest, SavePatientChangesFailureLeavesNoAuditRows)
{
    makeCase();
    auto p = factory->GetPatient(55);
    // Another workstation changes the row: the save is refused, once (trying again would find it
    // changed still), and the refusal is passed on for the caller to tell.
    conn().execute("UPDATE PATIENTS SET FirstName = 'OTHER' WHERE PatientID = 55");
    int waits = 0;
    core::SetBusyWaitSleeper([&](int) { ++waits; });
    expectAppError(int(db::kRowChangedError), [&] {
        SavePatientChanges(*p, grid({{"FirstName", "JOAN", "1"}}), "", *layout);
    });
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "OTHER");
    EXPECT_FALSE(conn().inTransaction());

    // Inside a caller's transaction: the caller's work stays, its transaction stays open.
    auto q = factory->GetPatient(55);
    db::Transaction tx(conn());
    conn().execute("UPDATE ABSTRACTS SET HeldFor = 'AB' WHERE AbsRefID = 7001");
    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'ZURLog'"); // the audit key is refused
    EXPECT_FALSE(SavePatientChanges(*q, grid({{"FirstName", "JOAN", "1"}}), "", *layout));
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "AB");
    tx.commit();
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "OTHER");
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
}

TEST_P(CaseRecordsTest, SaveAbstractChanges)
{
    makeCase();
    auto a = factory->GetAbstracts(7001, -1, -1);
    bool textChanged = true;
    const auto g = grid({{"FirstName", "JOAN", "1"}, {"AbsRefID", "9999", "1"}, {"RepHosp", "0000000042", "1"}});
    EXPECT_TRUE(SaveAbstractChanges(*a, g, textChanged, " long remarks text ", *layout));
    EXPECT_FALSE(textChanged);
    auto rs = db::Recordset::open(conn(), "SELECT * FROM ICULOG ORDER BY ZURLogID");
    ASSERT_EQ(rs.recordCount(), 2); // RepHosp unchanged
    EXPECT_EQ(rs.text("DBTABLE"), "A");
    EXPECT_EQ(rs.text("CaseID"), "7001");
    EXPECT_EQ(rs.text("SEQTUM"), "00");
    EXPECT_EQ(rs.text("NewValue"), "JOAN");
    rs.moveNext();
    EXPECT_EQ(rs.text("fieldname"), "AbsRefID"); // logged, never written
    auto saved = db::Recordset::open(conn(), "SELECT * FROM ABSTRACTS");
    EXPECT_EQ(saved.integer("AbsRefID"), 7001);
    EXPECT_EQ(saved.text("FirstName"), "JOAN");
    EXPECT_EQ(saved.text("NAMEX"), "DOE,JOAN,");
    EXPECT_EQ(saved.text("EDITORINIT"), "AB ");
    EXPECT_EQ(saved.text("DateFacUpdated"), "20260304");
    EXPECT_EQ(saved.text("REMARKS"), "long remarks text");

    // A save refused because another workstation changed the row since it was read undoes its
    // audit rows, keeps the text for the next try and is passed on, not told.
    conn().execute("UPDATE ABSTRACTS SET LastName = 'X' WHERE AbsRefID = 7001");
    textChanged = true;
    prompts->clear();
    expectAppError(int(db::kRowChangedError), [&] {
        SaveAbstractChanges(*a, grid({{"LastName", "ROE", "1"}}), textChanged, "t", *layout);
    });
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_TRUE(textChanged);
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 2);
    EXPECT_EQ(value("SELECT LastName FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "X");
}

TEST_P(CaseRecordsTest, SaveAbstractChangesRefusesAValueLongerThanItsField)
{
    makeCase();
    auto a = factory->GetAbstracts(7001, -1, -1);
    const int length = layout->FieldLength(index("FirstName"));
    bool textChanged = false;
    const QString before = value("SELECT FirstName FROM ABSTRACTS WHERE AbsRefID = 7001").toString();
    EXPECT_FALSE(SaveAbstractChanges(*a, grid({{"LastName", "ROE", "1"}, {"FirstName", QString(length + 1, 'J'), "1"}}),
                                     textChanged, "", *layout));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().text(),
              QString("Error occurred while saving Abstracts Grid\nLast modified field: FirstName\nError Number: 3163"
                      "\nError Description: The value for FirstName has %1 characters; the field holds at most %2.")
                  .arg(length + 1)
                  .arg(length));
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    // Nothing written: neither the abstract nor an audit row.
    EXPECT_EQ(value("SELECT FirstName FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), before);
    EXPECT_EQ(value("SELECT LastName FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "DOE");
    EXPECT_EQ(count("SELECT * FROM ICULOG"), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(CaseRecordsTest, VoidingADuplicateAbstract)
{
    makeCase();
    auto existing = factory->GetAbstracts(-1, 55, -1);
    auto incoming = factory->GetAbstracts(-1, -1, -1);
    AddAbstract(7002, record({{"LastName", "DOE"}, {"RepHosp", "0000000042"}}), *incoming, *layout);
    incoming->SetField("MedRefID", QString("501"));
    incoming->SetField("PatientID", QString("55"));

    QString asked;
    std::optional<DuplicateVoid> voided;
    EXPECT_EQ(ResolveDuplicateAbstract(
                  *existing, *incoming,
                  [&](const QString& m) {
                      asked = m;
                      return 0;
                  },
                  voided),
              0);
    EXPECT_EQ(asked, "The incoming abstract (AbsRefID = 7002) is a duplicate of an existing abstract (AbsRefID = 7001, "
                     "Reporting Hospital = 0000000042) . How do you want to dispose of it? ");
    incoming->SetDisplayValues(false);
    EXPECT_EQ(incoming->Fields("Status1"), FieldValue("97"));
    EXPECT_EQ(incoming->Fields("SeqNumCentr"), FieldValue("00"));
    EXPECT_EQ(incoming->Fields("PatientID"), FieldValue("0"));
    EXPECT_EQ(incoming->Fields("MedRefID"), FieldValue("0"));
    // The log row is the caller's to write with the abstract, and the notice the caller's to give
    // once it is written.
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 0);
    ASSERT_TRUE(voided);
    voided->write();
    voided->tell();
    EXPECT_EQ(prompts->lastMessage().text(), "AbsRefID = 7002 has been voided.");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Information);
    auto log = db::Recordset::open(conn(), "SELECT * FROM REKEYLOG");
    EXPECT_EQ(log.integer("ActionCode"), 7);
    EXPECT_EQ(log.integer("AbstractID"), 7002);
    EXPECT_EQ(log.integer("CaseID"), 0);
    EXPECT_EQ(log.text("TumSeq"), "0");
    EXPECT_EQ(log.text("ActionDescription"), "AbstrefID = 7002 voided because it was a duplicate of AbsRefID = 7001");

    // Update, a closed box (counts as Update), Add; no duplicate at all.
    for (int answer : {1, -1, 2}) {
        auto again = factory->GetAbstracts(-1, -1, -1);
        AddAbstract(7003, record({{"RepHosp", "0000000042"}}), *again, *layout);
        again->SetField("MedRefID", QString("501"));
        std::optional<DuplicateVoid> none;
        EXPECT_EQ(ResolveDuplicateAbstract(
                      *existing, *again, [&](const QString&) { return answer; }, none),
                  answer == 2 ? 2 : 1);
        EXPECT_FALSE(none);
    }
    auto other = factory->GetAbstracts(-1, -1, -1);
    AddAbstract(7004, record({{"RepHosp", "0000000043"}}), *other, *layout);
    other->SetField("MedRefID", QString("501"));
    std::optional<DuplicateVoid> none;
    EXPECT_EQ(ResolveDuplicateAbstract(*existing, *other, {}, none), -1);
    EXPECT_FALSE(none);
}

// A void stands on the duplicate being filed where the box found it. Another user voids it, sends
// it back to pending or moves it to another tumour or case while the add, update or void box is up:
// the void's write, in the transaction that stores the abstract, is refused plainly and leaves no
// log row.
TEST_P(CaseRecordsTest, AVoidIsWrittenOnlyWhileItsDuplicateIsFiledAsFound)
{
    makeCase();
    const struct {
        const char* name;
        QString anotherUsersChange; // none: nobody in between
    } cases[] = {
        {"nobody in between", {}},
        {"the duplicate voided",
         "UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0 WHERE AbsRefID = 7001"},
        {"the duplicate sent back to pending", "UPDATE ABSTRACTS SET Status1 = 99, Status2 = 1 WHERE AbsRefID = 7001"},
        {"the duplicate moved to another tumour", "UPDATE ABSTRACTS SET MedRefID = 502 WHERE AbsRefID = 7001"},
        {"the duplicate moved to another case", "UPDATE ABSTRACTS SET PatientID = 56 WHERE AbsRefID = 7001"},
    };
    auto other = db().connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("DELETE FROM REKEYLOG");
        conn().execute("UPDATE ABSTRACTS SET PatientID = 55, MedRefID = 501, Status1 = 101, Status2 = 0 WHERE "
                       "AbsRefID = 7001");
        auto existing = factory->GetAbstracts(-1, 55, -1);
        auto incoming = factory->GetAbstracts(-1, -1, -1);
        AddAbstract(7002, record({{"RepHosp", "0000000042"}}), *incoming, *layout);
        incoming->SetField("MedRefID", QString("501"));
        incoming->SetField("PatientID", QString("55"));
        std::optional<DuplicateVoid> voided;
        ASSERT_EQ(ResolveDuplicateAbstract(
                      *existing, *incoming,
                      [&](const QString&) {
                          if (!c.anotherUsersChange.isEmpty())
                              other->execute(c.anotherUsersChange);
                          return 0;
                      },
                      voided),
                  0);
        ASSERT_TRUE(voided);
        const QString duplicate = core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS WHERE AbsRefID = 7001"});
        db::Transaction tx(conn());
        if (c.anotherUsersChange.isEmpty()) {
            voided->write();
            tx.commit();
            EXPECT_EQ(count("SELECT * FROM REKEYLOG WHERE ActionCode = 7 AND AbstractID = 7002"), 1);
            continue;
        }
        // Said as nothing saved, or, after an earlier part of the action was committed, as that part
        // staying saved after what stays of the abstract, as stored then.
        const SavedBefore saved{"The consolidated values of Case ID 55 were saved", 7002, "voided"};
        const struct {
            std::optional<SavedBefore> savedBefore;
            QString stored;
            QString notDone;
        } said[] = {
            {std::nullopt, "UPDATE ABSTRACTS SET Status1 = 99 WHERE AbsRefID = 7002", "Nothing was saved."},
            {saved, "UPDATE ABSTRACTS SET Status1 = 99 WHERE AbsRefID = 7002",
             "It stays pending. The consolidated values of Case ID 55 were saved."},
            {saved, "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0 WHERE AbsRefID = 7002",
             "It stays filed. The consolidated values of Case ID 55 were saved."},
        };
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, Status1, Status2) VALUES (7002, 55, "
                       "501, 99, 0)");
        for (const auto& [savedBefore, stored, notDone] : said) {
            conn().execute(stored);
            try {
                voided->write(savedBefore);
                ADD_FAILURE() << "the void was written";
            } catch (const RecordUnavailable& e) {
                EXPECT_EQ(e.why(), RecordUnavailable::Why::Changed);
                EXPECT_EQ(e.description(),
                          "The existing abstract (AbsRefID = 7001) has been changed by another user "
                          "since AbsRefID = 7002 was found to be its duplicate.\nAbsRefID = 7002 "
                          "was not voided. " +
                              notDone);
            }
        }
        tx.rollback();
        EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 0);
        EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS WHERE AbsRefID = 7001"}), duplicate);
    }
}

// The refusal of an abstract's write over another user's change, after an earlier part of the action
// was committed, says what the abstract is as stored, read inside the refused transaction: still
// pending (as the other user left it, with what stays saved), or filed, deleted or held by another
// user (said so, for what stays saved to be put before it as before any other refusal).
TEST_P(CaseRecordsTest, AnAbstractsRefusalAfterASaveSaysWhatItIsAsStored)
{
    signOn("AB");
    makeCase();
    using Why = RecordUnavailable::Why;
    const SavedBefore saved{"The consolidated values of Case ID 55 were saved", 7001, "removed from pending"};
    const QString staysPending =
        "Abstract ID 7001 has been changed by another user since it was opened.\nIt was not removed from pending; it "
        "stays pending as the other user left it. The consolidated values of Case ID 55 were saved. Open the abstract "
        "again to see the change.";
    const struct {
        const char* name;
        QString stored;
        Why why;
        QString said;
    } cases[] = {
        {"still pending, held by this user",
         "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 10, AbstractLockedBy = 'AB' WHERE AbsRefID = 7001",
         Why::Changed, staysPending},
        {"pending for a patient",
         "UPDATE ABSTRACTS SET Status1 = 99, Status2 = 0, AbstractLockedBy = NULL WHERE AbsRefID = 7001", Why::Changed,
         staysPending},
        {"filed", "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0, AbstractLockedBy = NULL WHERE AbsRefID = 7001",
         Why::NotPending,
         "Abstract ID 7001 has been changed by another user since it was opened.\nIt is not pending: it is filed as "
         "the other user left it."},
        {"held by another user",
         "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, AbstractLockedBy = 'ZZ' WHERE "
         "AbsRefID = 7001",
         Why::InUse, "Abstract ID 7001 is in use by user ZZ.\n" + core::ClearMarksRemedy(core::MarkKind::Lock, "ZZ")},
        {"deleted", "DELETE FROM ABSTRACTS WHERE AbsRefID = 7001", Why::Gone,
         "Abstract ID 7001 has been deleted by another user."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Transaction tx(conn());
        conn().execute(c.stored);
        const RecordUnavailable refusal = saved.abstractChanged();
        tx.rollback();
        EXPECT_EQ(refusal.why(), c.why);
        EXPECT_EQ(refusal.record(), RecordUnavailable::Record::Abstract);
        EXPECT_EQ(refusal.description(), c.said);
    }
}

TEST_P(CaseRecordsTest, SequenceNumbersOfATumourSet)
{
    auto set = tumoursNumbered(77, {"00", "02", "07", "60"});
    EXPECT_TRUE(SeqNumExists(*set, "07", ""));
    EXPECT_EQ(set->Fields("SeqNumCentr"), FieldValue("07"));
    EXPECT_FALSE(SeqNumExists(*set, "99", ""));
    EXPECT_EQ(set->Fields("SeqNumCentr"), FieldValue("00"));
    EXPECT_TRUE(SeqNumExists(*set, "01", "35"));
    EXPECT_FALSE(SeqNumExists(*set, "61", "87"));
    EXPECT_EQ(HighestSeqNum(*set, "01", "35"), "07");
    EXPECT_EQ(HighestSeqNum(*set, "01", "01"), "00");
}

TEST_P(CaseRecordsTest, HighestSequenceNumberReadsLeadingDigits)
{
    auto set = tumoursNumbered(78, {"02", "3X", "9", "X5"});
    struct Case {
        const char* high;
        const char* highest;
    };
    for (const Case& c : {Case{"35", "09"}, Case{"8", "03"}, Case{"3", "03"}, Case{"3Z", "03"}, Case{"2", "02"},
                          Case{"1", "00"}}) {
        EXPECT_EQ(HighestSeqNum(*set, "01", c.high), c.highest) << c.high;
        EXPECT_EQ(set->Fields("SeqNumCentr"), FieldValue("02")); // back on the first row
    }
}

QUENDLE_DB_TEST(CaseRecordsTest);

} // namespace
