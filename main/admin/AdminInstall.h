#pragma once

namespace quendle::admin {

// Plugs the administration windows into the main window's commands and the set-up user's path.
void installAdmin();

} // namespace quendle::admin
