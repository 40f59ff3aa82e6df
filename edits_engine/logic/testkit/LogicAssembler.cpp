#include "edits_engine/logic/testkit/LogicAssembler.h"

#include "edits_engine/logic/BuiltinTable.h"

#include <cctype>
#include <cstdio>
#include <map>

namespace trelka::logic::testkit {

namespace {

enum class Kind { Ident, Number, String, Char, Field, Op, End };

struct SrcTok {
    Kind kind = Kind::End;
    std::string text;  // identifier, digits, literal bytes, operator, field digits (with sign)
    int newlines = 0;
    int line = 1;
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw AssembleError("line " + std::to_string(line) + ": " + what);
}

char unescape(std::string_view src, size_t& i, int line) {
    char c = src[i++];
    if (c != '\\') return c;
    if (i >= src.size()) fail(line, "bad escape");
    char e = src[i++];
    switch (e) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '0': return '\0';
    case 'x': {
        if (i + 2 > src.size()) fail(line, "bad \\x escape");
        int v = std::stoi(std::string(src.substr(i, 2)), nullptr, 16);
        i += 2;
        return static_cast<char>(v);
    }
    default: return e;
    }
}

std::vector<SrcTok> lex(std::string_view src) {
    std::vector<SrcTok> out;
    int newlines = 0;
    int line = 1;
    size_t i = 0;
    auto push = [&](Kind k, std::string text) {
        out.push_back({k, std::move(text), newlines, line});
        newlines = 0;
    };
    while (i < src.size()) {
        char c = src[i];
        if (c == '\n') { ++newlines; ++line; ++i; continue; }
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            size_t end = src.find("*/", i + 2);
            if (end == std::string_view::npos) fail(line, "unterminated comment");
            for (size_t k = i; k < end; ++k) if (src[k] == '\n') { ++newlines; ++line; }
            i = end + 2;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t s = i;
            while (i < src.size() && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_')) ++i;
            push(Kind::Ident, std::string(src.substr(s, i - s)));
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t s = i;
            while (i < src.size() && std::isdigit(static_cast<unsigned char>(src[i]))) ++i;
            push(Kind::Number, std::string(src.substr(s, i - s)));
            continue;
        }
        if (c == '"') {
            ++i;
            std::string text;
            while (i < src.size() && src[i] != '"') text.push_back(unescape(src, i, line));
            if (i >= src.size()) fail(line, "unterminated string");
            ++i;
            push(Kind::String, std::move(text));
            continue;
        }
        if (c == '\'') {
            ++i;
            if (i >= src.size()) fail(line, "bad character literal");
            std::string text(1, unescape(src, i, line));
            if (i >= src.size() || src[i] != '\'') fail(line, "bad character literal");
            ++i;
            push(Kind::Char, std::move(text));
            continue;
        }
        if (c == '#') {
            size_t s = ++i;
            if (i < src.size() && src[i] == '-') ++i;
            while (i < src.size() && std::isdigit(static_cast<unsigned char>(src[i]))) ++i;
            push(Kind::Field, std::string(src.substr(s, i - s)));
            continue;
        }
        static const char* const kTwo[] = {"==", ">=", "<=", "!=", "&&", "||"};
        bool two = false;
        for (const char* op : kTwo) {
            if (src.substr(i, 2) == op) {
                push(Kind::Op, op);
                i += 2;
                two = true;
                break;
            }
        }
        if (two) continue;
        if (std::string_view("!%()*+,-./:;<=>[]{}").find(c) != std::string_view::npos) {
            push(Kind::Op, std::string(1, c));
            ++i;
            continue;
        }
        fail(line, std::string("unexpected character '") + c + "'");
    }
    out.push_back({Kind::End, "", newlines, line});
    return out;
}

class Assembler {
public:
    explicit Assembler(std::vector<SrcTok> toks) : toks_(std::move(toks)) {}

