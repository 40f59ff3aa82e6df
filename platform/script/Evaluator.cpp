#include "platform/script/Evaluator.h"

#include "platform/script/Operators.h"
#include "platform/script/VbError.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace quendle::script {

namespace {

using vb::CompareMode;

// ---- Tokens -------------------------------------------------------------------------------

enum class Tok {
    End, Number, String, Name, LParen, RParen, Comma,
    Caret, Star, Slash, Backslash, Plus, Minus, Amp,
    Eq, Ne, Lt, Le, Gt, Ge,
    KwTrue, KwFalse, KwNull, KwEmpty, KwNot, KwAnd, KwOr, KwXor, KwEqv, KwImp, KwMod,
};

struct Token {
    Tok kind = Tok::End;
    Variant value; // literal value of a Number or String
    QString text;  // a Name as written
};

[[noreturn]] void syntax(int number = vb::SyntaxError)
{
    vb::raise(number);
}

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::vector<Token> tokenize(const QString& s)
{
    static const std::pair<const char*, Tok> keywords[] = {
        {"TRUE", Tok::KwTrue}, {"FALSE", Tok::KwFalse}, {"NULL", Tok::KwNull}, {"EMPTY", Tok::KwEmpty},
        {"NOT", Tok::KwNot},   {"AND", Tok::KwAnd},     {"OR", Tok::KwOr},     {"XOR", Tok::KwXor},
        {"EQV", Tok::KwEqv},   {"IMP", Tok::KwImp},     {"MOD", Tok::KwMod},
    };
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        Token t;
        if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(s[i + 1]))) {
            const qsizetype start = i;
            bool fraction = false;
            while (i < n && isDigit(s[i]))
                ++i;
            if (i < n && s[i] == QLatin1Char('.')) {
                fraction = true;
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j >= n || !isDigit(s[j]))
                    syntax();
                while (j < n && isDigit(s[j]))
                    ++j;
                i = j;
                fraction = true;
            }
            if (i < n && (isLetter(s[i]) || s[i] == QLatin1Char('_')))
                syntax(); // "12abc"
            bool ok = false;
            const QString digits = s.mid(start, i - start);
            const double d = digits.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                syntax();
            t.kind = Tok::Number;
            // Whole literals are Integer or Long when they fit, as VBScript types them.
            t.value = !fraction && d <= 2147483647.0 ? vb::wholeNumber(static_cast<std::int64_t>(d)) : Variant(d);
        } else if (c == QLatin1Char('"')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    syntax(vb::UnterminatedString);
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                        text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            t.kind = Tok::String;
            t.value = Variant(text);
        } else if (isLetter(c)) {
            const qsizetype start = i;
            while (i < n && (isLetter(s[i]) || isDigit(s[i]) || s[i] == QLatin1Char('_')))
                ++i;
            t.text = s.mid(start, i - start);
            t.kind = Tok::Name;
            const QString upper = t.text.toUpper();
            for (const auto& [word, kind] : keywords)
                if (upper == QLatin1String(word))
                    t.kind = kind;
        } else {
            ++i;
            switch (c.unicode()) {
            case '(': t.kind = Tok::LParen; break;
            case ')': t.kind = Tok::RParen; break;
            case ',': t.kind = Tok::Comma; break;
            case '^': t.kind = Tok::Caret; break;
            case '*': t.kind = Tok::Star; break;
            case '/': t.kind = Tok::Slash; break;
            case '\\': t.kind = Tok::Backslash; break;
            case '+': t.kind = Tok::Plus; break;
            case '-': t.kind = Tok::Minus; break;
            case '&': t.kind = Tok::Amp; break;
            case '=': t.kind = Tok::Eq; break;
            case '<':
                if (i < n && s[i] == QLatin1Char('>')) {
                    t.kind = Tok::Ne;
                    ++i;
                } else if (i < n && s[i] == QLatin1Char('=')) {
                    t.kind = Tok::Le;
                    ++i;
                } else {
                    t.kind = Tok::Lt;
                }
                break;
            case '>':
                if (i < n && s[i] == QLatin1Char('=')) {
                    t.kind = Tok::Ge;
                    ++i;
                } else {
                    t.kind = Tok::Gt;
                }
                break;
            default: syntax(vb::InvalidCharacter);
            }
        }
        out.push_back(std::move(t));
    }
    out.push_back(Token{});
    return out;
}

// ---- Syntax tree ------------------------------------------------------------------------------

struct Node;
using NodePtr = std::unique_ptr<Node>;

enum class Op {
    Literal, Name, Call, Negate, Not,
    Chain, // first operand, then (operator, operand) pairs, evaluated left to right
};

