#include "platform/script/Operators.h"

#include "platform/script/VbError.h"

#include <cmath>
#include <limits>

namespace quendle::vb {

namespace {

// An arithmetic operand: its value and how wide its type is (0 Integer, 1 Long, 2 Double).
struct Num {
    bool null = false;
    int rank = 0;
    std::int64_t whole = 0;
    double real = 0;
    double value() const { return rank == 2 ? real : double(whole); }
};

Num toNum(const Variant& v)
{
    Num n;
    switch (v.type()) {
    case Variant::Type::Null: n.null = true; break;
    case Variant::Type::Empty: break;
    case Variant::Type::Boolean: n.whole = v.boolValue() ? -1 : 0; break;
    case Variant::Type::Integer: n.whole = v.longValue(); break;
    case Variant::Type::Long: n.rank = 1; n.whole = v.longValue(); break;
    case Variant::Type::Double: n.rank = 2; n.real = v.doubleValue(); break;
    case Variant::Type::String: {
        const auto d = parseNumber(v.stringValue());
        if (!d)
            raise(TypeMismatch);
        n.rank = 2;
        n.real = *d;
        break;
    }
    }
    return n;
}

Variant wholeOfRank(std::int64_t n, int rank)
{
    if (rank == 0 && n >= std::numeric_limits<std::int16_t>::min() && n <= std::numeric_limits<std::int16_t>::max())
        return Variant::integer(static_cast<std::int16_t>(n));
    if (rank <= 1 && n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<int>(n));
    return Variant(double(n));
}

Variant real(double d)
{
    if (!std::isfinite(d))
        raise(Overflow);
    return Variant(d);
}

enum class Arith { Add, Subtract, Multiply };

Variant arithmetic(Arith op, const Variant& a, const Variant& b)
{
    const Num x = toNum(a), y = toNum(b);
    if (x.null || y.null)
        return Variant::null();
    const int rank = std::max(x.rank, y.rank);
    if (rank < 2) {
        // Both whole and at most 32-bit: the exact result fits 64 bits.
        const std::int64_t r = op == Arith::Add ? x.whole + y.whole
                             : op == Arith::Subtract ? x.whole - y.whole
                                                     : x.whole * y.whole;
        return wholeOfRank(r, rank);
    }
    const double r = op == Arith::Add ? x.value() + y.value()
                   : op == Arith::Subtract ? x.value() - y.value()
                                           : x.value() * y.value();
    return real(r);
}

// Whole-number operands of \ and Mod: rounded to Long; the rank of Integer operands is kept.
struct WholePair {
    bool null = false;
    std::int64_t a = 0, b = 0;
    int rank = 0;
};

WholePair wholeOperands(const Variant& a, const Variant& b)
{
    const Num x = toNum(a), y = toNum(b);
    WholePair p;
    if (x.null || y.null) {
        p.null = true;
        return p;
    }
    const auto lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    p.a = x.rank == 2 ? roundToEven(x.real, lo, hi) : x.whole;
    p.b = y.rank == 2 ? roundToEven(y.real, lo, hi) : y.whole;
    p.rank = std::min(std::max(x.rank, y.rank), 1);
    if (p.b == 0)
        raise(DivisionByZero);
    return p;
}

struct Logic {
    bool null = false;
    bool boolean = false;
    std::int32_t bits = 0;
};

Logic toLogic(const Variant& v)
{
    Logic l;
    switch (v.type()) {
    case Variant::Type::Null: l.null = true; break;
    case Variant::Type::Empty: break;
    case Variant::Type::Boolean: l.boolean = true; l.bits = v.boolValue() ? -1 : 0; break;
    case Variant::Type::Integer:
    case Variant::Type::Long: l.bits = v.longValue(); break;
    case Variant::Type::Double: l.bits = clng(v); break;
    case Variant::Type::String: {
        const QString t = trim(v.stringValue());
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            l.boolean = true;
            l.bits = -1;
        } else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            l.boolean = true;
        } else {
            l.bits = clng(v);
        }
        break;
    }
    }
    return l;
}

Variant logicResult(std::int32_t bits, bool boolean)
{
    return boolean ? Variant(bits != 0) : wholeOfRank(bits, 0);
}

} // namespace

Variant wholeNumber(std::int64_t n)
{
    return wholeOfRank(n, 0);
}

Variant add(const Variant& a, const Variant& b)
{
    if (a.isString() && b.isString())
        return Variant(a.stringValue() + b.stringValue());
    if (a.isString() && b.isEmpty())
        return a;
    if (b.isString() && a.isEmpty())
        return b;
    return arithmetic(Arith::Add, a, b);
}

