/*
 * Answers the engine's link and consolidation calls from a shared EngineScript: each call counts
 * itself there, reads its answers from it and records what it was asked. Every engine the
 * installed factory makes shares one script, so a test sets answers before a run and reads counts
 * after.
 */
#include "main/linkage/testkit/ScriptedEngine.h"

#include "main/linkage/LogicEngineCalls.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/error/AppError.h"

namespace quendle::linkage::testkit {

Variant ScriptedEngine::fnkExec(fennick::LinkageSource&, fennick::LinkageSource&, fennick::LinkageSource& prsF, bool&,
                                QString& disposition, QString& ruleName, std::int64_t& medRefId, std::int64_t& auditId,
                                bool)
{
    ++m_script->linkCalls;
    if (m_script->throwOnLink)
        throw AppError(5, "fnkExec", "engine failed");
    // Counts the F source's rows from its current position, leaving the source at its end.
    m_script->caseAbstractRows = 0;
    for (; !prsF.atEnd(); prsF.moveNext())
        ++m_script->caseAbstractRows;
    disposition = m_script->disposition;
    ruleName = m_script->ruleName;
    // Without a scripted ID, the caller's medRefId keeps its incoming value.
    if (m_script->medRefId)
        medRefId = *m_script->medRefId;
    auditId = 77;
    return {};
}

Variant ScriptedEngine::Consolidate(std::int64_t absRefId, dataobjects::Patient& patient, dataobjects::Tumor& tumor,
                                    dataobjects::Abstracts&, db::Recordset&, const dataobjects::NAACCRInfo&,
                                    QString& tumorDisposition, QString& patientDisposition, std::int64_t& logId,
                                    std::int64_t&)
{
    ++m_script->consolidateCalls;
    m_script->consolidatedAbsRefId = absRefId;
    for (const auto& [f, v] : m_script->patientChanges)
        patient.SetField(f, v);
    for (const auto& [f, v] : m_script->tumorChanges)
        tumor.SetField(f, v);
    // A failing consolidation returns after applying the field changes, leaving both dispositions
    // and the log ID as they came in.
    if (m_script->consolidateFails)
        return {};
    tumorDisposition = m_script->tumorDisposition;
    patientDisposition = m_script->patientDisposition;
    logId = 4242;
    return {};
}

std::shared_ptr<EngineScript> useScriptedEngine()
{
    auto script = std::make_shared<EngineScript>();
    // The lambda holds the shared script, so it outlives the returned pointer while the factory or
    // its engines exist.
    setFennickFactory([script] { return std::make_unique<ScriptedEngine>(script); });
    return script;
}

} // namespace quendle::linkage::testkit
