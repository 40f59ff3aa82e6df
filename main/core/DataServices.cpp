#include "main/core/DataServices.h"

#include "main/core/CoreState.h"

namespace quendle::core {

dataservices::DataServices& DataServices()
{
    auto& s = coreState();
    if (!s.gobjDataServices)
        s.gobjDataServices = std::make_shared<dataservices::DataServices>();
    return *s.gobjDataServices;
}

} // namespace quendle::core
