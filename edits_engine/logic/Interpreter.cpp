#include "edits_engine/logic/Interpreter.h"

#include "edits_engine/logic/DateMath.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/TextArena.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace trelka::logic {

// Limits how deeply expressions and statements nest, so that stored logic cannot run the
// native stack out.
// The cost of a level is about the native frames it takes: an expression level runs
// through seven routines, a statement level through two or three.
struct NestingGuard {
    NestingGuard(Interpreter& i, int cost) : in(i), units(cost) {
        in.depth_ += units;
        if (in.depth_ > Interpreter::kMaxNesting) {
            in.depth_ -= units;
            throw LogicError(err::kTooDeep, "EEi_interpret");
        }
    }
    ~NestingGuard() { in.depth_ -= units; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    Interpreter& in;
    int units;
};

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string cutName(std::string_view name) { return std::string(name.substr(0, std::min(name.size(), Interpreter::kNameMax))); }

int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// int arrays hold 2-byte elements.
size_t elementWidth(int32_t type) {
    return ((type & (vartype::kArray | vartype::kPointer)) != 0 && (type & 0x3F) == vartype::kInt) ? 2 : 1;
}

}  // namespace

Interpreter::Interpreter(LogicHost& host) : host_(host) {
    tok_.setFieldText([this](int32_t n) { return host_.fieldTokenText(n); });
}

int32_t Interpreter::interpret(std::span<const uint8_t> logic) {
    if (logic.empty() || logic[0] == 0) return 1;
    TextArena& arena = host_.textArena();
    auto cleanup = [&] {
        arena.releaseOwner(kArrayOwner);
        interpreting_ = false;
        host_.endInterpretation();
    };
    host_.beginInterpretation();
    try {
        head_ = readLogicHead(logic);
        tok_.reset(logic, head_.bodyStart);
        tok_.setReadLimit(tokenBudget_);
        arena.releaseOwner(kArrayOwner);
        locals_.clear();
        callStack_.clear();
        returnValue_ = 1;
        blockLevel_ = kFirstBlockLevel;
        interpreting_ = true;
        nesting_ = 1;
        depth_ = 0;
        topReturn_ = false;
        interpBlock(true);
    } catch (const LogicError&) {
        cleanup();
        throw;
    } catch (const std::exception&) {
        cleanup();
        throw LogicError(err::kInterpret, "EEi_interpret");
    }
    cleanup();
    return returnValue_;
}

int32_t Interpreter::newText(std::string_view text) { return host_.textArena().allocateText(text, blockLevel_); }

int32_t Interpreter::declareCharArray(std::string_view name, int32_t count) {
    int32_t storage = count > 0 ? host_.textArena().allocate(static_cast<size_t>(count), kArrayOwner) : 0;
    if (storage == 0) throw LogicError(err::kOutOfMemory, "decl_var");
    pushLocal({std::string(name), count, vartype::kChar | vartype::kArray, storage});
    return storage;
}

// ---- Expressions ------------------------------------------------------------------

int32_t Interpreter::evalExpression() {
    tok_.getToken();
    if (tok_.is(cls::kDelimiter, ';')) {
        lastEmpty_ = true;
        return 0;
    }
    int32_t v = evalAssign();
    tok_.putBack();
    lastEmpty_ = false;
    return v;
}

int32_t Interpreter::evalAssign() {
    NestingGuard guard(*this, 7);
    if (tok_.tokenClass() == cls::kIdentifier) {
        if (VarEntry* var = findVar(tok_.text(), false)) {
            int32_t type = var->type;
            TokenReader::State ident = tok_.save();  // position just after the identifier
            std::string name = tok_.text();
            tok_.getToken();
            bool subscripted = false;
            int64_t index = 0;
            if (tok_.is(cls::kDelimiter, '[') && (type & (vartype::kArray | vartype::kPointer)) != 0) {
                index = evalExpression();
                tok_.getHardToken(']', hard::kBracket);
                tok_.getToken();
                subscripted = true;
            }
            if (tok_.is(cls::kOperator, '=')) {
                tok_.getToken();
                int32_t v = evalAssign();
                store(*findVar(name, true), subscripted, index, v);
                return v;
            }
            tok_.restore(ident);  // no assignment: read on from the identifier
        }
    }
    return evalLogical();
}

