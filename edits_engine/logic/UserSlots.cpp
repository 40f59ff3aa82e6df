#include "edits_engine/logic/UserSlots.h"

#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"

namespace trelka::logic {

const UserRoutine* UserSlots::routine(int slot) const {
    if (slot < 0 || slot >= kSlots || !slots_[static_cast<size_t>(slot)]) return nullptr;
    return &slots_[static_cast<size_t>(slot)];
}

void UserSlots::set(int slot, UserRoutine routine) {
    if (slot >= 0 && slot < kSlots) slots_[static_cast<size_t>(slot)] = std::move(routine);
}

void UserSlots::installDefaults() {
    if (!slots_[1]) slots_[1] = userSetFlags;
    if (!slots_[3]) slots_[3] = userCheckFlags;
}

namespace {
EditRunHooks& runOf(Interpreter& in) {
    EditRunHooks* run = in.host().editRun();
    if (run == nullptr) throw LogicError(err::kCallUsr, "call_usr");
    return *run;
}
}  // namespace

int32_t userSetFlags(Interpreter& in, const std::array<int32_t, 5>& args) {
    EditRunHooks& run = runOf(in);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && args[i] == 0) break;
        run.setFlag(args[i], 1);
        run.addNumberedMessage(args[i], 0);
    }
    return 0;
}

int32_t userCheckFlags(Interpreter& in, const std::array<int32_t, 5>& args) {
    EditRunHooks& run = runOf(in);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && args[i] == 0) return 0;
        if (run.getFlag(args[i]) != 0) return 1;
    }
    return 0;
}

}  // namespace trelka::logic
