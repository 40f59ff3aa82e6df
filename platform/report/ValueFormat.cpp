#include "platform/report/ValueFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace quendle::report {

namespace {

bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(const QVariant& v)
{
    return isNumberType(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// A value as a number, also from a text that holds one.
bool toNumber(const QVariant& v, double& out)
{
    if (isNumberType(v)) {
        out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        out = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        return ok;
    }
    return false;
}

bool toDateTime(const QVariant& v, QDateTime& out)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: out = v.toDateTime(); return out.isValid();
    case QMetaType::QDate: out = QDateTime(v.toDate(), QTime(0, 0)); return out.isValid();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        out = QDateTime::fromString(s, Qt::ISODate);
        if (!out.isValid())
            out = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!out.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                out = QDateTime(d, QTime(0, 0));
        }
        return out.isValid();
    }
    default:
        return false;
    }
}

// The locale's long time form without the time zone that Qt's long form carries.
QString longTime(const QTime& time, const QLocale& locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    pattern.remove(zone);
    return locale.toString(time, pattern.trimmed());
}

QString generalDate(const QDateTime& dt, const QLocale& locale)
{
    QString s = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + longTime(dt.time(), locale);
    return s;
}

QString groupThousands(const QString& digits)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

bool isNumberPatternChar(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Number patterns: literal prefix, a core of 0 # . , and a literal suffix.
bool formatNumberPattern(double value, const QString& pattern, QString& out)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;
    while (first > 0 && isNumberPatternChar(pattern[first - 1]))
        --first;
    while (last + 1 < pattern.size() && isNumberPatternChar(pattern[last + 1]))
        ++last;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString core = pattern.mid(first, last - first + 1);
    if (prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%')))
        value *= 100.0;

    const qsizetype dot = core.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString decPart = dot < 0 ? QString() : core.mid(dot + 1).remove(QLatin1Char(','));
    const int minInt = static_cast<int>(intPart.count(QLatin1Char('0')));
    const int maxDec = static_cast<int>(decPart.size());
    const int minDec = static_cast<int>(decPart.count(QLatin1Char('0')));
    const bool thousands = intPart.contains(QLatin1Char(','));

    // Round half away from zero at the last decimal shown.
    const double scale = std::pow(10.0, maxDec);
    const double rounded = std::round(std::fabs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', maxDec);
    QString intDigits = digits, decDigits;
    if (const qsizetype p = digits.indexOf(QLatin1Char('.')); p >= 0) {
        intDigits = digits.left(p);
        decDigits = digits.mid(p + 1);
    }
    while (decDigits.size() > minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (thousands)
        intDigits = groupThousands(intDigits);

    QString number = intDigits;
    if (!decDigits.isEmpty())
        number += QLatin1Char('.') + decDigits;
    const bool negative = value < 0 && (rounded != 0.0);
    out = (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
    return true;
}

// Date patterns in the d m y h n s letters, translated to Qt's format letters.
QString qtDatePattern(const QString& pattern, bool& hasAmPm)
{
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QLatin1Char('\'') + literal.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            literal.clear();
        }
    };
    hasAmPm = pattern.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (pattern.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            flushLiteral();
            out += QLatin1String("AP");
            i += 4;
            continue;
        }
        const QChar lc = c.toLower();
        QChar qt;
        if (lc == QLatin1Char('d')) qt = QLatin1Char('d');
        else if (lc == QLatin1Char('m')) qt = QLatin1Char('M');
        else if (lc == QLatin1Char('y')) qt = QLatin1Char('y');
        else if (lc == QLatin1Char('h')) qt = hasAmPm ? QLatin1Char('h') : QLatin1Char('H');
        else if (lc == QLatin1Char('n')) qt = QLatin1Char('m');
        else if (lc == QLatin1Char('s')) qt = QLatin1Char('s');
        if (qt.isNull()) {
            if (c.isLetter())
                literal += c;
            else {
                flushLiteral();
                out += c;
            }
        } else {
            flushLiteral();
            out += qt;
        }
    }
    flushLiteral();
    return out;
}

bool looksLikeDatePattern(const QString& pattern)
{
    for (QChar c : pattern) {
        const QChar lc = c.toLower();
        if (lc == QLatin1Char('d') || lc == QLatin1Char('m') || lc == QLatin1Char('y'))
            return true;
        if (lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s'))
            return true;
    }
    return false;
}

QString generalForm(const QVariant& value, const QLocale& locale)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isIntegerType(value))
        return value.toString();
    if (isNumberType(value))
        return generalNumber(value.toDouble());
    if (value.typeId() == QMetaType::QDate)
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    if (value.typeId() == QMetaType::QDateTime)
        return generalDate(value.toDateTime(), locale);
    if (value.typeId() == QMetaType::QTime)
        return longTime(value.toTime(), locale);
    return value.toString();
}

} // namespace

QString generalNumber(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString formatValue(const QVariant& value, const QString& format, const QLocale& locale)
{
    if (value.isNull())
        return {};
    if (format.isEmpty())
        return generalForm(value, locale);

    const QString named = format.trimmed().toLower();
    double number = 0;
    QDateTime dt;
    if (named == QLatin1String("general number"))
        return toNumber(value, number) ? generalNumber(number) : generalForm(value, locale);
    if (named == QLatin1String("fixed"))
        return formatValue(value, QStringLiteral("0.00"), locale);
    if (named == QLatin1String("standard"))
        return formatValue(value, QStringLiteral("#,##0.00"), locale);
    if (named == QLatin1String("percent"))
        return formatValue(value, QStringLiteral("0.00%"), locale);
    if (named == QLatin1String("short date"))
        return toDateTime(value, dt) ? locale.toString(dt.date(), QLocale::ShortFormat) : generalForm(value, locale);
    if (named == QLatin1String("long date"))
        return toDateTime(value, dt) ? locale.toString(dt.date(), QLocale::LongFormat) : generalForm(value, locale);
    if (named == QLatin1String("general date"))
        return toDateTime(value, dt) ? generalDate(dt, locale) : generalForm(value, locale);
    if (named == QLatin1String("short time"))
        return toDateTime(value, dt) ? locale.toString(dt.time(), QLocale::ShortFormat) : generalForm(value, locale);
    if (named == QLatin1String("long time"))
        return toDateTime(value, dt) ? longTime(dt.time(), locale) : generalForm(value, locale);

    const bool numberPattern = format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
    if (numberPattern) {
        QString out;
        if (toNumber(value, number) && formatNumberPattern(number, format, out))
            return out;
        return generalForm(value, locale);
    }
    if (looksLikeDatePattern(format) && toDateTime(value, dt)) {
        bool amPm = false;
        const QString qtPattern = qtDatePattern(format, amPm);
        return locale.toString(dt, qtPattern);
    }
    return generalForm(value, locale);
}

QString expandCaption(const QString& caption, int page, int pageCount, const QDateTime& now, const QLocale& locale)
{
    if (!caption.contains(QLatin1Char('%')))
        return caption;
    QString out;
    out.reserve(caption.size() + 8);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c != QLatin1Char('%') || i + 1 >= caption.size()) {
            out += c;
            continue;
        }
        const QChar code = caption[i + 1];
        if (code == QLatin1Char('d'))
            out += locale.toString(now.date(), QLocale::ShortFormat);
        else if (code == QLatin1Char('D'))
            out += locale.toString(now.date(), QLocale::LongFormat);
        else if (code == QLatin1Char('p'))
            out += QString::number(page);
        else if (code == QLatin1Char('P'))
            out += QString::number(pageCount);
        else if (code == QLatin1Char('%'))
            out += QLatin1Char('%');
        else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace quendle::report
