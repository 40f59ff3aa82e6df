#pragma once

#include "main/core/testkit/RegistryTest.h"
#include "platform/error/AppError.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"

#include <gtest/gtest.h>

namespace quendle::linkage::testing {

// A main database as the setup step makes it: its tables, delivered rows and case tables.
class LinkageDbTest : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        setup::applyDeliveredData(QStringLiteral("Main"), conn());
    }
};

} // namespace quendle::linkage::testing