struct Node {
    Op op = Op::Literal;
    Variant value;
    QString name;
    std::vector<Tok> ops;       // Chain: the operator before each operand after the first
    std::vector<NodePtr> kids;  // operands or arguments
};

NodePtr makeNode(Op op)
{
    auto n = std::make_unique<Node>();
    n->op = op;
    return n;
}

class Parser {
public:
    Parser(std::vector<Token> tokens, int maxDepth) : m_t(std::move(tokens)), m_maxDepth(maxDepth) {}

    NodePtr parseAll()
    {
        NodePtr n = expression();
        if (peek() == Tok::RParen)
            syntax();
        if (peek() != Tok::End)
            syntax();
        return n;
    }

private:
    // Counts one level of nesting for as long as it lives.
    struct Depth {
        explicit Depth(Parser& p) : p(p)
        {
            if (++p.m_depth > p.m_maxDepth)
                vb::raise(vb::ExpressionTooComplex);
        }
        ~Depth() { --p.m_depth; }
        Parser& p;
    };

    Tok peek() const { return m_t[m_pos].kind; }
    const Token& take() { return m_t[m_pos++]; }
    bool accept(Tok k)
    {
        if (peek() != k)
            return false;
        ++m_pos;
        return true;
    }

    // One left-associative level: next (op next)*.
    template <typename Next>
    NodePtr chain(std::initializer_list<Tok> ops, Next next)
    {
        NodePtr first = (this->*next)();
        NodePtr c;
        for (;;) {
            const Tok k = peek();
            if (std::find(ops.begin(), ops.end(), k) == ops.end())
                break;
            ++m_pos;
            if (!c) {
                c = makeNode(Op::Chain);
                c->kids.push_back(std::move(first));
            }
            c->ops.push_back(k);
            c->kids.push_back((this->*next)());
        }
        return c ? std::move(c) : std::move(first);
    }

    NodePtr expression()
    {
        Depth d(*this);
        return chain({Tok::KwImp}, &Parser::eqvLevel);
    }
    NodePtr eqvLevel() { return chain({Tok::KwEqv}, &Parser::xorLevel); }
    NodePtr xorLevel() { return chain({Tok::KwXor}, &Parser::orLevel); }
    NodePtr orLevel() { return chain({Tok::KwOr}, &Parser::andLevel); }
    NodePtr andLevel() { return chain({Tok::KwAnd}, &Parser::notLevel); }
    NodePtr notLevel()
    {
        if (accept(Tok::KwNot)) {
            Depth d(*this);
            auto n = makeNode(Op::Not);
            n->kids.push_back(notLevel());
            return n;
        }
        return comparison();
    }
    NodePtr comparison()
    {
        return chain({Tok::Eq, Tok::Ne, Tok::Lt, Tok::Le, Tok::Gt, Tok::Ge}, &Parser::concatLevel);
    }
    NodePtr concatLevel() { return chain({Tok::Amp}, &Parser::addLevel); }
    NodePtr addLevel() { return chain({Tok::Plus, Tok::Minus}, &Parser::modLevel); }
    NodePtr modLevel() { return chain({Tok::KwMod}, &Parser::intDivLevel); }
    NodePtr intDivLevel() { return chain({Tok::Backslash}, &Parser::mulLevel); }
    NodePtr mulLevel() { return chain({Tok::Star, Tok::Slash}, &Parser::unary); }
    NodePtr unary()
    {
        // Unary minus binds looser than ^: -2^2 is -4.
        if (peek() == Tok::Minus || peek() == Tok::Plus) {
            const bool minus = take().kind == Tok::Minus;
            Depth d(*this);
            NodePtr operand = unary();
            if (!minus)
                return operand;
            auto n = makeNode(Op::Negate);
            n->kids.push_back(std::move(operand));
            return n;
        }
        return powLevel();
    }
    NodePtr powLevel() { return chain({Tok::Caret}, &Parser::powOperand); }
    NodePtr powOperand()
    {
        // An exponent may carry its own sign: 2 ^ -1.
        if (peek() == Tok::Minus || peek() == Tok::Plus) {
            const bool minus = take().kind == Tok::Minus;
            Depth d(*this);
            NodePtr operand = powOperand();
            if (!minus)
                return operand;
            auto n = makeNode(Op::Negate);
            n->kids.push_back(std::move(operand));
            return n;
        }
        return primary();
    }
    NodePtr primary()
    {
        const Token& t = take();
        auto literal = [](Variant v) {
            auto n = makeNode(Op::Literal);
            n->value = std::move(v);
            return n;
        };
        switch (t.kind) {
        case Tok::Number:
        case Tok::String: return literal(t.value);
        case Tok::KwTrue: return literal(Variant(true));
        case Tok::KwFalse: return literal(Variant(false));
        case Tok::KwNull: return literal(Variant::null());
        case Tok::KwEmpty: return literal(Variant());
        case Tok::KwNot: {
            // Not in operand position, as in 1 = Not 0.
            --m_pos;
            return notLevel();
        }
        case Tok::LParen: {
            NodePtr inner = expression();
            if (!accept(Tok::RParen))
                syntax(vb::ExpectedCloseParen);
            return inner;
        }
        case Tok::Name: {
            if (!accept(Tok::LParen)) {
                auto n = makeNode(Op::Name);
                n->name = t.text;
                return n;
            }
            auto n = makeNode(Op::Call);
            n->name = t.text;
            if (!accept(Tok::RParen)) {
                do {
                    n->kids.push_back(expression());
                } while (accept(Tok::Comma));
                if (!accept(Tok::RParen))
                    syntax(vb::ExpectedCloseParen);
            }
            return n;
        }
        default: syntax();
        }
    }

