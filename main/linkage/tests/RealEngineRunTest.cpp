// The import-time run with the logic engine itself over delivered linkage rules.
#include "logic_engine/interface/LinkageEngine.h"
#include "main/linkage/PrompterNotifier.h"
#include "main/linkage/tests/LinkageRunFixture.h"
#include "platform/db/testkit/SessionEndingInsert.h"
#include "platform/db/testkit/SessionEndingRead.h"
#include "testsupport/ExpectAppError.h"
#include "testsupport/SourcePath.h"

#include <QFile>

namespace quendle::linkage {
namespace {

class RealEngineRun : public testing::LinkageRunDb {
protected:
    void SetUp() override
    {
        LinkageRunDb::SetUp();
        linkageDb = db::Connection::connect(db().extraDatabase("linkage"));
        const QString script = db().tempPath() + "/FennickLogic.lua";
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(setup::defaultCustomLogicScript());
        f.close();
        setup::createLinkageDatabase(*linkageDb, script);
        core::coreState().gconLinkageRules = linkageDb;
        fennick::linkageEngine().setNotifier(&notifier);
        setFennickFactory({});
    }
    void TearDown() override
    {
        fennick::linkageEngine().SetCatValsConnection(nullptr);
        core::coreState().gconCatvals.reset();
        fennick::linkageEngine().SetLinkageRulesConnection(nullptr);
        fennick::linkageEngine().setNotifier(nullptr);
        linkageDb.reset();
        LinkageRunDb::TearDown();
    }
    // The abstract's linkage as a file's import runs it, in the file's transaction.
    void importAbstract(qint64 absRefId, LinkageOutputs& outputs, ImportCounters& counters)
    {
        db::Transaction file(conn());
        const db::ClerkDecidesTransaction decides(conn()); // as the import holds the registry for itself
        auto a = incoming(absRefId);
        ExecuteFennick(*a, outputs, counters, {true});
        file.commit();
    }
    // A case of one breast tumour and an incoming abstract of it, whose histology sends it to the
    // linkage rules of its site when it is not the tumour's.
    void addCase(const QString& incomingHistology = "8500")
    {
        addPatient(77);
        addTumor(771, 77, "00");
        for (const char* sql : {"UPDATE MEDICALSUM SET PSite = 'C504', HistTypeICDO3 = '8500', BehaviorICDO3 = '3', "
                                "DxDate = '20190301' WHERE MedRefID = 771",
                                "UPDATE MEDICALSUM_2 SET Laterality = '1' WHERE MedRefID = 771"})
            conn().execute(sql);
        const std::map<QString, QString> tumour{
            {"PSite", "C504"}, {"HistTypeICDO3", "8500"}, {"Laterality", "1"}, {"DxDate", "20190301"}};
        addAbstract(7711, 77, 771, "00", 101, 0, tumour);
        auto incoming = tumour;
        incoming["RepHosp"] = "0000000102";
        incoming["HistTypeICDO3"] = incomingHistology;
        addAbstract(7799, 77, 0, "00", 99, 0, incoming);
    }

    // A validation-code database beside the registry, which the consolidation reads.
    void useCatVals()
    {
        auto catVals = db::Connection::connect(db().extraDatabase("catvals"));
        catVals->executeScript(catVals->dialect().expandSchema(testsupport::readSource("data/validation/schema.sql")));
        core::coreState().gconCatvals = catVals;
    }
    // The abstract linked and consolidated by the real engine, which takes both of the program's
    // connections (the consolidation too); answers them as the test lets go of its own and the
    // program's state does, so that only the engines could still hold them.
    std::pair<std::weak_ptr<db::Connection>, std::weak_ptr<db::Connection>> runOnBothConnections()
    {
        addCase();
        useCatVals();
        linkageSettings().gblnConsolidateDuringImport = true;
        LinkageOutputs outputs;
        ImportCounters counters;
        importAbstract(7799, outputs, counters);
        EXPECT_GE(linkageDb->scalar("SELECT COUNT(*) FROM tblAuditConsolidationFields").toInt(), 1)
            << "the engine did not consolidate: " << prompts->lastMessage().text().toStdString();
        EXPECT_EQ(fennick::linkageEngine().GetCatValsConnection(), core::coreState().gconCatvals);
        std::pair<std::weak_ptr<db::Connection>, std::weak_ptr<db::Connection>> held{linkageDb,
                                                                                     core::coreState().gconCatvals};
        core::coreState().gconLinkageRules.reset();
        core::coreState().gconCatvals.reset();
        linkageDb.reset();
        return held;
    }
    QString caseRows()
    {
        return core::testing::rowsText(
            conn(), {"SELECT * FROM PATIENTS", "SELECT * FROM MEDICALSUM", "SELECT * FROM MEDICALSUM_2"});
    }

