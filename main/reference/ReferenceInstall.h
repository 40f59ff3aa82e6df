#pragma once

namespace quendle::reference {

// Plugs the hospital window and the code-file imports into the main window's commands.
void installReference();

} // namespace quendle::reference
