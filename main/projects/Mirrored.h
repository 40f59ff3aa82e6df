#pragma once

#include <QString>
#include <functional>

namespace quendle::projects {

// One action of a thin window over its logic object: the widgets copied into the logic, the
// action under the program's guard, then the logic's state shown. Nothing runs while the window
// is showing its state (busy), so the widgets' own signals do not act again.
void RunMirrored(bool busy, const QString& place, const std::function<void()>& pull,
                 const std::function<void()>& action, const std::function<void()>& push);

} // namespace quendle::projects
