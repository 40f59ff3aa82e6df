/*
 * Tests ImportDetailWriter, which writes one ImportDetail row for each abstract of an import and
 * takes each row's DetailID from the ImportDetail counter in BaseIDs. The fixture adds projects 5,
 * 2 and 3 and reads rows back as text, so each test compares whole rows or columns as strings. The
 * tests cover the row's columns and the score handed over, the file's transaction, a voided record
 * read from its text, and keys reserved ahead for a file.
 */
#include "main/linkage/ImportDetail.h"
#include "main/linkage/tests/LinkageRunFixture.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "testsupport/ExpectAppError.h"

namespace quendle::linkage {
namespace {

class ImportDetail : public testing::LinkageRunDb {
protected:
    void SetUp() override
    {
        LinkageRunDb::SetUp();
        // Inserted with 5 before 2, yet the first test expects Project 2 listed before Project 5.
        for (int id : {5, 2, 3})
            conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName) VALUES (?, ?)", {id, QString("Project %1").arg(id)});
    }
    // Joins column 0 of every row with commas; no rows give an empty string.
    QString rows(const QString& sql)
    {
        QStringList values;
        for (auto rs = db::Recordset::open(conn(), sql); !rs.eof(); rs.moveNext())
            values << rs.value(0).toString();
        return values.join(',');
    }
    // A null shows as <null>, so it differs from an empty string in the comparison.
    QString row(qint64 detailId)
    {
        auto rs = db::Recordset::open(conn(), "SELECT * FROM ImportDetail WHERE DetailID = ?", {detailId});
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i)
            cells << (rs.value(i).isNull() ? QString("<null>") : rs.value(i).toString());
        return cells.join('|');
    }
};

TEST_P(ImportDetail, OneRowPerAbstractWithItsProjectsAndScore)
{
    makeCase({{"NAMEX", "DOE,JANE,Q"}, {"ABSTRACTOR", "KLM"}, {"DxDate", "20190301"}});
    conn().execute("UPDATE ABSTRACTS SET Project2 = -1, Project5 = -1 WHERE AbsRefID = 7002");
    ImportDetailWriter writer(conn(), 31);
    // The writer sets the score to 0 once it is written, so 87 reaches the first row only and
    // 7001's row gets 0.
    std::int32_t score = 87;
    writer.ImportDetailRtn(7002, *incoming(), nullptr, score);
    EXPECT_EQ(score, 0);
    writer.ImportDetailRtn(7001, *incoming(7001), nullptr, score);
    // Columns in the table's order: AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, Score,
    // Projects, ImportID, DetailID, MedRefID, Status2.
    EXPECT_EQ(row(1), "7002|55|DOE,JANE,Q|KLM|20190301|99|87| Project 2 Project 5|31|1|0|0");
    EXPECT_EQ(row(2), "7001|55|<null>|<null>|<null>|101|0||31|2|501|0");
}

// A detail row joins the file's transaction: once a write of it failed, the row is refused with
// the connection's own refusal, as every other statement is.
TEST_P(ImportDetail, ARowIsRefusedOnceTheFilesTransactionFailed)
{
    makeCase({{"NAMEX", "DOE,JANE,Q"}});
    ImportDetailWriter writer(conn(), 31);
    std::int32_t score = 0;
    {
        // Never committed: leaving the block undoes it, which is why the first row is gone
        // afterwards.
        db::Transaction file(conn());
        writer.ImportDetailRtn(7002, *incoming(), nullptr, score);
        const auto next = incoming(7001);
        conn().failTransaction();
        const AppError e = testsupport::caughtAppError([&] { writer.ImportDetailRtn(7001, *next, nullptr, score); });
        EXPECT_EQ(e.source(), db::engineName(conn().engine()) + "ImportDetailRtn");
        EXPECT_TRUE(e.description().contains("the transaction can only be rolled back")) << e.description().toStdString();
    }
    EXPECT_EQ(rows("SELECT DetailID FROM ImportDetail"), "");
    writer.ImportDetailRtn(7001, *incoming(7001), nullptr, score);
    EXPECT_EQ(rows("SELECT AbsRefID FROM ImportDetail"), "7001");
}

TEST_P(ImportDetail, AVoidedRecordTakesItsNameFromTheRecord)
{
    // Only the date, abstractor and name fields are filled; QString::replace counts positions from
    // 0.
    QString record(900, ' ');
    record.replace(110, 8, "03012019");
    record.replace(155, 3, "AB ");
    record.replace(850, 15, "  SMITH        ");
    record.replace(865, 14, "JOHN          ");
    record.replace(879, 1, "Q");
    ImportDetailWriter writer(conn(), 31);
    std::int32_t score = 0;
    auto none = factory().GetAbstracts(-1, -1, -1);
    // With AbsRefID 0 the row gets PatientID VOID and a name built from the record's trimmed parts
    // as last,first,middle; the abstractor keeps its trailing space.
    writer.ImportDetailRtn(0, *none, &record, score);
    EXPECT_EQ(row(1), "0|VOID|SMITH,JOHN,Q|AB |03012019|0|0||31|1|<null>|<null>");

    const AppError e = testsupport::caughtAppError([&] { writer.ImportDetailRtn(0, *none, nullptr, score); });
    EXPECT_EQ(e.source(), "ImportDetailRtn");
    // The counter refused: nothing is stored without its key.
    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'ImportDetail'");
    const AppError refused = testsupport::caughtAppError([&] { writer.ImportDetailRtn(0, *none, &record, score); });
    EXPECT_EQ(refused.source(), "TakeLogKeyImportDetailRtn");
}

TEST_P(ImportDetail, KeysReservedForAFileAreTakenInOneWriteThenFromTheCounter)
{
    makeCase({});
    // Counter at 40 with 2 keys reserved: the constructor moves it to 42 at once, keeping 41 and
    // 42 for this writer.
    conn().execute("UPDATE BaseIDs SET BaseID = 40 WHERE BaseIDName = 'ImportDetail'");
    ImportDetailWriter writer(conn(), 31, 2);
    EXPECT_EQ(conn().scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'ImportDetail'").toInt(), 42);
    // Another writer of the counter meanwhile does not disturb the reserved keys.
    conn().execute("UPDATE BaseIDs SET BaseID = 50 WHERE BaseIDName = 'ImportDetail'");
    std::int32_t score = 0;
    for (int i = 0; i < 3; ++i)
        writer.ImportDetailRtn(7002, *incoming(), nullptr, score);
    // The third row draws on the counter as the other writer left it at 50, so it gets 51.
    EXPECT_EQ(rows("SELECT DetailID FROM ImportDetail ORDER BY DetailID"), "41,42,51");

    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'ImportDetail'");
    // The reservation is made in the constructor, so a missing counter fails before any row is
    // written.
    const AppError e = testsupport::caughtAppError([&] { ImportDetailWriter(conn(), 32, 5); });
    EXPECT_EQ(e.source(), "TakeLogKeyImportDetailRtn");
}

QUENDLE_DB_TEST(ImportDetail);

} // namespace
} // namespace quendle::linkage
