// EarliestDate, LatestDate, EarliestMostCompleteDate and Earliest (MostEarly).
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"
#include "platform/dataobjects/NAACCRInfo.h"

namespace quendle::fennick {

using namespace detail;

int CompareText(const QString& a, const QString& b)
{
    const int c = a.compare(b);
    return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

namespace {

bool extremeDate(ConsolidationEngine& e, const QString& fieldName, bool earliest)
{
    const int field = e.IndexOfName(fieldName);
    if (e.layout().DataType(field) != QLatin1String("D"))
        throw EngineError(engineErrorNumber(0xD41), QStringLiteral("Earliest"), QStringLiteral("Not defined a date field"));
    std::vector<int> rows = e.CandidateRows(field);
    if (rows.empty())
        return false;
    const int help = earliest ? 40 : 45;
    QString best = vb::cstr(e.Value(rows.front(), field));
    for (int r : rows) {
        const QString candidate = vb::cstr(e.Value(r, field));
        if (CompareText(best, candidate) == (earliest ? 1 : -1))
            best = candidate;
    }
    for (int& r : rows) {
        if (vb::cstr(e.Value(r, field)) == best)
            continue;
        if (earliest)
            e.LogComment(field, r, text(QStringLiteral("Eliminated later date")), help);
        r = kEmptyEntry;
    }
    int removed = 0;
    rows = ConsolidationEngine::CleanupEmpties(rows, removed);
    if (removed > 0)
        e.CandidateRows(field) = rows;
    e.LogComment(field, kFieldLine,
                 text((earliest ? QStringLiteral("Earliest date: ") : QStringLiteral("Latest date: ")) + best
                      + QStringLiteral(" selected.")),
                 help);
    e.Chosen(field) = Variant(best);
    e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
    std::vector<int> match = e.CandidateRows(field);
    e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1, match);
    return false;
}

} // namespace

bool EarliestDate(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    return extremeDate(e, fieldName, true);
}

bool LatestDate(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    return extremeDate(e, fieldName, false);
}

bool EarliestMostCompleteDate(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    MostCompleteDate(e, fieldName, params, true);
    EarliestDate(e, fieldName, params);
    return false;
}

bool MostEarly(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params, bool keepCandidates)
{
    return guarded(QStringLiteral("MostEarly"), HelpRule::IfNoContext, 46, [&]() -> bool {
        const QString dateName = params ? (hasParam(params, 0) ? (*params)[0] : QString()) : QStringLiteral("DateLastContact");
        const int target = hasParam(params, 1) ? vb::cint(Variant((*params)[1])) : e.IndexOfName(fieldName);
        if (!dateName.isEmpty())
            e.AddLogField(target, dateName, -1);
        const int dateColumn = e.IndexOfName(dateName);
        std::vector<int> rows = e.CandidateRows(target);
        const std::vector<int> starting = rows;
        if (rows.empty())
            return true;

        QString earliest;
        bool any = false;
        for (int& r : rows) {
            const QString d = vb::cstr(e.Value(r, dateColumn));
            if (e.IsUnknown(Variant(d), dateColumn) != Known) {
                e.LogComment(target, r, text(QStringLiteral("Eliminated since ") + dateName + QStringLiteral(" is incomplete.")),
                             10049);
                r = kEmptyEntry;
                continue;
            }
            if (!any || d < earliest)
                earliest = d;
            any = true;
        }
        for (int& r : rows) {
            if (r == kEmptyEntry || vb::cstr(e.Value(r, dateColumn)) == earliest)
                continue;
            e.LogComment(target, r, text(QStringLiteral("Eliminated more recent")), 46);
            r = kEmptyEntry;
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0)
            e.CandidateRows(target) = rows;

        bool result = true;
        if (!rows.empty()) {
            if (e.CountUniques(target, rows).count() == 1) {
                e.Chosen(target) = e.Value(rows.front(), target);
                std::vector<int> match = e.CandidateRows(target);
                e.AddLogFromMatch(target, e.Chosen(target), fieldName, e.CommentColumn(target),
                                  text(QStringLiteral("Chose earliest value ") + vb::textOf(e.Chosen(target))
                                       + QStringLiteral(" from ") + earliest),
                                  46, match);
                e.AddLogFromMatch(target, e.Chosen(target), fieldName, e.ChosenColumn(target), text(QStringLiteral("x")), -1,
                                  match);
                e.Field(target).disposition = Variant(e.GetFieldDisposition(target));
                result = false;
            } else {
                for (int r : rows)
                    e.LogComment(target, r, text(QStringLiteral("Manual review since tie for earliest.")), 46);
                e.LogComment(target, kFieldLine, text(QStringLiteral("Manual review, leaving existing value alone.")), 46);
                e.Field(target).disposition = Variant(int(ManualReviewField));
            }
        }
        // With no complete date left nothing is chosen and the field stays open.
        if (!keepCandidates && removed > 0)
            e.CandidateRows(target) = starting;
        return result;
    });
}

} // namespace quendle::fennick
