#include "logic_engine/interface/ConsolidationEntry.h"

#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/directives/Directives.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/script/VbError.h"

#include <limits>

namespace quendle::fennick {

namespace {

// The process's consolidation engine while it lives; null before the first run made it.
ConsolidationEngine* g_madeEngine = nullptr;

// One consolidation engine serves the process, on the linkage engine's connections and notifier.
ConsolidationEngine& consolidationEngine()
{
    struct Made {
        ConsolidationEngine engine{standardDirectives()};
        Made() { g_madeEngine = &engine; }
        ~Made() { g_madeEngine = nullptr; }
    };
    static Made made;
    ConsolidationEngine& engine = made.engine;
    LinkageEngine& linkage = linkageEngine();
    engine.setLinkageRulesConnection(linkage.GetLinkageRulesConnection());
    engine.setCatValsConnection(linkage.GetCatValsConnection());
    engine.setNotifier(&linkage.notifier());
    return engine;
}

// The consolidation engine keeps these IDs in 32 bits: a wider one raises the run-time overflow
// error (6, "Overflow") with the entry point as source, before anything runs.
std::int32_t checkedId(std::int64_t id, const QString& procedure)
{
    if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max())
        vb::raise(vb::Overflow, procedure);
    return static_cast<std::int32_t>(id);
}

} // namespace

void dropReleasedConnections()
{
    // Not made here: a process that never consolidated has nothing to give back.
    if (!g_madeEngine)
        return;
    const LinkageEngine& linkage = linkageEngine();
    if (g_madeEngine->linkageRulesConnection() != linkage.GetLinkageRulesConnection().get())
        g_madeEngine->setLinkageRulesConnection(nullptr);
    if (g_madeEngine->catValsConnection() != linkage.GetCatValsConnection().get())
        g_madeEngine->setCatValsConnection(nullptr);
}

const DirectiveTable& standardDirectives()
{
    static const DirectiveTable table = [] {
        DirectiveTable t;
        RegisterStandardDirectives(t);
        return t;
    }();
    return table;
}

std::optional<LogGrid>& lastSimulationLog()
{
    static std::optional<LogGrid> log;
    return log;
}

Variant Consolidate(std::int64_t incomingAbstractId, dataobjects::Patient& existingPatient,
                    dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                    db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& info, QString& tumorDisposition,
                    QString& patientDisposition, std::int64_t& consolidationLogId, std::int64_t& linkedMedRefId)
{
    const QString procedure = QStringLiteral("Consolidate");
    const std::int32_t abstractId = checkedId(incomingAbstractId, procedure);
    const std::int32_t medRefId = checkedId(linkedMedRefId, procedure);
    // Audit IDs are generated keys, never 0: 0 after the run means it failed, and the caller's
    // value stays.
    std::int32_t logId = 0;
    consolidationEngine().Consolidate(abstractId, existingPatient, existingTumor, abstracts, historicalAbstractIds,
                                      info, tumorDisposition, patientDisposition, logId, medRefId);
    if (logId != 0)
        consolidationLogId = logId;
    return {};
}

Variant SimulateConsolidation(std::int64_t scenarioId, const dataobjects::NAACCRInfo& info, QString& disposition,
                              QString& actualResult, Variant& consolidationLog, QString& directives)
{
    SimulationResult result =
        consolidationEngine().SimulateConsolidation(checkedId(scenarioId, QStringLiteral("SimulateConsolidation")), info);
    disposition = result.dispositionText;
    actualResult = result.actualResult;
    directives = result.directives;
    consolidationLog = Variant();
    lastSimulationLog() = std::move(result.log);
    return {};
}

} // namespace quendle::fennick
