#pragma once

#include "logic_engine/interface/Fennick.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "platform/dataservices/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/RecordLayout.h"
#include "main/core/Today.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LogicEngineCalls.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/db/Transaction.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace quendle::linkage::testing {

// What the scripted engine answers and what it was asked.
struct EngineScript {
    QString disposition = QStringLiteral("New");
    QString ruleName = QStringLiteral("Rule 1:");
    std::optional<std::int64_t> medRefId;
    bool throwOnLink = false;
    QString tumorDisposition = QStringLiteral("0=Update Database");
    QString patientDisposition = QStringLiteral("0=Update Database");
    bool consolidateSetsNothing = false;
    // In-memory changes of a consolidation.
    std::map<QString, QString> patientChanges{{"FirstName", "JOANNA"}};
    std::map<QString, QString> tumorChanges{{"Laterality", "9"}};
    int linkCalls = 0;
    int consolidateCalls = 0;
    std::int64_t consolidatedAbsRefId = 0;
    int caseAbstractRows = 0;
};

class ScriptedEngine : public fennick::IFennick {
public:
    explicit ScriptedEngine(std::shared_ptr<EngineScript> script) : m_script(std::move(script)) {}
    Variant fnkExec(fennick::LinkageSource&, fennick::LinkageSource&, fennick::LinkageSource& prsF, bool&,
                    QString& disposition, QString& ruleName, std::int64_t& medRefId, std::int64_t& auditId,
                    bool) override
    {
        ++m_script->linkCalls;
        if (m_script->throwOnLink)
            throw AppError(5, "fnkExec", "engine failed");
        m_script->caseAbstractRows = 0;
        for (; !prsF.atEnd(); prsF.moveNext())
            ++m_script->caseAbstractRows;
        disposition = m_script->disposition;
        ruleName = m_script->ruleName;
        if (m_script->medRefId)
            medRefId = *m_script->medRefId;
        auditId = 77;
        return {};
    }
    Variant Consolidate(std::int64_t absRefId, dataobjects::Patient& patient, dataobjects::Tumor& tumor,
                        dataobjects::Abstracts&, db::Recordset&, const dataobjects::NAACCRInfo&,
                        QString& tumorDisposition, QString& patientDisposition, std::int64_t& logId,
                        std::int64_t&) override
    {
        ++m_script->consolidateCalls;
        m_script->consolidatedAbsRefId = absRefId;
        if (m_script->consolidateSetsNothing)
            return {};
        for (const auto& [f, v] : m_script->patientChanges)
            patient.SetField(f, v);
        for (const auto& [f, v] : m_script->tumorChanges)
            tumor.SetField(f, v);
        tumorDisposition = m_script->tumorDisposition;
        patientDisposition = m_script->patientDisposition;
        logId = 4242;
        return {};
    }

private:
    std::shared_ptr<EngineScript> m_script;
};

// A main database with case tables from a small layout, the program's record factory over it,
// a scripted engine, staging and edits, and a scripted prompter.
class LinkageRunDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setup::applySchema(conn(), "main.sql");
        setup::applySchema(conn(), "main-rows.sql");
        conn().execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('MedicalSum', 900)");
        layout = std::make_shared<dataobjects::NAACCRInfo>(dataobjects::testkit::smallLayout()
                                                               .unpositioned(9150, "DateFacUpdated")
                                                               .unpositioned(9160, "DateTumUpdated")
                                                               .tumor(1)
                                                               .unpositioned(9170, "EDITORINIT")
                                                               .tumor(1)
                                                               .unpositioned(570, "ABSTRACTOR")
                                                               .unpositioned(9180, "DtTumorRecAvail")
                                                               .tumor(1)
                                                               .abstractTable(0)
                                                               .build());
        dataobjects::createCaseTables(conn(), *layout);
        core::resetCoreState();
        auto& s = core::coreState();
        s.gconMain = sharedConn();
        s.gobjLayout = layout;
        s.gstrUserID = "AB ";
        s.gstrAppPath = appDir.path();
        core::DataServices().setMainConnection(sharedConn());
        core::DataServices().setUserID("AB");
        core::SetTodayForTesting(QDate(2026, 3, 4));
        core::SetBusyWaitSleeper([](int) {});
        prompts = std::make_shared<ui::ScriptedPrompter>();
        ui::setPrompter(prompts);
        script = std::make_shared<EngineScript>();
        setFennickFactory([s = script] { return std::make_unique<ScriptedEngine>(s); });
        setStagingCall([this](QString&, dataobjects::Tumor& tumor) {
            ++stagingCalls;
            if (!stagingFails)
                tumor.SetField("DxConf", "7");
            return StagingResult{stagingFails, stagingFails ? QString("CS error text") : QString()};
        });
        setEditsCall([this](const EditsSubject& subject) {
            ++editsCalls;
            editsOnConsolidated = subject.patient && subject.tumor;
            editsWithIncoming = subject.abstract != nullptr;
            return editMessages;
        });
        linkageSettings() = {};
    }
    void TearDown() override
    {
        setFennickFactory({});
        setStagingCall({});
        setEditsCall({});
        setCaseEditorCall({});
        linkageSettings() = {};
        ui::setPrompter(nullptr);
        core::SetBusyWaitSleeper({});
        core::SetTodayForTesting(std::nullopt);
        core::resetCoreState();
        DbTest::TearDown();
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
        fields.emplace("RepHosp", "0000000043"); // another facility unless the test says otherwise
        addAbstract(7002, 55, 0, "00", 99, 0, fields);
    }
    std::unique_ptr<dataobjects::Abstracts> incoming(qint64 absRefId = 7002)
    {
        return factory().GetAbstracts(absRefId, -1, -1);
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params); }
    // The description of the newest REKEYLOG row.
    QString rekeyText()
    {
        return value("SELECT ActionDescription FROM REKEYLOG ORDER BY RekeyID DESC").toString();
    }
    QString abstractState(qint64 absRefId)
    {
        auto a = factory().GetAbstracts(absRefId, -1, -1);
        a->SetDisplayValues(false);
        const auto f = [&](const char* n) { return a->Fields(n).value_or("<null>"); };
        return f("Status1") + "/" + f("Status2") + " M" + f("MedRefID") + " S" + f("SeqNumCentr");
    }

    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    QTemporaryDir appDir;
    std::shared_ptr<ui::ScriptedPrompter> prompts;
    std::shared_ptr<EngineScript> script;
    bool stagingFails = false;
    int stagingCalls = 0;
    std::optional<std::int32_t> editMessages = 0;
    int editsCalls = 0;
    bool editsOnConsolidated = false;
    bool editsWithIncoming = false; // the incoming abstract went along
};

} // namespace quendle::linkage::testing