void Interpreter::store(VarEntry& var, bool subscripted, int64_t index, int32_t value) {
    const int32_t charArray = vartype::kChar | vartype::kArray;
    const int32_t charPointer = vartype::kChar | vartype::kPointer;
    TextArena& arena = host_.textArena();
    if (var.type == charArray || var.type == charPointer) {
        uint8_t* p = arena.element(var.value, index, 1);
        if (p == nullptr) throw LogicError(err::kBadAddress, "EEi_interpret");
        *p = static_cast<uint8_t>(value);
    } else if (subscripted && elementWidth(var.type) == 2) {
        uint8_t* p = arena.element(var.value, index * 2, 2);
        if (p == nullptr) throw LogicError(err::kBadAddress, "EEi_interpret");
        auto v = static_cast<uint16_t>(value);
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>(v >> 8);
    } else {
        var.value = value;
    }
}

int32_t Interpreter::evalLogical() {
    int32_t v = evalCompare();
    while (tok_.tokenClass() == cls::kOperator && (tok_.code() == code::kAnd || tok_.code() == code::kOr)) {
        uint8_t op = tok_.code();
        tok_.getToken();
        int32_t r = evalCompare();  // always evaluated: no short-circuit
        v = op == code::kAnd ? (v != 0 && r != 0) : (v != 0 || r != 0);
    }
    return v;
}

int32_t Interpreter::evalCompare() {
    int32_t v = evalAdd();
    if (tok_.tokenClass() == cls::kOperator) {
        uint8_t op = tok_.code();
        if (op == '<' || op == '>' || op == code::kEq || op == code::kGe || op == code::kNe || op == code::kLe) {
            tok_.getToken();
            int32_t r = evalAdd();
            switch (op) {
            case '<': v = v < r; break;
            case '>': v = v > r; break;
            case code::kEq: v = v == r; break;
            case code::kGe: v = v >= r; break;
            case code::kNe: v = v != r; break;
            default: v = v <= r; break;
            }
        }
    }
    return v;
}

int32_t Interpreter::evalAdd() {
    int32_t v = evalMul();
    while (tok_.tokenClass() == cls::kOperator && (tok_.code() == '+' || tok_.code() == '-')) {
        uint8_t op = tok_.code();
        tok_.getToken();
        int32_t r = evalMul();
        v = op == '+' ? wrapAdd(v, r) : wrapSub(v, r);
    }
    return v;
}

int32_t Interpreter::evalMul() {
    int32_t v = evalUnary();
    while (tok_.tokenClass() == cls::kOperator &&
           (tok_.code() == '*' || tok_.code() == '/' || tok_.code() == code::kMod)) {
        uint8_t op = tok_.code();
        tok_.getToken();
        int32_t r = evalUnary();
        if (op == '*') {
            v = wrapMul(v, r);
        } else if (r == 0) {
            throw LogicError(err::kDivideByZero, "EEi_interpret");
        } else if (v == INT32_MIN && r == -1) {
            if (op == '/') throw LogicError(err::kDivideByZero, "EEi_interpret");  // no 32-bit result
            v = 0;
        } else {
            v = op == '/' ? v / r : v % r;
        }
    }
    return v;
}

int32_t Interpreter::evalUnary() {
    if (tok_.tokenClass() == cls::kOperator && (tok_.code() == '+' || tok_.code() == '-' || tok_.code() == '!')) {
        uint8_t op = tok_.code();
        tok_.getToken();
        int32_t v = evalParen();
        if (op == '-') return wrapSub(0, v);
        if (op == '!') return v == 0;
        return v;
    }
    return evalParen();
}

int32_t Interpreter::evalParen() {
    if (tok_.is(cls::kDelimiter, '(')) {
        tok_.getToken();
        int32_t v = evalAssign();
        if (!tok_.is(cls::kDelimiter, ')')) throw LogicError(err::kCloseParenExpected, "eval_exp5");
        tok_.getToken();
        return v;
    }
    return atom();
}

int32_t Interpreter::readElement(const VarEntry& var, int64_t index, const char* routine) {
    size_t width = elementWidth(var.type);
    const uint8_t* p = host_.textArena().element(var.value, index * static_cast<int64_t>(width), width);
    if (p == nullptr) throw LogicError(err::kBadAddress, routine);
    if (width == 2) return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    return static_cast<int8_t>(p[0]);
}

