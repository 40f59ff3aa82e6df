#pragma once

#include "platform/dataservices/DataServices.h"

namespace quendle::core {

// The program's one data-services component, made on first use.
dataservices::DataServices& DataServices();

} // namespace quendle::core