    std::vector<uint8_t> run() {
        collectFunctions();
        std::vector<uint8_t> body;
        std::vector<uint8_t> defs;
        std::vector<size_t> defOffsets(functions_.size());
        size_t next = 0;
        while (peek().kind != Kind::End) {
            if (isFunctionDefinition(i_)) {
                out_ = &defs;
                functionDefinition(defOffsets, next++);
            } else {
                out_ = &body;
                statement();
            }
        }
        // Line breaks before the end of the source stay at the end of the body.
        out_ = &body;
        writeNewlines(toks_[i_]);

        std::vector<uint8_t> logic;
        size_t n = functions_.size();
        if (n == 0 && body.empty() && defs.empty()) {
            logic.push_back(0x40);
            logic.push_back(0);
            return logic;
        }
        logic.push_back(static_cast<uint8_t>(0x40 + n));
        size_t headLen = 1 + 5 * n;
        for (size_t k = 0; k < n; ++k) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%05zu", headLen + body.size() + defOffsets[k]);
            logic.insert(logic.end(), digits, digits + 5);
        }
        logic.insert(logic.end(), body.begin(), body.end());
        logic.insert(logic.end(), defs.begin(), defs.end());
        logic.push_back(0);
        return logic;
    }

private:
    const SrcTok& peek(size_t ahead = 0) const {
        size_t k = std::min(i_ + ahead, toks_.size() - 1);
        return toks_[k];
    }
    bool isOp(const SrcTok& t, std::string_view op) const { return t.kind == Kind::Op && t.text == op; }
    bool isWord(const SrcTok& t, std::string_view w) const { return t.kind == Kind::Ident && t.text == w; }
    SrcTok& take() {
        SrcTok& t = toks_[i_];
        if (t.kind == Kind::End) fail(t.line, "unexpected end of logic");
        ++i_;
        return t;
    }

    bool isFunctionDefinition(size_t k) const {
        if (k + 2 >= toks_.size()) return false;
        return (isWord(toks_[k], "int") || isWord(toks_[k], "char")) && toks_[k + 1].kind == Kind::Ident &&
               isOp(toks_[k + 2], "(") && depth0_[k];
    }

    void collectFunctions() {
        depth0_.assign(toks_.size(), false);
        int depth = 0;
        for (size_t k = 0; k < toks_.size(); ++k) {
            depth0_[k] = depth == 0;
            if (isOp(toks_[k], "{")) ++depth;
            if (isOp(toks_[k], "}")) --depth;
        }
        for (size_t k = 0; k < toks_.size(); ++k) {
            if (isFunctionDefinition(k)) {
                const std::string& name = toks_[k + 1].text;
                if (functions_.count(name)) fail(toks_[k].line, "function defined twice: " + name);
                if (functions_.size() >= 26) fail(toks_[k].line, "more than 26 functions");
                auto letter = static_cast<char>('A' + functions_.size());
                functions_[name] = letter;
            }
        }
    }

    void put(uint8_t b) { out_->push_back(b); }
    void put(std::string_view s) { out_->insert(out_->end(), s.begin(), s.end()); }
    void writeNewlines(SrcTok& t) {
        for (int k = 0; k < t.newlines; ++k) put(0x0A);
        t.newlines = 0;
    }
    void putCounted(uint8_t code, const std::string& text, int line) {
        if (text.size() > 99) fail(line, "literal longer than 99 bytes");
        char len[4];
        std::snprintf(len, sizeof len, "%02zu", text.size());
        put(code);
        put(std::string_view(len, 2));
        put(text);
    }

    // Emits one source token in expression context.
    void emitToken() {
        SrcTok& t = take();
        writeNewlines(t);
        switch (t.kind) {
        case Kind::Number: putCounted('U', t.text, t.line); return;
        case Kind::String: putCounted('"', t.text, t.line); return;
        case Kind::Char: put('\''); put(static_cast<uint8_t>(t.text[0])); return;
        case Kind::Field: put('#'); put(t.text); return;
        case Kind::Op: {
            static const std::map<std::string, char> kOps{{"==", 'E'}, {">=", 'G'}, {"<=", 'K'},
                                                          {"!=", 'J'}, {"&&", '&'}, {"||", '|'}};
            auto it = kOps.find(t.text);
            put(static_cast<uint8_t>(it != kOps.end() ? it->second : t.text[0]));
            return;
        }
        case Kind::Ident: {
            static const std::map<std::string, char> kWords{
                {"fail", 'Q'}, {"pass", 'R'}, {"dt_max", 'S'}, {"dt_exact", 'T'}, {"dt_today", 'O'},
                {"dt_unknown", 'P'}, {"mod", '%'}, {"return", 'D'}, {"char", 'H'}, {"int", 'I'}};
            if (auto it = kWords.find(t.text); it != kWords.end()) { put(static_cast<uint8_t>(it->second)); return; }
            if (auto code = builtinCode(t.text)) {
                put('M');
                put(static_cast<uint8_t>('A' + *code));
                return;
            }
            if (auto it = functions_.find(t.text); it != functions_.end()) {
                put('m');
                put(static_cast<uint8_t>(it->second));
                return;
            }
            static const char* const kFlow[] = {"if", "else", "while", "for", "do"};
            for (const char* w : kFlow)
                if (t.text == w) fail(t.line, "keyword '" + t.text + "' inside an expression");
            putCounted('N', t.text, t.line);
            return;
        }
        case Kind::End: fail(t.line, "unexpected end of logic");
        }
    }

