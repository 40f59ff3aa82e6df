#include "main/core/DataServices.h"

#include "main/core/CoreState.h"
#include "main/core/LogonState.h"

namespace quendle::core {

dataservices::DataServices& DataServices()
{
    auto& s = coreState();
    if (!s.gobjDataServices) {
        s.gobjDataServices = std::make_shared<dataservices::DataServices>();
        s.gobjDataServices->setReleaseFailureReport(
            [](const QString& what, const QString& why) { ReportReleaseFailed(MarkKind::Lock, what, why); });
    }
    return *s.gobjDataServices;
}

} // namespace quendle::core
