#pragma once

#include "main/core/testkit/RegistryTest.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/testkit/DbTest.h"
#include "setup/lib/RegistrySetup.h"

namespace quendle::history::testing {

// A main database with its schema (ICULOG, REKEYLOG) and the delivered case tables.
class HistoryDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        setup::createMainDatabase(conn(), "admin");
        dataobjects::createCaseTables(conn(), *core::testing::sharedDeliveredLayout());
    }
};

} // namespace quendle::history::testing
