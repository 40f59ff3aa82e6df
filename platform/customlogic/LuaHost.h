#pragma once

#include "platform/customlogic/CustomLogicHost.h"

#include <cstdint>
#include <memory>

namespace quendle::customlogic {

// Runs custom logic routines written in Lua 5.4: the file's global functions are the routines.
//
// Values cross as follows: Empty is nil, Null is the global `null`, Booleans, whole numbers,
// Doubles and texts (UTF-8) as themselves. A Table becomes an array of row tables keyed by
// column name, with `current` holding the 1-based row the caller is positioned on. A routine
// may change the rows in place, or hand back replacements as further return values: the k-th
// further value that is a table replaces the k-th Table argument. The routine's first return
// value is its result.
//
// Scripts run in a sandbox: the base functions (load of text chunks only; no dofile, loadfile,
// print, no __gc finalizers), string (without dump), table, math and utf8; no os, io, package,
// debug or coroutine. Each call may run at most `instructions` steps (Lua instructions, and the
// steps of library functions whose work a script can make grow without bound: pattern
// matching, searching, moving, joining and sorting table elements) for at most `milliseconds`,
// the state may use at most `memoryBytes`, and no text may be longer than `textBytes` (which
// also bounds what one Lua instruction can cost). A routine over any limit ends with error 440,
// and pcall, xpcall or load inside it cannot catch that. The project name is the script's
// global PROJECT_NAME when it sets one, else the file's base name.
class LuaHost : public CustomLogicHost {
public:
    struct Limits {
        std::int64_t instructions = 50'000'000;
        std::size_t memoryBytes = std::size_t(256) << 20;
        int milliseconds = 5'000;
        std::size_t textBytes = std::size_t(1) << 20;
    };

    LuaHost();
    explicit LuaHost(Limits limits);
    ~LuaHost() override;
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    void open(const QString& path) override;
    bool isOpen() const override;
    QString projectName() const override;
    bool hasRoutine(const QString& name) const override;
    CallResult run(const QString& name, std::vector<Value> arguments) override;
    void close() override;

    struct State;

private:
    std::unique_ptr<State> m;
};

} // namespace quendle::customlogic
