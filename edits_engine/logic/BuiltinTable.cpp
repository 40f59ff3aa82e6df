#include "edits_engine/logic/BuiltinTable.h"

#include "edits_engine/logic/TokenStream.h"

#include <array>

namespace trelka::logic {

namespace {
constexpr std::array<std::string_view, kBuiltinCount> kNames{
    "at", "binlookup", "check_flag", "clear_all_flags", "date_day", "date_month", "date_year",
    "datecmp", "daydiff", "dayinterval", "empty", "error_msg", "error_text", "fmtstr", "getche",
    "getfield", "getnum", "getvar", "ilookup", "increment_flag", "inlist", "justified", "left",
    "lookup", "lower", "match", "monthdiff", "monthinterval", "nameexpr", "print", "putch",
    "putfield", "puts", "quit", "read", "recordempty", "right", "rlookup", "save_error_text",
    "save_text", "set_error", "set_flag", "setvar", "show", "strcat", "strcmp", "strcpy", "strlen",
    "substr", "trace", "trim", "upper", "use", "usr1", "usr10", "usr2", "usr3", "usr4", "usr5",
    "usr6", "usr7", "usr8", "usr9", "val", "valid_date", "yeardiff", "yearinterval", "set_warning",
    "save_warning_text", "copyrecord"};
}  // namespace

std::string_view builtinName(int code) {
    if (code < 0 || code >= kBuiltinCount) return {};
    return kNames[static_cast<size_t>(code)];
}

std::optional<int> builtinCode(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> userSlotOf(int code) {
    if (code == builtin::kUsr1) return 0;
    if (code == builtin::kUsr10) return 9;
    if (code >= builtin::kUsr2 && code <= builtin::kUsr9) return code - builtin::kUsr2 + 1;
    return std::nullopt;
}

}  // namespace trelka::logic