    std::shared_ptr<db::Connection> linkageDb;
    fennick::PrompterNotifier notifier;
};

TEST_P(RealEngineRun, TheEngineLinksTheAbstractToItsTumour)
{
    addCase();
    LinkageOutputs outputs;
    ImportCounters counters;
    importAbstract(7799, outputs, counters);
    EXPECT_EQ(outputs.Disposition, "Consolidate");
    EXPECT_EQ(outputs.MedRefID, 771);
    EXPECT_EQ(abstractState(7799), "103/6 M771 S00");
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();
    // The engine's audit is in the linkage-rules database.
    EXPECT_GE(linkageDb->scalar("SELECT COUNT(*) FROM tblAuditAbstracts WHERE lngAbsRefID = 7799").toInt(), 1);
}

// Without a validation-code database the engine cannot consolidate: it shows its failure and
// sets no dispositions. A run that did not happen: the abstract waits as after a linkage error,
// counted there.
TEST_P(RealEngineRun, AConsolidationTheEngineCannotRunTakesTheErrorRoad)
{
    addCase();
    linkageSettings().gblnConsolidateDuringImport = true;
    LinkageOutputs outputs;
    ImportCounters counters;
    importAbstract(7799, outputs, counters);
    ASSERT_FALSE(prompts->messages().empty());
    EXPECT_TRUE(prompts->messages().front().text().startsWith("Consolidate"));
    EXPECT_EQ(outputs.MedRefID, 0);
    EXPECT_EQ(outputs.Disposition, "Consolidate");
    EXPECT_EQ(abstractState(7799), "99/3 M0 S00");
    EXPECT_EQ(counters.PendingTumorLinkage, 1);
    EXPECT_EQ(counters.DisposedAtImport + counters.PendingConsolidation + counters.NewFacilities, 0);
}

// The engine fails while it writes its audit (the table of the log lines is gone), after it has
// worked out its outcomes: they never come back, nothing of the run reaches the case, and the
// abstract takes the Error road.
TEST_P(RealEngineRun, AnAuditTheEngineCannotWriteTakesTheErrorRoad)
{
    addCase();
    useCatVals();
    linkageDb->execute("DROP TABLE tblAuditConsolidationGrid");
    linkageSettings().gblnConsolidateDuringImport = true;
    const QString before = caseRows();
    LinkageOutputs outputs;
    ImportCounters counters;
    importAbstract(7799, outputs, counters);
    ASSERT_FALSE(prompts->messages().empty());
    EXPECT_TRUE(prompts->messages().front().text().startsWith("Consolidate\r\nPostProcess"))
        << prompts->messages().front().text().toStdString();
    EXPECT_EQ(abstractState(7799), "99/3 M0 S00");
    EXPECT_EQ(counters.PendingTumorLinkage, 1);
    EXPECT_EQ(counters.DisposedAtImport + counters.PendingConsolidation + counters.NewFacilities, 0);
    EXPECT_EQ(caseRows(), before);
}

// The server ends the linkage-rules session while the engine writes the audit of a consolidation,
// inside its transaction: the run fails with the lost connection itself, which the engine does not
// show (whoever ends the work names it once), and nothing of the run stands: no audit of it, the
// case and the abstract as they were.
TEST_P(RealEngineRun, ASessionLostInTheConsolidationAuditFailsTheRunWithTheLossUnshown)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    addCase();
    useCatVals();
    db::testkit::endSessionOnInsertInto(*linkageDb, "tblAuditConsolidationGrid");
    linkageSettings().gblnConsolidateDuringImport = true;
    const QString before = caseRows();
    LinkageOutputs outputs;
    ImportCounters counters;
    const AppError e = testsupport::caughtAppError([&] { importAbstract(7799, outputs, counters); });
    EXPECT_EQ(e.number(), errnum::ConnectionLost);
    EXPECT_EQ(e.description(), db::connectionLostText());
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();
    EXPECT_EQ(caseRows(), before);
    EXPECT_EQ(abstractState(7799), "99/0 M0 S00");
    EXPECT_EQ(linkageDb->scalar("SELECT COUNT(*) FROM tblAuditAbstracts WHERE strRuleName = 'ConsolAudit'").toInt(), 0);
    EXPECT_EQ(linkageDb->scalar("SELECT COUNT(*) FROM tblAuditConsolidationFields").toInt(), 0);
}

// The server ends the linkage-rules session while the engine reads the linkage rules of the
// abstract's site, alone or with the main session (as a restart does). The import's run ends with
// the lost connection itself, which nobody has shown yet: the import names it. The interactive
// run names it once. Either way the abstract stays as it was, not pending with a linkage error,
// and the cut run left no audit.
TEST_P(RealEngineRun, ASessionLostInTheDecisionEndsTheRunNamingTheLossOnce)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    addCase("8522");
    const QString before = caseRows();
    const auto audited = [&] {
        return linkageDb->scalar("SELECT COUNT(*) FROM tblAuditAbstracts WHERE lngAbsRefID = 7799").toInt();
    };
    for (const bool interactive : {false, true}) {
        for (const bool mainToo : {false, true}) {
            const std::string road =
                std::string(interactive ? "interactive" : "import") + (mainToo ? ", the main session ended too" : "");
            const qint64 mainSession = conn().scalar("SELECT pg_backend_pid()").toLongLong();
            QList<qint64> alsoEnded;
            if (mainToo)
                alsoEnded << mainSession;
            db::testkit::endSessionOnFirstReadOf(*linkageDb, "tblLinkageRuleSiteMembers", alsoEnded);
            prompts->clear();
            LinkageOutputs outputs;
            if (interactive) {
                auto a = incoming(7799);
                ExecuteFennickInteractive(*a, outputs);
                EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{db::connectionLostText()}) << road;
            } else {
                ImportCounters counters;
                const AppError e = testsupport::caughtAppError([&] { importAbstract(7799, outputs, counters); });
                EXPECT_EQ(e.number(), errnum::ConnectionLost) << road;
                EXPECT_EQ(e.description(), db::connectionLostText()) << road;
                EXPECT_TRUE(prompts->messages().empty()) << road << ": " << prompts->lastMessage().text().toStdString();
                EXPECT_EQ(counters.PendingTumorLinkage, 0) << road;
            }
            EXPECT_EQ(conn().scalar("SELECT pg_backend_pid()").toLongLong() != mainSession, mainToo) << road;
            EXPECT_EQ(abstractState(7799), "99/0 M0 S00") << road;
            EXPECT_EQ(caseRows(), before) << road;
            EXPECT_EQ(audited(), 0) << road;
        }
    }
    // The next run opens new sessions and links the abstract.
    prompts->clear();
    LinkageOutputs outputs;
    ImportCounters counters;
    importAbstract(7799, outputs, counters);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();
    EXPECT_EQ(audited(), 1);
}

// Replacing the engine, as the test kits do, gives back the connections the real engine and its
// consolidation were handed: they close when the program lets go of them, not at the process's
// exit, after Qt SQL is gone.
TEST_P(RealEngineRun, ReplacingTheEngineGivesBackTheConnectionsItWasHanded)
{
    auto [rules, catVals] = runOnBothConnections();
    testkit::useScriptedEngine();
    EXPECT_TRUE(rules.expired());
    EXPECT_TRUE(catVals.expired());
}

// The program's end gives them back with the real engine still in use, the consolidation's too.
TEST_P(RealEngineRun, TheProgramsEndGivesBackTheConnectionsTheEngineWasHanded)
{
    auto [rules, catVals] = runOnBothConnections();
    ReleaseFennickConnections();
    EXPECT_TRUE(rules.expired());
    EXPECT_TRUE(catVals.expired());
}

QUENDLE_DB_TEST(RealEngineRun);

} // namespace
} // namespace quendle::linkage
