#pragma once

#include "logic_engine/base/UserNotifier.h"

namespace quendle::fennick {

// Shows the engine's message boxes through the program's prompter (platform/ui), so that the
// program wires the engine with linkageEngine().setNotifier(&notifier) and tests can answer
// them from a script. A notice's Help button opens its help file and context.
class PrompterNotifier : public UserNotifier {
public:
    NoticeAnswer show(const Notice& notice) override;
};

} // namespace quendle::fennick
