#include "main/core/ProgramHooks.h"

#include "platform/ui/Prompter.h"

namespace quendle::core {

namespace {
ProgramHooks& instance()
{
    static ProgramHooks hooks;
    return hooks;
}
} // namespace

ProgramHooks& programHooks()
{
    return instance();
}

void resetProgramHooks()
{
    instance() = ProgramHooks{};
}

bool DefaultInitEdits()
{
    ui::prompter().msgBox(QStringLiteral("Could not find Trelkaxx.DLL"), ui::Buttons::OK, ui::Icon::Exclamation,
                          QStringLiteral("EDITS not initialized!"));
    return false;
}

} // namespace quendle::core
