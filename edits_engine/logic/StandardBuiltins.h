#pragma once
// The built-ins of the edit logic. Each reads its own argument list here; what needs the
// engine's records, tables, flags and messages, variables or user slots goes through the
// hooks of LogicHost (records, tables, editRun, engineVariables, userSlots). A built-in
// whose hook the host does not offer is left to the host: callStandardBuiltin gives
// nullopt for it, having read nothing.

#include <cstdint>
#include <optional>
#include <string>

namespace trelka::logic {

class Interpreter;

// Runs built-in code when it is one of them; nullopt otherwise (nothing read).
std::optional<int32_t> callStandardBuiltin(int code, Interpreter& in);

// The argument forms shared by every built-in. failureCode names the calling routine's
// failure (a text address that refers to no text raises it).
// Number argument: a string literal or field reference gives its text read as a number;
// anything else is an expression.
int32_t numberArgument(Interpreter& in);

// The date built-ins' dispatcher: kind 1 dayinterval, 2 monthinterval, 3 yearinterval,
// 4 daydiff, 5 monthdiff, 6 yeardiff, 7 datecmp, 8 valid_date, 9 date_day/month/year
// (the date itself).
int32_t dateBuiltin(Interpreter& in, int kind);

}  // namespace trelka::logic
