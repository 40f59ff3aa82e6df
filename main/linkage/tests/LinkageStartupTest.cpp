/*
 * Tests that the linkage startup hooks read their settings from the database into the program's
 * global state. SetUp and TearDown both reset the core state, the program hooks, the linkage
 * settings and the matching parameters, so each test starts from empty globals and leaves none
 * behind. installLinkage must run before the hooks are called.
 */
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LinkageStartup.h"
#include "main/linkage/tests/LinkageFixture.h"
#include "testsupport/ExpectAppError.h"

namespace quendle::linkage {
namespace {

class LinkageStartup : public testing::LinkageDbTest {
protected:
    void SetUp() override
    {
        LinkageDbTest::SetUp();
        core::resetCoreState();
        core::resetProgramHooks();
        // The hooks read through the program's main connection, so it is pointed at the test
        // database.
        core::coreState().gconMain = sharedConn();
        linkageSettings() = {};
        matchingParameters().clear();
    }
    void TearDown() override
    {
        core::resetProgramHooks();
        core::resetCoreState();
        linkageSettings() = {};
        matchingParameters().clear();
        LinkageDbTest::TearDown();
    }
};

TEST_P(LinkageStartup, TheMainWindowsLoadReadsTheSettingsIntoTheProgram)
{
    // The stored -1 is expected to read back as true for gblnConsolidateDuringImport.
    conn().execute("UPDATE tblFnkParameters SET SurePatientMatch = 91, ConsolidateDuringImport = -1");
    conn().execute("UPDATE tblQndParameters SET ViewUnconsolidatedAbstracts = 0");
    installLinkage();
    core::programHooks().LoadMatchingParameters();
    core::programHooks().LoadConsolidationParameters();
    EXPECT_FALSE(matchingParameters().empty());
    EXPECT_EQ(linkageSettings().giSurePatientMatch, 91);
    EXPECT_TRUE(linkageSettings().gblnConsolidateDuringImport);
    EXPECT_FALSE(core::coreState().gblnViewUnconsolidatedAbstracts);
}

TEST_P(LinkageStartup, AMissingSettingsTableReachesTheLoad)
{
    conn().dropTable("tblFnkParameters");
    installLinkage();
    // Without its table the load is expected to end in an application error, not in default
    // settings.
    testsupport::caughtAppError([] { core::programHooks().LoadConsolidationParameters(); });
}

QUENDLE_DB_TEST(LinkageStartup);

} // namespace
} // namespace quendle::linkage
