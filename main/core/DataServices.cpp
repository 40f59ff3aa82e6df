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
            [](dataservices::DataServices::LockKind kind, const QString& what, const QString& why) {
                using Kind = dataservices::DataServices::LockKind;
                ReportReleaseFailed(kind == Kind::TableGroup ? KeptMark::TableGroup : KeptMark::Record, what, why);
            });
    }
    return *s.gobjDataServices;
}

} // namespace quendle::core
