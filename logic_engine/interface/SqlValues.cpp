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

QVariant toSql(const Variant& v, const QString& column, const db::Dialect& dialect)
{
    if (v.isEmpty() || v.isNull())
        return {};
    const QString prefix = column.left(3).toLower();
    if (prefix == QLatin1String("dtm")) {
        const QString text = vb::textOf(v);
        QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid()) {
            const auto d = vb::toDate(text);
            if (!d)
                vb::raise(vb::TypeMismatch);
            t = QDateTime(*d, QTime(0, 0));
        }
        return dialect.timestampValue(t);
    }
    if (prefix == QLatin1String("lng") || prefix == QLatin1String("int")) {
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
    if (prefix == QLatin1String("str"))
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
