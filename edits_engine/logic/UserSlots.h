#pragma once
// The ten user slots behind usr1..usr10. usr2 and usr4 get the engine's default routines
// (set flags with their messages; test flags) when the instance opens its metafile.

#include <array>
#include <cstdint>
#include <functional>

namespace trelka::logic {

class Interpreter;

using UserRoutine = std::function<int32_t(Interpreter&, const std::array<int32_t, 5>&)>;

class UserSlots {
public:
    static constexpr int kSlots = 10;

    // The routine of a slot (0..9), or nullptr when the slot is empty.
    const UserRoutine* routine(int slot) const;
    void set(int slot, UserRoutine routine);
    // Fills the slots of usr2 and usr4 with the default routines when they are empty.
    void installDefaults();

private:
    std::array<UserRoutine, kSlots> slots_;
};

// usr2: sets each listed flag to 1 and adds its message as an error of the running edit;
// the first value is always taken, the list ends at the first later 0. Result 0.
int32_t userSetFlags(Interpreter& in, const std::array<int32_t, 5>& args);
// usr4: 1 when a listed flag (the list ends at the first later 0) reads non-zero, else 0.
int32_t userCheckFlags(Interpreter& in, const std::array<int32_t, 5>& args);

}  // namespace trelka::logic
