#include "main/core/DateHelpers.h"

#include "main/core/FieldHelpers.h"
#include "main/core/Today.h"

#include <optional>

namespace quendle::core {

namespace {

// A part read as a whole number: digits only, after trimming.
std::optional<int> wholeNumber(QStringView part)
{
    const QString t = TrimBlanks(part);
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Characters [start, start + length) counted from 1, as much of them as the text has.
QString mid(const QString& s, qsizetype start, qsizetype length = -1)
{
    if (start - 1 >= s.size())
        return {};
    return s.mid(start - 1, length);
}

QString twoDigits(int n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

QString currentCentury()
{
    return QString::number(Today().year()).left(2);
}

bool isLeap(int twoDigitYear)
{
    return twoDigitYear % 4 == 0;
}

struct Special {
    const char16_t* shownLong;
    const char16_t* shownShort;
    const char16_t* whole;
};
constexpr Special kSpecials[] = {
    {u"00/00/0000", u"00/00/00", u"00000000"},
    {u"99/99/9999", u"99/99/99", u"99999999"},
    {u"88/88/8888", u"88/88/88", u"88888888"},
};

QString shownToStored(const QString& t)
{
    const qsizetype first = t.indexOf(u'/');
    if (first < 1) // at position 2 or later
        return {};
    const qsizetype second = t.indexOf(u'/', first + 1);
    if (second < 0 || second == first + 1)
        return {};
    const QString rest = t.mid(second + 1);
    if (rest.size() < 2 || rest.size() == 3 || rest.contains(u'/'))
        return {};

    const QString yearPart = TrimBlanks(rest);
    QString centuryText;
    QString yearText;
    if (yearPart.size() == 2) {
        centuryText = currentCentury();
        yearText = yearPart;
    } else if (yearPart.size() == 4) {
        centuryText = yearPart.left(2);
        yearText = yearPart.right(2);
    } else {
        return {};
    }
    const QString monthText = TrimBlanks(QStringView(t).left(first));
    const QString dayText = TrimBlanks(QStringView(t).mid(first + 1, second - first - 1));
    const auto month = wholeNumber(monthText);
    const auto day = wholeNumber(dayText);
    const auto year = wholeNumber(yearText);
    const auto century = wholeNumber(centuryText);
    if (!month || !day || !year || !century)
        return {};
    if (*day == 0 || *month == 0 || *century == 0)
        return {};
    if (*day != 99) {
        int maxDay = 0;
        switch (*month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: case 99: maxDay = 31; break;
        case 4: case 6: case 9: case 11: maxDay = 30; break;
        case 2: maxDay = isLeap(*year) ? 29 : 28; break;
        default: return {};
        }
        if (*day > maxDay)
            return {};
    }
    // Below 10 written with a leading zero; 10 or more keeps the text as typed (trimmed).
    auto part = [](int n, const QString& text) { return n < 10 ? QStringLiteral("0") + QString::number(n) : text; };
    const QString stored =
        part(*century, centuryText) + part(*year, yearText) + part(*month, monthText) + part(*day, dayText);
    // A part of 10 or more typed with leading zeros ("012") would make the text longer than a stored date.
    return stored.size() == 8 ? stored : QString();
}

QString storedToShown(const QString& t, bool shown)
{
    if (t.size() < 8)
        return {};
    const auto century = wholeNumber(QStringView(t).mid(0, 2));
    const auto year = wholeNumber(QStringView(t).mid(2, 2));
    auto month = wholeNumber(QStringView(t).mid(4, 2));
    auto day = wholeNumber(QStringView(t).mid(6, 2));
    if (!century || !year || !month || !day)
        return {};
    int c = *century, m = *month, d = *day;
    if (m < 1 || m > 12)
        m = 99;
    if (d == 0)
        d = 99;
    if (c < 10)
        c = 99;
    switch (m) {
    case 99: d = 99; break;
    case 2: if (d > (isLeap(*year) ? 29 : 28)) d = 99; break;
    case 4: case 6: case 9: case 11: if (d > 30) d = 99; break;
    default: if (d > 31) d = 99; break;
    }
    const QString cy = QString::number(c) + twoDigits(*year);
    if (shown)
        return twoDigits(m) + u'/' + twoDigits(d) + u'/' + cy;
    return twoDigits(m) + twoDigits(d) + cy;
}

QString byPosition(const QString& t)
{
    return mid(t, 1, 2) + mid(t, 4, 2) + mid(t, 7, 4);
}

} // namespace

QString ConvertDate(const QString& text, const QString& mode)
{
    const QString t = TrimBlanks(text);
    if (t.isEmpty())
        return {};
    const QString m = mode.toUpper();
    const bool known = m == u"M" || m == u"D" || m == u"N" || m == u"F";

    for (const Special& s : kSpecials) {
        if (t == QStringView(s.shownLong) || t == QStringView(s.shownShort) || t == QStringView(s.whole)) {
            if (!known)
                return {};
            if (m == u"D")
                return t.size() == 8 ? QString::fromUtf16(s.shownLong) : QString();
            return QString::fromUtf16(s.whole);
        }
    }
    if (m == u"M")
        return shownToStored(t);
    if (m == u"D")
        return storedToShown(t, true);
    if (m == u"N")
        return storedToShown(t, false);
    if (m == u"F")
        return byPosition(t);
    return {};
}

QString ConvertDateText(QString& text, const QString& mode)
{
    if (!TrimBlanks(text).isEmpty())
        text = TrimBlanks(text);
    const QString& t = text;
    if (mode == u"D" || mode == u"N") {
        if (t.size() < 8)
            return t;
        const QString month = TrimBlanks(mid(t, 5, 2));
        const QString day = TrimBlanks(mid(t, 7, 2));
        const QString year = TrimBlanks(mid(t, 1, 4));
        return mode == u"D" ? month + u'/' + day + u'/' + year : month + day + year;
    }
    if (mode == u"M") {
        const qsizetype first = t.indexOf(u'/');          // 0-based
        if (first != 1 && first != 2)                      // position 2 or 3
            return t;
        const qsizetype second = t.indexOf(u'/', first + 1);
        if (second < 3 || second > 5)                      // position 4, 5 or 6
            return t;
        if (t.indexOf(u'/', second + 1) >= 0)
            return t;
        const QString yearPart = TrimBlanks(QStringView(t).mid(second + 1));
        QString century;
        QString year = yearPart;
        if (yearPart.size() == 2) {
            century = currentCentury();
        } else if (yearPart.size() == 4) {
            century = yearPart.left(2);
            year = yearPart.right(2);
        }
        const QString month = TrimBlanks(QStringView(t).left(first));
        const QString day = TrimBlanks(QStringView(t).mid(first + 1, second - first - 1));
        return century + year + month + day;
    }
    if (mode == u"F")
        return byPosition(t);
    return {};
}

} // namespace quendle::core
