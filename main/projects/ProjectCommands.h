#pragma once

namespace quendle::projects {

// Plugs the project definition and critical fields windows into the main window's commands.
void installProjectCommands();

} // namespace quendle::projects
