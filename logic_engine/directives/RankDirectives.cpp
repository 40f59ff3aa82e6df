// Hierarchy, GoldenReporter, FacilityType and SameSourceAs.
#include "logic_engine/consolidation/HierarchyText.h"
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

using namespace detail;

namespace {

// A parameter by position, or def when missing (or, with emptyIsMissing, empty).
QString paramOr(const DirectiveParams& params, int i, const QString& def, bool emptyIsMissing = true)
{
    if (!hasParam(params, i) || (emptyIsMissing && (*params)[i].isEmpty()))
        return def;
    return (*params)[i];
}

} // namespace

bool Hierarchy(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params, bool keepEliminations)
{
    return guarded(QStringLiteral("Hierarchy"), HelpRule::IfNoHelpFile, 13, [&]() -> bool {
        const QString lookupName = paramOr(params, 0, fieldName);
        const QString hierarchyName = paramOr(params, 1, lookupName);
        QString inlineHierarchy = paramOr(params, 2, QString());
        bool earlierWins = hasParam(params, 3) ? vb::cbool(Variant((*params)[3])) : false;
        if (hasParam(params, 4))
            keepEliminations = vb::cbool(Variant((*params)[4]));

        const int field = e.IndexOfName(fieldName);
        const int lookup = e.IndexOfName(lookupName);
        if (inlineHierarchy.isEmpty()) {
            const int position = e.InitHierarchy(hierarchyName, &earlierWins);
            inlineHierarchy = e.HierarchyAt(position).hierarchyString;
        } else {
            e.SetCurrentHierarchy(ExplodeHierarchyFromString(inlineHierarchy, fieldName));
        }
        e.AddLogField(field, lookupName, -1);
        e.LogComment(field, kFieldLine,
                     text(hierarchyName + QStringLiteral(" hierarchy=") + inlineHierarchy + QStringLiteral(" earlier wins=")
                          + (earlierWins ? QStringLiteral("True") : QStringLiteral("False"))),
                     13);

        std::vector<int> rows = e.CandidateRows(field);
        const std::vector<int> starting = rows;
        if (rows.empty())
            return true;

        std::vector<std::optional<int>> p(rows.size());
        int best = earlierWins ? 999 : 0;
        bool tie = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Variant& code = e.Value(rows[i], lookup);
            if (code.isNull())
                continue;
            const int pos = e.GetHierarchyValue(code);
            p[i] = pos;
            if (earlierWins ? pos < best : pos > best) {
                best = pos;
                tie = false;
            } else if (pos == best) {
                tie = true;
            }
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!p[i]) {
                e.LogComment(field, rows[i],
                             text(QStringLiteral("Eliminated since ") + lookupName
                                  + QStringLiteral(" hierarchy value is unknown.")),
                             13);
                rows[i] = kEmptyEntry;
            } else if (earlierWins ? *p[i] > best : *p[i] < best) {
                e.LogComment(field, rows[i], text(QStringLiteral("Eliminated via ") + lookupName + QStringLiteral(" hierarchy")),
                             13);
                rows[i] = kEmptyEntry;
            }
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        bool result = false;
        if (removed > 0 && rows.empty()) {
            e.LogComment(field, kFieldLine, text(QStringLiteral("No abstracts remain after eliminations.")), 13);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            return true;
        }
        if (removed > 0)
            e.CandidateRows(field) = rows;

        const int winner = rows.front();
        const auto choseText = [&] {
            return text(QStringLiteral("Chose value ") + vb::textOf(e.Chosen(field)) + QStringLiteral(" using hierarchy value of ")
                        + vb::textOf(e.Value(winner, lookup)));
        };
        if (!tie) {
            e.Chosen(field) = e.Value(winner, field);
            e.LogChosen(field, winner, text(QStringLiteral("x")), -1);
            e.LogComment(field, winner, choseText(), 13);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        } else {
            const OrderedDictionary counts = e.CountUniques(field, rows);
            if (counts.count() == 1) {
                e.Chosen(field) = e.Value(winner, field);
                std::vector<int> match = e.CandidateRows(field);
                e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.CommentColumn(field), choseText(), 13, match);
                e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1,
                                  match);
                e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            } else {
                for (const Variant& key : counts.keys()) {
                    std::vector<int> match = rows;
                    e.AddLogFromMatch(field, key, fieldName, e.CommentColumn(field),
                                      text(QStringLiteral("tie in ") + lookupName + QStringLiteral(" hierarchy")), 13, match);
                }
                result = true;
            }
        }
        if (!keepEliminations && removed > 0)
            e.CandidateRows(field) = starting;
        return result;
    });
}

