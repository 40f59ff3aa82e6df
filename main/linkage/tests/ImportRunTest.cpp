/*
 * Tests ExecuteFennick, the linkage run on one incoming abstract during an import, driven by the
 * scripted engine of LinkageRunDb. Each test builds case 55, sets through script what the engine
 * answers, runs, then checks abstractState (Status1/Status2, M with the MedRefID, S with the
 * SeqNumCentr), the ImportCounters added to and the rows written. The run works inside the
 * caller's open transaction: a failure undoes only the run's own work, and the caller's commit or
 * rollback settles the rest. Consolidation during import and duplicate voiding are switched
 * through linkageSettings, and staging and edits outcomes through fixture fields.
 */
#include "main/linkage/tests/LinkageRunFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "testsupport/ExpectAppError.h"

namespace quendle::linkage {
namespace {

using testing::LinkageRunDb;
using testsupport::expectAppError;

class ImportRun : public LinkageRunDb {
protected:
    // Runs the import-time run on abstract 7002 inside an open transaction that the clerk decides,
    // as the import does while it holds the registry for itself.
    void run(const ImportRunOptions& options = {true})
    {
        db::Transaction file(conn());
        const db::ClerkDecidesTransaction decides(conn());
        auto a = incoming();
        // The first field of the options is the one the consolidation cases set from editsLoaded.
        ExecuteFennick(*a, outputs, counters, options);
        // Reached only if ExecuteFennick returns; after a throw, file is left uncommitted and
        // undone as it leaves scope.
        file.commit();
    }
    // Kept across runs and added to by each, so tests that run several times reset counters to {}
    // first.
    LinkageOutputs outputs;
    ImportCounters counters;
};

TEST_P(ImportRun, ANewTumourGetsItsNumberAndTheOldOneIsRenumbered)
{
    makeCase({{"SeqNumHosp", "02"}});
    script->disposition = "New";
    run();
    // Status1 102 with Status2 8, filed under the new tumour 901 numbered 02.
    EXPECT_EQ(abstractState(7002), "102/8 M901 S02");
    EXPECT_EQ(outputs.MedRefID, 901);
    EXPECT_EQ(outputs.SeqNumCentr, "02");
    // The old tumour moved from 00 to 01, leaving 02 for the new one.
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "01");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 901").toString(), "02");
    EXPECT_EQ(value("SELECT PatientID FROM MEDICALSUM WHERE MedRefID = 901").toLongLong(), 55);
    EXPECT_EQ(counters.NewTumors, 1);
    EXPECT_EQ(counters.DisposedAtImport, 0);
    EXPECT_EQ(script->consolidateCalls, 0); // consolidation during import is off
    // The engine saw the filed abstract and the incoming one.
    EXPECT_EQ(script->caseAbstractRows, 2);
}

// The import decides its transaction with the clerk: a report of work joined to it (the old
// tumour's renumbering failing) comes at once, inside it, before the clerk is asked to save the
// file it concerns. The renumbering is a step of the abstract's linkage: the linkage fails whole,
// no new tumour beside the old one left unrenumbered.
TEST_P(ImportRun, AReportOfWorkInsideTheImportComesAtOnce)
{
    makeCase({{"SeqNumHosp", "02"}});
    script->disposition = "New";
    // Without its counter row no RekeyLog key can be taken, so logging the renumbering fails
    // midway through the linkage.
    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'RekeyLog'");
    db::Transaction file(conn());
    const db::ClerkDecidesTransaction decides(conn());
    auto a = incoming();
    EXPECT_THROW(ExecuteFennick(*a, outputs, counters, {true}), AppError);
    // The throw leaves the caller's transaction open; it is undone only when file leaves scope.
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDICALSUM").toInt(), 1);
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "00");
    ASSERT_FALSE(prompts->messages().empty());
    EXPECT_TRUE(
        prompts->messages().front().text().startsWith("Error occurred while resetting Sequence Number--Central\n"))
        << prompts->messages().front().text().toStdString();
}

TEST_P(ImportRun, ANewTumourTheRuleCannotNumberWaits)
{
    makeCase({{"SeqNumHosp", "03"}});
    script->disposition = "New";
    run();
    EXPECT_EQ(abstractState(7002), "99/12 M0 S00");
    EXPECT_EQ(counters.PendingTumorSequence_newtumor, 1);
    EXPECT_EQ(counters.NewTumors, 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDICALSUM").toInt(), 1);
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "00");
}

