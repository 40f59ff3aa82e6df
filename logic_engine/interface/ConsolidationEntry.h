#pragma once

#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "platform/script/Variant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quendle::db {
class Recordset;
}
namespace quendle::dataobjects {
class Patient;
class Tumor;
class Abstracts;
class NAACCRInfo;
} // namespace quendle::dataobjects

namespace quendle::fennick {

// Entry points of the consolidation engine that the engine class forwards to. One engine serves
// the process, on the linkage engine's connections and notifier.
Variant Consolidate(std::int64_t incomingAbstractId, dataobjects::Patient& existingPatient,
                    dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                    db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& info, QString& tumorDisposition,
                    QString& patientDisposition, std::int64_t& consolidationLogId, std::int64_t& linkedMedRefId);

Variant SimulateConsolidation(std::int64_t scenarioId, const dataobjects::NAACCRInfo& info, QString& disposition,
                              QString& actualResult, Variant& consolidationLog, QString& directives);

// The consolidation engine keeps the linkage engine's connections from one run to the next: it
// lets go of those the linkage engine no longer holds (its next run takes the linkage engine's
// again), so that a connection given back is closed now, not at the process's end.
void dropReleasedConnections();

// The directive table of the program's engine: every standard directive registered.
const DirectiveTable& standardDirectives();

// The field log of the last simulation (the log grid the simulation hands back).
std::optional<LogGrid>& lastSimulationLog();

} // namespace quendle::fennick
