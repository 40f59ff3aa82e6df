#include "logic_engine/interface/SqlValues.h"

#include "platform/db/Dialect.h"
#include "platform/script/VbError.h"

#include <QDateTime>

#include <limits>

namespace quendle::fennick {

Variant fromSql(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Variant::null();
    switch (v.metaType().id()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long: {
        const qint64 n = v.toLongLong();
        if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
            return Variant(static_cast<int>(n));
        return Variant(static_cast<double>(n));
    }
    case QMetaType::Double:
    case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::QDateTime: return Variant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate: return Variant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    default: return Variant(v.toString());
    }
}

std::optional<std::int64_t> optionalInteger(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    if (!ok)
        vb::raise(vb::TypeMismatch);
    return vb::roundToEven(d, std::numeric_limits<std::int64_t>::min() / 2, std::numeric_limits<std::int64_t>::max() / 2);
}

std::optional<QString> optionalText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

namespace {

// "yyyy-MM-dd HH:mm:ss" read without the format parser (the form every audit stamp has); an
// invalid QDateTime for any other text, which the parser then reads.
QDateTime canonicalTimestamp(const QString& text, Qt::TimeSpec spec)
{
    static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':'
        || text[16] != u':')
        return {};
    for (int i : kDigits)
        if (text[i] < u'0' || text[i] > u'9')
            return {};
    auto number = [&](int at, int length) {
        int n = 0;
        for (int i = at; i < at + length; ++i)
            n = n * 10 + (text[i].unicode() - u'0');
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime t(date, time, spec);
    // A local time the clock skips is left to the parser.
    return t.date() == date && t.time() == time ? t : QDateTime();
}

} // namespace

SqlKind columnKind(const QString& column)
{
    auto prefixed = [&column](const char* prefix) { return column.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); };
    if (prefixed("dtm"))
        return SqlKind::Timestamp;
    if (prefixed("lng") || prefixed("int"))
        return SqlKind::Whole;
    if (prefixed("str"))
        return SqlKind::Text;
    return SqlKind::Other;
}

QVariant toSql(const Variant& v, const QString& column, const db::Dialect& dialect)
{
    if (v.isEmpty() || v.isNull())
        return {};
    return toSql(v, columnKind(column), dialect);
}

QVariant toSql(const Variant& v, SqlKind kind, const db::Dialect& dialect)
{
    if (v.isEmpty() || v.isNull())
        return {};
    if (kind == SqlKind::Timestamp) {
        const QString text = vb::textOf(v);
        // SQLite stores the date and time as written: there they need no time zone, whose
        // look-up costs more than the rest of the conversion.
        const Qt::TimeSpec spec = dialect.engine() == db::Engine::SQLite ? Qt::UTC : Qt::LocalTime;
        QDateTime t = canonicalTimestamp(text, spec);
        // The format's separators are literal: a text without them is no such timestamp.
        if (!t.isValid() && text.contains(QLatin1Char('-')) && text.contains(QLatin1Char(':')))
            t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid()) {
            const auto d = vb::toDate(text);
            if (!d)
                vb::raise(vb::TypeMismatch);
            t = QDateTime(*d, QTime(0, 0), spec);
        }
        return dialect.timestampValue(t);
    }
    if (kind == SqlKind::Whole) {
        if (v.isBoolean())
            return v.boolValue() ? -1 : 0;
        if (v.isWhole())
            return qint64(v.longValue());
        const std::optional<double> d = v.isNumber() ? std::optional<double>(v.doubleValue()) : vb::parseNumber(v.stringValue());
        if (!d)
            vb::raise(vb::TypeMismatch);
        return qint64(vb::roundToEven(*d, std::numeric_limits<std::int64_t>::min() / 2,
                                      std::numeric_limits<std::int64_t>::max() / 2));
    }
    if (kind == SqlKind::Text)
        return QVariant(vb::cstr(v));
    switch (v.type()) {
    case Variant::Type::Boolean: return v.boolValue() ? -1 : 0;
    case Variant::Type::Integer:
    case Variant::Type::Long: return qint64(v.longValue());
    case Variant::Type::Double: return v.doubleValue();
    default: return QVariant(vb::cstr(v));
    }
}

} // namespace quendle::fennick