TEST_P(ImportRun, ReviewErrorAndNoDispositionWaitForTumourLinkage)
{
    struct Case {
        QString disposition;
        bool engineThrows;
        QString state;
    };
    const Case cases[] = {
        {"Review", false, "99/4 M0 S00"},
        {"Error", false, "99/3 M0 S00"},
        {"", false, "99/3 M0 S00"},     // the engine set nothing
        {"New", true, "99/4 M0 S00"},   // a failure inside the engine call reads as Review
    };
    // Built once: every case leaves 7002 pending with Status1 99, so each following case starts
    // from a pending abstract.
    makeCase();
    for (const Case& c : cases) {
        script->disposition = c.disposition;
        script->throwOnLink = c.engineThrows;
        counters = {};
        run();
        EXPECT_EQ(abstractState(7002), c.state) << c.disposition.toStdString();
        EXPECT_EQ(counters.PendingTumorLinkage, 1) << c.disposition.toStdString();
    }
}

TEST_P(ImportRun, ConsolidateWithoutConsolidationLinksTheAbstract)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    run();
    EXPECT_EQ(abstractState(7002), "103/6 M501 S00");
    EXPECT_EQ(outputs.Disposition, "Consolidate");
    EXPECT_EQ(counters.DisposedAtImport + counters.NewFacilities + counters.PendingTumorLinkage, 0);
}

TEST_P(ImportRun, AnUnknownTumourFailsAndUndoesOnlyThisAbstract)
{
    makeCase();
    // Committed before the transaction, so the later CALLER value tells the caller's uncommitted
    // work apart from the stored value.
    conn().execute("UPDATE ABSTRACTS SET NameX = 'BEFORE' WHERE AbsRefID = 7001");
    script->disposition = "Consolidate";
    script->medRefId = 999;
    db::Transaction file(conn());
    const db::ClerkDecidesTransaction decides(conn());
    conn().execute("UPDATE ABSTRACTS SET NameX = 'CALLER' WHERE AbsRefID = 7001");
    auto a = incoming();
    // The engine names tumour 999, which MEDICALSUM lacks: the run throws kImportRunFailed and
    // shows the clerk the same text.
    const AppError e = expectAppError(kImportRunFailed, [&] { ExecuteFennick(*a, outputs, counters); });
    EXPECT_EQ(e.source(), "ExecuteFennick");
    EXPECT_EQ(e.description(), "MedRefID = 999 not found in medicalsum table");
    EXPECT_EQ(prompts->lastMessage().text(), "MedRefID = 999 not found in medicalsum table");
    // The caller's transaction is still open and keeps its own work.
    file.commit();
    EXPECT_EQ(value("SELECT NameX FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "CALLER");
    // 7002 as makeCase left it: nothing of the run reaches the caller's commit.
    EXPECT_EQ(abstractState(7002), "99/0 M0 S00");
}

TEST_P(ImportRun, ConsolidationOutcomesFileOrHoldTheAbstract)
{
    struct Case {
        QString tumor, patient;
        bool stagingFails;
        std::optional<std::int32_t> edits;
        bool editsLoaded;
        QString state;
        ImportCounters expected;
        QString firstName, laterality; // as saved
    };
    // Patient disposition 0 saves the engine's first name JOANNA and tumour disposition 0 saves
    // laterality 9; 1 keeps JANE or 1. Patient 2=Manual Review saves neither and holds 7002 at
    // 103/8. A staging failure (103/11) keeps the saved values, and so do edits with 3 messages,
    // with no count given, or not loaded (103/10).
    const Case cases[] = {
        {"0=Update Database", "0=Update Database", false, 0, true, "103/0 M501 S00",
         {.DisposedAtImport = 1, .NewFacilities = 1}, "JOANNA", "9"},
        {"1=Do Not Update Database", "0=Update Database", false, 0, true, "103/0 M501 S00",
         {.DisposedAtImport = 1, .NewFacilities = 1}, "JOANNA", "1"},
        {"1=Do Not Update Database", "1=Do Not Update Database", false, 0, true, "103/0 M501 S00",
         {.DisposedAtImport = 1, .NewFacilities = 1}, "JANE", "1"},
        {"0=Update Database", "2=Manual Review", false, 0, true, "103/8 M501 S00", {.PendingConsolidation = 1},
         "JANE", "1"},
        {"0=Update Database", "0=Update Database", true, 0, true, "103/11 M501 S00", {.PendingCS = 1}, "JOANNA", "9"},
        {"0=Update Database", "0=Update Database", false, 3, true, "103/10 M501 S00", {.PendingEdit = 1}, "JOANNA",
         "9"},
        {"0=Update Database", "0=Update Database", false, std::nullopt, true, "103/10 M501 S00",
         {.PendingEdit = 1}, "JOANNA", "9"},
        {"0=Update Database", "0=Update Database", false, 0, false, "103/10 M501 S00", {.PendingEdit = 1},
         "JOANNA", "9"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        // Each case starts again from empty tables, because the previous one filed 7002 and
        // changed patient 55 and tumour 501.
        for (const char* table : {"ABSTRACTS", "Abstracts_2", "Abstracts_3", "MEDICALSUM", "MEDICALSUM_2",
                                  "PATIENTS", "PATIENTS_2"})
            conn().execute(QString("DELETE FROM ") + table);
        makeCase();
        linkageSettings().gblnConsolidateDuringImport = true;
        script->disposition = "Consolidate";
        script->medRefId = 501;
        script->tumorDisposition = c.tumor;
        script->patientDisposition = c.patient;
        stagingFails = c.stagingFails;
        editMessages = c.edits;
        counters = {};
        run({c.editsLoaded});
        EXPECT_EQ(abstractState(7002), c.state);
        EXPECT_EQ(counters.DisposedAtImport, c.expected.DisposedAtImport);
        EXPECT_EQ(counters.NewFacilities, c.expected.NewFacilities);
        EXPECT_EQ(counters.PendingConsolidation, c.expected.PendingConsolidation);
        EXPECT_EQ(counters.PendingCS, c.expected.PendingCS);
        EXPECT_EQ(counters.PendingEdit, c.expected.PendingEdit);
        EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), c.firstName);
        EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), c.laterality);
        EXPECT_EQ(outputs.Disposition, c.tumor);
    }
    EXPECT_TRUE(editsOnConsolidated);
    EXPECT_TRUE(editsWithIncoming);
}

