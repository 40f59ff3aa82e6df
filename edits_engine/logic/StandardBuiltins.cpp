#include "edits_engine/logic/StandardBuiltins.h"

#include "edits_engine/logic/BuiltinTable.h"
#include "edits_engine/logic/DateMath.h"
#include "edits_engine/logic/EngineVariables.h"
#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/PatternMatcher.h"
#include "edits_engine/logic/TextArena.h"
#include "edits_engine/logic/TextFormat.h"
#include "edits_engine/logic/UserSlots.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace trelka::logic {

namespace {

constexpr size_t kWork = 79;          // working copies of text arguments
constexpr size_t kMaxText = 4096;     // longest text read through an address
constexpr size_t kFieldBuffer = 1000; // the field-access buffer: 999 characters and a NUL

// Failure codes of the guarded routines.
namespace fc {
constexpr int32_t kGetvar = 206, kSetvar = 503, kUsr = err::kCallUsr;
constexpr int32_t kLookup = 477, kBinlookup = 490, kPutfield = 491, kCopyrecord = 492, kGetfield = 495,
                  kRecordempty = 497, kUse = 522, kRead = 523;
constexpr int32_t kSetFlag = 481, kClearAllFlags = 482, kCheckFlag = 483, kErrorList = 484, kSaveText = 485,
                  kErrorText = 499, kErrorMsg = 500;
constexpr int32_t kStrlen = 489, kEmpty = 496, kVal = 498, kTrace = 501, kInlist = 502, kNameexpr = 504,
                  kValInt = 505, kGetche = 486, kPutch = 487, kPuts = 488, kGetnum = 507, kStrcmp = 508,
                  kAt = 509, kStrcpy = 510, kStrcat = 511, kFmtstr = 512, kShow = 513, kMatch = 514,
                  kLeft = 516, kRight = 517, kTrim = 518, kUpperLower = 519, kJustified = 520, kSubstr = 521;
}

// The routine a failure is raised in the name of, by the routine's failure code.
const char* routineName(int32_t failure) {
    switch (failure) {
    case fc::kGetvar: return "call_getvar";
    case fc::kLookup: return "internal_call_lookup";
    case fc::kSetFlag: return "call_set_flag";
    case fc::kClearAllFlags: return "call_clear_all_flags";
    case fc::kCheckFlag: return "call_check_flag";
    case fc::kErrorList: return "process_error_list";
    case fc::kSaveText: return "call_save_text";
    case fc::kGetche: return "call_getche";
    case fc::kPutch: return "call_putch";
    case fc::kPuts: return "call_puts";
    case fc::kStrlen: return "call_strlen";
    case fc::kBinlookup: return "call_binlookup";
    case fc::kPutfield: return "call_putfield";
    case fc::kCopyrecord: return "call_copyrecord";
    case fc::kGetfield: return "call_getfield";
    case fc::kEmpty: return "call_empty";
    case fc::kRecordempty: return "call_recordempty";
    case fc::kVal: return "call_val";
    case fc::kErrorText: return "call_error_text";
    case fc::kErrorMsg: return "call_error_msg";
    case fc::kTrace: return "call_trace";
    case fc::kInlist: return "call_inlist";
    case fc::kSetvar: return "call_setvar";
    case fc::kNameexpr: return "call_nameexpr";
    case fc::kUsr: return "call_usr";
    case fc::kGetnum: return "call_getnum";
    case fc::kStrcmp: return "call_strcmp";
    case fc::kAt: return "call_at";
    case fc::kStrcpy: return "call_strcpy";
    case fc::kStrcat: return "call_strcat";
    case fc::kFmtstr: return "call_fmtstr";
    case fc::kShow: return "call_show";
    case fc::kMatch: return "call_match";
    case fc::kLeft: return "call_left";
    case fc::kRight: return "call_right";
    case fc::kTrim: return "call_trim";
    case fc::kUpperLower: return "call_upperlower";
    case fc::kJustified: return "call_justified";
    case fc::kSubstr: return "call_substr";
    case fc::kUse: return "call_use";
    case fc::kRead: return "call_read";
    default: return "call_print";
    }
}

std::string cut(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

std::string upToNul(std::string s) {
    size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

// One built-in's view of the token stream.
class Call {
public:
    Call(Interpreter& in, int32_t failure) : in_(in), t_(in.tokens()), failure_(failure) {}

    [[noreturn]] void fail(int32_t code) const { throw LogicError(code, routineName(failure_)); }
    [[noreturn]] void fail() const { fail(failure_); }
    void expect(char c) { t_.getHardToken(c, c == ',' ? hard::kComma : hard::kParen); }
    void require(char c, int32_t code) {
        t_.getToken();
        if (t_.text().empty() || t_.text()[0] != c) fail(code);
    }
    // Reads "," or ")" where an argument may follow; true for ",".
    bool more(int32_t code) {
        t_.getToken();
        if (t_.is(cls::kOperator, ',')) return true;
        if (t_.is(cls::kDelimiter, ')')) return false;
        fail(code);
    }
    int32_t expr() { return in_.evalExpression(); }
    std::string textAt(int32_t address) {
        auto s = in_.host().textArena().readText(address, kMaxText);
        if (!s) fail();
        return *s;
    }
    // Text argument; wholeField gives a field's whole value instead of the token's 79.
    std::string text(bool wholeField = false) {
        t_.getToken();
        fromField_ = false;
        if (t_.tokenClass() == cls::kString) return upToNul(t_.text());
        if (t_.tokenClass() == cls::kField) {
            fromField_ = true;
            field_ = t_.lastFieldNumber();
            return wholeField ? in_.host().fieldValue(field_) : t_.text();
        }
        t_.putBack();
        return textAt(in_.evalExpression());
    }
    int32_t number() {
        t_.getToken();
        if (t_.tokenClass() == cls::kString || t_.tokenClass() == cls::kField) return toLong(t_.text());
        t_.putBack();
        return in_.evalExpression();
    }
    int32_t newText(const std::string& s, int32_t code) {
        int32_t at = in_.newText(s);
        if (at == 0) fail(code);
        return at;
    }

    struct Destination {
        int32_t address = 0;
        std::optional<int32_t> size;
    };
    Destination destination(int32_t literalCode) {
        t_.getToken();
        if (t_.tokenClass() == cls::kString) fail(literalCode);
        if (t_.tokenClass() == cls::kIdentifier) {
            VarEntry* v = in_.findVar(t_.text(), true);
            return {v->value, v->count};
        }
        if (t_.tokenClass() == cls::kField) {
            // The field-access buffer: a copy of the value that the record does not see.
            std::string value = cut(in_.host().fieldValue(t_.lastFieldNumber()), kFieldBuffer - 1);
            int32_t at = in_.host().textArena().allocate(kFieldBuffer, in_.blockLevel());
            if (at == 0) fail();
            std::memcpy(in_.host().textArena().element(at, 0, kFieldBuffer), value.data(), value.size());
            return {at, std::nullopt};
        }
        t_.putBack();
        return {in_.evalExpression(), std::nullopt};
    }
    // Writes bytes at address; the block that holds it must have room (else code).
    void write(int32_t address, size_t offset, const std::string& bytes, int32_t code) {
        if (bytes.empty()) return;
        uint8_t* p = in_.host().textArena().element(address, static_cast<int64_t>(offset), bytes.size());
        if (p == nullptr) fail(code);
        std::memcpy(p, bytes.data(), bytes.size());
    }

    bool fromField() const { return fromField_; }
    int32_t field() const { return field_; }
    Interpreter& in() { return in_; }
    TokenReader& tokens() { return t_; }

private:
    Interpreter& in_;
    TokenReader& t_;
    int32_t failure_;
    bool fromField_ = false;
    int32_t field_ = 0;
};

// Runs a built-in body; a failure that carries no engine code becomes the routine's own.
template <class F>
int32_t guarded(int32_t failure, F body) {
    try {
        return body();
    } catch (const LogicError&) {
        throw;
    } catch (const std::exception&) {
        throw LogicError(failure, routineName(failure));
    }
}

bool blankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

// ---- strings ----

int32_t callStrlen(Interpreter& in) {
    Call c(in, fc::kStrlen);
    c.require('(', 2033);
    std::string s = c.text();
    c.expect(')');
    return static_cast<int32_t>(upToNul(s).size());
}

int32_t callStrcmp(Interpreter& in) {
    Call c(in, fc::kStrcmp);
    c.expect('(');
    std::string a = cut(c.text(), kWork);
    c.expect(',');
    std::string b = cut(c.text(), kWork);
    int32_t count = 80;
    if (c.more(2055)) {
        count = c.expr();
        c.expect(')');
    }
    for (int32_t i = 0; i < count; ++i) {
        auto ca = static_cast<unsigned char>(static_cast<size_t>(i) < a.size() ? a[static_cast<size_t>(i)] : '\0');
        auto cb = static_cast<unsigned char>(static_cast<size_t>(i) < b.size() ? b[static_cast<size_t>(i)] : '\0');
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) break;
    }
    return 0;
}

int32_t callAt(Interpreter& in) {
    Call c(in, fc::kAt);
    c.expect('(');
    std::string needle = upToNul(cut(c.text(), kWork));
    c.expect(',');
    std::string text = upToNul(cut(c.text(), kWork));
    int32_t step = 1;
    if (c.more(2056)) {
        step = c.expr();
        c.expect(')');
    }
    if (step < 1) c.fail();  // the step must be at least 1
    size_t from = 0;
    for (;;) {
        size_t at = text.find(needle, from);
        if (at == std::string::npos) return 0;
        if (at % static_cast<size_t>(step) == 0) return static_cast<int32_t>(at / static_cast<size_t>(step) + 1);
        from = at + 1;
    }
}

// The count of strcpy and strcat: a count of 0 or less pads the source with blanks to
// minus that length and writes no NUL; no count writes the source and its NUL.
int32_t sourceCount(Call& c, std::string& s, bool given, int32_t count, int32_t overrun) {
    if (!given) return static_cast<int32_t>(s.size()) + 1;
    if (count <= 0) {
        int64_t n = -static_cast<int64_t>(count);
        if (n > static_cast<int64_t>(kWork)) c.fail(overrun);  // beyond the working text
        if (s.size() < static_cast<size_t>(n)) s.resize(static_cast<size_t>(n), ' ');
        return static_cast<int32_t>(n);
    }
    return count;
}

// The arguments of strcpy and strcat: (destination, source [, count]). Their failure codes are
// firstCode (destination), firstCode + 1 (argument list) and firstCode + 2 (count, overrun).
struct CopyArguments {
    Call::Destination d;
    std::string s;
    int32_t count;
};

CopyArguments copyArguments(Call& c, int32_t firstCode) {
    c.expect('(');
    Call::Destination d = c.destination(firstCode);
    c.expect(',');
    std::string s = upToNul(cut(c.text(true), kWork));
    bool given = c.more(firstCode + 1);
    int32_t count = 0;
    if (given) {
        count = c.expr();
        c.expect(')');
    }
    count = sourceCount(c, s, given, count, firstCode + 2);
    return {d, std::move(s), count};
}

int32_t callStrcpy(Interpreter& in) {
    Call c(in, fc::kStrcpy);
    auto [d, s, count] = copyArguments(c, 2057);
    if (d.size && static_cast<int64_t>(s.size()) >= *d.size && *d.size < count) c.fail(err::kStrcpyOverrun);
    std::string out = s.substr(0, std::min(s.size(), static_cast<size_t>(count)));
    out.resize(static_cast<size_t>(count), '\0');
    c.write(d.address, 0, out, 2059);
    return d.address;
}

int32_t callStrcat(Interpreter& in) {
    Call c(in, fc::kStrcat);
    auto [d, s, count] = copyArguments(c, 2060);
    std::string existing = c.textAt(d.address);
    if (d.size && static_cast<int64_t>(s.size() + existing.size()) >= *d.size) c.fail(err::kStrcatOverrun);
    std::string out = s.substr(0, std::min(s.size(), static_cast<size_t>(count)));
    out.push_back('\0');
    c.write(d.address, existing.size(), out, 2062);
    return d.address;
}

int32_t callFmtstr(Interpreter& in) {
    Call c(in, fc::kFmtstr);
    c.expect('(');
    Call::Destination d = c.destination(2063);
    c.expect(',');
    std::string format = upToNul(cut(c.text(true), kWork));
    c.expect(',');
    int32_t value = c.expr();
    c.expect(')');
    std::string out;
    if (int32_t code = formatInteger(format, value, out); code != 0) c.fail(code);
    if (!d.size) return d.address;  // no size known: nothing is written
    if (static_cast<int64_t>(out.size()) >= *d.size) c.fail(err::kFmtstrOverrun);
    out.push_back('\0');
    c.write(d.address, 0, out, 2064);
    return d.address;
}

// left, right and substr work on a copy cut after 81 characters.
constexpr size_t kCopy = 81;

int32_t callLeft(Interpreter& in) {
    Call c(in, fc::kLeft);
    c.expect('(');
    std::string s = upToNul(c.text());
    c.expect(',');
    int32_t n = c.expr();
    c.expect(')');
    if (n < 0) c.fail();
    return c.newText(s.substr(0, std::min({s.size(), kCopy, static_cast<size_t>(n)})), 2065);
}

int32_t callRight(Interpreter& in) {
    Call c(in, fc::kRight);
    c.expect('(');
    std::string s = upToNul(c.text());
    c.expect(',');
    int32_t n = c.expr();
    c.expect(')');
    if (n < 0) c.fail();
    size_t len = s.size();
    size_t take = std::min(len, static_cast<size_t>(n));
    std::string copy = s.substr(0, std::min(len, kCopy));
    size_t from = len - take;
    return c.newText(from < copy.size() ? copy.substr(from) : std::string(), 2066);
}

int32_t callSubstr(Interpreter& in) {
    Call c(in, fc::kSubstr);
    c.expect('(');
    std::string s = upToNul(c.text());
    c.expect(',');
    int32_t start = c.expr();
    std::optional<int32_t> length;
    if (c.more(2069)) {
        length = c.expr();
        c.expect(')');
    }
    if (start < 1 || (length && *length < 0)) c.fail();
    size_t p = std::min(static_cast<size_t>(start - 1), s.size());
    std::string copy = s.substr(p, kCopy);
    size_t n = length ? static_cast<size_t>(*length) : s.size() - p;
    return c.newText(copy.substr(0, std::min(n, copy.size())), 2070);
}

int32_t callTrim(Interpreter& in) {
    Call c(in, fc::kTrim);
    c.expect('(');
    std::string s = upToNul(c.text());
    c.expect(',');
    int32_t mode = c.expr();
    c.expect(')');
    if (mode == 0 || mode == 2) s = trimRight(s);
    if (mode == 1 || mode == 2) {
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        s.erase(0, i);
    }
    return c.newText(s, 2067);
}

int32_t callUpperLower(Interpreter& in, bool upper) {
    Call c(in, fc::kUpperLower);
    c.expect('(');
    std::string s = upToNul(c.text());
    c.expect(')');
    for (char& ch : s) {
        if (upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (!upper && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return c.newText(s, 2068);
}

int32_t callVal(Interpreter& in) {
    Call c(in, fc::kVal);
    c.require('(', 2043);
    TokenReader& t = c.tokens();
    t.getToken();
    int32_t v = 0;
    if (t.tokenClass() == cls::kString || t.tokenClass() == cls::kField) {
        v = toLong(t.text());
    } else {
        if (t.tokenClass() == cls::kIdentifier && in.findVar(t.text(), true)->type == vartype::kInt) c.fail(fc::kValInt);
        t.putBack();
        v = toLong(c.textAt(in.evalExpression()));
    }
    c.expect(')');
    return v;
}

int32_t callEmpty(Interpreter& in) {
    Call c(in, fc::kEmpty);
    c.require('(', 2041);
    std::string s = upToNul(cut(c.text(), 80));
    c.expect(')');
    if (in.host().lastAccessWasDate()) return in.host().blankDateIndicator();
    return std::all_of(s.begin(), s.end(), blankChar) ? 1 : 0;
}

// ---- patterns and lists ----

int32_t callMatch(Interpreter& in) {
    Call c(in, fc::kMatch);
    c.expect('(');
    std::string value = upToNul(c.text());
    c.expect(',');
    std::string pattern = upToNul(c.text());
    c.expect(')');
    MatchResult r = matchPattern(pattern, value);
    if (r == MatchResult::TooComplex) c.fail();
    return r == MatchResult::Match ? 1 : 0;
}

int32_t callInlist(Interpreter& in) {
    Call c(in, fc::kInlist);
    c.expect('(');
    std::string value = upToNul(cut(c.text(), kWork));
    c.expect(',');
    std::string list = upToNul(cut(c.text(), kWork));
    int32_t result = 1;
    bool consultList = true;
    if (c.more(2047)) {
        std::string pattern = upToNul(c.text());
        MatchResult r = matchPattern(pattern, value);
        if (r == MatchResult::TooComplex) c.fail();
        if (r == MatchResult::NoMatch) result = 0;
        if (matchPattern("", value) == MatchResult::Match) consultList = false;  // a blank value
        if (c.more(2047)) {
            int32_t start = c.expr();
            if (start <= 0 || static_cast<size_t>(start) > value.size()) value.clear();
            else value.erase(0, static_cast<size_t>(start - 1));
            if (c.more(2047)) {
                int32_t length = c.expr();
                if (length > 0 && static_cast<size_t>(length) < value.size()) value.resize(static_cast<size_t>(length));
                c.expect(')');
            }
        }
    }
    if (result == 0 || !consultList) return result;
    return valueInList(value, list) ? 1 : 0;
}

int32_t callJustified(Interpreter& in) {
    Call c(in, fc::kJustified);
    c.expect('(');
    std::string value = upToNul(c.text());
    bool fromField = c.fromField();
    int32_t field = c.field();
    c.expect(',');
    int32_t mode = c.expr();
    c.expect(')');
    if (matchPattern("", value) == MatchResult::Match) return 1;
    if (mode == 0) {
        if (value.back() == ' ') return 0;
        if (fromField && static_cast<int64_t>(value.size()) != in.host().fieldLength(field)) return 0;
        return 1;
    }
    if (mode == 1) return value.front() != ' ' ? 1 : 0;
    return 0;
}

// ---- console built-ins: nothing is written or read ----

void consumeOneArgument(Call& c) {
    TokenReader& t = c.tokens();
    t.getToken();
    if (t.tokenClass() == cls::kString || t.tokenClass() == cls::kField) return;
    t.putBack();
    c.expr();
}

int32_t callPrint(Interpreter& in) {
    Call c(in, 0);
    c.expect('(');
    consumeOneArgument(c);
    c.require(')', 2050);
    c.require(';', 2051);
    c.tokens().putBack();
    return 0;
}

int32_t callPuts(Interpreter& in) {
    Call c(in, fc::kPuts);
    c.require('(', 2030);
    c.text();
    c.require(')', 2031);
    c.require(';', 2032);
    c.tokens().putBack();
    return 0;
}

int32_t callShow(Interpreter& in) {
    Call c(in, fc::kShow);
    c.expect('(');
    c.tokens().getToken();
    if (c.tokens().is(cls::kDelimiter, ')')) return 0;
    c.tokens().putBack();
    consumeOneArgument(c);
    c.expect(')');
    return 0;
}

// getche and getnum read no input. Their ")" comes next; a "(" before it is accepted too,
// so that "getche()" does not stop the edit.
int32_t callNoInput(Interpreter& in) {
    TokenReader& t = in.tokens();
    t.getToken();
    if (!t.is(cls::kDelimiter, '(')) t.putBack();
    t.getHardToken(')', hard::kParen);
    return 0;
}

int32_t callNameexpr(Interpreter& in) {
    Call c(in, fc::kNameexpr);
    c.expect('(');
    std::string name = upToNul(cut(c.text(), kWork));
    c.expect(')');
    return in.findVar(name, true)->value;
}

// ---- engine variables ----

int32_t callSetvar(Interpreter& in, EngineVariables& vars) {
    Call c(in, fc::kSetvar);
    c.expect('(');
    std::string name = upToNul(cut(c.text(), kWork));
    c.expect(',');
    std::string value = upToNul(cut(c.text(), kWork));
    if (c.more(2048)) {
        int32_t index = c.expr();
        c.expect(')');
        vars.setVarIndex(name, value, index);
    } else {
        vars.setVar(name, value);
    }
    return 0;
}

int32_t callGetvar(Interpreter& in, EngineVariables& vars) {
    Call c(in, fc::kGetvar);
    c.expect('(');
    std::string name = upToNul(cut(c.text(), kWork));
    std::string value;
    if (c.more(2049)) {
        int32_t index = c.expr();
        c.expect(')');
        if (index == 0) {
            int32_t size = 0;
            vars.getVarSize(name, size);
            return size;
        }
        vars.getVarIndex(name, index, value);
    } else {
        vars.getVar(name, value);  // a missing variable gives the empty text
    }
    return c.newText(value, fc::kGetvar);
}

// ---- flags and messages ----

int32_t callSetFlag(Interpreter& in, EditRunHooks& run) {
    Call c(in, fc::kSetFlag);
    c.require('(', 2021);
    int32_t flag = c.number();
    c.expect(',');
    int32_t value = c.number();
    c.expect(')');
    run.setFlag(flag, value);
    return 0;
}

int32_t callClearAllFlags(Interpreter& in, EditRunHooks& run) {
    Call c(in, fc::kClearAllFlags);
    c.require('(', 2022);
    c.expect(')');
    run.clearAllFlags();
    return 0;
}

int32_t callCheckFlag(Interpreter& in, EditRunHooks& run) {
    Call c(in, fc::kCheckFlag);
    TokenReader& t = c.tokens();
    c.require('(', 2023);
    int32_t result = 0;
    t.getToken();
    while (!t.is(cls::kDelimiter, ')')) {
        if (t.tokenClass() == cls::kString) c.fail(err::kCheckFlagParam);
        t.putBack();
        if (run.getFlag(in.evalExpression()) != 0) result = -1;  // every listed flag is read
        t.getToken();
        if (t.is(cls::kOperator, ',')) t.getToken();
        else if (!t.is(cls::kDelimiter, ')')) c.fail(err::kCheckFlagCloseParen);
    }
    return result;
}

// increment_flag, save_error_text, set_error, save_warning_text, set_warning.
int32_t processErrorList(Interpreter& in, EditRunHooks& run, bool flags, bool messages, int kind) {
    Call c(in, fc::kErrorList);
    TokenReader& t = c.tokens();
    const bool suppressed = kind == 2 && run.warningsSuppressed();
    c.require('(', 2026);
    t.getToken();
    while (!t.is(cls::kDelimiter, ')')) {
        if (t.tokenClass() == cls::kString) c.fail(err::kErrorListParam);
        t.putBack();
        int32_t n = in.evalExpression();
        if (!suppressed) {
            if (flags) run.incrementFlag(n);
            if (messages) run.addNumberedMessage(n, kind);
        }
        t.getToken();
        if (t.is(cls::kOperator, ',')) t.getToken();
        else if (!t.is(cls::kDelimiter, ')')) c.fail(err::kErrorListCloseParen);
    }
    return 1;
}

int32_t callSaveText(Interpreter& in, EditRunHooks& run) {
    Call c(in, fc::kSaveText);
    c.require('(', 2029);
    std::string text = upToNul(c.text());
    c.expect(')');
    run.addTextMessage(cut(text, 80));
    return 1;
}

int32_t callErrorMsg(Interpreter& in, EditRunHooks& run) {
    Call c(in, fc::kErrorMsg);
    c.require('(', 2045);
    int32_t n = c.expr();
    c.expect(')');
    run.setMessageNumber(n);
    return 0;
}

int32_t callErrorText(Interpreter& in, EditRunHooks& run) {
    Call c(in, fc::kErrorText);
    c.require('(', 2044);
    std::string text = upToNul(c.text());
    c.expect(')');
    run.setErrorText(cut(text, 80));
    return 0;
}

// ---- user slots ----

int32_t callUsr(Interpreter& in, const UserSlots& slots, int slot) {
    Call c(in, fc::kUsr);
    TokenReader& t = c.tokens();
    c.expect('(');
    std::array<int32_t, 5> args{};
    t.getToken();
    for (size_t n = 0; !t.is(cls::kDelimiter, ')'); ++n) {
        if (t.tokenClass() == cls::kString || t.tokenClass() == cls::kField) {
            args[n] = c.newText(cut(t.text(), kWork), fc::kUsr);  // the argument's own buffer
        } else {
            t.putBack();
            args[n] = in.evalExpression();
        }
        t.getToken();
        if (t.is(cls::kOperator, ',')) {
            if (n == 4) c.fail(err::kUsrOpenParen);
            t.getToken();
        } else if (!t.is(cls::kDelimiter, ')')) {
            c.fail(err::kUsrCloseParen);
        }
    }
    const UserRoutine* routine = slots.routine(slot);
    if (routine == nullptr) c.fail(err::kUsrNoFunction);
    return (*routine)(in, args);
}

// ---- records ----

int32_t callGetfield(Interpreter& in, RecordHooks& records) {
    Call c(in, fc::kGetfield);
    TokenReader& t = c.tokens();
    c.expect('(');
    t.getToken();
    if (t.tokenClass() != cls::kField) c.fail(err::kGetfieldAppField);
    int32_t field = t.lastFieldNumber();
    std::optional<int32_t> layout;
    if (c.more(2039)) {
        layout = c.expr();
        c.expect(')');
    }
    std::optional<std::string> value = records.fieldText(field, layout);
    if (!value) c.fail();  // no such field in that layout
    return c.newText(*value, 2040);
}

int32_t callPutfield(Interpreter& in, RecordHooks& records) {
    Call c(in, fc::kPutfield);
    TokenReader& t = c.tokens();
    c.expect('(');
    t.getToken();
    if (t.tokenClass() != cls::kField) c.fail(err::kPutfieldAppField);
    int32_t field = t.lastFieldNumber();
    c.expect(',');
    std::string value = upToNul(c.text());
    std::optional<int32_t> layout;
    if (c.more(2037)) {
        t.getToken();
        if (t.tokenClass() == cls::kString || t.tokenClass() == cls::kField) {
            layout = records.layoutNumber(upToNul(t.text()));
        } else {
            t.putBack();
            layout = in.evalExpression();
        }
        c.expect(')');
        if (*layout <= 0) return 0;  // no layout: nothing written
    }
    if (!records.putField(field, value, layout)) c.fail();
    return 0;
}

int32_t callCopyrecord(Interpreter& in, RecordHooks& records) {
    Call c(in, fc::kCopyrecord);
    c.expect('(');
    std::string destination = upToNul(c.text());
    c.expect(',');
    std::string source = upToNul(c.text());
    c.expect(')');
    records.copyRecord(destination, source);
    return 0;
}

int32_t callRecordempty(Interpreter& in, RecordHooks& records) {
    Call c(in, fc::kRecordempty);
    c.require('(', 2042);
    int32_t layout = c.expr();
    c.expect(')');
    return records.recordEmpty(layout);
}

// ---- tables ----

std::string upperText(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// get_hardtype: the table literal of the lookups (at most 39 characters).
std::string tableLiteral(Call& c) {
    TokenReader& t = c.tokens();
    t.getToken();
    if (t.tokenClass() != cls::kString) throw LogicError(err::kInvalidTokenType, "get_hardtype");
    std::string name = upToNul(t.text());
    if (name.size() > 39) c.fail(err::kLookupParam);
    return upperText(name);
}

// The value of the lookups: its working buffer holds 99 characters.
std::string lookupValue(Call& c) {
    std::string value = upToNul(c.text());
    if (value.size() > 99) c.fail(err::kLookupParam);
    return value;
}

int32_t callBinlookup(Interpreter& in, TableHooks& tables) {
    Call c(in, fc::kBinlookup);
    c.expect('(');
    std::string table = upperText(upToNul(cut(c.text(), kWork)));
    c.expect(',');
    int32_t row = c.expr();
    int32_t column = 0;
    if (c.more(2034)) {
        column = c.expr();
        c.expect(')');
    }
    std::optional<int32_t> element = tables.binLookup(in, table, row, column);
    if (!element) c.fail(err::kBinlookupTable);
    return *element;
}

int32_t callLookup(Interpreter& in, TableHooks& tables, int kind) {
    Call c(in, fc::kLookup);
    c.expect('(');
    std::string value = lookupValue(c);
    c.expect(',');
    std::string table = tableLiteral(c);
    int32_t start = 1;
    int32_t length = 0;
    if (c.more(2072)) {
        start = c.expr();
        if (c.more(2072)) {
            length = c.expr();
            c.expect(')');
        }
    }
    return tables.lookup(in, value, table, start, length, kind) ? 1 : 0;
}

int32_t callIlookup(Interpreter& in, TableHooks& tables) {
    Call c(in, fc::kLookup);
    c.expect('(');
    std::string value = lookupValue(c);
    c.expect(',');
    std::string table = tableLiteral(c);
    c.expect(')');
    return tables.lookupQualified(in, value, table) > 0 ? 1 : 0;
}

int32_t callUse(Interpreter& in, TableHooks& tables) {
    Call c(in, fc::kUse);
    TokenReader& t = c.tokens();
    c.expect('(');
    t.getToken();
    std::string name;
    if (t.tokenClass() == cls::kString) {
        name = upToNul(t.text());
    } else {
        t.putBack();
        name = c.textAt(in.evalExpression());
    }
    c.expect(')');
    tables.use(in, upperText(name));
    return 0;
}

int32_t callRead(Interpreter& in, TableHooks& tables) {
    Call c(in, fc::kRead);
    TokenReader& t = c.tokens();
    c.expect('(');
    t.getToken();
    std::optional<int32_t> record;
    if (!t.is(cls::kDelimiter, ')')) {
        t.putBack();
        record = in.evalExpression();
        c.expect(')');
    }
    return tables.read(in, record);
}

// ---- dates ----

int32_t dateArgument(Interpreter& in, bool second) {
    TokenReader& t = in.tokens();
    t.getToken();
    if (t.tokenClass() == cls::kString) return dateFromText(upToNul(t.text()));
    if (t.tokenClass() == cls::kField) return toLong(t.text());
    bool textVariable = false;
    if (second && t.tokenClass() == cls::kIdentifier) {
        const VarEntry* v = in.findVar(t.text(), false);
        int32_t charText = vartype::kChar;
        textVariable = v != nullptr && (v->type & 0x3F) == charText && (v->type & (vartype::kArray | vartype::kPointer));
    }
    t.putBack();
    int32_t value = in.evalExpression();
    if (!textVariable) return value;  // a number is taken as the date itself
    auto text = in.host().textArena().readText(value, kMaxText);
    if (!text) throw LogicError(err::kBadAddress, "EEi_DateBuiltin");
    return toLong(*text);
}

}  // namespace

int32_t numberArgument(Interpreter& in) {
    Call c(in, 0);
    return c.number();
}

int32_t dateBuiltin(Interpreter& in, int kind) {
    LogicHost& host = in.host();
    TokenReader& t = in.tokens();
    host.clearDateStatus();
    t.getHardToken('(', hard::kParen);
    int32_t date1 = dateArgument(in, false);
    if (kind == 9) {
        t.getHardToken(')', hard::kParen);
        return date1;
    }
    if (kind == 8) {
        t.getHardToken(')', hard::kParen);
        try {
            DateValidity v = validDate(date1, host.dateStatus(), host.lastDateWithoutDay(), host.today() / 10000);
            host.setLastDateStatus(v.status);
            return v.result;
        } catch (const LogicError&) {
            throw;
        } catch (const std::exception&) {
            throw LogicError(err::kValidDate, "EEi_ValidDate");
        }
    }
    t.getHardToken(',', hard::kComma);
    int32_t date2 = dateArgument(in, true);
    if (kind == 7) {
        t.getHardToken(')', hard::kParen);
        return dateCompare(date1, date2);
    }
    t.getHardToken(',', hard::kComma);
    int32_t third = numberArgument(in);
    if (kind >= 4 && kind <= 6) {
        t.getHardToken(')', hard::kParen);
        if (kind == 4) return dayDiff(date1, date2, third);
        if (kind == 5) return monthDiff(date1, date2, third);
        return yearDiff(date1, date2, third);
    }
    t.getHardToken(',', hard::kComma);
    int32_t high = numberArgument(in);
    t.getHardToken(',', hard::kComma);
    int32_t mode = numberArgument(in);
    t.getHardToken(')', hard::kParen);
    if (kind == 1) return dayInterval(date1, date2, third, high, mode);
    if (kind == 2) return monthInterval(date1, date2, third, high, mode);
    return yearInterval(date1, date2, third, high, mode);
}

std::optional<int32_t> callStandardBuiltin(int code, Interpreter& in) {
    switch (code) {
    case builtin::kAt: return guarded(fc::kAt, [&] { return callAt(in); });
    case builtin::kDateDay: return dateBuiltin(in, 9) % 100;
    case builtin::kDateMonth: return (dateBuiltin(in, 9) / 100) % 100;
    case builtin::kDateYear: return dateBuiltin(in, 9) / 10000;
    case builtin::kDatecmp: return dateBuiltin(in, 7);
    case builtin::kDaydiff: return dateBuiltin(in, 4);
    case builtin::kDayinterval: return dateBuiltin(in, 1);
    case builtin::kMonthdiff: return dateBuiltin(in, 5);
    case builtin::kMonthinterval: return dateBuiltin(in, 2);
    case builtin::kValidDate: return dateBuiltin(in, 8);
    case builtin::kYeardiff: return dateBuiltin(in, 6);
    case builtin::kYearinterval: return dateBuiltin(in, 3);
    case builtin::kEmpty: return guarded(fc::kEmpty, [&] { return callEmpty(in); });
    case builtin::kFmtstr: return guarded(fc::kFmtstr, [&] { return callFmtstr(in); });
    case builtin::kGetche: return guarded(fc::kGetche, [&] { return callNoInput(in); });
    case builtin::kGetnum: return guarded(fc::kGetnum, [&] { return callNoInput(in); });
    case builtin::kInlist: return guarded(fc::kInlist, [&] { return callInlist(in); });
    case builtin::kJustified: return guarded(fc::kJustified, [&] { return callJustified(in); });
    case builtin::kLeft: return guarded(fc::kLeft, [&] { return callLeft(in); });
    case builtin::kLower: return guarded(fc::kUpperLower, [&] { return callUpperLower(in, false); });
    case builtin::kMatch: return guarded(fc::kMatch, [&] { return callMatch(in); });
    case builtin::kNameexpr: return guarded(fc::kNameexpr, [&] { return callNameexpr(in); });
    case builtin::kPrint: return callPrint(in);
    case builtin::kPutch: return guarded(fc::kPutch, [&] { return in.evalExpression(); });
    case builtin::kPuts: return guarded(fc::kPuts, [&] { return callPuts(in); });
    case builtin::kQuit: return 0;
    case builtin::kRight: return guarded(fc::kRight, [&] { return callRight(in); });
    case builtin::kShow: return guarded(fc::kShow, [&] { return callShow(in); });
    case builtin::kStrcat: return guarded(fc::kStrcat, [&] { return callStrcat(in); });
    case builtin::kStrcmp: return guarded(fc::kStrcmp, [&] { return callStrcmp(in); });
    case builtin::kStrcpy: return guarded(fc::kStrcpy, [&] { return callStrcpy(in); });
    case builtin::kStrlen: return guarded(fc::kStrlen, [&] { return callStrlen(in); });
    case builtin::kSubstr: return guarded(fc::kSubstr, [&] { return callSubstr(in); });
    case builtin::kTrace:
        return guarded(fc::kTrace, [&] {
            Call c(in, fc::kTrace);
            c.require('(', 2046);
            c.expr();  // the trace setting is read by nothing
            c.expect(')');
            return 0;
        });
    case builtin::kTrim: return guarded(fc::kTrim, [&] { return callTrim(in); });
    case builtin::kUpper: return guarded(fc::kUpperLower, [&] { return callUpperLower(in, true); });
    case builtin::kVal: return guarded(fc::kVal, [&] { return callVal(in); });
    case builtin::kGetvar:
        if (EngineVariables* vars = in.host().engineVariables())
            return guarded(fc::kGetvar, [&] { return callGetvar(in, *vars); });
        return std::nullopt;
    case builtin::kSetvar:
        if (EngineVariables* vars = in.host().engineVariables())
            return guarded(fc::kSetvar, [&] { return callSetvar(in, *vars); });
        return std::nullopt;
    default: break;
    }
    if (auto slot = userSlotOf(code)) {
        if (UserSlots* slots = in.host().userSlots()) return guarded(fc::kUsr, [&] { return callUsr(in, *slots, *slot); });
        return std::nullopt;
    }
    if (RecordHooks* records = in.host().records()) {
        switch (code) {
        case builtin::kGetfield: return guarded(fc::kGetfield, [&] { return callGetfield(in, *records); });
        case builtin::kPutfield: return guarded(fc::kPutfield, [&] { return callPutfield(in, *records); });
        case builtin::kCopyrecord: return guarded(fc::kCopyrecord, [&] { return callCopyrecord(in, *records); });
        case builtin::kRecordempty: return guarded(fc::kRecordempty, [&] { return callRecordempty(in, *records); });
        default: break;
        }
    }
    if (TableHooks* tables = in.host().tables()) {
        switch (code) {
        case builtin::kBinlookup: return guarded(fc::kBinlookup, [&] { return callBinlookup(in, *tables); });
        case builtin::kLookup: return guarded(fc::kLookup, [&] { return callLookup(in, *tables, 0); });
        case builtin::kRlookup: return guarded(fc::kLookup, [&] { return callLookup(in, *tables, 3); });
        case builtin::kIlookup: return guarded(fc::kLookup, [&] { return callIlookup(in, *tables); });
        case builtin::kUse: return guarded(fc::kUse, [&] { return callUse(in, *tables); });
        case builtin::kRead: return guarded(fc::kRead, [&] { return callRead(in, *tables); });
        default: break;
        }
    }
    EditRunHooks* run = in.host().editRun();
    if (run == nullptr) return std::nullopt;
    switch (code) {
    case builtin::kSetFlag: return guarded(fc::kSetFlag, [&] { return callSetFlag(in, *run); });
    case builtin::kClearAllFlags: return guarded(fc::kClearAllFlags, [&] { return callClearAllFlags(in, *run); });
    case builtin::kCheckFlag: return guarded(fc::kCheckFlag, [&] { return callCheckFlag(in, *run); });
    case builtin::kIncrementFlag:
        return guarded(fc::kErrorList, [&] { return processErrorList(in, *run, true, false, 0); });
    case builtin::kSaveErrorText:
        return guarded(fc::kErrorList, [&] { return processErrorList(in, *run, false, true, 0); });
    case builtin::kSetError:
        return guarded(fc::kErrorList, [&] { return processErrorList(in, *run, true, true, 0); });
    case builtin::kSaveWarningText:
        return guarded(fc::kErrorList, [&] { return processErrorList(in, *run, false, true, 2); });
    case builtin::kSetWarning:
        return guarded(fc::kErrorList, [&] { return processErrorList(in, *run, true, true, 2); });
    case builtin::kSaveText: return guarded(fc::kSaveText, [&] { return callSaveText(in, *run); });
    case builtin::kErrorMsg: return guarded(fc::kErrorMsg, [&] { return callErrorMsg(in, *run); });
    case builtin::kErrorText: return guarded(fc::kErrorText, [&] { return callErrorText(in, *run); });
    default: return std::nullopt;
    }
}

}  // namespace trelka::logic
