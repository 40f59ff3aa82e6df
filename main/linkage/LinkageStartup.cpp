/*
 * Plugs the linkage loaders into the program's hooks and routes the logic engine's messages to the
 * prompter. The loaders read through the program's main connection into the shared
 * matchingParameters() and linkageSettings().
 */
#include "main/linkage/LinkageStartup.h"

#include "logic_engine/interface/LinkageEngine.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/PrompterNotifier.h"
#include "platform/error/AppError.h"

namespace quendle::linkage {

namespace {

// Raises ObjectNotSet when the program has no main connection. Both loaders report this under the
// source name LoadConsolidationParameters.
db::Connection& mainConnection()
{
    auto& main = core::coreState().gconMain;
    if (!main)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("LoadConsolidationParameters"),
                       QStringLiteral("Object variable or With block variable not set"));
    return *main;
}

} // namespace

void LoadMatchingParametersIntoProgram()
{
    auto& rows = matchingParameters();
    // Cleared before loading, so a failed load never keeps rows from an earlier load.
    rows.clear();
    LoadMatchingParameters(mainConnection(), rows);
}

void LoadConsolidationParametersIntoProgram()
{
    LinkageSettings& settings = linkageSettings();
    // Copied in so that an empty tblQndParameters keeps the core state's flag. If the load raises,
    // the copy back below does not run.
    settings.gblnViewUnconsolidatedAbstracts = core::coreState().gblnViewUnconsolidatedAbstracts;
    LoadConsolidationParameters(mainConnection(), settings);
    core::coreState().gblnViewUnconsolidatedAbstracts = settings.gblnViewUnconsolidatedAbstracts;
}

void installLinkage()
{
    // Static, so the notifier outlives the pointer the engine keeps to it.
    static fennick::PrompterNotifier notifier;
    fennick::linkageEngine().setNotifier(&notifier);
    core::ProgramHooks& hooks = core::programHooks();
    hooks.LoadMatchingParameters = [] { LoadMatchingParametersIntoProgram(); };
    hooks.LoadConsolidationParameters = [] { LoadConsolidationParametersIntoProgram(); };
}

} // namespace quendle::linkage
