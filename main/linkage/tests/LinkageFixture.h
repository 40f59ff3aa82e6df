#pragma once

#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"

#include <gtest/gtest.h>

namespace quendle::linkage::testing {

// A main database as the setup step makes it: its tables, delivered rows and case tables.
class LinkageDbTest : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setup::applySchema(conn(), QStringLiteral("main.sql"));
        setup::applySchema(conn(), QStringLiteral("main-rows.sql"));
        setup::applyDeliveredData(QStringLiteral("Main"), conn());
    }
};

} // namespace quendle::linkage::testing