    // Emits tokens up to and including the ';' that ends a statement.
    void emitUntilSemicolon() {
        int depth = 0;
        for (;;) {
            const SrcTok& t = peek();
            if (t.kind == Kind::End) fail(t.line, "';' expected");
            if (isOp(t, "(") || isOp(t, "[")) ++depth;
            if (isOp(t, ")") || isOp(t, "]")) --depth;
            bool end = depth <= 0 && isOp(t, ";");
            emitToken();
            if (end) return;
        }
    }

    // Emits "(" ... ")" with balanced parentheses.
    void emitParenGroup() {
        if (!isOp(peek(), "(")) fail(peek().line, "'(' expected");
        int depth = 0;
        for (;;) {
            const SrcTok& t = peek();
            if (t.kind == Kind::End) fail(t.line, "')' expected");
            if (isOp(t, "(")) ++depth;
            bool close = isOp(t, ")") && --depth == 0;
            emitToken();
            if (close) return;
        }
    }

    size_t emitFlow(char code) {
        SrcTok& t = take();
        writeNewlines(t);
        put(static_cast<uint8_t>(code));
        size_t at = out_->size();
        put("0000");
        return at;
    }
    void patch(size_t at, size_t from, int line) {
        size_t len = out_->size() - from;
        if (len > 9999) fail(line, "statement longer than 9999 bytes");
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04zu", len);
        for (size_t k = 0; k < 4; ++k) (*out_)[at + k] = static_cast<uint8_t>(digits[k]);
    }

    void statement() {
        SrcTok& t = toks_[i_];
        int line = t.line;
        if (t.kind == Kind::End) fail(line, "statement expected");
        if (isOp(t, "{")) {
            emitToken();
            while (!isOp(peek(), "}")) {
                if (peek().kind == Kind::End) fail(line, "'}' expected");
                statement();
            }
            emitToken();
        } else if (isWord(t, "if")) {
            size_t at = emitFlow('F');
            emitParenGroup();
            size_t origin = out_->size();
            statement();
            patch(at, origin, line);
            if (isWord(peek(), "else")) {
                size_t atElse = emitFlow('A');
                size_t originElse = out_->size();
                statement();
                patch(atElse, originElse, line);
            }
        } else if (isWord(t, "while")) {
            size_t at = emitFlow('B');
            emitParenGroup();
            writeNewlines(toks_[i_]);  // the skip counts from the body's first token
            size_t origin = out_->size();
            statement();
            patch(at, origin, line);
        } else if (isWord(t, "do")) {
            size_t at = emitFlow('L');
            size_t origin = out_->size();
            statement();
            patch(at, origin, line);
            if (!isWord(peek(), "while")) fail(peek().line, "'while' expected after do");
            emitFlow('B');
            emitParenGroup();
            if (!isOp(peek(), ";")) fail(peek().line, "';' expected");
            emitToken();
        } else if (isWord(t, "for")) {
            size_t at = emitFlow('C');
            emitParenGroup();
            size_t origin = out_->size();
            statement();
            patch(at, origin, line);
        } else if (isWord(t, "else")) {
            fail(line, "'else' without 'if'");
        } else {
            emitUntilSemicolon();
        }
    }

    void functionDefinition(std::vector<size_t>& offsets, size_t index) {
        SrcTok& type = take();
        writeNewlines(type);
        SrcTok& name = take();
        writeNewlines(name);
        put('n');
        put(static_cast<uint8_t>(functions_.at(name.text)));
        offsets[index] = out_->size();
        emitToken();  // (
        while (!isOp(peek(), ")")) {
            const SrcTok& t = peek();
            if (t.kind == Kind::End) fail(t.line, "')' expected");
            if (isOp(t, "*") || isOp(t, "[")) fail(t.line, "parameters are plain int or char");
            emitToken();
        }
        emitToken();  // )
        if (!isOp(peek(), "{")) fail(peek().line, "function body must be a block");
        statement();
    }

    std::vector<SrcTok> toks_;
    std::vector<bool> depth0_;
    std::map<std::string, char> functions_;
    size_t i_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
};

}  // namespace

std::vector<uint8_t> assembleLogic(std::string_view source) {
    return Assembler(lex(source)).run();
}

std::string assembleLogicText(std::string_view source) {
    auto bytes = assembleLogic(source);
    return std::string(bytes.begin(), bytes.end());
}

std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x0A) out += "\\n";
        else if (c == 0) out += "\\0";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace trelka::logic::testkit