Variant subtract(const Variant& a, const Variant& b)
{
    return arithmetic(Arith::Subtract, a, b);
}

Variant multiply(const Variant& a, const Variant& b)
{
    return arithmetic(Arith::Multiply, a, b);
}

Variant divide(const Variant& a, const Variant& b)
{
    const Num x = toNum(a), y = toNum(b);
    if (x.null || y.null)
        return Variant::null();
    if (y.value() == 0)
        raise(x.value() == 0 ? Overflow : DivisionByZero);
    return real(x.value() / y.value());
}

Variant intDivide(const Variant& a, const Variant& b)
{
    const WholePair p = wholeOperands(a, b);
    if (p.null)
        return Variant::null();
    return wholeOfRank(p.a / p.b, p.rank);
}

Variant modulo(const Variant& a, const Variant& b)
{
    const WholePair p = wholeOperands(a, b);
    if (p.null)
        return Variant::null();
    return wholeOfRank(p.a % p.b, p.rank);
}

Variant power(const Variant& a, const Variant& b)
{
    const Num x = toNum(a), y = toNum(b);
    if (x.null || y.null)
        return Variant::null();
    const double base = x.value(), exponent = y.value();
    if ((base < 0 && exponent != std::floor(exponent)) || (base == 0 && exponent < 0))
        raise(InvalidProcedureCall);
    return real(std::pow(base, exponent));
}

Variant negate(const Variant& a)
{
    if (a.isNull())
        return a;
    const Num x = toNum(a);
    if (x.rank == 2)
        return real(-x.real);
    return wholeOfRank(-x.whole, x.rank);
}

Variant concat(const Variant& a, const Variant& b)
{
    if (a.isNull() && b.isNull())
        return Variant::null();
    return Variant(textOf(a) + textOf(b));
}

Variant compareOp(Comparison op, const Variant& a, const Variant& b, CompareMode mode, MixedCompare mixed)
{
    const auto c = compare(a, b, mode, mixed);
    if (!c)
        return Variant::null();
    switch (op) {
    case Comparison::Equal: return Variant(*c == 0);
    case Comparison::NotEqual: return Variant(*c != 0);
    case Comparison::Less: return Variant(*c < 0);
    case Comparison::LessOrEqual: return Variant(*c <= 0);
    case Comparison::Greater: return Variant(*c > 0);
    case Comparison::GreaterOrEqual: return Variant(*c >= 0);
    }
    return Variant::null();
}

Variant logicalNot(const Variant& a)
{
    const Logic x = toLogic(a);
    if (x.null)
        return Variant::null();
    return logicResult(~x.bits, x.boolean);
}

Variant logicalAnd(const Variant& a, const Variant& b)
{
    const Logic x = toLogic(a), y = toLogic(b);
    if (x.null && y.null)
        return Variant::null();
    if (x.null || y.null) {
        const Logic& known = x.null ? y : x;
        return known.bits == 0 ? logicResult(0, known.boolean) : Variant::null();
    }
    return logicResult(x.bits & y.bits, x.boolean && y.boolean);
}

Variant logicalOr(const Variant& a, const Variant& b)
{
    const Logic x = toLogic(a), y = toLogic(b);
    if (x.null && y.null)
        return Variant::null();
    if (x.null || y.null) {
        const Logic& known = x.null ? y : x;
        return known.bits == -1 ? logicResult(-1, known.boolean) : Variant::null();
    }
    return logicResult(x.bits | y.bits, x.boolean && y.boolean);
}

Variant logicalXor(const Variant& a, const Variant& b)
{
    const Logic x = toLogic(a), y = toLogic(b);
    if (x.null || y.null)
        return Variant::null();
    return logicResult(x.bits ^ y.bits, x.boolean && y.boolean);
}

Variant logicalEqv(const Variant& a, const Variant& b)
{
    const Logic x = toLogic(a), y = toLogic(b);
    if (x.null || y.null)
        return Variant::null();
    return logicResult(~(x.bits ^ y.bits), x.boolean && y.boolean);
}

Variant logicalImp(const Variant& a, const Variant& b)
{
    const Logic x = toLogic(a), y = toLogic(b);
    if (x.null && y.null)
        return Variant::null();
    if (x.null) // Null Imp y: known only when y is all ones
        return y.bits == -1 ? logicResult(-1, y.boolean) : Variant::null();
    if (y.null) // x Imp Null: known only when x is all zeros
        return x.bits == 0 ? logicResult(-1, x.boolean) : Variant::null();
    return logicResult(~x.bits | y.bits, x.boolean && y.boolean);
}

} // namespace quendle::vb
