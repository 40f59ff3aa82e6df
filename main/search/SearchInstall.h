#pragma once

namespace quendle::search {

// Plugs the case search, the case printing and the import logs into the program: the main
// window's Find Case, Print Case, Import Log and Import Case Management Report commands.
void installSearch();

} // namespace quendle::search
