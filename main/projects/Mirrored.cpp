/*
 * Does nothing while busy. Otherwise pull and action run together inside one guarded call, and
 * push runs after that call returns.
 */
#include "main/projects/Mirrored.h"

#include "main/core/ActionGuard.h"

namespace quendle::projects {

void RunMirrored(bool busy, const QString& place, const std::function<void()>& pull,
                 const std::function<void()>& action, const std::function<void()>& push)
{
    if (busy)
        return;
    core::RunGuarded(place, [&] {
        pull();
        action();
    });
    push();
}

} // namespace quendle::projects
