#pragma once

#include <QString>
#include <functional>

namespace quendle::edits {

// The record kind of the Update Case window's selected grid ("A", "M", "P"; empty when none).
// The case editor gives it; until it does, no grid counts as selected.
using SelectedGridKind = std::function<QString()>;
void setSelectedGridKindSource(SelectedGridKind source);
QString SelectedGridKindNow();

// Plugs the edits windows into the main window's commands: System Preferences, Active EDITS and
// the file-level edits.
void installEditsCommands();

} // namespace quendle::edits
