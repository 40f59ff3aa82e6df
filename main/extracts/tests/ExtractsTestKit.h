#pragma once

#include "main/core/testkit/RegistryTest.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <functional>
#include <utility>

namespace quendle::extracts::testing {

inline const dataobjects::NAACCRInfo& layout()
{
    return *core::testing::sharedDeliveredLayout();
}

// A registry with its tables, their delivered rows and the case tables of the delivered layout.
class RegistryDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        dataobjects::createCaseTables(conn(), layout());
    }
};

// Answers as scripted; on the count's question (OK or Cancel) it first runs meanwhile, once: what
// another workstation does while the user reads the count.
class FilingWhileAsked : public ui::ScriptedPrompter {
public:
    std::function<void()> meanwhile;

protected:
    ui::Answer showMessage(const ui::MessageRequest& request) override
    {
        if (request.buttons == ui::Buttons::OKCancel && meanwhile)
            std::exchange(meanwhile, nullptr)();
        return ScriptedPrompter::showMessage(request);
    }
};

} // namespace quendle::extracts::testing
