#pragma once

#include "main/admin/AdminAccess.h"
#include "main/core/DataServices.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/ui/ScriptedPrompter.h"

namespace quendle::admin::testing {

// A main database from the project's schema (administrator's password "admin"), the program's
// data services on it, and a signed-on administrator "ADM".
class AdminDb : public core::testing::CoreDb {
protected:
    void SetUp() override
    {
        CoreDb::SetUp();
        resetAdminState();
        core::DataServices().setMainConnection(sharedConn());
        signOnAs("ADM");
        addUser("ADM", "ADMINISTRATOR", {-1, 0, -1, 0, 0}, -1);
    }
    void TearDown() override
    {
        core::DataServices().setMainConnection(nullptr);
        resetAdminState();
        CoreDb::TearDown();
    }
    void signOnAs(const QString& id)
    {
        core::coreState().gstrUserID = id;
        core::coreState().gstrLogonUserID = id;
        core::DataServices().setUserID(id);
    }
    // Another workstation's user holds a table group.
    void holdGroup(const QString& group, const QString& holder = "ZZZ")
    {
        conn().execute("UPDATE LOCKMANAGER SET USERID = ?, LOCKSTATUS = 'L' WHERE TABLENAME = ?", {holder, group});
    }
    void freeGroup(const QString& group)
    {
        conn().execute("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL WHERE TABLENAME = ?", {group});
    }
    QVariant column(const QString& id, const QString& col)
    {
        return conn().scalar("SELECT " + col + " FROM USERS WHERE USERID = ?", {id});
    }
    ui::ScriptedPrompter prompter;
};

// The same, with the program's prompter scripted, for windows that ask through it.
class ScriptedAdminDb : public AdminDb {
protected:
    void SetUp() override
    {
        AdminDb::SetUp();
        scripted = std::make_shared<ui::ScriptedPrompter>();
        ui::setPrompter(scripted);
    }
    void TearDown() override
    {
        ui::setPrompter(nullptr);
        AdminDb::TearDown();
    }
    std::shared_ptr<ui::ScriptedPrompter> scripted;
};

} // namespace quendle::admin::testing