namespace {

struct RankKind {
    bool golden;
    int helpCode;
    QString eliminated;
    QString tie;
    QString tieChoice;
    QString singleChoice;
};

bool rankBySource(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params, bool keepEliminations,
                  const RankKind& k)
{
    const int field = e.IndexOfName(fieldName);
    const int repHosp = e.IndexOfName(QStringLiteral("RepHosp"));
    std::vector<int> rows = e.CandidateRows(field);
    const std::vector<int> starting = rows;
    if (rows.empty())
        return true;

    QString ranking = params ? params->join(QLatin1Char(',')) : QString();
    if (ranking.isEmpty())
        ranking = vb::textOf(k.golden ? e.Field(field).goldenReporters : e.Field(field).facilityTypeRanks);
    if (ranking.isEmpty())
        return true;

    e.AddLogField(field, QStringLiteral("RepHosp"), -1);
    if (k.golden) {
        e.LogComment(field, kFieldLine, text(QStringLiteral("Golden Reporters=") + ranking), k.helpCode);
    } else {
        int typeColumn = e.facilityTypeColumn();
        e.AddLogField(field, QStringLiteral("FacilityType"), -1, &typeColumn);
        e.LogComment(field, kFieldLine, text(ranking), k.helpCode);
        int labelColumn = e.CommentColumn(field) - 1;
        e.AddLog(field, kFieldLine, labelColumn, text(QStringLiteral("Facility Type=")), -1);
    }

    const QStringList items = ranking.split(QLatin1Char(','));
    std::vector<std::optional<int>> rank(rows.size());
    int best = 999;
    bool tie = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<int> r;
        if (k.golden) {
            // A missing reporting hospital is no golden reporter.
            const Variant& source = e.Value(rows[i], repHosp);
            const QString s = vb::textOf(source);
            if (!source.isNull() && !s.isEmpty()) {
                const int at = vb::instr(1, ranking, s);
                if (at > 0)
                    r = at;
            }
        } else {
            const QString s = vb::textOf(e.Value(rows[i], e.facilityTypeColumn()));
            if (vb::instr(1, ranking, s) > 0) {
                for (int j = 0; j < items.size(); ++j)
                    if (items[j].compare(s, Qt::CaseInsensitive) == 0) {
                        r = j;
                        break;
                    }
            }
        }
        if (r && *r >= 999)
            r.reset();
        rank[i] = r;
        if (!r)
            continue;
        if (*r < best) {
            best = *r;
            tie = false;
        } else if (*r == best) {
            tie = true;
        }
    }
    if (best == 999)
        return true;

    bool dropped = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rank[i] && *rank[i] <= best)
            continue;
        e.LogComment(field, rows[i], text(k.eliminated), k.helpCode);
        rows[i] = kEmptyEntry;
        dropped = true;
    }
    if (dropped) {
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        e.CandidateRows(field) = rows;
    }

    bool result = true;
    if (tie) {
        const OrderedDictionary counts = e.CountUniques(field, rows);
        if (counts.count() == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            std::vector<int> match = rows;
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.CommentColumn(field),
                              text(k.tieChoice + vb::textOf(e.Chosen(field))), k.helpCode, match);
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1,
                              match);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            result = false;
        } else {
            for (const Variant& key : counts.keys()) {
                std::vector<int> match = rows;
                e.AddLogFromMatch(field, key, fieldName, e.CommentColumn(field), text(k.tie), k.helpCode, match);
            }
        }
    } else {
        const int r = rows.front();
        e.Chosen(field) = e.Value(r, field);
        e.LogChosen(field, r, text(QStringLiteral("x")), -1);
        e.LogComment(field, r, text(k.singleChoice + vb::textOf(e.Chosen(field))), k.helpCode);
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        result = false;
    }
    if (!keepEliminations && dropped)
        e.CandidateRows(field) = starting;
    return result;
}

} // namespace

