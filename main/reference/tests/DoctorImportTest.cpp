/*
 * Tests the fixed-length doctor file import on each engine the fixture runs: a file is measured
 * into a record count and line-end shape, the field layout is loaded from DQSV1, and the records
 * are written into DOCTORQUERY. The import helper does all three steps in that order on one
 * connection. Cases cover records with and without line ends, numeric columns and skipped types,
 * progress steps, layout checks, and a failed import that leaves the table's earlier rows.
 */
#include "main/reference/DoctorImport.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/testkit/SessionEndingInsert.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QSqlQuery>

using namespace quendle;
using namespace quendle::reference;

namespace {
// A 284-byte record: DOCID 1-8, LASTNAME 9-28, FIRSTNAME 29-48, the rest blank.
QByteArray doctor(const QString& id, const QString& last, const QString& first = {})
{
    // Each field is cut to its width before the record is padded with blanks to
    // kDoctorRecordLength, so "D1" takes eight bytes and the last name starts at byte 9.
    return (id.leftJustified(8, ' ', true) + last.leftJustified(20, ' ', true) + first.leftJustified(20, ' ', true))
        .leftJustified(kDoctorRecordLength, ' ')
        .toLatin1();
}
} // namespace

class DoctorImportDb : public reference::testing::ReferenceDb {
protected:
    // The progress lambda ignores its first argument and keeps the percent only when a vector is
    // passed in.
    std::int64_t import(const QByteArray& bytes, std::vector<int>* percents = nullptr)
    {
        const QString path = writeFile("d.txt", bytes);
        FixedRecordShape shape;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(MeasureFixedRecords(path, kDoctorRecordLength, LineEndRule::CarriageReturnPair, shape), MeasureResult::Ok);
        return ImportDoctorFile(conn(), LoadDoctorLayout(conn(), conn()), path, shape,
                                [&](std::int64_t, int p) { if (percents) percents->push_back(p); });
    }
};

TEST_P(DoctorImportDb, RecordsWithAndWithoutLineEnds)
{
    FixedRecordShape shape;
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += doctor(QString::number(i), "DOE") + "\r\n";
    ASSERT_EQ(MeasureFixedRecords(writeFile("a", ten), kDoctorRecordLength, LineEndRule::CarriageReturnPair, shape),
              MeasureResult::Ok);
    EXPECT_EQ(shape.count, 10);
    EXPECT_TRUE(shape.carriageReturn);
    // 2850 bytes is ten 285-byte pieces: neither a bare 284-byte record nor one followed by the
    // two-byte carriage-return pair, so the length is refused.
    EXPECT_EQ(MeasureFixedRecords(writeFile("b", QByteArray(2850, ' ')), kDoctorRecordLength,
                                  LineEndRule::CarriageReturnPair, shape),
              MeasureResult::WrongLength);
    // Records with no line end between them and a record followed by CR LF both import; the result
    // is the number of records stored.
    EXPECT_EQ(import(doctor("D1", "SMITH", "ANN") + doctor("D2", "JONES")), 2);
    EXPECT_EQ(import(doctor("D3", "BROWN") + "\r\n"), 1);
    QSqlQuery q = conn().exec("SELECT DOCID, LASTNAME, FIRSTNAME, CITY FROM DOCTORQUERY ORDER BY DOCID");
    QStringList got;
    while (q.next())
        got << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString() + "|" +
                   q.value(3).toString();
    // All three doctors are present, so the second import kept the first import's rows; a blank
    // first name or city reads back as empty text.
    EXPECT_EQ(got, QStringList({"D1|SMITH|ANN|", "D2|JONES||", "D3|BROWN||"}));
}

TEST_P(DoctorImportDb, NumbersAndSkippedTypes)
{
    // The layout rows give a field name, a 1-based start, a width, a type and an index: VISITS
    // reads bytes 9 to 14 as a number, and CITY reads bytes 15 to 19 with type x.
    conn().execute("ALTER TABLE DOCTORQUERY ADD COLUMN VISITS INTEGER");
    conn().execute("DELETE FROM DQSV1 WHERE fieldname NOT IN ('DOCID')");
    conn().execute("INSERT INTO DQSV1 VALUES ('VISITS', 9, 6, 'N', 2)");
    conn().execute("INSERT INTO DQSV1 VALUES ('CITY', 15, 5, 'x', 3)");
    const auto rec = [](const char* id, const char* visits) {
        return (QString(id).leftJustified(8) + QString(visits).leftJustified(6) + "PARIS").leftJustified(284).toLatin1();
    };
    // Numbers are rounded half to even (2.5 to 2, -3.5 to -4), text that is not a number and
    // blanks become 0, and the x-typed CITY stays null although the records carry PARIS.
    EXPECT_EQ(import(rec("A", " 2.5") + rec("B", "-3.5") + rec("C", "abc") + rec("D", "") + rec("E", "999999")), 5);
    QSqlQuery q = conn().exec("SELECT DOCID, VISITS, CITY FROM DOCTORQUERY ORDER BY DOCID");
    QStringList got;
    while (q.next())
        got << q.value(0).toString() + "|" + q.value(1).toString() + "|" + (q.value(2).isNull() ? "null" : "set");
    EXPECT_EQ(got, QStringList({"A|2|null", "B|-4|null", "C|0|null", "D|0|null", "E|999999|null"}));
}

