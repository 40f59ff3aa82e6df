#include "edits_engine/logic/LogicHost.h"

#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/StandardBuiltins.h"

namespace trelka::logic {

int32_t LogicHost::callBuiltin(int code, Interpreter& interpreter) {
    if (auto value = callStandardBuiltin(code, interpreter)) return *value;
    throw LogicError(err::kInterpret, "EEi_interpret");
}

}  // namespace trelka::logic
