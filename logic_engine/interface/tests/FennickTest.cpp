#include "logic_engine/interface/Fennick.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;

TEST(Fennick, FactoryCreatesTheEngineClass)
{
    auto engine = createFennick();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(IFennick::version(), "2.00.0089");
}
