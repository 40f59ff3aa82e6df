#pragma once
// Test kit: turns readable edit logic into its stored token form, with skip lengths
// and the function offset table, so tests and fixture builders need no real metafile.
//
// Source: C-like statements (blocks, if/else, while, do-while, for, return, int/char
// declarations, expression statements), built-ins by name, #390 / #-5 field references,
// the constants fail, pass, dt_max, dt_exact, dt_today, dt_unknown, "mod" or "%".
// User functions are written at top level as `int name(int a, char b) { ... }` anywhere
// in the source; they are stored after the body in the order written (letters A, B, ...).
// Each newline before a token becomes one line-break byte before it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trelka::logic::testkit {

struct AssembleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stored form, ending with its NUL byte.
std::vector<uint8_t> assembleLogic(std::string_view source);

// Stored bytes as a string (handy for comparisons with hand-written streams).
std::string assembleLogicText(std::string_view source);

// Readable dump of stored bytes: line breaks as "\n", NUL as "\0", other control bytes as \xHH.
std::string printable(std::string_view bytes);

}  // namespace trelka::logic::testkit
