// MostFrequent, MostFrequentCollection, Filler and ManualIfAmbiguous.
#include "logic_engine/consolidation/ValueRules.h"
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

using namespace detail;

bool MostFrequent(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                  bool keepEliminations)
{
    return guarded(QStringLiteral("MostFrequent"), HelpRule::IfNoContext, 10, [&]() -> bool {
        QString group;
        int field = 0;
        if (hasParam(params, 0))
            group = param(params, 0);
        if (hasParam(params, 1))
            field = vb::cint(Variant(param(params, 1)));
        else
            field = e.IndexOfName(fieldName);
        if (!group.isEmpty())
            e.AddLogField(field, group, -1);
        const QString groupText = group.isEmpty() ? QString() : group + QLatin1Char(' ');

        std::vector<int> rows = e.CandidateRows(field);
        const std::vector<int> starting = rows;
        if (rows.empty())
            return true;

        OrderedDictionary counts = e.CountUniques(field, rows, group);
        if (counts.exists(Variant(QString())))
            counts.remove(Variant(QString()));
        if (e.hasFiller() && counts.exists(e.fillerValue()))
            counts.remove(e.fillerValue());

        // Nothing counted (only empty texts or the filler): no value to choose.
        if (counts.count() == 0)
            return true;

        double highest = 0;
        bool tie = false;
        for (const auto& entry : counts.entries()) {
            const double n = vb::cdbl(entry.item);
            if (n > highest) {
                highest = n;
                tie = false;
            } else if (n == highest) {
                tie = true;
            }
        }

        bool eliminated = false;
        for (const auto& entry : counts.entries()) {
            if (vb::cdbl(entry.item) >= highest)
                continue;
            for (int& r : rows) {
                if (r == kEmptyEntry || !vb::equals(e.Value(r, field), entry.key))
                    continue;
                e.LogComment(field, r,
                             text(QStringLiteral("Eliminated less frequent ") + groupText + QStringLiteral("count=")
                                  + vb::textOf(entry.item)),
                             10);
                r = kEmptyEntry;
                eliminated = true;
            }
        }
        if (eliminated) {
            int removed = 0;
            rows = ConsolidationEngine::CleanupEmpties(rows, removed);
            e.CandidateRows(field) = rows;
        }

        bool result = true;
        if (tie) {
            for (int r : rows)
                e.LogComment(field, r, text(QStringLiteral("tie for most frequent")), 10);
        } else {
            if (rows.empty())
                throw subscriptError();
            // The first row holding a most frequent value (an uncounted value, such as the
            // filler, never supplies the choice).
            int source = rows.front();
            for (int r : rows) {
                const Variant* n = counts.find(Variant(vb::trim(vb::textOf(e.Value(r, field)))));
                if (n && vb::cdbl(*n) == highest && !e.Value(r, field).isNull()) {
                    source = r;
                    break;
                }
            }
            e.Chosen(field) = e.Value(source, field);
            std::vector<int> match = rows;
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.CommentColumn(field),
                              text(QStringLiteral("Chose most frequent ") + groupText + QStringLiteral("count=")
                                   + vb::textOf(Variant(highest))),
                              10, match);
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1,
                              match);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            result = false;
        }
        if (!keepEliminations && eliminated)
            e.CandidateRows(field) = starting;
        return result;
    });
}

