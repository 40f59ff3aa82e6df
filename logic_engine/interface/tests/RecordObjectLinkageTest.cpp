// A linkage run over the record objects of the data-object layer, as the program passes them.
#include "logic_engine/interface/Fennick.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/testkit/DbTest.h"
#include "setup/lib/RegistrySetup.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::dataobjects;
using namespace quendle::fennick;

namespace {

class RecordObjectLinkage : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        layout = std::make_shared<const NAACCRInfo>(testkit::smallLayout().build());
        createCaseTables(conn(), *layout);
        factory = std::make_unique<RecordObjectFactory>(sharedConn(), layout);
        linkage = db::Connection::connect(db().extraDatabase("linkage"));
        const QString script = db().tempPath() + "/FennickLogic.lua";
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(setup::defaultCustomLogicScript());
        f.close();
        setup::createLinkageDatabase(*linkage, script);
        engine.setNotifier(&notifier);
        engine.SetLinkageRulesConnection(linkage);
    }
    void TearDown() override
    {
        engine.SetLinkageRulesConnection(nullptr);
        linkage.reset();
        DbTest::TearDown();
    }

    void addTumour(std::int64_t med, const QString& site, const QString& histology, const QString& laterality,
                   const QString& date)
    {
        auto t = factory->GetTumors(-1, -1);
        t->SetDisplayValues(false);
        t->AddNew(med);
        t->SetField("PatientID", QString("77"));
        t->SetField("PSite", site);
        t->SetField("HistTypeICDO3", histology);
        t->SetField("Laterality", laterality);
        t->SetField("BehaviorICDO3", QString("3"));
        t->SetField("DxDate", date);
        t->Update();
    }
    void addAbstract(std::int64_t abs, std::int64_t med, const QString& site, const QString& histology,
                     const QString& laterality, const QString& date, const QString& facility)
    {
        auto a = factory->GetAbstracts(-1, -1, -1);
        a->SetDisplayValues(false);
        a->AddNew(abs);
        a->SetField("PatientID", QString("77"));
        a->SetField("MedRefID", QString::number(med));
        a->SetField("PSite", site);
        a->SetField("HistTypeICDO3", histology);
        a->SetField("Laterality", laterality);
        a->SetField("BehaviorICDO3", QString("3"));
        a->SetField("DxDate", date);
        a->SetField("RepHosp", facility);
        a->Update();
    }

    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<RecordObjectFactory> factory;
    std::shared_ptr<db::Connection> linkage;
    RecordingNotifier notifier;
    LinkageEngine engine;
};

} // namespace

TEST_P(RecordObjectLinkage, LinksAnAbstractToThePatientsTumours)
{
    addTumour(771, "C504", "8500", "1", "20190301");
    addTumour(772, "C619", "8140", "0", "20150101");
    addAbstract(7711, 771, "C504", "8500", "1", "20190301", "0000000101");
    addAbstract(7721, 772, "C619", "8140", "0", "20150101", "0000000201");
    addAbstract(7799, 0, "C504", "8500", "1", "20190415", "0000000102"); // the incoming abstract

    conn().beginTrans(); // the caller's transaction on the main connection
    auto incoming = factory->GetAbstracts(7799, -1, -1);
    auto tumours = factory->GetTumors(-1, 77);
    auto abstracts = factory->GetAbstracts(-1, 77, -1);
    for (RecordObject* r : std::initializer_list<RecordObject*>{incoming.get(), tumours.get(), abstracts.get()})
        r->SetDisplayValues(false);
    ASSERT_EQ(tumours->RecordCount(), 2);
    RecordObjectSource<Abstracts> a(*incoming);
    RecordObjectSource<Tumor> t(*tumours);
    RecordObjectSource<Abstracts> f(*abstracts);
    LinkageOutcome outcome{"", "", -1, -1};
    engine.fnkExec(a, t, f, true, outcome);
    conn().rollbackTrans(); // the audit is not the caller's to undo

    EXPECT_TRUE(notifier.shown().empty()) << notifier.texts()[0].toStdString();
    EXPECT_EQ(outcome.disposition, "Consolidate");
    EXPECT_EQ(outcome.ruleName, "OnlyExact:");
    EXPECT_EQ(outcome.medRefId, 771);
    EXPECT_EQ(linkage->scalar("SELECT lngAbsRefID FROM tblAuditAbstracts WHERE lngAID = ?", {qint64(outcome.auditId)}).toLongLong(),
              7799);
    EXPECT_EQ(linkage->scalar("SELECT COUNT(*) FROM tblAuditTumors WHERE lngAID = ?", {qint64(outcome.auditId)}).toInt(), 2);
    EXPECT_EQ(linkage->scalar("SELECT COUNT(*) FROM tblAuditReportingHospitals WHERE lngAID = ?", {qint64(outcome.auditId)})
                  .toInt(),
              3);
    EXPECT_FALSE(incoming->IsEOF()); // the incoming abstract stays on its record
}

QUENDLE_DB_TEST(RecordObjectLinkage);
