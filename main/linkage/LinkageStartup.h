#pragma once

namespace quendle::linkage {

// Plugs the linkage subsystem into the program: the main window's load reads the matching rows
// and the linkage settings (core::programHooks()), the logic engine shows its messages through
// the prompter, and the consolidation review's commands are set. main() calls it once.
void installLinkage();

// The two loaders of the main window's load over the program's main connection, into
// matchingParameters() and linkageSettings(). The settings loader raises its failures; the
// matching loader shows them.
void LoadMatchingParametersIntoProgram();
void LoadConsolidationParametersIntoProgram();

} // namespace quendle::linkage
