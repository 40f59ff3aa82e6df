#include "edits_engine/logic/TokenStream.h"

#include "edits_engine/logic/LogicErrors.h"

#include <algorithm>
#include <array>
#include <limits>

namespace trelka::logic {

namespace {

constexpr std::array<TokenTableEntry, 47> kTable{{
    {'!', "!", '!', 10},
    {'"', "\"", 11, 11},
    {'#', "#", '#', 0},
    {'%', "mod", '%', 10},
    {'&', "&&", '&', 10},
    {'\'', "'", '\'', 2},
    {'(', "(", '(', 3},
    {')', ")", ')', 3},
    {'*', "*", '*', 10},
    {'+', "+", '+', 10},
    {',', ",", ',', 10},
    {'-', "-", '-', 10},
    {'.', ".", '.', 3},
    {'/', "/", '/', 10},
    {':', ":", ':', 3},
    {';', ";", ';', 3},
    {'<', "<", '<', 10},
    {'=', "=", '=', 10},
    {'>', ">", '>', 10},
    {'A', "else", 'A', 14},
    {'B', "while", 'B', 14},
    {'C', "for", 'C', 14},
    {'D', "return", 'D', 7},
    {'E', "==", 'E', 10},
    {'F', "if", 'F', 14},
    {'G', ">=", 'G', 10},
    {'H', "char", 'H', 7},
    {'I', "int", 'I', 7},
    {'J', "!=", 'J', 10},
    {'K', "<=", 'K', 10},
    {'L', "do", 'L', 14},
    {'M', "libfnc", 'M', 5},
    {'N', "var", 'N', 6},
    {'O', "dt_today", 'O', 9},
    {'P', "dt_unknown", 'P', 9},
    {'Q', "fail", '0', 9},
    {'R', "pass", '1', 9},
    {'S', "dt_max", '2', 9},
    {'T', "dt_exact", '3', 9},
    {'U', "number", 'U', 8},
    {'[', "[", '[', 3},
    {']', "]", ']', 3},
    {'m', "funccall", 'm', 5},
    {'n', "function", 'n', 5},
    {'{', "{", '{', 1},
    {'|', "||", '|', 10},
    {'}', "}", '}', 1},
}};

uint8_t byteAt(std::span<const uint8_t> s, size_t pos) { return pos < s.size() ? s[pos] : 0; }

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Bytes that are one-byte tokens (operators, delimiters, braces, keywords, constants).
bool isSimple(uint8_t c) {
    return (c >= '%' && c <= '/' && c != '\'') || (c >= ':' && c <= '>') || (c >= '{' && c <= '}') ||
           c == '!' || (c >= 'A' && c <= 'L') || (c >= 'O' && c <= 'T');
}

}  // namespace

std::span<const TokenTableEntry> tokenTable() { return kTable; }

namespace {
// Entry index by stored byte (-1: none), so that reading a token never searches the table.
constexpr std::array<int8_t, 256> kIndexByByte = [] {
    std::array<int8_t, 256> index{};
    index.fill(-1);
    for (size_t i = 0; i < kTable.size(); ++i) index[kTable[i].stored] = static_cast<int8_t>(i);
    return index;
}();
}  // namespace

const TokenTableEntry* findToken(uint8_t stored) {
    int8_t i = kIndexByByte[stored];
    return i < 0 ? nullptr : &kTable[static_cast<size_t>(i)];
}

int32_t toLong(std::string_view text) {
    text = text.substr(0, std::min<size_t>(text.size(), 19));
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    constexpr int64_t kCap = int64_t{1} << 40;  // far beyond 32 bits: saturates below
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > kCap) v = kCap;
    }
    if (negative) v = -v;
    v = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(v);
}

LogicHead readLogicHead(std::span<const uint8_t> logic) {
    LogicHead head;
    uint8_t first = byteAt(logic, 0);
    if (first == 0) return head;
    head.empty = false;
    int n = static_cast<int>(first) - 0x40;
    if (n < 0 || n > kMaxFunctions) throw LogicError(err::kTokenSyntax, "EEi_GetToken");
    head.functionCount = n;
    if (logic.size() < static_cast<size_t>(1 + 5 * n)) throw LogicError(err::kTokenSyntax, "EEi_GetToken");
    for (int i = 0; i < n; ++i) {
        std::string_view digits(reinterpret_cast<const char*>(logic.data()) + 1 + 5 * i, 5);
        head.offsets.push_back(toLong(digits));
    }
    head.bodyStart = static_cast<size_t>(1 + 5 * n);
    return head;
}

