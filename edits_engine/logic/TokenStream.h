#pragma once
// Stored form of edit logic: a stream of one-byte token codes with inline operands.
//
//   byte 0          0x40 + n (n user functions, 0..26); NUL = empty logic
//   bytes 1..5n     n five-digit offsets (from byte 0) of each function's "(" after "n"+letter
//   then            the body, then the definitions "n"+letter "(" params ")" block
//   0x0A            line breaks between tokens; skipped by the reader
//
// Skip lengths of the flow keywords (four digits after the code) count from:
//   if    just after the ")" of the condition, to the end of the then-statement
//   else  just after its own four digits, to the end of the else-statement
//   while the start of the body's first token (after line breaks), to the end of the body
//   for   just after the ")" of the header, to the end of the body
//   do    not used

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelka::logic {

// Token classes.
namespace cls {
inline constexpr int kField = 0;
inline constexpr int kBrace = 1;
inline constexpr int kChar = 2;
inline constexpr int kDelimiter = 3;  // also the end of the logic
inline constexpr int kCall = 5;       // built-in call, user call, function definition
inline constexpr int kIdentifier = 6;
inline constexpr int kKeyword = 7;    // return, char, int
inline constexpr int kNumber = 8;
inline constexpr int kConstant = 9;
inline constexpr int kOperator = 10;  // the comma is one
inline constexpr int kString = 11;
inline constexpr int kFlow = 14;      // if, else, while, for, do: four-digit skip length follows
}  // namespace cls

// Stored bytes (which are also the token codes unless noted).
namespace code {
inline constexpr uint8_t kElse = 'A';
inline constexpr uint8_t kWhile = 'B';
inline constexpr uint8_t kFor = 'C';
inline constexpr uint8_t kReturn = 'D';
inline constexpr uint8_t kEq = 'E';
inline constexpr uint8_t kIf = 'F';
inline constexpr uint8_t kGe = 'G';
inline constexpr uint8_t kChar = 'H';
inline constexpr uint8_t kInt = 'I';
inline constexpr uint8_t kNe = 'J';
inline constexpr uint8_t kLe = 'K';
inline constexpr uint8_t kDo = 'L';
inline constexpr uint8_t kBuiltin = 'M';
inline constexpr uint8_t kIdentifier = 'N';
inline constexpr uint8_t kToday = 'O';
inline constexpr uint8_t kUnknown = 'P';
inline constexpr uint8_t kFailStored = 'Q';   // token code '0'
inline constexpr uint8_t kPassStored = 'R';   // token code '1'
inline constexpr uint8_t kMaxStored = 'S';    // token code '2'
inline constexpr uint8_t kExactStored = 'T';  // token code '3'
inline constexpr uint8_t kNumber = 'U';
inline constexpr uint8_t kUserCall = 'm';
inline constexpr uint8_t kFunctionDef = 'n';
inline constexpr uint8_t kString = '"';       // token code 11
inline constexpr uint8_t kStringCode = 11;
inline constexpr uint8_t kCharLit = '\'';
inline constexpr uint8_t kField = '#';
inline constexpr uint8_t kAnd = '&';
inline constexpr uint8_t kOr = '|';
inline constexpr uint8_t kMod = '%';
inline constexpr uint8_t kEnd = '~';          // token code of the end of the logic
inline constexpr uint8_t kLineBreak = 0x0A;
}  // namespace code

inline constexpr int kMaxFunctions = 26;
inline constexpr size_t kTokenTextMax = 79;   // the token text holds 79 characters
inline constexpr int kBuiltinCount = 70;

struct TokenTableEntry {
    uint8_t stored;     // byte in the stream
    const char* text;   // text used when rendering
    uint8_t code;       // token code seen by the interpreter
    uint8_t tokenClass;
};

// The engine's fixed token table (47 entries, in stored-byte order).
std::span<const TokenTableEntry> tokenTable();
const TokenTableEntry* findToken(uint8_t stored);

// Decimal text to number as the engine reads it: at most the first 19 characters,
// leading blanks, an optional sign, digits to the first non-digit; no digits give 0.
// Out-of-range values saturate to the 32-bit range.
int32_t toLong(std::string_view text);

// The head of a stored logic: function count and offset table.
struct LogicHead {
    bool empty = true;               // first byte NUL (or no bytes)
    int functionCount = 0;
    std::vector<int32_t> offsets;    // from byte 0 of the logic
    size_t bodyStart = 0;
};
// Reads the head; throws LogicError 2017 when the count byte or the offsets are malformed.
LogicHead readLogicHead(std::span<const uint8_t> logic);

// One token decoded from the stream without evaluating anything.
enum class TokenKind {
    Simple, Flow, Number, Identifier, String, CharLiteral, Field, Builtin, UserCall,
    FunctionDef, End, Invalid
};
struct RawToken {
    TokenKind kind = TokenKind::Invalid;
    size_t start = 0;            // after skipped line breaks
    size_t end = 0;              // first byte after the token
    uint8_t stored = 0;
    uint8_t code = 0;
    int tokenClass = 0;
    std::string_view operand;    // literal bytes (number, identifier, string, character)
    int32_t skip = 0;            // flow keywords
    int32_t fieldNumber = 0;     // field references
    int functionNumber = 0;      // calls and definitions: byte - 'A'
};
// Decodes the token at pos (line breaks before it are skipped). Bytes past the span
// read as NUL. Never throws; a bad byte or a cut operand gives TokenKind::Invalid.
RawToken decodeToken(std::span<const uint8_t> logic, size_t pos);

// The reader over one stored logic, with the engine's token state.
class TokenReader {
public:
    // Supplies the value text of a field of the current record by signed field number.
    using FieldText = std::function<std::string(int32_t fieldNumber)>;

    TokenReader() = default;
    TokenReader(std::span<const uint8_t> logic, size_t pos, FieldText fieldText = {});

    void reset(std::span<const uint8_t> logic, size_t pos);
    void setFieldText(FieldText fieldText) { fieldText_ = std::move(fieldText); }

    // Reads the next token and returns its class; throws LogicError 2017 on a bad byte.
    int getToken();
    // At most limit reads from now on (0: no limit); one more throws LogicError 474.
    void setReadLimit(uint64_t limit) {
        readLimit_ = limit;
        reads_ = 0;
    }
    // Reads the next token; raises the error of the kind unless its text starts with expected.
    void getHardToken(char expected, int kind);
    // The next read returns the last token again.
    void putBack() { pos_ = tokenStart_; }

    const std::string& text() const { return text_; }
    uint8_t code() const { return code_; }
    int tokenClass() const { return class_; }
    bool atEnd() const { return code_ == code::kEnd; }
    bool is(int tokenClass, uint8_t tokenCode) const { return class_ == tokenClass && code_ == tokenCode; }
    int32_t skipLength() const { return skip_; }
    int functionNumber() const { return functionNumber_; }
    int32_t lastFieldNumber() const { return lastFieldNumber_; }

    size_t position() const { return pos_; }
    void setPosition(size_t pos) { pos_ = pos > logic_.size() ? logic_.size() : pos; }
    size_t tokenStart() const { return tokenStart_; }
    std::span<const uint8_t> logic() const { return logic_; }

    struct State {
        std::string text;
        uint8_t code = 0;
        int tokenClass = 0;
        size_t pos = 0;
        size_t tokenStart = 0;
        int32_t skip = 0;
        int functionNumber = 0;
    };
    State save() const { return {text_, code_, class_, pos_, tokenStart_, skip_, functionNumber_}; }
    void restore(const State& s);

private:
    std::span<const uint8_t> logic_;
    FieldText fieldText_;
    size_t pos_ = 0;
    size_t tokenStart_ = 0;
    std::string text_;
    uint8_t code_ = 0;
    int class_ = 0;
    int32_t skip_ = 0;
    int functionNumber_ = 0;
    int32_t lastFieldNumber_ = 0;
    uint64_t readLimit_ = 0;
    uint64_t reads_ = 0;
};

}  // namespace trelka::logic
