#include "logic_engine/interface/ConsolidationEntry.h"

#include "logic_engine/interface/EngineError.h"

namespace quendle::fennick {

namespace {
[[noreturn]] void notAvailable(const QString& procedure)
{
    throw EngineError::raised(1000, procedure, procedure + QStringLiteral("\r\nThe consolidation engine is not available."),
                              0);
}
} // namespace

Variant Consolidate(std::int64_t, dataobjects::Patient&, dataobjects::Tumor&, dataobjects::Abstracts&, db::Recordset&,
                    const dataobjects::NAACCRInfo&, QString&, QString&, std::int64_t&, std::int64_t&)
{
    notAvailable(QStringLiteral("Consolidate"));
}

Variant SimulateConsolidation(std::int64_t, const dataobjects::NAACCRInfo&, QString&, QString&, Variant&, QString&)
{
    notAvailable(QStringLiteral("SimulateConsolidation"));
}

} // namespace quendle::fennick
