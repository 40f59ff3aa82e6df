/*
 * Builds a database for linkage-run tests: the main schema, a BaseIDs row, case tables from a
 * small stamped layout that is also set as the main layout, and a temporary application folder.
 * SetUp also signs on, fixes today, skips waits, scripts prompts and the logic engine, and
 * installs staging and edits callbacks that count their calls. Those callbacks read and write the
 * fixture's own fields, so a test sets stagingFails or editMessages before a run and checks the
 * counters and flags after it. TearDown clears each callback and the linkage settings before the
 * base teardown. The add helpers write rows through the program's record factory, and makeCase
 * combines them into one case.
 */
#pragma once

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/RecordLayout.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/linkage/testkit/ScriptedEngine.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace quendle::linkage::testing {

using testkit::EngineScript;

// A main database with case tables from a small layout, the program's record factory over it,
// a scripted engine, staging and edits, and a scripted prompter.
class LinkageRunDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        conn().execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('MedicalSum', 900)");
        layout = std::make_shared<dataobjects::NAACCRInfo>(core::testing::stampedSmallLayout()
                                                               .unpositioned(570, "ABSTRACTOR")
                                                               .unpositioned(9180, "DtTumorRecAvail")
                                                               .tumor(1)
                                                               .abstractTable(0)
                                                               .build());
        // Case tables are created from the same layout object that useAsMain installs, so records
        // written through factory() match the tables.
        dataobjects::createCaseTables(conn(), *layout);
        useAsMain(layout);
        // The QTemporaryDir member lives as long as the test and removes its folder when
        // destroyed, so anything written under the application path goes with it.
        core::coreState().gstrAppPath = appDir.path();
        signOn("AB");
        fixToday();
        skipWaits();
        scriptPrompts();
        script = testkit::useScriptedEngine();
        // Each call is counted. On success the callback sets DxConf to "7", a visible trace of
        // staging on the tumour. On failure it leaves the tumour unchanged and returns the error
        // flag with fixed text.
        setStagingCall([this](QString&, dataobjects::Tumor& tumor) {
            ++stagingCalls;
            if (!stagingFails)
                tumor.SetField("DxConf", "7");
            return StagingResult{stagingFails, stagingFails ? QString("CS error text") : QString()};
        });
        // Records whether the call received both patient and tumour, and whether the incoming
        // abstract came along, then returns editMessages. A test can set editMessages to nullopt
        // to have the call return no count.
        setEditsCall([this](const EditsSubject& subject) {
            ++editsCalls;
            editsOnConsolidated = subject.patient && subject.tumor;
            editsWithIncoming = subject.abstract != nullptr;
            return editMessages;
        });
        // Reset here and again in TearDown, so settings changed by one test never reach the next.
        linkageSettings() = {};
    }
    void TearDown() override
    {
        // The lambdas capture this, so each one is cleared before the fixture is destroyed. The
        // fennick factory, which a test may install, is cleared too.
        setFennickFactory({});
        setStagingCall({});
        setEditsCall({});
        setCaseEditorCall({});
        linkageSettings() = {};
        RegistryTest::TearDown();
    }

    dataobjects::RecordObjectFactory& factory() { return core::RecordFactory(); }

    void addPatient(qint64 id, const QString& last = "DOE", const QString& first = "JANE", const QString& middle = "Q")
    {
        auto p = factory().GetPatient(-1);
        p->AddNew(id);
        p->SetDisplayValues(false);
        p->SetField("LastName", last);
        p->SetField("FirstName", first);
        p->SetField("MiddleName", middle);
        p->Update();
    }
    void addTumor(qint64 medRefId, qint64 patientId, const QString& seq)
    {
        auto t = factory().GetTumors(-1, -1);
        t->AddNew(medRefId);
        t->SetDisplayValues(false);
        t->SetField("PatientID", QString::number(patientId));
        t->SetField("SeqNumCentr", seq);
        t->SetField("Laterality", "1");
        t->Update();
    }
    // An abstract; filed ones carry their tumour.
    void addAbstract(qint64 absRefId, qint64 patientId, qint64 medRefId, const QString& seq, int status1, int status2,
                     const std::map<QString, QString>& fields = {})
    {
        // GetAbstracts(-1, -1, -1) yields a fresh record that AddNew keys with the given id.
        // Status values are stored as their decimal text.
        auto a = factory().GetAbstracts(-1, -1, -1);
        a->AddNew(absRefId);
        a->SetDisplayValues(false);
        a->SetField("PatientID", QString::number(patientId));
        a->SetField("MedRefID", QString::number(medRefId));
        a->SetField("SeqNumCentr", seq);
        a->SetField("Status1", QString::number(status1));
        a->SetField("Status2", QString::number(status2));
        a->SetField("RepHosp", "0000000042");
        a->SetField("BehaviorICDO3", "3");
        a->SetField("SeqNumHosp", "00");
        // Caller fields are applied last, so they override any default set above, including
        // RepHosp and SeqNumHosp.
        for (const auto& [f, v] : fields)
            a->SetField(f, v);
        a->Update();
    }
    // Case 55: patient, tumour "00" (MedRefID 501) with filed abstract 7001; incoming 7002
    // pending as the import leaves it.
    void makeCase(const std::map<QString, QString>& incoming = {})
    {
        addPatient(55);
        addTumor(501, 55, "00");
        addAbstract(7001, 55, 501, "00", 101, 0);
        auto fields = incoming;
        // emplace does not overwrite, so a RepHosp passed by the caller is kept. Otherwise
        // 0000000043 is used, which differs from the filed abstract's 0000000042.
        fields.emplace("RepHosp", "0000000043"); // another facility unless the test says otherwise
        addAbstract(7002, 55, 0, "00", 99, 0, fields);
    }
    // Loads a fresh record from the factory on each call, so it reflects what a run has written by
    // then.
    std::unique_ptr<dataobjects::Abstracts> incoming(qint64 absRefId = 7002)
    {
        return factory().GetAbstracts(absRefId, -1, -1);
    }
    // The description of the newest REKEYLOG row.
    QString rekeyText()
    {
        return value("SELECT ActionDescription FROM REKEYLOG ORDER BY RekeyID DESC").toString();
    }
    // Gives a compact status line. For abstract 7001 after makeCase it reads "101/0 M501 S00". An
    // unset field shows as "<null>", e.g. "M<null>".
    QString abstractState(qint64 absRefId)
    {
        auto a = factory().GetAbstracts(absRefId, -1, -1);
        a->SetDisplayValues(false);
        const auto f = [&](const char* n) { return a->Fields(n).value_or("<null>"); };
        return f("Status1") + "/" + f("Status2") + " M" + f("MedRefID") + " S" + f("SeqNumCentr");
    }

    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    QTemporaryDir appDir;
    std::shared_ptr<EngineScript> script;
    bool stagingFails = false;
    int stagingCalls = 0;
    std::optional<std::int32_t> editMessages = 0;
    int editsCalls = 0;
    bool editsOnConsolidated = false;
    bool editsWithIncoming = false; // the incoming abstract went along
};

} // namespace quendle::linkage::testing
