/*
 * Tests the hospital file import into HOSPCODES: measuring a file of 103-byte records under any
 * line end, then importing it. The import replaces the table's rows with the file's valid ones,
 * reports stored and omitted counts with an omit list, and keeps an existing facility type. A
 * failure partway, including a lost server session, leaves the table as it was.
 */
#include "main/reference/HospitalImport.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/testkit/SessionEndingInsert.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QSqlQuery>

using namespace quendle;
using namespace quendle::reference;

namespace {
// One 103-byte record.
QByteArray hospital(const QString& code, const QString& name, const QString& contact = {}, const QString& phone = {},
                    const QString& unread = "xxxxx")
{
    // Record layout: code in 10 bytes, 5 bytes the import does not read, name in 40, contact in
    // 35, phone in 13, each cut to its width; 10+5+40+35+13 = 103.
    QByteArray r = code.leftJustified(10, ' ', true).toLatin1() + unread.leftJustified(5, ' ', true).toLatin1() +
                   name.leftJustified(40, ' ', true).toLatin1() + contact.leftJustified(35, ' ', true).toLatin1() +
                   phone.leftJustified(13, ' ', true).toLatin1();
    return r;
}

// The end is appended after every record, the last included; an empty end gives records packed
// back to back.
QByteArray joined(const QList<QByteArray>& records, const QByteArray& end)
{
    QByteArray out;
    for (const QByteArray& r : records)
        out += r + end;
    return out;
}
} // namespace

class HospitalImportDb : public reference::testing::ReferenceDb {
protected:
    std::vector<std::tuple<QString, QString, QString, QString, QString>> rows()
    {
        std::vector<std::tuple<QString, QString, QString, QString, QString>> out;
        // Rows come back ordered by name, so NORTH HOSPITAL precedes SOUTH CLINIC.
        QSqlQuery q = conn().exec("SELECT value, label, ContactName, Phone, FacilityType FROM HOSPCODES ORDER BY label");
        while (q.next())
            out.emplace_back(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toString());
        return out;
    }
};

TEST_P(HospitalImportDb, EveryLineEndIsMeasuredAndReadAlike)
{
    const QList<QByteArray> records{hospital("0000000012", "NORTH HOSPITAL", "ANN LEE", "555-0100"),
                                    hospital("77", "SOUTH CLINIC")};
    struct Case {
        const char* end;
        bool carriageReturn;
    };
    // No line end, CR LF, LF alone and CR alone all measure to two records; carriageReturn is set
    // only where a CR is present.
    for (const Case& c : {Case{"", false}, Case{"\r\n", true}, Case{"\n", false}, Case{"\r", true}}) {
        const QString path = writeFile("h.txt", joined(records, c.end));
        FixedRecordShape shape;
        ASSERT_EQ(MeasureFixedRecords(path, kHospitalRecordLength, LineEndRule::AnyLineEnd, shape), MeasureResult::Ok);
        EXPECT_EQ(shape.count, 2);
        EXPECT_EQ(shape.carriageReturn, c.carriageReturn);
        // The loop never clears the table, yet each pass finds two rows, so each import replaces
        // what the previous one stored.
        const auto result = ImportHospitalFile(conn(), path, shape);
        EXPECT_EQ(result.stored, 2);
        const auto got = rows();
        ASSERT_EQ(got.size(), 2u);
        // The code "0000000012" is stored as 12, without its leading zeros, and the facility type
        // is empty.
        EXPECT_EQ(got[0], std::make_tuple(QString("12"), QString("NORTH HOSPITAL"), QString("ANN LEE"), QString("555-0100"),
                                          QString()));
        EXPECT_EQ(std::get<0>(got[1]), "77");
    }
}

TEST_P(HospitalImportDb, MeasuringRefusesWrongLengths)
{
    FixedRecordShape shape;
    // A path with no file cannot be opened.
    EXPECT_EQ(MeasureFixedRecords(dir.filePath("none"), 103, LineEndRule::AnyLineEnd, shape), MeasureResult::CannotOpen);
    // Two bytes beyond one record make the length wrong.
    EXPECT_EQ(MeasureFixedRecords(writeFile("a", hospital("1", "A") + "xx"), 103, LineEndRule::AnyLineEnd, shape),
              MeasureResult::WrongLength);
    // A line end after the first record but not after the second is refused: the records must all
    // end alike.
    EXPECT_EQ(MeasureFixedRecords(writeFile("b", hospital("1", "A") + "\r\n" + hospital("2", "B")), 103,
                                  LineEndRule::AnyLineEnd, shape),
              MeasureResult::WrongLength);
    // An empty file measures fine with no records.
    ASSERT_EQ(MeasureFixedRecords(writeFile("c", {}), 103, LineEndRule::AnyLineEnd, shape), MeasureResult::Ok);
    EXPECT_EQ(shape.count, 0);
}

