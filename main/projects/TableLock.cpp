#include "main/projects/TableLock.h"

#include "main/core/DataServices.h"

namespace quendle::projects {

HeldTableLock::~HeldTableLock()
{
    // Raises nothing, so that it hides no error that ends the operation; a release that fails is
    // kept and given back later.
    core::DataServices().unlockTablesOrKeep(m_code);
}

} // namespace quendle::projects
