#pragma once

#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/DeliveredLayout.h"

namespace quendle::extracts::testing {

inline const dataobjects::NAACCRInfo& layout()
{
    static const dataobjects::NAACCRInfo info = testsupport::deliveredLayout();
    return info;
}

// A registry with its tables, their delivered rows and the case tables of the delivered layout.
class RegistryDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setup::applySchema(conn(), "main.sql");
        setup::applySchema(conn(), "main-rows.sql");
        dataobjects::createCaseTables(conn(), layout());
    }
};

} // namespace quendle::extracts::testing
