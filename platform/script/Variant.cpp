#include "platform/script/Variant.h"

#include "platform/script/VbError.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace quendle {

bool operator==(const Variant& a, const Variant& b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case Variant::Type::Empty:
    case Variant::Type::Null: return true;
    case Variant::Type::Boolean: return a.m_bool == b.m_bool;
    case Variant::Type::Integer:
    case Variant::Type::Long: return a.m_long == b.m_long;
    case Variant::Type::Double: return a.m_double == b.m_double;
    case Variant::Type::String: return a.m_string == b.m_string;
    }
    return false;
}

QString Variant::debugText() const
{
    switch (m_type) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::Boolean: return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer: return QString::number(m_long) + QStringLiteral(" (Integer)");
    case Type::Long: return QString::number(m_long) + QStringLiteral(" (Long)");
    case Type::Double: return vb::formatDouble(m_double) + QStringLiteral(" (Double)");
    case Type::String: return QLatin1Char('"') + m_string + QLatin1Char('"');
    }
    return {};
}

namespace vb {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Numeric value of a non-text, non-Null variant (Empty 0, Booleans -1 and 0).
double numberOf(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Boolean: return v.boolValue() ? -1.0 : 0.0;
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double: return v.doubleValue();
    default: return 0.0;
    }
}

double textToNumber(const QString& s)
{
    if (auto n = parseNumber(s))
        return *n;
    raise(TypeMismatch);
}

int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

} // namespace

std::optional<double> parseNumber(const QString& text)
{
    qsizetype i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    if (i >= n)
        return std::nullopt;
    const qsizetype begin = i;
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double d = text.mid(begin, n - begin).toDouble(&ok); // locale-independent
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

double val(const QString& text)
{
    // Blanks, tabs and line feeds are skipped wherever they stand: Val("1 2") is 12.
    QString kept;
    bool seenDigit = false, seenPoint = false, seenExp = false, expSign = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        const bool digit = c.unicode() >= '0' && c.unicode() <= '9';
        if (digit) {
            kept += c;
            seenDigit = true;
            expSign = false;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && (kept.isEmpty() || expSign)) {
            kept += c;
            expSign = false;
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            kept += c;
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') || c == QLatin1Char('D'))
                   && seenDigit && !seenExp) {
            kept += QLatin1Char('e');
            seenExp = true;
            expSign = true;
        } else {
            break;
        }
    }
    // Drop a trailing exponent marker or sign that no digit followed.
    while (!kept.isEmpty()
           && (kept.back() == QLatin1Char('e') || kept.back() == QLatin1Char('+') || kept.back() == QLatin1Char('-')))
        kept.chop(1);
    bool ok = false;
    const double d = kept.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

bool isNumeric(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null: return false;
    case Variant::Type::String: return parseNumber(v.stringValue()).has_value();
    default: return true;
    }
}

std::int64_t roundToEven(double d, std::int64_t lo, std::int64_t hi)
{
    if (!std::isfinite(d))
        raise(Overflow);
    // nearbyint follows the default rounding mode, which rounds halves to even.
    const double r = std::nearbyint(d);
    if (r < double(lo) || r > double(hi))
        raise(Overflow);
    return static_cast<std::int64_t>(r);
}

QString formatDouble(double d)
{
    if (d == 0)
        return QStringLiteral("0");
    QString s = QString::number(d, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    return s;
}

QString cstr(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Empty: return {};
    case Variant::Type::Null: raise(InvalidUseOfNull);
    case Variant::Type::Boolean: return v.boolValue() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Type::Integer:
    case Variant::Type::Long: return QString::number(v.longValue());
    case Variant::Type::Double: return formatDouble(v.doubleValue());
    case Variant::Type::String: return v.stringValue();
    }
    return {};
}

QString textOf(const Variant& v)
{
    return v.isNull() ? QString() : cstr(v);
}

double cdbl(const Variant& v)
{
    if (v.isNull())
        raise(InvalidUseOfNull);
    if (v.isString())
        return textToNumber(v.stringValue());
    return numberOf(v);
}

