#pragma once

// A logic engine that answers from a script, for the tests of the linkage runs and of the windows
// that start them.

#include "logic_engine/interface/Fennick.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace quendle::linkage::testkit {

// What the scripted engine answers and what it was asked.
struct EngineScript {
    QString disposition = QStringLiteral("New");
    QString ruleName = QStringLiteral("Rule 1:");
    std::optional<std::int64_t> medRefId;
    bool throwOnLink = false;
    QString tumorDisposition = QStringLiteral("0=Update Database");
    QString patientDisposition = QStringLiteral("0=Update Database");
    // A consolidation that fails on the way: part of its changes reach the objects in memory,
    // no disposition and no log ID come back (the engine has shown its failure).
    bool consolidateFails = false;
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
                    bool) override;
    // Consolidation log 4242.
    Variant Consolidate(std::int64_t absRefId, dataobjects::Patient& patient, dataobjects::Tumor& tumor,
                        dataobjects::Abstracts&, db::Recordset&, const dataobjects::NAACCRInfo&,
                        QString& tumorDisposition, QString& patientDisposition, std::int64_t& logId,
                        std::int64_t&) override;

private:
    std::shared_ptr<EngineScript> m_script;
};

// Makes the program's engine (setFennickFactory) the scripted one; returns its script.
std::shared_ptr<EngineScript> useScriptedEngine();

} // namespace quendle::linkage::testkit
