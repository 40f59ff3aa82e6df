#pragma once
// The interpreter of stored edit logic. It executes the token stream as it reads it,
// without a parse tree: flow keywords carry skip lengths that step over code not run,
// while and do loops repeat by moving the read position back to their keyword so the
// enclosing block reads them again, and the result of an edit is the value of the last
// return executed anywhere (1 when none ran).

#include "edits_engine/logic/LogicHost.h"
#include "edits_engine/logic/TokenStream.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelka::logic {

// Type of a local variable.
namespace vartype {
inline constexpr int32_t kArgument = 0;   // an argument before its parameter is named
inline constexpr int32_t kChar = 1;
inline constexpr int32_t kInt = 2;
inline constexpr int32_t kParameter = 7;
inline constexpr int32_t kArray = 0x40;
inline constexpr int32_t kPointer = 0x80;
}  // namespace vartype

struct VarEntry {
    std::string name;     // at most 19 characters; compared without regard to case
    int32_t count = 1;    // elements of an array, 1 for a scalar
    int32_t type = 0;
    int32_t value = 0;    // a scalar's value, or the address of an array's storage
};

class Interpreter {
public:
    static constexpr int kCallStackSize = 16;
    static constexpr size_t kMaxArguments = 16;
    static constexpr size_t kMaxLocals = 10000;
    static constexpr size_t kNameMax = 19;
    static constexpr int kFirstBlockLevel = 10;
    static constexpr int32_t kArrayOwner = -2;   // text-arena owner of the arrays of one interpretation
    static constexpr int kMaxNesting = 6000;     // nesting budget: 7 per expression level, 3 per statement level

    explicit Interpreter(LogicHost& host);

    // Runs one stored logic; returns the edit's result. Failures are thrown as LogicError.
    int32_t interpret(std::span<const uint8_t> logic);
    // Optional bound on the tokens one interpretation may read (0, the default: none).
    // Stored logic may loop forever; a host that must not hang sets one.
    void setTokenBudget(uint64_t tokens) { tokenBudget_ = tokens; }

    // For built-ins, which read their own arguments from the token stream.
    LogicHost& host() { return host_; }
    TokenReader& tokens() { return tok_; }
    // eval_expression: reads the first token itself; ";" gives 0 and is consumed;
    // otherwise the token that ended the expression is put back.
    int32_t evalExpression();
    VarEntry* findVar(std::string_view name, bool mustExist);
    // Adds a local, or replaces the oldest one of the same name.
    void pushLocal(VarEntry entry);
    int blockLevel() const { return blockLevel_; }
    bool interpreting() const { return interpreting_; }
    int callNesting() const { return nesting_; }
    int32_t returnValue() const { return returnValue_; }
    // A new text for the result of a built-in, released when the current block ends; 0 when full.
    int32_t newText(std::string_view text);
    // Declares (or redeclares) a zeroed char array of the logic, as a table opened by the
    // logic declares its fields; returns its storage's address. Throws 2001 when full.
    int32_t declareCharArray(std::string_view name, int32_t count);

    const std::vector<VarEntry>& locals() const { return locals_; }

private:
    friend struct NestingGuard;

    // Expressions, lowest precedence first.
    int32_t evalAssign();
    int32_t evalLogical();
    int32_t evalCompare();
    int32_t evalAdd();
    int32_t evalMul();
    int32_t evalUnary();
    int32_t evalParen();
    int32_t atom();
    int32_t readElement(const VarEntry& var, int64_t index, const char* routine);
    void store(VarEntry& var, bool subscripted, int64_t index, int32_t value);

    // Statements.
    int32_t interpBlock(bool blockFlag);
    int32_t execIf();
    int32_t execWhile();
    int32_t execDo();
    int32_t execFor();
    int32_t skipElse();
    void declVar();
    int32_t callUser();
    void appendLocal(VarEntry entry);

    LogicHost& host_;
    TokenReader tok_;
    LogicHead head_;
    std::vector<VarEntry> locals_;
    std::vector<size_t> callStack_;
    int32_t returnValue_ = 1;
    int blockLevel_ = kFirstBlockLevel;
    int nesting_ = 1;
    int depth_ = 0;
    bool interpreting_ = false;
    bool topReturn_ = false;
    bool lastEmpty_ = false;
    uint64_t tokenBudget_ = 0;
};

}  // namespace trelka::logic
