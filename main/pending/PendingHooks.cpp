/*
 * Keeps one process-wide interactive linkage callable in a function-local static.
 * setInteractiveLinkage replaces it, and runInteractiveLinkage calls it when set, or otherwise
 * shows a message and returns false.
 */
#include "main/pending/PendingHooks.h"

#include "platform/ui/Prompter.h"

namespace quendle::pending {

namespace {

InteractiveLinkage& hook()
{
    static InteractiveLinkage h;
    return h;
}

} // namespace

void setInteractiveLinkage(InteractiveLinkage run)
{
    hook() = std::move(run);
}

bool runInteractiveLinkage(const InteractiveLinkageRequest& request)
{
    if (hook())
        return hook()(request);
    ui::prompter().msgBox(QStringLiteral("The interactive linkage run is not available."), ui::Buttons::OK,
                          ui::Icon::Information, QStringLiteral("Quendle"));
    return false;
}

} // namespace quendle::pending