    std::vector<Token> m_t;
    qsizetype m_pos = 0;
    int m_depth = 0;
    int m_maxDepth;
};

// ---- Functions ----------------------------------------------------------------------------------

using Args = std::vector<Variant>;

struct Function {
    const char* name;
    int minArgs;
    int maxArgs;
    std::function<Variant(const Args&)> call;
};

bool anyNull(const Args& a, std::initializer_list<size_t> which)
{
    for (size_t i : which)
        if (i < a.size() && a[i].isNull())
            return true;
    return false;
}

Variant textFunction(const Args& a, QString (*f)(const QString&))
{
    if (a[0].isNull())
        return a[0];
    return Variant(f(vb::cstr(a[0])));
}

const std::vector<Function>& functions()
{
    static const std::vector<Function> table = {
        {"MID", 2, 3,
         [](const Args& a) {
             const std::int32_t start = vb::clng(a[1]); // a Null start raises 94 even for a Null text
             const std::int32_t length = a.size() > 2 ? vb::clng(a[2]) : -1;
             if (a[0].isNull())
                 return Variant::null();
             const QString s = vb::cstr(a[0]);
             return Variant(length < 0 && a.size() == 2 ? vb::mid(s, start) : vb::mid(s, start, length));
         }},
        {"LEFT", 2, 2,
         [](const Args& a) {
             const std::int32_t n = vb::clng(a[1]);
             return a[0].isNull() ? Variant::null() : Variant(vb::left(vb::cstr(a[0]), n));
         }},
        {"RIGHT", 2, 2,
         [](const Args& a) {
             const std::int32_t n = vb::clng(a[1]);
             return a[0].isNull() ? Variant::null() : Variant(vb::right(vb::cstr(a[0]), n));
         }},
        {"LEN", 1, 1,
         [](const Args& a) {
             return a[0].isNull() ? Variant::null() : Variant(static_cast<int>(vb::cstr(a[0]).size()));
         }},
        {"TRIM", 1, 1, [](const Args& a) { return textFunction(a, vb::trim); }},
        {"LTRIM", 1, 1, [](const Args& a) { return textFunction(a, vb::ltrim); }},
        {"RTRIM", 1, 1, [](const Args& a) { return textFunction(a, vb::rtrim); }},
        {"UCASE", 1, 1, [](const Args& a) { return textFunction(a, vb::ucase); }},
        {"LCASE", 1, 1, [](const Args& a) { return textFunction(a, vb::lcase); }},
        {"INSTR", 2, 4,
         [](const Args& a) {
             // InStr(s, find) or InStr(start, s, find[, compare]).
             const bool withStart = a.size() >= 3;
             const std::int32_t start = withStart ? vb::clng(a[0]) : 1;
             const size_t si = withStart ? 1 : 0;
             const CompareMode mode = a.size() == 4 && vb::clng(a[3]) == 1 ? CompareMode::Text : CompareMode::Binary;
             if (anyNull(a, {si, si + 1}))
                 return Variant::null();
             return Variant(vb::instr(start, vb::cstr(a[si]), vb::cstr(a[si + 1]), mode));
         }},
        {"CINT", 1, 1, [](const Args& a) { return vb::cintVariant(a[0]); }},
        {"CLNG", 1, 1, [](const Args& a) { return Variant(static_cast<int>(vb::clng(a[0]))); }},
        {"CDBL", 1, 1, [](const Args& a) { return Variant(vb::cdbl(a[0])); }},
        {"CSTR", 1, 1, [](const Args& a) { return Variant(vb::cstr(a[0])); }},
        {"CBOOL", 1, 1, [](const Args& a) { return Variant(vb::cbool(a[0])); }},
        {"ISNUMERIC", 1, 1, [](const Args& a) { return Variant(vb::isNumeric(a[0])); }},
        {"ISNULL", 1, 1, [](const Args& a) { return Variant(a[0].isNull()); }},
        {"ISEMPTY", 1, 1, [](const Args& a) { return Variant(a[0].isEmpty()); }},
    };
    return table;
}

