/*
 * Holds one function-local static hook. setCaseEditorGridSlot replaces it, and CaseEditorGrid
 * passes the slot to it, or raises AppError while the hook is empty.
 */
#include "main/staging/CaseEditorLink.h"

#include "platform/error/AppError.h"

namespace quendle::staging {

namespace {
CaseEditorGridSlot& hook()
{
    static CaseEditorGridSlot h;
    return h;
}
} // namespace

void setCaseEditorGridSlot(CaseEditorGridSlot h)
{
    hook() = std::move(h);
}

core::FieldGrid& CaseEditorGrid(int slot)
{
    if (!hook())
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("CaseEditorGrid"), QStringLiteral("The case editor is not available."));
    return hook()(slot);
}

} // namespace quendle::staging
