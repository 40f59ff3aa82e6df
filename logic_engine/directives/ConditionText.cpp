#include "logic_engine/directives/ConditionText.h"

#include "logic_engine/base/EngineError.h"

namespace quendle::fennick {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(')');
}

// "Reads as a number": digits with an optional sign, decimal part or exponent.
bool readsAsNumber(const QString& token)
{
    return vb::parseNumber(token).has_value() && !token.contains(QLatin1Char(' '));
}

} // namespace

std::vector<QString> SplitOnBounds(const QString& text)
{
    return guarded(QStringLiteral("SplitOnBounds"), HelpRule::Keep, 0, [&] {
        std::vector<QString> pieces;
        QString current;
        for (QChar c : text) {
            if (c == QLatin1Char('[') || c == QLatin1Char(']')) {
                if (!vb::trim(current).isEmpty())
                    pieces.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        return pieces;
    });
}

bool IsMidKeyword(const QString& text)
{
    return text.toUpper() == QLatin1String("MID");
}

bool IsInList(Variant& value, const std::vector<Variant>& list, bool normalise)
{
    if (vb::equals(value, Variant(QString())))
        return false;
    auto normal = [](const Variant& v) { return v.isNull() ? v : Variant(vb::ucase(vb::trim(vb::cstr(v)))); };
    for (const Variant& element : list) {
        Variant item = element;
        if (normalise) {
            item = normal(item);
            value = normal(value);
        }
        if (vb::equals(item, value))
            return true;
    }
    return false;
}

bool PieceNeedsEvaluation(const Variant& result)
{
    if (result.isNull())
        return false;
    if (result.isString()) {
        const QString t = vb::trim(result.stringValue());
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return false;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return vb::cdbl(result) != -1.0; // a text that is no number raises 13 here
}

Variant ExpandCondition(const QString& piece)
{
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    if (eq < 0)
        return Variant(piece);
    try {
        // The left operand: the last word or quoted text before "=", the prefix everything before.
        const QString left = vb::trim(piece.left(eq));
        QString leftToken, prefix;
        bool inQuotes = false;
        for (qsizetype i = left.size() - 1; i >= 0; --i) {
            const QChar c = left[i];
            if (isSeparator(c) && !inQuotes) {
                prefix = left.left(i + 1);
                break;
            }
            leftToken.prepend(c);
            if (c == QLatin1Char('"'))
                inQuotes = !inQuotes;
        }

        const QString right = vb::trim(piece.mid(eq + 1));
        QString output, token;
        bool listFlag = false, rangeFlag = false;
        int low = 0;
        inQuotes = false;

        auto compareWith = [&](const QString& item) { return leftToken + QLatin1Char('=') + item; };
        auto addItem = [&](const QString& item) {
            if (output.isEmpty())
                output = compareWith(item);
            else
                output += QStringLiteral(" OR ") + compareWith(item);
        };
        auto expandRange = [&] {
            const int high = vb::cint(Variant(token));
            for (int k = low; k <= high; ++k)
                addItem(QString::number(k));
        };

        for (qsizetype pos = 0; pos < right.size(); ++pos) {
            QString c = right.mid(pos, 1);
            const QChar ch = right[pos];
            if (isSeparator(ch)) {
                if (inQuotes) {
                    token += c;
                    continue;
                }
                if (ch != QLatin1Char(' '))
                    listFlag = false;
                if (readsAsNumber(token)) {
                    if (rangeFlag)
                        expandRange();
                    else
                        addItem(token);
                } else {
                    if (IsMidKeyword(token)) {
                        const qsizetype close = right.indexOf(QLatin1Char(')'), pos + 1);
                        if (close < 0)
                            return Variant();
                        token += right.mid(pos, close - pos + 1);
                        pos = close;
                        c.clear();
                    }
                    if (output.isEmpty()) {
                        // Keep the left operand in front of a leading word, quoted text or call.
                        if (!token.isEmpty())
                            output = compareWith(token);
                    } else {
                        output += QLatin1Char(' ') + token;
                    }
                }
                output += c;
                token.clear();
                rangeFlag = false;
            } else if (ch == QLatin1Char(',')) {
                listFlag = true;
                if (rangeFlag)
                    expandRange();
                else if (output.isEmpty())
                    output = compareWith(token);
                else if (!token.isEmpty())
                    output += QStringLiteral(" OR ") + compareWith(token);
                token.clear();
                rangeFlag = false;
            } else if (ch == QLatin1Char('-')) {
                rangeFlag = true;
                low = vb::cint(Variant(token));
                token.clear();
                listFlag = false;
            } else {
                token += c;
                if (ch == QLatin1Char('"'))
                    inQuotes = !inQuotes;
            }
        }
        if (rangeFlag) {
            expandRange();
        } else if (vb::trim(output).isEmpty() && !token.isEmpty()) {
            output = compareWith(token);
        } else if (!token.isEmpty()) {
            output += listFlag ? QStringLiteral(" OR ") + compareWith(token) : token;
        }
        return Variant(prefix + output);
    } catch (...) {
        return Variant();
    }
}

} // namespace quendle::fennick