bool GoldenReporter(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                    bool keepEliminations)
{
    return guarded(QStringLiteral("GoldenReporter"), HelpRule::IfNoContext, 19, [&]() -> bool {
        return rankBySource(e, fieldName, params, keepEliminations,
                            {true, 19, QStringLiteral("Eliminated non-golden or lower ranked golden reporter value"),
                             QStringLiteral("tie for golden reporter rank"), QStringLiteral("Chose best golden reporter value "),
                             QStringLiteral("Chose highest ranked golden reporter value ")});
    });
}

bool FacilityType(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params, bool keepEliminations)
{
    return guarded(QStringLiteral("FacilityType"), HelpRule::IfNoContext, 20, [&]() -> bool {
        return rankBySource(e, fieldName, params, keepEliminations,
                            {false, 20, QStringLiteral("Eliminated unranked or lower ranked Facility Type value"),
                             QStringLiteral("tie for Facility Type rank"), QStringLiteral("Chose best Facility Type value "),
                             QStringLiteral("Chose highest ranked Facility Type value ")});
    });
}

bool SameSourceAs(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("SameSourceAs"), HelpRule::IfNoContext, 14, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        const int absRef = e.IndexOfName(QStringLiteral("AbsRefID"));
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        if (!params)
            throw EngineError::raised(0x719, QStringLiteral("SameSourceAs"), QStringLiteral("No field name supplied."), 14);
        if (params->isEmpty())
            throw EngineError::raised(0x715, QStringLiteral("SameSourceAs"), QStringLiteral("No field name supplied."), 14);
        const QString sourceName = (*params)[0];
        const int source = e.IndexOfName(sourceName);
        e.AddLogField(field, sourceName, -1);

        if (vb::equals(e.Field(source).disposition, Variant(int(ManualReviewField)))) {
            e.Field(field).disposition = Variant(int(ManualReviewField));
            e.LogComment(field, kFieldLine,
                         text(QStringLiteral("Manual review since ") + sourceName + QStringLiteral(" is Manual review.")), 14);
            return false;
        }
        const std::vector<int> sourceRows = e.CandidateRows(source);
        if (sourceRows.empty())
            throw subscriptError();
        const auto notFound = [&] {
            e.Field(field).disposition = Variant(int(ManualReviewField));
            e.LogComment(field, kFieldLine,
                         text(QStringLiteral("Manual review since no source abstract found for value in ") + sourceName), 14);
            return true;
        };
        const auto sameAbstract = [&](int a, int b) {
            return vb::equals(e.Value(a, absRef), e.Value(b, absRef));
        };
        if (sourceRows.size() == 1) {
            for (int r : rows) {
                if (!sameAbstract(r, sourceRows.front()))
                    continue;
                e.Chosen(field) = e.Value(r, field);
                e.LogChosen(field, r, text(QStringLiteral("x")), -1);
                e.LogComment(field, r, text(QStringLiteral("Chose same source as ") + sourceName), 14);
                e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
                return false;
            }
            return notFound();
        }
        bool dropped = false;
        for (int& r : rows) {
            bool found = false;
            for (int s : sourceRows)
                if (sameAbstract(r, s)) {
                    found = true;
                    break;
                }
            if (!found) {
                r = kEmptyEntry;
                dropped = true;
            }
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (rows.empty())
            return notFound();
        if (dropped)
            e.CandidateRows(field) = rows;
        const OrderedDictionary counts = e.CountUniques(field, rows);
        if (counts.count() > 1)
            return true;
        const int first = rows.front();
        e.Chosen(field) = e.Value(first, field);
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        e.CandidateRows(field) = {first};
        if (rows.size() > 1) {
            e.LogComment(field, kFieldLine,
                         text(QStringLiteral("SameSourceAs found the same value in the remaining abstracts: ")
                              + vb::textOf(e.Chosen(field))),
                         14);
        } else {
            e.LogComment(field, kFieldLine, text(QStringLiteral("Chose same source as ") + sourceName), 14);
            std::vector<int> match{first};
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1,
                              match);
        }
        return false;
    });
}

} // namespace quendle::fennick