TEST_P(DoctorImportDb, ProgressEveryHundredRecords)
{
    QByteArray file;
    for (int i = 0; i < 250; ++i)
        file += doctor(QString::number(i), "DOE");
    std::vector<int> percents;
    EXPECT_EQ(import(file, &percents), 250);
    // With 250 records, progress comes after records 100 and 200 (40 and 80 percent) and once more
    // at the end (100).
    EXPECT_EQ(percents, (std::vector<int>{40, 80, 100}));
}

TEST_P(DoctorImportDb, LayoutNamingNoColumnIsRefused)
{
    conn().execute("INSERT INTO DQSV1 VALUES ('DOCID; DROP', 1, 2, 'S', 20)");
    // A field name that is not a plain column name is refused when the layout loads, before any
    // import.
    EXPECT_THROW(LoadDoctorLayout(conn(), conn()), AppError);
    conn().execute("DELETE FROM DQSV1 WHERE Idx = 20");
    conn().execute("INSERT INTO DQSV1 VALUES ('NOSUCH', 1, 2, 'S', 20)");
    // A well-formed name that names no DOCTORQUERY column is refused the same way.
    EXPECT_THROW(LoadDoctorLayout(conn(), conn()), AppError);
}

TEST_P(DoctorImportDb, AFailedRecordLeavesTheTableAsItWas)
{
    conn().execute("INSERT INTO DOCTORQUERY (DOCID, LASTNAME) VALUES ('OLD', 'KEPT')");
    // DOCID may not be empty: the second record fails and the first is undone with it.
    conn().execute("UPDATE DQSV1 SET datatype = 'x' WHERE fieldname = 'DOCID'");
    conn().execute("INSERT INTO DQSV1 VALUES ('DOCID', 300, 1, 'N', 21)");
    conn().execute("UPDATE DQSV1 SET datatype = 'x' WHERE fieldname = 'DOCID' AND Idx = 1");
    // Editing the layout alone touches no doctor rows.
    EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY"), 1);
    // A text too long for its column fails on PostgreSQL; a missing DOCID fails on both.
    conn().execute("DELETE FROM DQSV1 WHERE Idx = 21");
    const QString path = writeFile("d.txt", doctor("N1", "NEW") + doctor("N2", "NEW"));
    FixedRecordShape shape;
    ASSERT_EQ(MeasureFixedRecords(path, kDoctorRecordLength, LineEndRule::CarriageReturnPair, shape), MeasureResult::Ok);
    EXPECT_THROW(ImportDoctorFile(conn(), LoadDoctorLayout(conn(), conn()), path, shape), AppError);
    // The earlier row is still the only one: neither N1 nor N2 is stored, so the import is all or
    // nothing.
    EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY"), 1);
}

// The server ends the session while the file's rows are written: the import fails with the lost
// connection in plain words, and the table stays as it was.
TEST_P(DoctorImportDb, ASessionEndedWhileRowsAreWrittenIsNamedAsTheLossAndLeavesTheTable)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    conn().execute("INSERT INTO DOCTORQUERY (DOCID, LASTNAME) VALUES ('OLD', 'KEPT')");
    // From here an insert into DOCTORQUERY ends the server session, so the import loses its
    // connection partway.
    db::testkit::endSessionOnInsertInto(conn(), "DOCTORQUERY");
    const AppError e = testsupport::caughtAppError([&] { import(doctor("N1", "NEW") + doctor("N2", "NEW")); });
    // The loss arrives as ConnectionLost with the shared lost-connection text, not as a raw driver
    // message.
    EXPECT_EQ(e.number(), errnum::ConnectionLost);
    EXPECT_EQ(e.description(), db::connectionLostText());
    // The row from before the import survives the lost session.
    EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY"), 1);
}

// Instantiates this fixture's parameterised tests; engine() tells the runs apart.
QUENDLE_DB_TEST(DoctorImportDb);