RawToken decodeToken(std::span<const uint8_t> logic, size_t pos) {
    RawToken t;
    while (byteAt(logic, pos) == code::kLineBreak) ++pos;
    t.start = pos;
    t.end = pos + 1;
    uint8_t c = byteAt(logic, pos);
    t.stored = c;
    auto operand = [&](size_t from, size_t len) {
        return std::string_view(reinterpret_cast<const char*>(logic.data()) + from, len);
    };
    if (c == 0 || c == code::kFunctionDef) {
        // The end of the body (or of the logic): reading stays here.
        if (c == code::kFunctionDef && pos + 1 < logic.size()) {
            t.functionNumber = static_cast<int>(logic[pos + 1]) - 'A';
        }
        t.kind = c == 0 ? TokenKind::End : TokenKind::FunctionDef;
        t.end = pos;
        t.code = code::kEnd;
        t.tokenClass = cls::kDelimiter;
        return t;
    }
    if (isSimple(c)) {
        const TokenTableEntry* e = findToken(c);
        t.code = e->code;
        t.tokenClass = e->tokenClass;
        t.kind = TokenKind::Simple;
        if (t.tokenClass == cls::kFlow) {
            if (pos + 5 > logic.size()) { t.kind = TokenKind::Invalid; return t; }
            for (size_t i = 1; i <= 4; ++i)
                if (!isDigit(logic[pos + i]) && logic[pos + i] != ' ') { t.kind = TokenKind::Invalid; return t; }
            t.kind = TokenKind::Flow;
            t.skip = toLong(operand(pos + 1, 4));
            t.end = pos + 5;
        }
        return t;
    }
    switch (c) {
    case code::kCharLit:
        if (pos + 1 >= logic.size()) return t;
        t.kind = TokenKind::CharLiteral;
        t.operand = operand(pos + 1, 1);
        t.code = logic[pos + 1];
        t.tokenClass = cls::kChar;
        t.end = pos + 2;
        return t;
    case code::kString:
    case code::kNumber:
    case code::kIdentifier: {
        if (pos + 3 > logic.size() || !isDigit(logic[pos + 1]) || !isDigit(logic[pos + 2])) return t;
        size_t len = static_cast<size_t>((logic[pos + 1] - '0') * 10 + (logic[pos + 2] - '0'));
        if (pos + 3 + len > logic.size()) return t;
        t.operand = operand(pos + 3, len);
        t.end = pos + 3 + len;
        if (c == code::kString) {
            t.kind = TokenKind::String;
            t.code = code::kStringCode;
            t.tokenClass = cls::kString;
        } else if (c == code::kNumber) {
            t.kind = TokenKind::Number;
            t.tokenClass = cls::kNumber;
        } else {
            t.kind = TokenKind::Identifier;
            t.tokenClass = cls::kIdentifier;
        }
        return t;
    }
    case code::kField: {
        size_t p = pos + 1;
        bool negative = false;
        if (byteAt(logic, p) == '-') { negative = true; ++p; }
        size_t digitsStart = p;
        while (isDigit(byteAt(logic, p))) ++p;
        int32_t n = toLong(operand(digitsStart, p - digitsStart));
        t.kind = TokenKind::Field;
        t.fieldNumber = negative ? static_cast<int32_t>(-static_cast<int64_t>(n)) : n;
        t.code = code::kField;
        t.tokenClass = cls::kField;
        t.end = p;
        return t;
    }
    case '[':
    case ']':
        t.kind = TokenKind::Simple;
        t.code = c;
        t.tokenClass = cls::kDelimiter;
        return t;
    case code::kBuiltin:
    case code::kUserCall:
        if (pos + 1 >= logic.size()) return t;
        t.kind = c == code::kBuiltin ? TokenKind::Builtin : TokenKind::UserCall;
        t.code = c;
        t.tokenClass = cls::kCall;
        t.functionNumber = static_cast<int>(logic[pos + 1]) - 'A';
        t.end = pos + 2;
        return t;
    default:
        return t;  // Invalid
    }
}

TokenReader::TokenReader(std::span<const uint8_t> logic, size_t pos, FieldText fieldText)
    : fieldText_(std::move(fieldText)) {
    reset(logic, pos);
}

void TokenReader::reset(std::span<const uint8_t> logic, size_t pos) {
    logic_ = logic;
    setPosition(pos);
    tokenStart_ = pos_;
    text_.clear();
    code_ = 0;
    class_ = 0;
    skip_ = 0;
    functionNumber_ = 0;
}

int TokenReader::getToken() {
    if (readLimit_ != 0 && ++reads_ > readLimit_) throw LogicError(err::kInterpret, "EEi_interpret");
    text_.clear();
    code_ = 0;
    class_ = 0;
    RawToken t = decodeToken(logic_, pos_);
    tokenStart_ = t.start;
    if (t.kind == TokenKind::Invalid) {
        pos_ = t.start;
        throw LogicError(err::kTokenSyntax, "EEi_GetToken");
    }
    code_ = t.code;
    class_ = t.tokenClass;
    pos_ = t.end;
    switch (t.kind) {
    case TokenKind::Simple:
    case TokenKind::Flow:
        // Constants show their stored byte ("Q" for fail), everything else its code.
        text_.assign(1, static_cast<char>(class_ == cls::kConstant ? t.stored : t.code));
        skip_ = t.skip;
        break;
    case TokenKind::CharLiteral:
        text_.assign(t.operand);
        break;
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Identifier:
        text_.assign(t.operand.substr(0, kTokenTextMax));
        break;
    case TokenKind::Field:
        lastFieldNumber_ = t.fieldNumber;
        if (fieldText_) {
            text_ = fieldText_(t.fieldNumber);
            if (text_.size() > kTokenTextMax) text_.resize(kTokenTextMax);
        }
        break;
    case TokenKind::Builtin:
    case TokenKind::UserCall:
        functionNumber_ = t.functionNumber;
        text_.assign(1, static_cast<char>(t.functionNumber));
        break;
    case TokenKind::End:
    case TokenKind::FunctionDef:
    case TokenKind::Invalid:
        break;
    }
    return class_;
}

void TokenReader::getHardToken(char expected, int kind) {
    getToken();
    if (text_.empty() || text_[0] != expected) throw LogicError(hardTokenError(kind), "EEi_GetHardToken");
}

void TokenReader::restore(const State& s) {
    text_ = s.text;
    code_ = s.code;
    class_ = s.tokenClass;
    pos_ = s.pos;
    tokenStart_ = s.tokenStart;
    skip_ = s.skip;
    functionNumber_ = s.functionNumber;
}

}  // namespace trelka::logic
