#include "main/core/CoreState.h"

#include "platform/ui/Prompter.h"

namespace quendle::core {

namespace {
CoreState& instance()
{
    static CoreState state;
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
