/*
 * Checks the delivered data end to end: the layout files load into a control database and come
 * back unchanged, the case tables built from that layout carry every assigned item and work
 * through the record objects, and every validation CSV row reaches the validation tables. The
 * fixture tests run on the DbTest fixture's databases; the two plain tests go through
 * createRegistry, one with the delivered-data folder pointed at a missing path to show the set-up
 * stops before the main database file is made.
 */
#include "setup/lib/ValidationData.h"
#include "platform/dataobjects/CaseTables.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/LayoutDatabase.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::dataobjects;

namespace {

class DeliveredDataTest : public db::testkit::DbTest {
protected:
    // Taken when the fixture is constructed, from whatever delivered-data folder is current at
    // that point.
    QString folder = setup::deliveredDataFolder();
};

TEST_P(DeliveredDataTest, CaseTablesFollowTheLayoutThatLoadsBackFromTheControlDatabase)
{
    // The layout goes into a separate control database while the case tables go into the fixture's
    // main connection, as in a registry.
    auto control = db().extraDatabase("control");
    auto controlConn = db::Connection::connect(control);
    setup::loadDeliveredLayout(*controlConn, folder);
    setup::applySchema(conn(), "main.sql");
    setup::applySchema(conn(), "main-rows.sql");
    // The counter lambda below expects BaseIDs rows for Patients and MedicalSum, which these steps
    // must supply before NextID runs.
    setup::createDeliveredCaseTables(conn(), folder);

    // The dictionary from the control database is the one the files describe.
    const auto fromDb = std::make_shared<const NAACCRInfo>(loadLayoutFromDatabase(*controlConn));
    const NAACCRInfo fromCsv = NAACCRInfo::load(readLayoutCsv(folder + "/layout/layout.csv"),
                                                readLayoutSettingsCsv(folder + "/layout/layout-settings.csv"));
    ASSERT_EQ(fromDb->FieldCount(), fromCsv.FieldCount());
    EXPECT_TRUE(fromDb->settings() == fromCsv.settings());
    // Field numbers run from 1 to FieldCount; each mismatch reports the field's name.
    for (int i = 1; i <= fromCsv.FieldCount(); ++i)
        EXPECT_TRUE(fromDb->Row(i) == fromCsv.Row(i)) << fromCsv.FieldName(i).toStdString();

    // Every case table holds its key and the items the layout assigns to it.
    for (const CaseTableFields& t : caseTableFields(*fromDb)) {
        ASSERT_TRUE(conn().tableExists(t.table)) << t.table.toStdString();
        const QStringList columns = conn().columns(t.table);
        // Each case table must have its kind's key column plus each field the layout assigns to
        // it, names compared without letter case.
        EXPECT_TRUE(columns.contains(caseTableKey(t.kind), Qt::CaseInsensitive));
        for (int i : t.fieldIndexes)
            EXPECT_TRUE(columns.contains(fromDb->FieldName(i), Qt::CaseInsensitive))
                << t.table.toStdString() << "." << fromDb->FieldName(i).toStdString();
    }
    EXPECT_TRUE(conn().columns("PATIENTS").contains("CaseLockedBy", Qt::CaseInsensitive));
    EXPECT_TRUE(conn().columns("ABSTRACTS").contains("AbstractLockedT", Qt::CaseInsensitive));

    // The record objects work on them, with keys from the delivered counters.
    RecordObjectFactory factory(sharedConn(), fromDb, [this](const QString& name) -> std::int64_t {
        // The counter returns 0 when BaseIDs has no row of that name; otherwise it bumps the
        // stored value and returns the new one, so a counter at 0 yields 1 and leaves 1 stored.
        const QVariant v = conn().scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = ?", {name});
        if (!v.isValid())
            return 0;
        conn().execute("UPDATE BaseIDs SET BaseID = BaseID + 1 WHERE BaseIDName = ?", {name});
        return v.toLongLong() + 1;
    });
    const auto id = factory.NextID("Patients");
    EXPECT_EQ(id, 1);
    auto p = factory.GetPatient(-1);
    p->AddNew(id);
    p->SetField("LastName", QString("Quill"));
    p->SetField("DatePtUpdated", QString("12/01/2020"));
    p->Update();
    // A separate object fetched by the ID, so the checks do not look at the object that wrote the
    // values.
    auto back = factory.GetPatient(id);
    ASSERT_FALSE(back->IsEOF());
    EXPECT_EQ(back->Fields("LastName"), QString("Quill"));
    EXPECT_EQ(back->Fields("DatePtUpdated"), QString("12/01/2020"));
    // MedicalSum has its own counter, so it starts at 1 although the Patients counter has already
    // advanced.
    EXPECT_EQ(factory.NextID("MedicalSum"), 1);
}

TEST_P(DeliveredDataTest, ValidationTablesHoldEveryDeliveredRow)
{
    setup::loadDeliveredValidationData(conn(), folder);
    reference::ValidationData data;
    QString error;
    ASSERT_TRUE(data.loadFolder(folder + "/validation", &error)) << error.toStdString();
    ASSERT_FALSE(data.tables().isEmpty());
    // Table names come from loadFolder, which accepts only plain identifiers, so they can go into
    // the SQL text; each table's row count must equal its CSV's data rows.
    for (const auto& table : data.tables())
        EXPECT_EQ(conn().count("SELECT * FROM " + table.name), table.rows.size()) << table.name.toStdString();
}

QUENDLE_DB_TEST(DeliveredDataTest);

TEST(DeliveredData, AMissingDataFolderStopsTheSetupBeforeAnythingIsMade)
{
    QTemporaryDir dir;
    // The override names a path that does not exist; it is reset with an empty text before the
    // checks, and since EXPECT_THROW does not end the test, the reset runs even when no exception
    // comes.
    setup::setDeliveredDataFolder(dir.filePath("nowhere"));
    setup::RegistryOptions o;
    o.dataFolder = dir.filePath("home");
    o.adminPassword = "Sesame";
    EXPECT_THROW(setup::createRegistry(o), AppError);
    setup::setDeliveredDataFolder({});
    // The main SQLite file must not exist, showing the failure came before the databases were
    // made.
    EXPECT_FALSE(QDir(o.dataFolder).exists("mdbs/quendle.sqlite"));
}

TEST(DeliveredData, ARegistryComesWithItsDeliveredData)
{
    QTemporaryDir dir;
    setup::RegistryOptions o;
    o.dataFolder = dir.filePath("home");
    o.adminPassword = "Sesame";
    const auto r = setup::createRegistry(o);
    db::Connection control, main, catvals;
    control.open(r.controlConnect);
    main.open(r.mainConnect);
    catvals.open(r.catvalsConnect);
    // A count above 300 shows the delivered layout was loaded into the control database.
    EXPECT_GT(loadLayoutFromDatabase(control).FieldCount(), 300);
    for (const char* t : {"PATIENTS", "Patients_2", "MEDICALSUM", "MEDICALSUM_2", "ABSTRACTS", "Abstracts_2",
                          "Abstracts_3"})
        EXPECT_TRUE(main.tableExists(t)) << t;
    // Each of these three counters must have its row.
    EXPECT_EQ(main.count("SELECT * FROM BaseIDs WHERE BaseIDName IN ('Patients', 'MedicalSum', 'ImportLog')"), 3);
    EXPECT_GT(catvals.count("SELECT * FROM COUNTYTAB"), 0);
}

} // namespace
