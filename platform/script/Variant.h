#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace quendle {

// A value as the VB family holds it: Empty, Null, Boolean, Integer (16-bit), Long (32-bit),
// Double or String. Empty, Null and "" are three different values. The conversions and
// comparisons that give it meaning are the functions of namespace vb below.
class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Long, Double, String };

    Variant() = default;
    Variant(bool b) : m_type(Type::Boolean), m_bool(b) {}
    Variant(int n) : m_type(Type::Long), m_long(n) {}
    Variant(double d) : m_type(Type::Double), m_double(d) {}
    Variant(QString s) : m_type(Type::String), m_string(std::move(s)) {}
    Variant(const char* s) : m_type(Type::String), m_string(QString::fromUtf8(s)) {}
    // Other pointers would silently become Booleans.
    template <typename T>
    Variant(T*) = delete;

    static Variant null() { Variant v; v.m_type = Type::Null; return v; }
    static Variant integer(std::int16_t n) { Variant v; v.m_type = Type::Integer; v.m_long = n; return v; }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBoolean() const { return m_type == Type::Boolean; }
    bool isString() const { return m_type == Type::String; }
    // Integer, Long or Double (not Boolean).
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Long || m_type == Type::Double; }
    bool isWhole() const { return m_type == Type::Integer || m_type == Type::Long; }

    // Raw contents; each is meaningful only for its own type.
    bool boolValue() const { return m_bool; }
    std::int32_t longValue() const { return m_long; }
    double doubleValue() const { return m_type == Type::Double ? m_double : double(m_long); }
    const QString& stringValue() const { return m_string; }

    // Same type and same value (Null equals Null here): for tests and containers, not VB's "=".
    friend bool operator==(const Variant& a, const Variant& b);

    // A short description for test output: Empty, Null, True, 12 (Long), "x", ...
    QString debugText() const;

private:
    Type m_type = Type::Empty;
    bool m_bool = false;
    std::int32_t m_long = 0;
    double m_double = 0;
    QString m_string;
};

// For test output.
inline void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.debugText().toStdString();
}

namespace vb {

// How two texts compare: by character code, or ignoring letter case.
enum class CompareMode { Binary, Text };

// --- Conversions. Null raises 94 where VB does; a text that is no number raises 13; a number
// out of range raises 6. Whole-number conversions round halves to the even neighbour.

QString cstr(const Variant& v);             // Empty -> "", Null -> 94, True -> "True"
std::int32_t clng(const Variant& v);
std::int16_t cint(const Variant& v);
double cdbl(const Variant& v);
bool cbool(const Variant& v);               // "True"/"False" in any case, or a number
Variant cintVariant(const Variant& v);      // CInt as an Integer variant
// Text of a value for joining: Null and Empty give "" (what `&` does with one Null operand).
QString textOf(const Variant& v);

// The number a text reads as: blanks and tabs around it, an optional sign, digits with an
// optional decimal part (or a decimal part alone), an optional exponent. Nothing else.
std::optional<double> parseNumber(const QString& text);
// VB's Val: the leading number of a text, blanks ignored anywhere; 0 when there is none.
double val(const QString& text);
// VB's IsNumeric: Empty, Booleans and numbers are numeric; a text when parseNumber reads it.
bool isNumeric(const Variant& v);

// Rounds to a whole number, halves to the even neighbour; throws 6 outside [lo, hi].
std::int64_t roundToEven(double d, std::int64_t lo, std::int64_t hi);

// The text VB gives a Double: up to 15 significant digits, exponent form when very large or small.
QString formatDouble(double d);

// How a number compares with a text. Variants in VB compare a number below any text; the
// expression evaluator compares a text that reads as a number numerically, as VBScript does with
// literals, and any other text above every number.
enum class MixedCompare { NumberBelowText, NumericText };

// --- Comparison as VB's "=" and "<" do it: nullopt when either side is Null, else <0, 0 or >0.
// Numbers compare numerically (Booleans as -1 and 0); texts by the mode; Empty counts as 0
// against a number and as "" against a text; a number against a text by `mixed`.
std::optional<int> compare(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary,
                           MixedCompare mixed = MixedCompare::NumberBelowText);
// a = b with VB's rules; Null on either side gives false (a test against Null never holds).
bool equals(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary,
            MixedCompare mixed = MixedCompare::NumberBelowText);

// --- Text helpers as VB has them. Positions are 1-based.
QString trim(const QString& s);   // blanks only, not tabs
QString ltrim(const QString& s);
QString rtrim(const QString& s);
QString ucase(const QString& s);
QString lcase(const QString& s);
// Mid(s, start[, length]): start < 1 or length < 0 raise 5.
QString mid(const QString& s, std::int64_t start);
QString mid(const QString& s, std::int64_t start, std::int64_t length);
QString left(const QString& s, std::int64_t length);   // length < 0 raises 5
QString right(const QString& s, std::int64_t length);  // length < 0 raises 5
// InStr(start, s, find): position of find in s from start, 0 when absent; start < 1 raises 5.
std::int32_t instr(std::int64_t start, const QString& s, const QString& find, CompareMode mode = CompareMode::Binary);

// --- Dates.
// A date text as VB's IsDate reads it in the US form: m/d/yyyy (or yy), or yyyy-mm-dd / yyyy/mm/dd.
std::optional<QDate> toDate(const QString& text);
inline bool isDate(const QString& text) { return toDate(text).has_value(); }
// The date of an eight-character yyyymmdd text, when it makes a valid calendar date.
std::optional<QDate> dateFromYmd(const QString& text);
// DateDiff("m", a, b): the difference of year * 12 + month; the day does not count.
inline std::int32_t monthsDiff(const QDate& a, const QDate& b)
{
    return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
}

} // namespace vb
} // namespace quendle