TEST_P(ImportRun, AnUpdatedPatientGetsItsNameKeyAndSoundex)
{
    makeCase();
    linkageSettings().gblnConsolidateDuringImport = true;
    script->disposition = "Consolidate";
    script->medRefId = 501;
    // The spaces are trimmed before NAMEX is built as last,first,middle and SOUNDEX is taken from
    // the last name.
    script->patientChanges = {{"LastName", " ASHCRAFT "}};
    run();
    EXPECT_EQ(value("SELECT NAMEX FROM PATIENTS WHERE PatientID = 55").toString(), "ASHCRAFT,JANE,Q");
    EXPECT_EQ(value("SELECT SOUNDEX FROM PATIENTS WHERE PatientID = 55").toString(), "A261");
    // The staged item was saved with the tumour.
    EXPECT_EQ(stagingCalls, 1);
}

TEST_P(ImportRun, ADuplicateOfTheSameFacilityAndTumourWaits)
{
    // The RepHosp of filed abstract 7001, so the incoming abstract matches both its facility and
    // its tumour.
    makeCase({{"RepHosp", "0000000042"}});
    linkageSettings().gblnConsolidateDuringImport = true;
    linkageSettings().gblnVoidDuplicateAbstract = true;
    script->disposition = "Consolidate";
    script->medRefId = 501;
    run();
    EXPECT_EQ(abstractState(7002), "103/9 M501 S00");
    EXPECT_EQ(counters.PendingDuplicate, 1);
    EXPECT_EQ(counters.DisposedAtImport, 0);
}

TEST_P(ImportRun, ANewTumourIsConsolidatedAndCountedAsANewTumour)
{
    makeCase({{"SeqNumHosp", "02"}});
    linkageSettings().gblnConsolidateDuringImport = true;
    script->disposition = "New";
    run();
    EXPECT_EQ(abstractState(7002), "102/0 M901 S02");
    EXPECT_EQ(counters.NewTumors, 1);
    // Consolidating into the new tumour counts a new tumour and a disposal, but no new facility.
    EXPECT_EQ(counters.DisposedAtImport, 1);
    EXPECT_EQ(counters.NewFacilities, 0);
    EXPECT_EQ(script->consolidatedAbsRefId, 7002);
}