int32_t Interpreter::atom() {
    int32_t v = 0;
    switch (tok_.tokenClass()) {
    case cls::kCall:
        if (tok_.code() == code::kUserCall) {
            v = callUser();
        } else {
            int builtinCode = tok_.functionNumber();
            if (builtinCode < 0 || builtinCode >= kBuiltinCount) throw LogicError(err::kAtomSyntax, "EEi_atom");
            v = host_.callBuiltin(builtinCode, *this);
        }
        tok_.getToken();
        return v;
    case cls::kIdentifier: {
        std::string name = tok_.text();
        tok_.getToken();
        if (tok_.is(cls::kDelimiter, '(')) throw LogicError(err::kAtomFunctionUndefined, "EEi_atom");
        tok_.putBack();
        v = findVar(name, true)->value;
        tok_.getToken();
        if (tok_.is(cls::kDelimiter, '[')) {
            int64_t index = evalExpression();
            tok_.getHardToken(']', hard::kBracket);
            v = readElement(*findVar(name, true), index, "EEi_atom");
            tok_.getToken();
        }
        return v;
    }
    case cls::kNumber:
        v = toLong(tok_.text());
        tok_.getToken();
        return v;
    case cls::kChar:
        v = static_cast<int8_t>(tok_.code());
        tok_.getToken();
        return v;
    case cls::kConstant:
        switch (tok_.code()) {
        case code::kToday: v = host_.today(); break;
        case code::kUnknown: v = kDateUnknown; break;
        default: v = tok_.code() - '0'; break;
        }
        tok_.getToken();
        return v;
    case cls::kDelimiter:
        return 0;  // an empty operand, as in "()": 0, nothing read
    default:
        if (!tok_.text().empty() && tok_.text()[0] == ')') return 0;
        throw LogicError(err::kAtomSyntax, "EEi_atom");
    }
}

// ---- Variables ----------------------------------------------------------------------

VarEntry* Interpreter::findVar(std::string_view name, bool mustExist) {
    for (size_t i = locals_.size(); i-- > 0;)
        if (sameName(locals_[i].name, name.substr(0, std::min(name.size(), kNameMax)))) return &locals_[i];
    if (mustExist) throw LogicError(err::kNotAVariable, "EEi_FindVar");
    return nullptr;
}

void Interpreter::appendLocal(VarEntry entry) {
    if (locals_.size() >= kMaxLocals) throw LogicError(err::kTooManyLocals, "EEi_LocalPush");
    locals_.push_back(std::move(entry));
}

void Interpreter::pushLocal(VarEntry entry) {
    entry.name = cutName(entry.name);
    for (auto& e : locals_) {
        if (sameName(e.name, entry.name)) {
            e = std::move(entry);
            return;
        }
    }
    appendLocal(std::move(entry));
}

void Interpreter::declVar() {
    tok_.getToken();
    const int32_t base = tok_.code() == code::kChar ? vartype::kChar : vartype::kInt;
    for (;;) {
        VarEntry e;
        e.type = base;
        tok_.getToken();
        if (tok_.is(cls::kOperator, '*')) {
            e.type |= vartype::kPointer;
            tok_.getToken();
        }
        e.name = cutName(tok_.text());
        tok_.getToken();
        if (tok_.is(cls::kDelimiter, '[')) {
            e.type |= vartype::kArray;
            int32_t size = evalExpression();
            size_t bytes = size > 0 ? static_cast<size_t>(size) * (base == vartype::kChar ? 1 : 2) : 0;
            int32_t storage = bytes > 0 ? host_.textArena().allocate(bytes, kArrayOwner) : 0;
            if (storage == 0) throw LogicError(err::kOutOfMemory, "decl_var");
            e.count = size;
            e.value = storage;
            tok_.getHardToken(']', hard::kBracket);
            tok_.getToken();
        }
        pushLocal(std::move(e));
        if (tok_.is(cls::kOperator, ',')) continue;
        if (!tok_.is(cls::kDelimiter, ';')) throw LogicError(err::kDeclSemicolon, "decl_var");
        return;
    }
}

// ---- Statements ---------------------------------------------------------------------

