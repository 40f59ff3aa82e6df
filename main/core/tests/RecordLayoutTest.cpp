#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/DeliveredData.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;
using quendle::testsupport::caughtAppError;

namespace {

class RecordLayoutTest : public core::testing::CoreDb {
protected:
    void SetUp() override
    {
        CoreDb::SetUp();
        const QString folder = setup::deliveredDataFolder();
        coreState().gconControl = db::Connection::connect(db().extraDatabase("control"));
        setup::loadDeliveredLayout(*coreState().gconControl, folder);
        setup::createDeliveredCaseTables(conn(), folder);
        coreState().gstrAppPath = "/srv/registry";
    }
};

TEST_P(RecordLayoutTest, LoadLayoutSettingsCopiesTheLayoutWideValues)
{
    coreState().gblnViewUnconsolidatedAbstracts = false;
    bool layoutSetForDisplay = false;
    LoadLayoutSettings([&] { layoutSetForDisplay = coreState().gobjLayout != nullptr; });
    const CoreState& s = coreState();
    ASSERT_TRUE(s.gobjLayout);
    EXPECT_TRUE(layoutSetForDisplay);
    EXPECT_EQ(s.gstrLayoutTable, "NAACCRLayout");
    EXPECT_EQ(s.giLayoutFieldCount, s.gobjLayout->FieldCount());
    EXPECT_GT(s.giLayoutFieldCount, 300);
    EXPECT_EQ(s.gstrNAACCRVersion, "A");
    EXPECT_EQ(s.gstrEditsLayout, "Quendle Record A");
    EXPECT_EQ(s.gstrAltEditsLayout, "Quendle Record C");
    EXPECT_EQ(s.gstrEditsMetafile, "/srv/registry/edits/QuendleDemo.rmf");
    EXPECT_EQ(s.giSeqNumCentrItemNo, 380);
    EXPECT_TRUE(s.gblnViewUnconsolidatedAbstracts);
}

TEST_P(RecordLayoutTest, AMissingLayoutTableStopsTheLoad)
{
    coreState().gconControl->execute("DROP TABLE NAACCRLayout");
    EXPECT_THROW(LoadLayoutSettings(), AppError);
    EXPECT_FALSE(coreState().gobjLayout);
}

TEST_P(RecordLayoutTest, FactoryIssuesKeysFromTheCountersAndFailsOnAMissingOne)
{
    LoadLayoutSettings();
    auto& factory = RecordFactory();
    EXPECT_EQ(&factory, &RecordFactory());
    EXPECT_EQ(factory.NextID("Patients"), 1);
    EXPECT_EQ(factory.NextID("Patients"), 2);
    EXPECT_EQ(factory.NextID("MedicalSum"), 1);
    EXPECT_EQ(factory.NextID("XCHGLOG"), 1);
    {
        const AppError e = caughtAppError([&] { factory.NextID("NoSuchCounter"); });
        EXPECT_TRUE(e.description().contains("NoSuchCounter")) << e.description().toStdString();
    }
    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'ImportLog'");
    EXPECT_THROW(factory.NextID("ImportLog"), AppError);

    // Keys from the counters land in the case tables inside the caller's transaction.
    db::Transaction tx(conn());
    auto p = factory.GetPatient(-1);
    p->AddNew(factory.NextID("Patients"));
    p->SetField("LastName", QString("Birch"));
    p->Update();
    tx.rollback();
    EXPECT_EQ(conn().count("SELECT * FROM PATIENTS"), 0);
    EXPECT_EQ(conn().scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'Patients'").toLongLong(), 2);
}

// The factory's counter asks the program's question when the counter stays locked, rather than
// giving up silently.
TEST_P(RecordLayoutTest, FactoryAsksBeforeGivingUpOnALockedCounter)
{
    LoadLayoutSettings();
    NextIdHooks hooks;
    hooks.sleep = [](int) {};
    auto& factory = RecordFactory(hooks);
    auto prompts = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompts);
    blockCounterWrites();
    prompts->answer(ui::Answer::No);
    EXPECT_THROW(factory.NextID("Patients"), AppError);
    ui::setPrompter(nullptr);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Cannot lock BASEIDs table to update Patients."));
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::None);
}

QUENDLE_DB_TEST(RecordLayoutTest);

TEST(EditsMetafilePath, AlwaysInTheProgramsEditsFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Registry\\Edits\\Demo.rmf", "/app/edits/Demo.rmf"},
        {"Demo.rmf", "/app/edits/Demo.rmf"},
        {"/opt/other/Demo.rmf", "/app/edits/Demo.rmf"},
        {"", "/app/edits/"},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(EditsMetafilePath("/app", stored), expected) << stored;
}

} // namespace
