// Longer, MostCompleteDate and MostElements: keep the candidates of the largest measure.
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

#include <algorithm>
#include <functional>

namespace quendle::fennick {

using namespace detail;

namespace {

struct MeasureTexts {
    QString name;
    int helpCode;
    int start;
    std::function<QString(const Variant& value, int measure)> eliminated;
    std::function<QString(const Variant& chosen, int best)> single;
    std::function<QString(const Variant& chosen, int best)> tieWinner;
    QString tie;
};

bool keepLargest(ConsolidationEngine& e, const QString& fieldName, bool keepEliminations, const MeasureTexts& t,
                 const std::function<int(int field, const Variant& value)>& measure)
{
    const int field = e.IndexOfName(fieldName);
    std::vector<int> rows = e.CandidateRows(field);
    const std::vector<int> starting = rows;
    if (rows.empty())
        return true;
    std::vector<int> m;
    for (int r : rows)
        m.push_back(measure(field, e.Value(r, field)));
    int best = t.start;
    for (int x : m)
        best = std::max(best, x);
    const auto atBest = std::count(m.begin(), m.end(), best);

    for (size_t i = 0; i < rows.size(); ++i) {
        if (m[i] >= best)
            continue;
        e.LogComment(field, rows[i], text(t.eliminated(e.Value(rows[i], field), m[i])), t.helpCode);
        rows[i] = kEmptyEntry;
    }
    int removed = 0;
    rows = ConsolidationEngine::CleanupEmpties(rows, removed);
    if (removed > 0)
        e.CandidateRows(field) = rows;

    bool result = false;
    if (atBest == 1) {
        const int r = rows.front();
        e.Chosen(field) = e.Value(r, field);
        e.LogChosen(field, r, text(QStringLiteral("x")), -1);
        e.LogComment(field, r, text(t.single(e.Chosen(field), best)), t.helpCode);
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
    } else {
        const OrderedDictionary counts = e.CountUniques(field, rows);
        if (counts.count() == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            std::vector<int> match = e.CandidateRows(field);
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.CommentColumn(field),
                              text(t.tieWinner(e.Chosen(field), best)), t.helpCode, match);
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1,
                              match);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        } else {
            for (const Variant& key : counts.keys()) {
                std::vector<int> match = rows;
                e.AddLogFromMatch(field, key, fieldName, e.CommentColumn(field), text(t.tie), t.helpCode, match);
            }
            result = true;
        }
    }
    if (!keepEliminations && removed > 0)
        e.CandidateRows(field) = starting;
    return result;
}

// Separators of a value: runs of blanks count once, blanks next to a comma not at all.
int separatorCount(const QString& value)
{
    QString s = value;
    while (s.contains(QStringLiteral("  ")))
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    s.replace(QStringLiteral(", "), QStringLiteral(","));
    s.replace(QStringLiteral(" ,"), QStringLiteral(","));
    return int(s.count(QLatin1Char(' ')) + s.count(QLatin1Char(',')));
}

} // namespace

bool Longer(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params, bool keepEliminations)
{
    return guarded(QStringLiteral("Longer"), HelpRule::IfNoContext, 16, [&]() -> bool {
        if (params)
            for (const QString& p : *params)
                keepEliminations = vb::cbool(Variant(p));
        MeasureTexts t{QStringLiteral("Longer"),
                       16,
                       0,
                       [](const Variant&, int) { return QStringLiteral("Eliminated by longer"); },
                       [](const Variant& v, int) { return QStringLiteral("Chose longest length value ") + vb::textOf(v); },
                       [](const Variant& v, int) { return QStringLiteral("Chose longest value ") + vb::textOf(v); },
                       QStringLiteral("tie for longest length")};
        return keepLargest(e, fieldName, keepEliminations, t,
                           [](int, const Variant& v) { return int(vb::cstr(v).size()); });
    });
}

bool MostCompleteDate(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&, bool keepEliminations)
{
    return guarded(QStringLiteral("MostCompleteDate"), HelpRule::IfNoContext, 100105, [&]() -> bool {
        auto chose = [](const Variant& v, int) { return QStringLiteral("Chose most complete date: ") + vb::textOf(v); };
        MeasureTexts t{QStringLiteral("MostCompleteDate"),
                       100105,
                       0,
                       [](const Variant&, int) { return QStringLiteral("Eliminated less complete date"); },
                       chose,
                       chose,
                       QStringLiteral("tie for most complete date")};
        return keepLargest(e, fieldName, keepEliminations, t, [&](int field, const Variant& v) {
            const int code = e.IsUnknown(v, field);
            return code == Known ? 10 : code;
        });
    });
}

bool MostElements(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&, bool keepEliminations)
{
    return guarded(QStringLiteral("MostElements"), HelpRule::IfNoContext, 15, [&]() -> bool {
        auto chose = [](const Variant& v, int best) {
            return QStringLiteral("Chose value ") + vb::textOf(v) + QStringLiteral(" with most elements ")
                + QString::number(best);
        };
        MeasureTexts t{QStringLiteral("MostElements"),
                       15,
                       -1,
                       [](const Variant&, int m) { return QStringLiteral("Eliminated fewer elements: ") + QString::number(m); },
                       chose,
                       chose,
                       QStringLiteral("tie for most elements")};
        return keepLargest(e, fieldName, keepEliminations, t,
                           [](int, const Variant& v) { return separatorCount(vb::cstr(v)); });
    });
}

} // namespace quendle::fennick
