#pragma once

namespace quendle::projects {

// Plugs the project definition, critical fields and non-analytic abstract windows into the main window's commands.
void installProjectCommands();

} // namespace quendle::projects
