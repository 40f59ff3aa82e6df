// NextMostFrequentCollection and MostEarlyCollection.
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

using namespace detail;

namespace {

// The directive's work without its error handler: both entry points add the name once.
bool nextMostFrequentCollection(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                                const std::vector<int>& rows)
{
    const int field = e.IndexOfName(fieldName);
    if (rows.empty())
        return true;
    e.CandidateRows(field) = rows;
    e.Field(field).fieldLog.reset();
    if (!params)
        throw EngineError::raised(0x57A, QStringLiteral("NextMostFrequentCollection"),
                                  QStringLiteral("No field names supplied."), 23);
    if (params->isEmpty())
        throw EngineError::raised(0x576, QStringLiteral("NextMostFrequentCollection"),
                                  QStringLiteral("No field names supplied."), 23);
    // A group entry without any field is the same configuration error.
    if (params->size() < 2)
        throw EngineError::raised(0x576, QStringLiteral("NextMostFrequentCollection"),
                                  QStringLiteral("No field names supplied."), 23);
    const QString group = (*params)[0];
    CollectionRanking ranking;
    for (int i = 1; i < params->size(); ++i) {
        ranking.spec.push_back({e.IndexOfName((*params)[i]), (*params)[i]});
        e.AddLogField(field, (*params)[i], e.CommentColumn(field));
    }
    if (!group.isEmpty())
        e.AddLogField(field, group, -1);
    const std::vector<CollectionMember> spec = ranking.spec;
    if (MostFrequentCollection(e, fieldName, params, &ranking))
        return true;
    if (ranking.keys.empty())
        return true; // every value unknown: nothing to choose from here

    std::vector<bool> struck(ranking.keys.size(), false);
    for (size_t m = 1; m < spec.size(); ++m) {
        const Variant v = e.Chosen(spec[m].field);
        if (v.isNull())
            continue;
        for (size_t k = 0; k < ranking.keys.size(); ++k) {
            if (struck[k] || vb::textOf(ranking.keys[k]).compare(vb::textOf(v), Qt::CaseInsensitive) != 0)
                continue;
            for (const CollectionMember& target : spec) {
                std::vector<int> match = e.CandidateRows(field);
                e.AddLogFromMatch(field, v, target.name, e.CommentColumn(field),
                                  text(QStringLiteral("Eliminated current value ") + vb::textOf(v) + QStringLiteral(" of ")
                                       + spec[m].name + QStringLiteral(" from ") + target.name),
                                  23, match);
            }
            struck[k] = true;
        }
    }
    int winner = -1;
    for (size_t i = ranking.order.size(); i-- > 0;) {
        if (!struck[size_t(ranking.order[i])]) {
            winner = ranking.order[i];
            break;
        }
    }
    if (winner < 0) {
        e.Chosen(field) = e.UnknownValue(field);
        e.LogComment(field, kFieldLine, text(QStringLiteral("Left blank since values are already used in other fields.")),
                     23);
    } else {
        e.Chosen(field) = ranking.keys[size_t(winner)];
        e.LogComment(field, kFieldLine,
                     text(vb::textOf(ranking.keys[size_t(winner)]) + QStringLiteral(" chosen for ") + spec.front().name
                          + QStringLiteral(" since frequency=") + vb::textOf(ranking.counts[size_t(winner)])),
                     23);
    }
    e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
    return false;
}

} // namespace

bool NextMostFrequentCollectionOver(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                                    const std::vector<int>& rows)
{
    return guarded(QStringLiteral("NextMostFrequentCollection"), HelpRule::IfNoContext, 23,
                   [&]() -> bool { return nextMostFrequentCollection(e, fieldName, params, rows); });
}

bool NextMostFrequentCollection(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("NextMostFrequentCollection"), HelpRule::IfNoContext, 23, [&]() -> bool {
        return nextMostFrequentCollection(e, fieldName, params, e.GetOriginalAbstracts(e.IndexOfName(fieldName)));
    });
}