int32_t Interpreter::interpBlock(bool blockFlag) {
    NestingGuard guard(*this, 3);
    const int level = ++blockLevel_;
    struct LevelGuard {
        Interpreter& in;
        int level;
        ~LevelGuard() {
            in.host_.textArena().releaseOwner(level);  // the temporaries of this statement or block
            --in.blockLevel_;
        }
    } levelGuard{*this, level};
    int32_t result = 0;
    try {
        do {
            tok_.getToken();
            const int c = tok_.tokenClass();
            const uint8_t k = tok_.code();
            if (c == cls::kIdentifier || c == cls::kCall) {
                tok_.putBack();
                evalExpression();
                tok_.getHardToken(';', hard::kSemicolon);
            } else if (c == cls::kBrace) {
                if (k == '{') blockFlag = true;
                else break;
            } else if (c == cls::kFlow) {
                switch (k) {
                case code::kIf: result = execIf(); break;
                case code::kElse: result = skipElse(); break;
                case code::kWhile: result = execWhile(); break;
                case code::kFor: result = execFor(); break;
                default: result = execDo(); break;
                }
            } else if (c == cls::kKeyword) {
                if (k == code::kChar || k == code::kInt) {
                    tok_.putBack();
                    declVar();
                } else {  // return
                    returnValue_ = evalExpression();
                    if (nesting_ == 1) {
                        topReturn_ = true;
                    } else {
                        result = returnValue_;
                        break;  // inside a user function only this block ends
                    }
                }
            }
        } while (!tok_.atEnd() && blockFlag && !topReturn_);
    } catch (const LogicError&) {
        throw;
    } catch (const std::exception&) {
        throw LogicError(err::kInterpBlock, "interp_block");
    }
    return result;
}

int32_t Interpreter::execIf() {
    const int32_t skip = tok_.skipLength();
    tok_.getHardToken('(', hard::kParen);
    int32_t cond = evalExpression();
    tok_.getHardToken(')', hard::kParen);
    const size_t afterCondition = tok_.position();
    int32_t result = 0;
    if (cond != 0) {
        result = interpBlock(false);
        if (topReturn_) return result;
        tok_.getToken();
        if (tok_.is(cls::kFlow, code::kElse)) tok_.setPosition(tok_.position() + static_cast<size_t>(tok_.skipLength()));
        else tok_.putBack();
    } else {
        tok_.setPosition(afterCondition + static_cast<size_t>(skip));
        tok_.getToken();
        if (tok_.is(cls::kFlow, code::kElse)) result = interpBlock(false);
        else tok_.putBack();
    }
    return result;
}

int32_t Interpreter::skipElse() {
    const int32_t skip = tok_.skipLength();
    const size_t afterDigits = tok_.position();
    tok_.getToken();
    if (!tok_.is(cls::kBrace, '{')) {
        // Brace counting cannot find the end of an unbraced else part: its skip length does.
        tok_.setPosition(afterDigits + static_cast<size_t>(skip));
        return 0;
    }
    int depth = 1;
    while (depth > 0) {
        tok_.getToken();
        if (tok_.atEnd()) break;
        if (tok_.is(cls::kBrace, '{')) ++depth;
        else if (tok_.is(cls::kBrace, '}')) --depth;
    }
    return 0;
}

int32_t Interpreter::execWhile() {
    const int32_t skip = tok_.skipLength();
    tok_.putBack();
    const size_t whileAt = tok_.position();
    tok_.getToken();
    int32_t cond = evalExpression();  // the parentheses belong to the expression
    if (cond != 0) {
        interpBlock(false);
        if (topReturn_) return 0;
        tok_.setPosition(whileAt);  // the enclosing block reads the while again
        return 0;
    }
    tok_.setPosition(tok_.position() + static_cast<size_t>(skip));  // from the token after the condition
    return 0;
}

int32_t Interpreter::execDo() {
    tok_.putBack();
    const size_t doAt = tok_.position();
    tok_.getToken();
    interpBlock(false);
    if (topReturn_) return 0;
    tok_.getToken();
    if (!tok_.is(cls::kFlow, code::kWhile)) throw LogicError(err::kWhileExpected, "exec_do");
    if (evalExpression() != 0) tok_.setPosition(doAt);
    return 0;
}

