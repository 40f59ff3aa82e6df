// The logic engine works on the program's connections in use, also after they were opened again.
#include "main/core/CoreState.h"
#include "logic_engine/interface/Fennick.h"
#include "main/linkage/LogicEngineCalls.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace quendle::linkage {
namespace {

TEST(FennickConnections, FollowTheProgramsConnectionsWhenTheyAreOpenedAgain)
{
    core::resetCoreState();
    setFennickFactory({});
    auto& s = core::coreState();
    s.gconLinkageRules = std::make_shared<db::Connection>();
    s.gconCatvals = std::make_shared<db::Connection>();
    EXPECT_EQ(Fennick().LinkageRulesConnection(), s.gconLinkageRules);

    // Another sign-on in the same process opens them again.
    s.gconLinkageRules = std::make_shared<db::Connection>();
    s.gconCatvals = std::make_shared<db::Connection>();
    EXPECT_EQ(Fennick().LinkageRulesConnection(), s.gconLinkageRules);
    EXPECT_EQ(Fennick().CatValsConnection(), s.gconCatvals);

    setFennickFactory({});
    core::resetCoreState();
}

} // namespace
} // namespace quendle::linkage
