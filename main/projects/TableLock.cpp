#include "main/projects/TableLock.h"

#include "main/core/DataServices.h"

namespace quendle::projects {

HeldTableLock::~HeldTableLock()
{
    try {
        core::DataServices().unlockTables(m_code);
    } catch (...) {
        // A failed release must not hide the error that ends the operation.
    }
}

} // namespace quendle::projects
