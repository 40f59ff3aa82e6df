#pragma once

#include "main/admin/AdminAccess.h"
#include "main/core/DataServices.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/dataservices/DataServices.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/ScriptedPrompter.h"

namespace quendle::admin::testing {

// A main database from the project's schema (administrator's password "admin"), the program's
// data services on it, and a signed-on administrator "ADM".
class AdminDb : public core::testing::CoreDb {
protected:
    void SetUp() override
    {
        // The tests hash and check many passwords: each at the library's least cost.
        security::setHashCost(security::HashCost::Least);
        CoreDb::SetUp();
        promptThrough(prompter);
        resetAdminState();
        signOnAs("ADM");
        addUser("ADM", "ADMINISTRATOR", {-1, 0, -1, 0, 0}, -1);
    }
    void TearDown() override
    {
        resetAdminState();
        CoreDb::TearDown();
        security::setHashCost(security::HashCost::Interactive);
    }
    void signOnAs(const QString& id)
    {
        signOn(id);
        core::coreState().gstrLogonUserID = id;
    }
    // Another workstation's user holds a table group.
    void holdGroup(const QString& group, const QString& holder = "ZZZ")
    {
        core::testing::holdTableGroup(conn(), group, holder);
    }
    void freeGroup(const QString& group) { core::testing::freeTableGroup(conn(), group); }
    QVariant column(const QString& id, const QString& col)
    {
        return conn().scalar("SELECT " + col + " FROM USERS WHERE USERID = ?", {id});
    }
    // Another workstation's connection, for what another user writes meanwhile.
    db::Connection& otherConnection() { return *anotherUser().mainConnection(); }
    ui::ScriptedPrompter prompter;
};

// The same, with the program's prompter scripted, for windows that ask through it.
class ScriptedAdminDb : public AdminDb {
protected:
    void SetUp() override
    {
        AdminDb::SetUp();
        scriptPrompts();
        scripted = prompts;
    }
    std::shared_ptr<ui::ScriptedPrompter> scripted;
};

} // namespace quendle::admin::testing
