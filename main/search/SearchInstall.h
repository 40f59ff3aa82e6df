#pragma once

namespace quendle::search {

// Plugs the case printing into the program: the main window's Print Case command.
void installSearch();

} // namespace quendle::search