const Function* findFunction(const QString& name)
{
    const QString upper = name.toUpper();
    for (const Function& f : functions())
        if (upper == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// ---- Evaluation -------------------------------------------------------------------------------

// A quoted number against a number literal compares numerically ("04" = 4), as VBScript
// converts a text compared with a literal; other texts sort above numbers without an error.
constexpr vb::MixedCompare kMixed = vb::MixedCompare::NumericText;

Variant apply(Tok op, const Variant& a, const Variant& b)
{
    using vb::Comparison;
    switch (op) {
    case Tok::Caret: return vb::power(a, b);
    case Tok::Star: return vb::multiply(a, b);
    case Tok::Slash: return vb::divide(a, b);
    case Tok::Backslash: return vb::intDivide(a, b);
    case Tok::KwMod: return vb::modulo(a, b);
    case Tok::Plus: return vb::add(a, b);
    case Tok::Minus: return vb::subtract(a, b);
    case Tok::Amp: return vb::concat(a, b);
    case Tok::Eq: return vb::compareOp(Comparison::Equal, a, b, CompareMode::Binary, kMixed);
    case Tok::Ne: return vb::compareOp(Comparison::NotEqual, a, b, CompareMode::Binary, kMixed);
    case Tok::Lt: return vb::compareOp(Comparison::Less, a, b, CompareMode::Binary, kMixed);
    case Tok::Le: return vb::compareOp(Comparison::LessOrEqual, a, b, CompareMode::Binary, kMixed);
    case Tok::Gt: return vb::compareOp(Comparison::Greater, a, b, CompareMode::Binary, kMixed);
    case Tok::Ge: return vb::compareOp(Comparison::GreaterOrEqual, a, b, CompareMode::Binary, kMixed);
    case Tok::KwAnd: return vb::logicalAnd(a, b);
    case Tok::KwOr: return vb::logicalOr(a, b);
    case Tok::KwXor: return vb::logicalXor(a, b);
    case Tok::KwEqv: return vb::logicalEqv(a, b);
    case Tok::KwImp: return vb::logicalImp(a, b);
    default: syntax();
    }
}

Variant evaluate(const Node& n)
{
    switch (n.op) {
    case Op::Literal: return n.value;
    case Op::Name: {
        // A function named without parentheses is called with no arguments.
        if (const Function* f = findFunction(n.name)) {
            if (f->minArgs > 0)
                vb::raise(vb::WrongNumberOfArguments);
            return f->call({});
        }
        return Variant(); // an undeclared variable
    }
    case Op::Call: {
        const Function* f = findFunction(n.name);
        if (!f)
            throw AppError(vb::TypeMismatch, {}, vb::errorText(vb::TypeMismatch) + QStringLiteral(": '") + n.name
                                                     + QLatin1Char('\''));
        const int count = static_cast<int>(n.kids.size());
        if (count < f->minArgs || count > f->maxArgs)
            vb::raise(vb::WrongNumberOfArguments);
        Args args;
        args.reserve(n.kids.size());
        for (const NodePtr& k : n.kids)
            args.push_back(evaluate(*k));
        return f->call(args);
    }
    case Op::Negate: return vb::negate(evaluate(*n.kids[0]));
    case Op::Not: return vb::logicalNot(evaluate(*n.kids[0]));
    case Op::Chain: {
        Variant acc = evaluate(*n.kids[0]);
        for (size_t i = 0; i < n.ops.size(); ++i)
            acc = apply(n.ops[i], acc, evaluate(*n.kids[i + 1]));
        return acc;
    }
    }
    return {};
}

} // namespace

Variant Evaluator::eval(const QString& expression) const
{
    try {
        if (expression.size() > m_limits.maxLength)
            vb::raise(vb::ExpressionTooComplex);
        if (vb::trim(expression).trimmed().isEmpty())
            return Variant();
        Parser parser(tokenize(expression), m_limits.maxDepth);
        const NodePtr tree = parser.parseAll();
        return evaluate(*tree);
    } catch (const AppError& e) {
        if (!e.source().isEmpty())
            throw;
        throw AppError(e.number(), QString::fromLatin1(kSource), e.description(), e.helpFile(), e.helpContext());
    }
}

bool Evaluator::truth(const Variant& result)
{
    if (result.isNull() || result.isEmpty())
        return false;
    try {
        return vb::cbool(result);
    } catch (const AppError& e) {
        throw AppError(e.number(), QString::fromLatin1(kSource), e.description());
    }
}

} // namespace quendle::script