TEST_P(ImportRun, NothingToConsolidateLeavesTheAbstractLinked)
{
    // Built by hand with no filed abstract beside 7002, so tumour 501 has nothing to consolidate
    // with.
    addPatient(55);
    addTumor(501, 55, "00");
    addAbstract(7002, 55, 0, "00", 99, 0);
    linkageSettings().gblnConsolidateDuringImport = true;
    script->disposition = "Consolidate";
    script->medRefId = 501;
    run();
    EXPECT_EQ(script->consolidateCalls, 0);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Consolidation not required"));
    // Linked at 103/6, the same as when consolidation during import is off.
    EXPECT_EQ(abstractState(7002), "103/6 M501 S00");
    EXPECT_EQ(counters.DisposedAtImport + counters.PendingConsolidation, 0);
}

// A consolidation the engine fails is a run that did not happen: the abstract waits as after a
// linkage error, without the tumour it was linked to or given, nothing of the run reaches the
// case, and the counts say so.
TEST_P(ImportRun, AFailedConsolidationTakesTheErrorRoad)
{
    const struct {
        const char* linkage;
        std::map<QString, QString> incoming;
    } cases[] = {{"Consolidate", {}}, {"New", {{"SeqNumHosp", "02"}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkage);
        // REKEYLOG is cleared as well, so its row count below shows that no renumbering stayed
        // logged.
        for (const char* table : {"ABSTRACTS", "Abstracts_2", "Abstracts_3", "MEDICALSUM", "MEDICALSUM_2", "PATIENTS",
                                  "PATIENTS_2", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
        makeCase(c.incoming);
        linkageSettings().gblnConsolidateDuringImport = true;
        script->disposition = c.linkage;
        script->medRefId = 501;
        script->consolidateFails = true;
        script->consolidateCalls = 0;
        counters = {};
        run();
        EXPECT_EQ(script->consolidateCalls, 1);
        // 99/3 is the state a linkage error leaves, the same as the Error and no-disposition cases
        // above.
        EXPECT_EQ(abstractState(7002), "99/3 M0 S00");
        EXPECT_EQ(counters.PendingTumorLinkage, 1);
        EXPECT_EQ(counters.NewTumors + counters.DisposedAtImport + counters.NewFacilities +
                      counters.PendingConsolidation + counters.PendingCS + counters.PendingEdit +
                      counters.PendingDuplicate,
                  0);
        EXPECT_EQ(outputs.MedRefID, 0);
        // The case as it was: no new tumour, no renumbering, no consolidated values.
        EXPECT_EQ(value("SELECT COUNT(*) FROM MEDICALSUM").toInt(), 1);
        EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "00");
        EXPECT_EQ(value("SELECT COUNT(*) FROM REKEYLOG").toInt(), 0);
        EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANE");
        EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "1");
        EXPECT_EQ(stagingCalls, 0);
    }
}

TEST_P(ImportRun, TheCallersRollbackUndoesTheRun)
{
    makeCase({{"SeqNumHosp", "02"}});
    script->disposition = "New";
    {
        db::Transaction file(conn());
        auto a = incoming();
        // No ClerkDecidesTransaction and no commit: leaving the block undoes the new tumour and
        // the abstract's filing.
        ExecuteFennick(*a, outputs, counters);
    }
    EXPECT_EQ(abstractState(7002), "99/0 M0 S00");
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDICALSUM").toInt(), 1);
}

TEST_P(ImportRun, TheRealEngineWithoutLinkageRulesGivesError)
{
    makeCase();
    // The empty factory gives the real engine; with no gconLinkageRules it cannot link, so the
    // abstract takes the linkage-error state 99/3.
    setFennickFactory({});
    core::coreState().gconLinkageRules.reset();
    run();
    EXPECT_EQ(abstractState(7002), "99/3 M0 S00");
    // The engine was handed an unopened connection and keeps it.
    ASSERT_NE(core::coreState().gconLinkageRules, nullptr);
    EXPECT_FALSE(core::coreState().gconLinkageRules->isOpen());
    // Fennick() returns the same engine each time, the one that keeps that connection.
    EXPECT_EQ(&Fennick(), &Fennick());
}

// Instantiates the parameterized tests above; without it none of them runs.
QUENDLE_DB_TEST(ImportRun);

} // namespace
} // namespace quendle::linkage
