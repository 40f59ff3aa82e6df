#pragma once

#include "platform/script/Variant.h"

#include <QString>

#include <cstdint>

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

// Entry points of the consolidation engine that the engine class forwards to. Until the
// consolidation engine is built they raise error base + 1000 ("not available").
Variant Consolidate(std::int64_t incomingAbstractId, dataobjects::Patient& existingPatient,
                    dataobjects::Tumor& existingTumor, dataobjects::Abstracts& abstracts,
                    db::Recordset& historicalAbstractIds, const dataobjects::NAACCRInfo& info, QString& tumorDisposition,
                    QString& patientDisposition, std::int64_t& consolidationLogId, std::int64_t& linkedMedRefId);

Variant SimulateConsolidation(std::int64_t scenarioId, const dataobjects::NAACCRInfo& info, QString& disposition,
                              QString& actualResult, Variant& consolidationLog, QString& directives);

} // namespace quendle::fennick
