/*
 * Classifies field values as known, unknown or one of the date-unknown classes, gives the unknown
 * code for a prompt kind, and counts values into OrderedDictionary instances. ClassifyValue checks
 * the date patterns first, then blanks and Null, then the field's comma-separated codes.
 * CountValues and CountValueGroups both count through increment, which relies on item() adding a
 * missing key with an Empty item.
 */
#include "logic_engine/base/ValueTests.h"

#include "platform/script/Operators.h"

#include <QStringTokenizer>

namespace quendle::fennick {

namespace {

void increment(OrderedDictionary& d, const Variant& key)
{
    // The first occurrence of a key starts from the Empty item that item() adds.
    Variant& item = d.item(key);
    item = vb::add(item, Variant::integer(1));
}

Variant trimmed(const Variant& v)
{
    // Null stays Null and so counts under a key of its own; any other value is turned to text and
    // trimmed, so the number 9 counts under the text "9".
    return v.isNull() ? v : Variant(vb::trim(vb::cstr(v)));
}

// The text without the blanks around it (tabs stay), as vb::trim.
QStringView trimmedBlanks(QStringView s)
{
    // Only spaces are stripped, so "\tunk" keeps its tab and does not match UNK.
    while (!s.isEmpty() && s.front() == u' ')
        s = s.sliced(1);
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// ucase(trim(code)) == upperValue, without copies for plain ASCII codes.
bool sameCode(QStringView code, const QString& upperValue, bool valueIsAscii)
{
    code = trimmedBlanks(code);
    // Text beyond ASCII on either side takes the full ucase on a copy; the loop below handles only
    // plain ASCII.
    if (!valueIsAscii || !isAscii(code))
        return vb::ucase(code.toString()) == upperValue;
    // Upper-casing ASCII never changes length, so differing lengths cannot match.
    if (code.size() != upperValue.size())
        return false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        char16_t c = code[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != upperValue[i].unicode())
            return false;
    }
    return true;
}

} // namespace

int ClassifyValue(const Variant& value, bool isDate, const QString& unknownCodes, bool checkCodes)
{
    if (isDate) {
        // Null in a date field reports an unknown year before the general Null check below.
        if (value.isNull())
            return DateYearUnknown;
        const QString text = vb::cstr(value);
        // Only fixed positions matter: year in characters 1-4, month in 5-6, day in 7-8, so
        // "20049901" gives DateMonthUnknown. A shorter text such as "2004" yields empty pieces and
        // matches no date rule.
        const QString year = text.left(4);
        if (year == QLatin1String("9999"))
            return DateYearUnknown;
        if (year == QLatin1String("0000"))
            return DateYearZero;
        if (text.mid(4, 2) == QLatin1String("99"))
            return DateMonthUnknown;
        if (text.mid(6, 2) == QLatin1String("99"))
            return DateDayUnknown;
    }
    // Empty and the empty text are Unknown, but "  " is not empty and goes on to the code list.
    if (value.isEmpty() || (value.isString() && value.stringValue().isEmpty()))
        return Unknown;
    if (value.isNull())
        return Unknown;
    if (checkCodes && !unknownCodes.isEmpty()) { // an empty list has no code, not one empty code
        // The value is trimmed and upper-cased once; sameCode does the same to each code, so " unk
        // " against "9,UNK" gives "UNK", equal to the second code.
        const QString v = vb::ucase(vb::trim(vb::cstr(value)));
        const bool ascii = isAscii(v);
        for (QStringView code : QStringView(unknownCodes).tokenize(u','))
            if (sameCode(code, v, ascii))
                return Unknown;
    }
    return Known;
}

Variant UnknownValueFor(const QString& promptKind, int fieldLength)
{
    // Kinds match exactly: "d" falls through to Empty.
    if (promptKind == QLatin1String("D"))
        return Variant(QStringLiteral("99999999"));
    if (promptKind == QLatin1String("N") || promptKind == QLatin1String("H") || promptKind == QLatin1String("P")
        || promptKind == QLatin1String("#"))
        return Variant(QString(std::max(fieldLength, 0), QLatin1Char('9')));
    if (promptKind == QLatin1String("S") || promptKind == QLatin1String("T")) {
        if (fieldLength >= 7)
            return Variant(QStringLiteral("Unknown"));
        if (fieldLength >= 3)
            return Variant(QStringLiteral("Unk"));
        return Variant(QString());
    }
    return Variant();
}

OrderedDictionary& CountValues(const std::vector<Variant>& values, OrderedDictionary& counts)
{
    for (const Variant& v : values)
        increment(counts, trimmed(v));
    return counts;
}

OrderedDictionary& CountValueGroups(const std::vector<Variant>& values, const std::vector<Variant>& groups,
                                    OrderedDictionary& counts, OrderedDictionary& pairs)
{
    // pairs accumulates over calls, and a value with no group pairs with Empty. C50,C50,C61,C50
    // over H1,H1,H2,H3 gives C50|H1 (counted twice), C61|H2 and C50|H3.
    for (size_t i = 0; i < values.size(); ++i) {
        const Variant group = i < groups.size() ? groups[i] : Variant();
        increment(pairs, Variant(vb::textOf(values[i]) + QLatin1Char('|') + vb::textOf(group)));
    }
    // counts is rebuilt from all pairs rather than added to. Each distinct pair adds one to the
    // text before its first "|", so C50 gets 2 (H1, H3) and C61 gets 1.
    counts.removeAll();
    for (const Variant& key : pairs.keys()) {
        const QString k = vb::cstr(key);
        increment(counts, Variant(k.left(k.indexOf(QLatin1Char('|')))));
    }
    return counts;
}

} // namespace quendle::fennick