int32_t Interpreter::execFor() {
    const int32_t skip = tok_.skipLength();
    tok_.getToken();  // the "(" of the header
    // An empty part consumes its ";" itself; it is not stepped over twice.
    auto stepOverSemicolon = [&] {
        if (lastEmpty_) return;
        if (!tok_.is(cls::kDelimiter, ';')) throw LogicError(err::kForSemicolon, "exec_for");
        tok_.setPosition(tok_.tokenStart() + 1);
    };
    evalExpression();
    stepOverSemicolon();
    const size_t conditionAt = tok_.position();
    for (;;) {
        tok_.setPosition(conditionAt);
        int32_t cond = evalExpression();  // an empty condition is 0: the body does not run
        stepOverSemicolon();
        const size_t incrementAt = tok_.position();
        int depth = 1;
        while (depth > 0) {
            tok_.getToken();
            if (tok_.atEnd()) throw LogicError(hardTokenError(hard::kParen), "exec_for");
            if (tok_.is(cls::kDelimiter, '(')) ++depth;
            else if (tok_.is(cls::kDelimiter, ')')) --depth;
        }
        const size_t afterHeader = tok_.position();
        if (cond == 0) {
            tok_.setPosition(afterHeader + static_cast<size_t>(skip));
            return 0;
        }
        interpBlock(false);
        if (topReturn_) return 0;
        tok_.setPosition(incrementAt);
        evalExpression();
    }
}

// ---- User functions -----------------------------------------------------------------

int32_t Interpreter::callUser() {
    const int fn = tok_.functionNumber();
    if (fn < 0 || fn >= head_.functionCount || head_.offsets[static_cast<size_t>(fn)] <= 0 ||
        static_cast<size_t>(head_.offsets[static_cast<size_t>(fn)]) >= tok_.logic().size()) {
        throw LogicError(err::kFunctionUndefined, "call");
    }
    const size_t functionAt = static_cast<size_t>(head_.offsets[static_cast<size_t>(fn)]);
    ++nesting_;
    const size_t savedCount = locals_.size();
    size_t returnAt = tok_.position();
    bool pushed = false;
    auto restore = [&] {
        tok_.setPosition(returnAt);
        if (pushed) {
            locals_.resize(std::min(locals_.size(), callStack_.back()));
            callStack_.pop_back();
        } else {
            locals_.resize(std::min(locals_.size(), savedCount));
        }
        --nesting_;
    };
    try {
        // get_args
        tok_.getHardToken('(', hard::kParen);
        std::vector<int32_t> args;
        tok_.getToken();
        if (!tok_.is(cls::kDelimiter, ')')) {
            tok_.putBack();
            for (;;) {
                int32_t v = evalExpression();
                if (args.size() < kMaxArguments) args.push_back(v);
                tok_.getToken();
                if (tok_.is(cls::kOperator, ',')) continue;
                if (!tok_.is(cls::kDelimiter, ')')) throw LogicError(hardTokenError(hard::kParen), "get_args");
                break;
            }
        }
        for (auto it = args.rbegin(); it != args.rend(); ++it) appendLocal({"", 1, vartype::kArgument, *it});
        returnAt = tok_.position();
        // func_push
        if (callStack_.size() >= static_cast<size_t>(kCallStackSize)) throw LogicError(err::kNestFunc, "func_push");
        callStack_.push_back(savedCount);
        pushed = true;
        // get_params: the newest entry (the first argument) names the first parameter.
        tok_.setPosition(functionAt);
        tok_.getHardToken('(', hard::kParen);
        size_t next = locals_.size();
        for (;;) {
            tok_.getToken();
            if (tok_.is(cls::kDelimiter, ')')) break;
            if (tok_.code() != code::kInt && tok_.code() != code::kChar)
                throw LogicError(err::kTokenTypeExpected, "get_params");
            tok_.getToken();
            std::string name = cutName(tok_.text());
            if (next > savedCount) {
                VarEntry& arg = locals_[--next];
                arg.type = vartype::kParameter;
                arg.name = std::move(name);
            } else {
                // Fewer arguments than parameters: the parameter starts at 0 and the
                // caller's own locals stay untouched.
                appendLocal({std::move(name), 1, vartype::kParameter, 0});
            }
            tok_.getToken();
            if (tok_.is(cls::kOperator, ',')) continue;
            if (!tok_.is(cls::kDelimiter, ')')) throw LogicError(err::kParamsParen, "get_params");
            break;
        }
        interpBlock(false);
    } catch (const LogicError&) {
        restore();
        throw;
    } catch (const std::exception&) {
        restore();
        throw LogicError(err::kCall, "call");
    }
    restore();
    return returnValue_;
}

}  // namespace trelka::logic
