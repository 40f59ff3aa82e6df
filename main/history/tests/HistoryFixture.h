#pragma once

#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/testkit/DbTest.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/DeliveredLayout.h"

namespace quendle::history::testing {

// A main database with its schema (ICULOG, REKEYLOG) and the delivered case tables.
class HistoryDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setup::createMainDatabase(conn(), "admin");
        static const dataobjects::NAACCRInfo layout = testsupport::deliveredLayout();
        dataobjects::createCaseTables(conn(), layout);
    }
};

} // namespace quendle::history::testing
