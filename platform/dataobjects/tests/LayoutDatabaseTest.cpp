/*
 * Writes the delivered layout CSVs into database tables through one transaction, reads them back,
 * and compares them with the files. It checks the settings, the rows in entry-sequence order, and
 * the NAACCRInfo built from each source field by field. It then creates the case tables and checks
 * that every field, key and fixed extra column exists. A second test checks that a missing
 * settings table, or a settings table without Version, makes the load fail. QUENDLE_DB_TEST
 * instantiates both tests for the connections DbTest provides.
 */
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/LayoutDatabase.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"
#include "testsupport/SourcePath.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace quendle;
using namespace quendle::dataobjects;
using quendle::testsupport::caughtAppError;

namespace {

QString layoutDir()
{
    return quendle::testsupport::sourcePath(QStringLiteral("data/layout"));
}

class LayoutDatabaseTest : public db::testkit::DbTest {};

TEST_P(LayoutDatabaseTest, DeliveredLayoutLoadsBackIdentical)
{
    auto rows = readLayoutCsv(layoutDir() + "/layout.csv");
    const auto settings = readLayoutSettingsCsv(layoutDir() + "/layout-settings.csv");
    db::Transaction tx(conn());
    writeLayoutTables(conn(), rows, settings);
    tx.commit();

    // readLayoutRows returns rows in entry-sequence order, so the file rows are sorted the same
    // way before the comparison by position.
    std::sort(rows.begin(), rows.end(), [](const LayoutRow& a, const LayoutRow& b) { return a.entrySequence < b.entrySequence; });
    EXPECT_EQ(readLayoutSettings(conn()), settings);
    const auto back = readLayoutRows(conn(), settings.dictionaryTable);
    ASSERT_EQ(back.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_TRUE(back[k] == rows[k]) << rows[k].fieldName.toStdString();
    // promptingvalue is Null where the file leaves it empty.
    EXPECT_EQ(conn().count("SELECT 1 FROM " + settings.dictionaryTable + " WHERE promptingvalue = ''"), 0);

    const NAACCRInfo fromDb = loadLayoutFromDatabase(conn());
    const NAACCRInfo fromCsv = NAACCRInfo::load(rows, settings);
    ASSERT_EQ(fromDb.FieldCount(), fromCsv.FieldCount());
    for (int i = 1; i <= fromCsv.FieldCount(); ++i)
        EXPECT_TRUE(fromDb.Row(i) == fromCsv.Row(i)) << i;

    // The case tables made from it hold every column the dictionary places in them.
    createCaseTables(conn(), fromDb);
    for (const CaseTableFields& t : caseTableFields(fromDb)) {
        QStringList columns = conn().columns(t.table);
        // Uppercased on both sides, because the engine may report column names in a different
        // case.
        for (QString& c : columns)
            c = c.toUpper();
        for (int i : t.fieldIndexes)
            EXPECT_TRUE(columns.contains(fromDb.FieldName(i).toUpper())) << t.table.toStdString() << " "
                                                                         << fromDb.FieldName(i).toStdString();
        // Each case table also holds the key column for its kind, such as MedRefID for tumours.
        EXPECT_TRUE(columns.contains(caseTableKey(t.kind).toUpper()));
    }
    // Columns the case tables carry that are not dictionary fields.
    for (const char* column : {"CASELOCKEDBY", "CASELOCKEDTIME", "REMARKS", "PROJECT20", "SOUNDEX"})
        EXPECT_TRUE(conn().columns("PATIENTS").contains(column, Qt::CaseInsensitive)) << column;
    for (const char* column : {"ABSTRACTLOCKEDBY", "ABSTRACTLOCKEDT", "STATUS2", "HELDFOR", "STATUSDATE1"})
        EXPECT_TRUE(conn().columns("ABSTRACTS").contains(column, Qt::CaseInsensitive)) << column;
}

TEST_P(LayoutDatabaseTest, MissingTablesAndValuesAreReported)
{
    // An empty database has no settings table, so the load must throw.
    EXPECT_THROW(loadLayoutFromDatabase(conn()), AppError);
    conn().createTable("LayoutSettings", "Name VARCHAR(50), Value VARCHAR(255)");
    conn().execute("INSERT INTO LayoutSettings (Name, Value) VALUES ('DictionaryTable', 'NAACCRLayout')");
    {
        // The settings name only the dictionary table. The error must name the missing Version
        // setting.
        const AppError e = caughtAppError([&] { loadLayoutFromDatabase(conn()); });
        EXPECT_TRUE(e.description().contains("Version")) << e.description().toStdString();
    }
}

QUENDLE_DB_TEST(LayoutDatabaseTest);

} // namespace
