#include "main/linkage/LinkageRun.h"

#include "platform/error/AppError.h"

namespace quendle::linkage {

LinkageSettings& linkageSettings()
{
    static LinkageSettings settings;
    return settings;
}

std::vector<MatchingParameter>& matchingParameters()
{
    static std::vector<MatchingParameter> rows;
    return rows;
}

PendingWindowLink& pendingWindowLink()
{
    static PendingWindowLink link;
    return link;
}

} // namespace quendle::linkage

namespace quendle::linkage {

void ExecuteFennick(dataobjects::Abstracts&, LinkageOutputs& outputs, ImportCounters&, const ImportRunOptions&)
{
    outputs = {};
    throw AppError(kImportRunFailed, QStringLiteral("ExecuteFennick"), QStringLiteral("Linkage is not available."));
}

void ExecuteFennickInteractive(dataobjects::Abstracts&, LinkageOutputs& outputs)
{
    outputs = {};
}

} // namespace quendle::linkage
