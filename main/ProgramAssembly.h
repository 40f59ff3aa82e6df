#pragma once

namespace quendle {

// Plugs every subsystem's windows, commands and start-up steps into the program and joins the
// subsystems (linkSubsystems). The program calls it once before its start-up; so does any driver
// that runs the whole program in one process.
void installProgram();
// Closes what the program holds open process-wide (lookups, the trace, connections): at its end,
// before the application object goes.
void releaseProgram();

} // namespace quendle
