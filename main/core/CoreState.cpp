#include "main/core/CoreState.h"

#include "main/core/LockOrder.h"
#include "platform/ui/Prompter.h"

namespace quendle::core {

namespace {
CoreState& instance()
{
    // Whatever runs on the program's state writes in the one lock order, watched.
    static CoreState state = [] {
        WatchLockOrder();
        return CoreState{};
    }();
    return state;
}
} // namespace

CoreState& coreState()
{
    return instance();
}

void resetCoreState()
{
    instance() = CoreState{};
    // Questions answered before a clean start are none of its user's activity.
    instance().questionsAnsweredSeen = ui::questionsAnswered();
}

} // namespace quendle::core
