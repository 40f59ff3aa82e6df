#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// The library functions the Lua host offers in place of Lua's own where those could run
// without bound inside one call (the count hook sees Lua instructions only). Internal to
// the host.
namespace quendle::customlogic::lua {

// Counts steps of work done inside a library function against the running call's
// instruction and time limits. When a limit is reached it raises the limit's error, a Lua
// error: callers keep no object with a destructor alive across it.
void chargeWork(lua_State* L, std::int64_t steps);

// The longest text a routine may make; asking for a longer one ends the call.
std::size_t textLimit(lua_State* L);
[[noreturn]] void refuseLongText(lua_State* L);

// Replaces string.find, match, gmatch, gsub and rep and table.insert, remove, move, concat
// and sort with versions that count their work. Expects the string and table libraries in
// the global table.
void openBoundedFunctions(lua_State* L);

} // namespace quendle::customlogic::lua