bool MostFrequentCollection(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                            CollectionRanking* ranking)
{
    return guarded(QStringLiteral("MostFrequentCollection"), HelpRule::IfNoContext, 12, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        QString group;
        std::vector<CollectionMember> spec;
        if (ranking && !ranking->spec.empty()) {
            spec = ranking->spec;
            if (hasParam(params, 0))
                group = param(params, 0);
        } else {
            if (!params)
                throw EngineError::raised(0x412, QStringLiteral("MostFrequentCollection"),
                                          QStringLiteral("No field names supplied."), 12);
            if (hasParam(params, 0))
                group = param(params, 0);
            if (params->size() < 2)
                throw EngineError::raised(0x40E, QStringLiteral("MostFrequentCollection"),
                                          QStringLiteral("No field names supplied."), 12);
            for (int i = 1; i < params->size(); ++i) {
                CollectionMember m{e.IndexOfName((*params)[i]), (*params)[i]};
                spec.push_back(m);
                e.AddLogField(field, m.name, e.CommentColumn(field));
            }
        }
        if (!group.isEmpty())
            e.AddLogField(field, group, -1);

        auto setDispositions = [&] {
            for (const CollectionMember& m : spec)
                e.Field(m.field).disposition = Variant(e.GetFieldDisposition(m.field));
        };
        const std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty()) {
            e.LogComment(field, kFieldLine, text(QStringLiteral("No abstracts remain after eliminations.")), 12);
            setDispositions();
            return true;
        }

        OrderedDictionary counts;
        OrderedDictionary groups;
        for (const CollectionMember& m : spec)
            e.CountUniquesInto(m.field, rows, counts, group, &groups);
        for (const Variant& key : counts.keys())
            if (e.IsUnknown(key, field) != Known)
                counts.remove(key);
        if (e.hasFiller() && counts.exists(e.fillerValue()))
            counts.remove(e.fillerValue());
        if (counts.count() == 0) {
            e.LogComment(field, kFieldLine, text(QStringLiteral("Everything was unknown.")), 12);
            setDispositions();
            return false;
        }

        const std::vector<Variant> keys = counts.keys();
        const std::vector<Variant> items = counts.items();
        std::vector<int> order;
        SortIndexByValue(items, order);
        // Within each run of equal counts, by value descending.
        std::vector<Variant> keyTexts;
        for (const Variant& k : keys)
            keyTexts.push_back(Variant(vb::textOf(k)));
        for (size_t first = 0; first < order.size();) {
            size_t last = first;
            while (last + 1 < order.size() && vb::equals(items[size_t(order[last + 1])], items[size_t(order[first])]))
                ++last;
            if (last > first)
                GroupTagSort(order, int(first), int(last), keyTexts, -1);
            first = last + 1;
        }

        if (ranking) {
            ranking->keys = keys;
            ranking->counts = items;
            ranking->order = order;
            ranking->spec = spec;
            return false;
        }

        QString result;
        size_t next = order.size();
        for (const CollectionMember& m : spec) {
            Variant value;
            if (next > 0) {
                --next;
                const int pos = order[next];
                value = keys[size_t(pos)];
                e.Chosen(m.field) = value;
                int column = -1;
                e.AddLog(field, kFieldLine, column,
                         text(vb::textOf(value) + QStringLiteral(" chosen for ") + m.name
                              + QStringLiteral(" since frequency=") + vb::textOf(items[size_t(pos)])),
                         -1, m.name);
            } else {
                value = e.hasFiller() ? e.fillerValue() : Variant();
                e.Chosen(m.field) = value;
            }
            result += vb::textOf(value) + QLatin1Char(',');
            e.Field(m.field).disposition = Variant(e.GetFieldDisposition(m.field));
        }
        e.LogComment(field, kFieldLine, text(QStringLiteral("Result=") + result), 12);
        return false;
    });
}

bool Filler(ConsolidationEngine& e, const QString&, const DirectiveParams& params)
{
    return guarded(QStringLiteral("Filler"), HelpRule::IfNoContext, 22, [&]() -> bool {
        e.clearFiller();
        if (!params)
            e.setFiller(Variant(QString()));
        else
            for (const QString& p : *params)
                e.setFiller(Variant(p));
        return true;
    });
}

bool ManualIfAmbiguous(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("ManualIfAmbiguous"), HelpRule::IfNoContext, 100107, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        const QString name = params ? param(params, 0) : fieldName;
        const int examined = e.IndexOfName(name);
        const std::vector<int> rows = e.CandidateRows(examined);
        if (rows.empty())
            return true;
        const OrderedDictionary counts = e.CountUniques(examined, rows);
        if (counts.count() == 1)
            return true;
        e.LogComment(field, kFieldLine, text(QStringLiteral("Manual review because ambiguous values found for ") + name),
                     100107);
        e.Field(field).disposition = Variant(int(ManualReviewField));
        if (name != fieldName)
            e.AddLogField(field, name, -1);
        for (const Variant& key : counts.keys()) {
            std::vector<int> match = rows;
            e.AddLogFromMatch(field, key, name, e.CommentColumn(field),
                              text(QStringLiteral("Ambiguous since other value found for ") + name), 100107, match);
        }
        return false;
    });
}

} // namespace quendle::fennick
