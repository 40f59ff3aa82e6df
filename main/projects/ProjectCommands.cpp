/*
 * Registers handlers for three main-window command names. Each handler only calls the function
 * that shows its window, so these commands do nothing else here.
 */
#include "main/projects/ProjectCommands.h"

#include "main/projects/frmCritFlds.h"
#include "main/projects/frmProjects.h"
#include "main/projects/frmSPSICU.h"
#include "main/shell/Commands.h"

namespace quendle::projects {

void installProjectCommands()
{
    core::MainCommands::setHandler("cmdEditProjects", [] { ShowProjects(); });
    core::MainCommands::setHandler("cmdEditMiss", [] { ShowCriticalFields(); });
    core::MainCommands::setHandler("cmdNAICU", [] { ShowNonAnalyticUpdate(); });
}

} // namespace quendle::projects
