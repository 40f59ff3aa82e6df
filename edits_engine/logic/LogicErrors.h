#pragma once
// Engine error codes raised by the edit logic (token reader, evaluator, statements,
// formatting, dates). Each is an entry of the one engine error table
// (base/EngineErrors.h), which holds their texts; the instance records the code of a
// LogicError as its last engine error.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace trelka::logic {

namespace err {
// Engine routines of the logic.
inline constexpr int32_t kFmtText = 61;
inline constexpr int32_t kNextWord = 62;
inline constexpr int32_t kReplicate = 63;
inline constexpr int32_t kOutChar = 64;
inline constexpr int32_t kEdEngine = 65;
inline constexpr int32_t kCall = 455;
inline constexpr int32_t kInterpBlock = 456;
inline constexpr int32_t kDeclVar = 457;
inline constexpr int32_t kLocalPush = 459;
inline constexpr int32_t kGetArgs = 460;
inline constexpr int32_t kGetParams = 461;
inline constexpr int32_t kFuncPop = 463;
inline constexpr int32_t kFuncPush = 464;
inline constexpr int32_t kFindVar = 465;
inline constexpr int32_t kExecIf = 466;
inline constexpr int32_t kInterpret = 474;
inline constexpr int32_t kValidDate = 476;
inline constexpr int32_t kCallFmtstr = 512;
inline constexpr int32_t kCallMatch = 514;
inline constexpr int32_t kInlist = 515;
inline constexpr int32_t kCallUsr = 506;

// Syntax and run errors of edit logic.
inline constexpr int32_t kOutOfMemory = 2001;           // decl_var
inline constexpr int32_t kDeclSemicolon = 2002;         // decl_var
inline constexpr int32_t kTooManyLocals = 2004;         // EEi_LocalPush
inline constexpr int32_t kFunctionUndefined = 2005;     // call
inline constexpr int32_t kTokenTypeExpected = 2006;     // get_params
inline constexpr int32_t kParamsParen = 2007;           // get_params
inline constexpr int32_t kRetNoCall = 2008;             // func_pop
inline constexpr int32_t kNestFunc = 2009;              // func_push
inline constexpr int32_t kNotAVariable = 2010;          // EEi_FindVar
inline constexpr int32_t kWhileExpected = 2011;         // exec_do
inline constexpr int32_t kForSemicolon = 2012;          // exec_for
inline constexpr int32_t kCloseParenExpected = 2013;    // eval_exp5
inline constexpr int32_t kAtomFunctionUndefined = 2014; // EEi_atom
inline constexpr int32_t kAtomSyntax = 2016;            // EEi_atom
inline constexpr int32_t kTokenSyntax = 2017;           // EEi_GetToken
inline constexpr int32_t kHardTokenBase = 2073;         // EEi_GetHardToken kind 0; kinds 1..24 follow
inline constexpr int32_t kSemiExpected = 2079;          // kind 6
inline constexpr int32_t kParenExpected = 2085;         // kind 12
inline constexpr int32_t kCommaExpected = 2091;         // kind 18
inline constexpr int32_t kBracketExpected = 2092;       // kind 19
inline constexpr int32_t kSourceOverrun = 2097;         // kind 24
inline constexpr int32_t kFmtstrOverrun = 2064;         // call_fmtstr
inline constexpr int32_t kInvalidTokenType = 2020;      // get_hardtype
inline constexpr int32_t kCheckFlagCloseParen = 2024;   // call_check_flag
inline constexpr int32_t kCheckFlagParam = 2025;        // call_check_flag
inline constexpr int32_t kErrorListCloseParen = 2027;   // process_error_list
inline constexpr int32_t kErrorListParam = 2028;        // process_error_list
inline constexpr int32_t kBinlookupTable = 2035;        // call_binlookup
inline constexpr int32_t kPutfieldAppField = 2036;      // call_putfield
inline constexpr int32_t kGetfieldAppField = 2038;      // call_getfield
inline constexpr int32_t kUsrOpenParen = 2052;          // call_usr
inline constexpr int32_t kUsrCloseParen = 2053;         // call_usr
inline constexpr int32_t kUsrNoFunction = 2054;         // call_usr
inline constexpr int32_t kStrcpyOverrun = 2059;         // call_strcpy
inline constexpr int32_t kStrcatOverrun = 2062;         // call_strcat
inline constexpr int32_t kLookupParam = 2071;           // internal_call_lookup

// Run faults that stored logic can cause and the engine must refuse: an access outside
// the storage a value refers to, division by zero, nesting beyond the native stack.
// They end the interpretation as failures of EEi_interpret.
inline constexpr int32_t kBadAddress = kInterpret;
inline constexpr int32_t kDivideByZero = kInterpret;
inline constexpr int32_t kTooDeep = kInterpret;
}  // namespace err

// Kinds of EEi_GetHardToken used by the interpreter and the built-ins.
namespace hard {
inline constexpr int kSemicolon = 6;
inline constexpr int kParen = 12;
inline constexpr int kComma = 18;
inline constexpr int kBracket = 19;
}  // namespace hard

// Code raised by EEi_GetHardToken for an error kind (0 or above 24 give 2073).
constexpr int32_t hardTokenError(int kind) {
    return (kind < 0 || kind > 24) ? err::kHardTokenBase : err::kHardTokenBase + kind;
}

// A failure of the edit logic: the engine error code and the routine that raised it.
class LogicError : public std::runtime_error {
public:
    LogicError(int32_t code, std::string routine)
        : std::runtime_error(routine + " (engine error " + std::to_string(code) + ")"),
          code_(code), routine_(std::move(routine)) {}
    int32_t code() const noexcept { return code_; }
    const std::string& routine() const noexcept { return routine_; }

private:
    int32_t code_;
    std::string routine_;
};

}  // namespace trelka::logic
