#pragma once

namespace quendle::search {

// Plugs the case printing and the import log into the program: the main window's Print Case and
// Import Log commands.
void installSearch();

} // namespace quendle::search
