#include "main/core/CoreState.h"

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
}

} // namespace quendle::core