std::int32_t clng(const Variant& v)
{
    if (v.isWhole())
        return v.longValue();
    return static_cast<std::int32_t>(roundToEven(cdbl(v), std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

std::int16_t cint(const Variant& v)
{
    return static_cast<std::int16_t>(roundToEven(cdbl(v), std::numeric_limits<std::int16_t>::min(),
                                                 std::numeric_limits<std::int16_t>::max()));
}

Variant cintVariant(const Variant& v)
{
    return Variant::integer(cint(v));
}

bool cbool(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null: raise(InvalidUseOfNull);
    case Variant::Type::String: {
        const QString t = trim(v.stringValue());
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return textToNumber(v.stringValue()) != 0;
    }
    default: return numberOf(v) != 0;
    }
}

std::optional<int> compare(const Variant& a, const Variant& b, CompareMode mode, MixedCompare mixed)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    const bool aText = a.isString(), bText = b.isString();
    if (aText && bText) {
        const int c = QString::compare(a.stringValue(), b.stringValue(),
                                       mode == CompareMode::Text ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return sign(c);
    }
    if (aText || bText) {
        const Variant& text = aText ? a : b;
        const Variant& other = aText ? b : a;
        const int flip = aText ? 1 : -1; // result is "text compared with other"
        if (other.isEmpty())
            return flip * sign(text.stringValue().isEmpty() ? 0 : 1);
        if (auto n = mixed == MixedCompare::NumericText ? parseNumber(text.stringValue()) : std::nullopt) {
            const double o = numberOf(other);
            return flip * (*n < o ? -1 : (*n > o ? 1 : 0));
        }
        return flip; // the text sorts above the number
    }
    const double x = numberOf(a), y = numberOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool equals(const Variant& a, const Variant& b, CompareMode mode, MixedCompare mixed)
{
    const auto c = compare(a, b, mode, mixed);
    return c && *c == 0;
}

QString trim(const QString& s)
{
    return rtrim(ltrim(s));
}

QString ltrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString ucase(const QString& s)
{
    return s.toUpper();
}

QString lcase(const QString& s)
{
    return s.toLower();
}

QString mid(const QString& s, std::int64_t start)
{
    if (start < 1)
        raise(InvalidProcedureCall);
    if (start > s.size())
        return {};
    return s.mid(static_cast<qsizetype>(start - 1));
}

QString mid(const QString& s, std::int64_t start, std::int64_t length)
{
    if (start < 1 || length < 0)
        raise(InvalidProcedureCall);
    if (start > s.size())
        return {};
    const std::int64_t avail = s.size() - (start - 1);
    return s.mid(static_cast<qsizetype>(start - 1), static_cast<qsizetype>(std::min(length, avail)));
}

QString left(const QString& s, std::int64_t length)
{
    if (length < 0)
        raise(InvalidProcedureCall);
    return s.left(static_cast<qsizetype>(std::min<std::int64_t>(length, s.size())));
}

QString right(const QString& s, std::int64_t length)
{
    if (length < 0)
        raise(InvalidProcedureCall);
    return s.right(static_cast<qsizetype>(std::min<std::int64_t>(length, s.size())));
}

std::int32_t instr(std::int64_t start, const QString& s, const QString& find, CompareMode mode)
{
    if (start < 1)
        raise(InvalidProcedureCall);
    if (s.isEmpty() || start > s.size())
        return 0;
    if (find.isEmpty())
        return static_cast<std::int32_t>(start);
    const qsizetype at = s.indexOf(find, static_cast<qsizetype>(start - 1),
                                   mode == CompareMode::Text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return at < 0 ? 0 : static_cast<std::int32_t>(at + 1);
}

std::optional<QDate> toDate(const QString& text)
{
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
    const QString t = text.trimmed();
    QDate d;
    if (auto m = us.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 30 ? 2000 : 1900; // the two-digit year window 1930-2029
        d = QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
    } else if (auto m2 = iso.match(t); m2.hasMatch()) {
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDate> dateFromYmd(const QString& text)
{
    if (text.size() != 8)
        return std::nullopt;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
    const QDate d(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace vb
} // namespace quendle
