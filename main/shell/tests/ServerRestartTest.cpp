#include "main/core/DataServices.h"
#include "main/shell/Commands.h"
#include "main/shell/MainLoad.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/testkit/ThrowawayServer.h"
#include "platform/ui/WindowRegistry.h"
#include "setup/lib/RegistrySetup.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

class ServerRestart : public core::testing::ProgramDb {};

// The registry's server stopped for maintenance and started again while a user is signed on:
// commands fail with the lost connection in plain words while it is down, work again once it is
// back, and Exit then clears the user's sign-on mark and the case lock a closing window could not
// give back, so that no administrator has to.
TEST_P(ServerRestart, CommandsFailPlainlyWhileTheServerIsDownAndExitClearsTheMarksOnceItIsBack)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server";
    db::testkit::ThrowawayServer server;
    auto registry = db::Connection::connect(server.connectionString());
    setup::createMainDatabase(*registry, "admin");
    dataobjects::createCaseTables(*registry, dataobjects::testkit::smallLayout().build());
    registry->execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR, LogonStatus) "
                      "VALUES ('ADM', 'Admin', -1, -1, -1, -1, -1, -1)");
    registry->execute("INSERT INTO PATIENTS (PatientID) VALUES (55)");
    auto& s = coreState();
    s.gconMain = registry;
    s.gstrUserID = s.gstrLogonUserID = "ADM";
    DataServices().setMainConnection(registry);
    DataServices().setUserID("ADM");
    ASSERT_TRUE(DataServices().lockCase("55"));
    bool opened = false;
    MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });

    server.stop();
    for (int attempt = 0; attempt < 2; ++attempt) {
        prompter->clear();
        EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Failed);
        ASSERT_EQ(prompter->messages().size(), 1u);
        EXPECT_EQ(prompter->lastMessage().text(), db::connectionLostText());
    }
    EXPECT_THROW(DataServices().unlockCase("55"), AppError); // a window closing meanwhile
    EXPECT_EQ(DataServices().leftLocks(), 1);
    EXPECT_FALSE(opened);

    server.start();
    prompter->clear();
    EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
    EXPECT_TRUE(opened);
    CloseMainWindow(ui::WindowRegistry::instance());
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_FALSE(s.gconMain);
    auto check = db::Connection::connect(server.connectionString());
    EXPECT_EQ(check->scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ADM'").toInt(), 0);
    EXPECT_TRUE(check->scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
}

QUENDLE_DB_TEST(ServerRestart);
