/*
 * Turns a semicolon-separated directive text into Directive entries, each with a trimmed name and
 * an optional trimmed parameter list, splitting the way VB does. For each entry, the text after
 * the first '(' becomes one whole parameter for the four names that TakesParameterList rejects.
 * With a further '(' it goes to nestedParameters. Otherwise ')' is stripped and the rest is split
 * on commas. Failures are raised as VB errors inside guarded, under the function's name.
 */
#include "logic_engine/consolidation/DirectiveParser.h"

#include "logic_engine/base/EngineError.h"
#include "platform/script/Variant.h"
#include "platform/script/VbError.h"

namespace quendle::fennick {

namespace {

// Split as VB splits: an empty text has no piece at all.
QStringList splitVb(const QString& text, QChar sep)
{
    // An empty text yields no pieces rather than one empty piece.
    if (text.isEmpty())
        return {};
    return text.split(sep);
}

// Commas inside inner parentheses are swapped for ';' so the split skips them, then restored. For
// example, "x,(a,b),y)" becomes "x,(a;b),y)", then "x,a;b,y", and finally ["x","a,b","y"].
QStringList nestedParameters(QString r)
{
    qsizetype q = 0; // 0-based search start
    for (;;) {
        const qsizetype open = r.indexOf(QLatin1Char('('), q);
        if (open < 0)
            break;
        const qsizetype close = r.indexOf(QLatin1Char(')'), open);
        if (close < 0)
            vb::raise(vb::InvalidProcedureCall); // the group's length would be negative
        const QString group = r.mid(open + 1, close - open - 1);
        if (!group.isEmpty()) {
            // The first occurrence of the group's text anywhere, not necessarily this group.
            const qsizetype at = r.indexOf(group, 0, Qt::CaseInsensitive);
            QString protectedGroup = group;
            protectedGroup.replace(QLatin1Char(','), QLatin1Char(';'));
            // The replacement has the same length as the group, so the indices used by the loop
            // stay valid.
            r.replace(at, group.size(), protectedGroup);
        }
        q = open + 1;
    }
    r.remove(QLatin1Char('('));
    r.remove(QLatin1Char(')'));
    QStringList out = splitVb(r, QLatin1Char(','));
    for (QString& p : out)
        p.replace(QLatin1Char(';'), QLatin1Char(','));
    return out;
}

} // namespace

bool TakesParameterList(const QString& name)
{
    // The check ignores case and surrounding spaces.
    const QString n = vb::ucase(vb::trim(name));
    return n != QLatin1String("UPDATEIFMEETSCONDITION") && n != QLatin1String("ELIMINATEBYPRESENCE")
        && n != QLatin1String("ELIMINATEIFMEETSCONDITION") && n != QLatin1String("MANUALIFMEETSCONDITION");
}

std::vector<Directive> ParseDirectiveString(const QString& directivesText)
{
    return guarded(QStringLiteral("ParseDirectiveString"), HelpRule::IfNoContext, 5, [&] {
        const QStringList entries = splitVb(directivesText, QLatin1Char(';'));
        // Only an empty text raises here. "A;;B" still gives an entry with an empty name for its
        // middle piece.
        if (entries.isEmpty())
            vb::raise(vb::SubscriptOutOfRange);
        std::vector<Directive> out;
        out.reserve(static_cast<size_t>(entries.size()));
        for (const QString& entry : entries) {
            Directive d;
            const qsizetype p = entry.indexOf(QLatin1Char('('));
            // Without '(' the parameters stay unset, which is distinct from an empty list.
            if (p < 0) {
                d.name = entry;
            } else {
                d.name = entry.left(p);
                const QString text = entry.mid(p + 1);
                if (!TakesParameterList(d.name)) {
                    // The whole rest, closing ')' included, stays one parameter:
                    // "UpdateIfMeetsCondition(x>1, y)" gives "x>1, y)".
                    d.parameters = QStringList{text};
                } else if (entry.indexOf(QLatin1Char('('), p + 1) >= 0) {
                    d.parameters = nestedParameters(text);
                } else {
                    QString plain = text;
                    plain.remove(QLatin1Char(')'));
                    // "F(a, b)" gives "a" and " b" before trimming, and "F()" gives an empty but
                    // present list.
                    d.parameters = splitVb(plain, QLatin1Char(','));
                }
            }
            // The untrimmed name was used only for the checks above.
            d.name = vb::trim(d.name);
            if (d.parameters)
                for (QString& param : *d.parameters)
                    param = vb::trim(param);
            out.push_back(std::move(d));
        }
        return out;
    });
}

} // namespace quendle::fennick