TEST_P(HospitalImportDb, BadAndRepeatedRecordsAreOmittedAndFacilityTypesKept)
{
    conn().execute("INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('000000000000012', 'OLD NAME', '3')");
    conn().execute("INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('99', 'GONE', '1')");
    // Of seven records: 12 is stored; a blank code, the code 12A and a blank name are omitted; 012
    // repeats 12 and "north hospital" repeats a name in other case, so both are omitted; 15.5 is
    // stored rounded as 16.
    const QString path = writeFile("h.txt", joined({hospital("12", "NORTH HOSPITAL"), hospital("", "NO CODE"),
                                                    hospital("12A", "LETTERS"), hospital("13", ""),
                                                    hospital("012", "REPEATED CODE"), hospital("14", "north hospital"),
                                                    hospital("15.5", "HALF")},
                                                   "\r\n"));
    FixedRecordShape shape;
    ASSERT_EQ(MeasureFixedRecords(path, kHospitalRecordLength, LineEndRule::AnyLineEnd, shape), MeasureResult::Ok);
    std::vector<int> percents;
    const auto result = ImportHospitalFile(conn(), path, shape, [&](std::int64_t, std::int64_t, int p) { percents.push_back(p); });
    EXPECT_EQ(result.records, 7);
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.omitted, 5);
    // Each omitted record is listed as name, tab, code, as it appeared in the file.
    EXPECT_EQ(result.omitList, QStringList({"NO CODE\t", "LETTERS\t12A", "\t13", "REPEATED CODE\t012",
                                            "north hospital\t14"}));
    // Seven records give a single progress report, at 100 percent.
    ASSERT_EQ(percents.size(), 1u);
    EXPECT_EQ(percents.back(), 100);
    const auto got = rows();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_tuple(QString("16"), QString("HALF"), QString(), QString(), QString()));
    EXPECT_EQ(std::get<0>(got[1]), "12");
    // The old row for 12 lost its name to the file's but kept facility type 3, and the row for 99
    // is gone.
    EXPECT_EQ(std::get<4>(got[1]), "3");
}

TEST_P(HospitalImportDb, AFailureLeavesTheOldTable)
{
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('5', 'KEPT')");
    const QString path = writeFile("h.txt", joined({hospital("1", "ONE"), hospital("2", "TWO")}, ""));
    FixedRecordShape shape;
    ASSERT_EQ(MeasureFixedRecords(path, kHospitalRecordLength, LineEndRule::AnyLineEnd, shape), MeasureResult::Ok);
    // The file loses its second record after it was measured.
    writeFile("h.txt", hospital("1", "ONE"));
    EXPECT_THROW(ImportHospitalFile(conn(), path, shape), AppError);
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    // The import threw, and the row from before it is still the only one.
    EXPECT_EQ(std::get<1>(got[0]), "KEPT");
}

// The server ends the session while the file's rows are written: the import fails with the lost
// connection in plain words, and the old table stays.
TEST_P(HospitalImportDb, ASessionEndedWhileRowsAreWrittenIsNamedAsTheLossAndLeavesTheOldTable)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('5', 'KEPT')");
    // From here an insert into HOSPCODES ends the server session.
    db::testkit::endSessionOnInsertInto(conn(), "HOSPCODES");
    const QString path = writeFile("h.txt", joined({hospital("1", "ONE"), hospital("2", "TWO")}, ""));
    FixedRecordShape shape;
    ASSERT_EQ(MeasureFixedRecords(path, kHospitalRecordLength, LineEndRule::AnyLineEnd, shape), MeasureResult::Ok);
    const AppError e = testsupport::caughtAppError([&] { ImportHospitalFile(conn(), path, shape); });
    // The loss arrives as ConnectionLost with the shared lost-connection text.
    EXPECT_EQ(e.number(), errnum::ConnectionLost);
    EXPECT_EQ(e.description(), db::connectionLostText());
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<1>(got[0]), "KEPT");
}

QUENDLE_DB_TEST(HospitalImportDb);
