#include "logic_engine/interface/tests/LinkageFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

TEST(LinkageSetup, OnceUntilTerminated)
{
    MemoryEngine m;
    ASSERT_TRUE(m.initialize());
    const int reads = m.data->parmReads;
    ASSERT_TRUE(m.initialize());
    EXPECT_EQ(m.data->parmReads, reads);
    EXPECT_EQ(m.engine.dxDateSpread(), 6);
    EXPECT_EQ(m.host->openedPaths(), std::vector<QString>{"logic.lua"});

    m.engine.TerminateLinkage();
    EXPECT_FALSE(m.engine.initialized());
    EXPECT_FALSE(m.engine.master(Master::Sites).hasEntries());
    ASSERT_TRUE(m.initialize());
    EXPECT_GT(m.data->parmReads, reads);
    EXPECT_EQ(m.host->openedPaths().size(), 2u);
    EXPECT_EQ(m.host->closeCount(), 1); // the first host instance is quit before the second starts
}

TEST(LinkageSetup, ServiceMessages)
{
    MemoryEngine m;
    m.data->parms.insert("Broadcast", QString("Rules change on Monday"));
    ASSERT_TRUE(m.initialize());
    ASSERT_EQ(m.notifier.shown().size(), 1u);
    EXPECT_EQ(m.notifier.shown()[0].title, "Application Broadcast Message");
    m.engine.TerminateLinkage();
    ASSERT_TRUE(m.initialize());
    EXPECT_EQ(m.notifier.shown().size(), 1u); // the same text shows once per process
    m.data->parms.insert("Broadcast", QString("Rules changed"));
    m.engine.TerminateLinkage();
    ASSERT_TRUE(m.initialize());
    EXPECT_EQ(m.notifier.shown().size(), 2u);

    m.data->parms.insert("OutOfService", QString("Linkage is being maintained"));
    m.data->parms.insert("Broadcast", QString("Another text"));
    m.engine.TerminateLinkage();
    m.notifier.clear();
    ASSERT_TRUE(m.initialize()); // an out-of-service engine still links
    ASSERT_EQ(m.notifier.shown().size(), 1u);
    EXPECT_EQ(m.notifier.shown()[0].title, "Out of Service Message");
    EXPECT_EQ(m.notifier.shown()[0].text, "Linkage is being maintained");
    EXPECT_EQ(m.notifier.shown()[0].icon, Notice::Icon::Critical);
}

TEST(LinkageSetup, FailuresAndTheirMessages)
{
    {
        LinkageEngine bare;
        RecordingNotifier n;
        bare.setNotifier(&n);
        EXPECT_FALSE(bare.fnkInitialize());
        ASSERT_EQ(n.shown().size(), 2u);
        EXPECT_EQ(n.shown()[0].text, "Source: GetConnection\r\nfnkInitialize\r\nGetConnection\r\nLinkageRules ADO Connection "
                                     "is nothing.(941)");
    }
    {
        MemoryEngine m;
        m.data->parms.insert("DxDateSpread", std::nullopt);
        EXPECT_FALSE(m.initialize());
        EXPECT_FALSE(m.engine.initialized());
        ASSERT_EQ(m.notifier.shown().size(), 2u);
        EXPECT_TRUE(m.notifier.shown()[1].text.startsWith("fnkInitialize\r\n"));
        EXPECT_TRUE(m.engine.master(Master::Sites).hasEntries()); // loaded tables stay until the next attempt
    }
    {
        // The script cannot be opened: which message depends on whether the file exists.
        QTemporaryDir dir;
        const QString existing = dir.filePath("logic.lua");
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        for (const QString& path : {dir.filePath("missing.lua"), existing}) {
            MemoryEngine m;
            m.data->parms.insert("FnkCustomLogicPath", path);
            m.host->failOpenWith(AppError(7866, "Custom logic", "cannot open"));
            EXPECT_FALSE(m.initialize());
            ASSERT_EQ(m.notifier.shown().size(), 2u);
            EXPECT_EQ(m.notifier.shown()[0].text,
                      path == existing ? "The Custom Logic Module could not be inititalized.\r\n\r\nThe program will not continue."
                                       : "The FnkCustomLogicPath parameter is set incorrectly.\r\n\r\nThe custom logic in "
                                         "the simulator will not run if you do not fix this.");
            EXPECT_EQ(m.notifier.shown()[1].text, "There was a problem initializing the Custom Logic Rules Database.\r\n\r\n"
                                                  "Please contact Systems support");
            EXPECT_FALSE(m.engine.master(Master::Sites).hasEntries()); // nothing loaded
        }
    }
    {
        MemoryEngine m;
        MasterRow bad = masterRow(9, "C999");
        bad.groupId.reset();
        m.data->masters[Master::Sites].push_back(bad);
        EXPECT_FALSE(m.initialize());
        EXPECT_TRUE(m.engine.master(Master::Histologies).hasEntries()); // the other loads still ran
    }
}

TEST(LinkageSetup, RegistrationGetsTheRepositoryRows)
{
    MemoryEngine m;
    m.data->repository.columns = {"lngCLRID", "strCustomLogicModuleName"};
    m.freshHost().define("clrAdminAutoRegister", [](std::vector<customlogic::Value>& args) {
        auto& rows = std::get<customlogic::Table>(args[0]);
        rows.rows.push_back({Variant(), Variant("NewRoutine")});
        return Variant();
    });
    ASSERT_TRUE(m.initialize());
    ASSERT_TRUE(m.data->savedRepository);
    EXPECT_EQ(m.data->savedRepository->value(0, "strCustomLogicModuleName"), Variant("NewRoutine"));
}

#include "setup/lib/RegistrySetup.h"

TEST(LinkageSetup, ADeliveredRegistrySetsTheEngineUp)
{
    QTemporaryDir dir;
    setup::RegistryOptions options;
    options.dataFolder = dir.path();
    options.adminPassword = "secret";
    const setup::RegistryResult made = setup::createRegistry(options);
    auto connection = db::Connection::connect(made.fennickConnect);
    EXPECT_EQ(connection->scalar("SELECT strParameter FROM tblAppParms WHERE strKeyWord = 'FnkCustomLogicPath'").toString(),
              dir.filePath("mdbs/FennickLogic.lua"));

    LinkageEngine engine; // with the Lua host, as the program runs it
    RecordingNotifier notifier;
    engine.setNotifier(&notifier);
    engine.SetLinkageRulesConnection(connection);
    EXPECT_TRUE(engine.fnkInitialize());
    EXPECT_TRUE(notifier.shown().empty());
    EXPECT_EQ(engine.customLogicProject(), "FennickLogic");
    EXPECT_EQ(engine.dxDateSpread(), 6);
    EXPECT_EQ(engine.master(Master::Histologies).at(0).type, "S");
    engine.SetLinkageRulesConnection(nullptr);
}