bool MostEarlyCollection(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                         bool keepCandidates)
{
    return guarded(QStringLiteral("MostEarlyCollection"), HelpRule::IfNoContext, 18, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        bool latest = false;
        if (params) {
            const QString d = params->isEmpty() ? QString() : (*params)[0];
            if (d.compare(QLatin1String("Latest"), Qt::CaseInsensitive) == 0)
                latest = true;
            else if (d.compare(QLatin1String("Earliest"), Qt::CaseInsensitive) != 0)
                throw EngineError::raised(0xD40, QStringLiteral("MostEarlyCollection"),
                                          QStringLiteral("First parameter is not Earliest or Latest."), 18);
        }
        QString dateName = hasParam(params, 1) ? (*params)[1] : QString();
        std::vector<CollectionMember> members;
        for (int i = 2; params && i < params->size(); ++i) {
            members.push_back({e.IndexOfName((*params)[i]), (*params)[i]});
            e.AddLogField(field, (*params)[i], e.CommentColumn(field));
        }
        if (dateName.isEmpty())
            dateName = latest ? QStringLiteral("DateLastContact") : QStringLiteral("DxDate");
        QString best = latest ? QStringLiteral("10009999") : QStringLiteral("99999999");
        const QString word = latest ? QStringLiteral("recent") : QStringLiteral("early");
        e.AddLogField(field, dateName, e.ChosenColumn(field) + 1);
        const int dateColumn = e.IndexOfName(dateName);
        if (members.empty())
            members.push_back({field, fieldName});

        std::vector<int> rows = e.CandidateRows(field);
        const std::vector<int> starting = rows;
        if (rows.empty())
            return true;

        bool tie = false;
        QString chosenDate;
        for (int& r : rows) {
            QString d = vb::cstr(e.Value(r, dateColumn));
            const int cls = e.IsUnknown(Variant(d), dateColumn);
            if (cls == DateDayUnknown) {
                d = vb::left(d, 6) + QStringLiteral("15");
            } else if (cls != Known && cls != DateYearZero) {
                if (!vb::equals(e.Field(field).disposition, Variant(int(ManualReviewField)))) {
                    e.LogComment(field, kFieldLine,
                                 text(QStringLiteral(
                                     "Manual review because unknown date found during MostEarlyCollection comparison.")),
                                 18);
                    e.Field(field).disposition = Variant(int(ManualReviewField));
                }
                e.LogComment(field, r,
                             text(QStringLiteral("Manual review since MostEarlyCollection ") + dateName
                                  + QStringLiteral(" is unknown(Need Month and Year)")),
                             18);
                r = kEmptyEntry;
                continue;
            }
            const int c = d.compare(best);
            if (latest ? c > 0 : c < 0) {
                best = d;
                chosenDate = vb::textOf(e.Value(r, dateColumn));
            } else if (c == 0) {
                tie = true;
            }
        }
        for (int& r : rows) {
            if (r == kEmptyEntry || vb::textOf(e.Value(r, dateColumn)) == chosenDate)
                continue;
            e.LogComment(field, r, text(QStringLiteral("Eliminated less ") + word), 18);
            r = kEmptyEntry;
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0)
            e.CandidateRows(field) = rows;

        bool result = false;
        if (rows.empty()) {
            // Nothing left to choose from: the field stays open for the next directive.
            result = true;
        } else {
            bool choose = true;
            if (tie) {
                OrderedDictionary keys;
                for (int r : rows) {
                    QString key = vb::cstr(e.Value(r, members.front().field));
                    for (size_t m = 1; m < members.size(); ++m)
                        key += QLatin1Char('|') + vb::textOf(e.Value(r, members[m].field));
                    keys.set(Variant(key), Variant(1));
                }
                if (keys.count() == 1)
                    e.LogComment(field, kFieldLine,
                                 text(QStringLiteral("Tied for most ") + word + QStringLiteral(" but values are the same.")), 18);
                else
                    choose = false;
            }
            if (choose) {
                const int r = rows.front();
                for (const CollectionMember& m : members) {
                    e.Chosen(m.field) = e.Value(r, m.field);
                    e.Field(m.field).disposition = Variant(e.GetFieldDisposition(m.field));
                }
                e.LogChosen(field, r, text(QStringLiteral("x")), -1);
                e.LogComment(field, r, text(QStringLiteral("Chose most ") + word + QStringLiteral(": ") + chosenDate), 18);
            } else {
                result = true;
            }
        }
        if (!keepCandidates && removed > 0)
            e.CandidateRows(field) = starting;
        return result;
    });
}

} // namespace quendle::fennick
