#include "edits_engine/base/EngineErrors.h"
#include "edits_engine/logic/LogicErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace trelka::logic {
namespace {

// The logic raises codes of the engine's one error table, each under the routine the table names.
TEST(LogicErrors, EveryCodeIsAnEntryOfTheEngineTable) {
    struct Case { int32_t code; const char* routine; };
    const Case cases[] = {
        {err::kFmtText, "fmttext"}, {err::kNextWord, "nextword"}, {err::kReplicate, "replicate"},
        {err::kOutChar, "outchar"}, {err::kEdEngine, "EEi_edengine"}, {err::kCall, "call"},
        {err::kInterpBlock, "interp_block"}, {err::kDeclVar, "decl_var"}, {err::kLocalPush, "EEi_LocalPush"},
        {err::kGetArgs, "get_args"}, {err::kGetParams, "get_params"}, {err::kFuncPop, "func_pop"},
        {err::kFuncPush, "func_push"}, {err::kFindVar, "EEi_FindVar"}, {err::kExecIf, "exec_if"},
        {err::kInterpret, "EEi_interpret"}, {err::kValidDate, "EEi_ValidDate"}, {err::kCallFmtstr, "call_fmtstr"},
        {err::kCallMatch, "call_match"}, {err::kInlist, "EEi_Inlist"}, {err::kOutOfMemory, "decl_var"},
        {err::kDeclSemicolon, "decl_var"}, {err::kTooManyLocals, "EEi_LocalPush"}, {err::kFunctionUndefined, "call"},
        {err::kTokenTypeExpected, "get_params"}, {err::kParamsParen, "get_params"}, {err::kRetNoCall, "func_pop"},
        {err::kNestFunc, "func_push"}, {err::kNotAVariable, "EEi_FindVar"}, {err::kWhileExpected, "exec_do"},
        {err::kForSemicolon, "exec_for"}, {err::kCloseParenExpected, "eval_exp5"},
        {err::kAtomFunctionUndefined, "EEi_atom"}, {err::kAtomSyntax, "EEi_atom"}, {err::kTokenSyntax, "EEi_GetToken"},
        {err::kFmtstrOverrun, "call_fmtstr"}, {err::kBadAddress, "EEi_interpret"},
    };
    for (const auto& c : cases) {
        const EngineErrorEntry* e = findEngineError(c.code);
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_EQ(std::string(e->function), c.routine) << c.code;
    }
    for (int kind = 0; kind <= 24; ++kind) {
        const EngineErrorEntry* e = findEngineError(hardTokenError(kind));
        ASSERT_NE(e, nullptr) << kind;
        EXPECT_EQ(std::string(e->function), "EEi_GetHardToken");
    }
}

}  // namespace
}  // namespace trelka::logic
