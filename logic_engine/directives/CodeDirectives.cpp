// HighestCode, LowestCode, AnalyticEliminatesNonanalytic, FullnameOverInitial and
// DoNotConsolidateIfAmbiguous.
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

using namespace detail;

namespace {

bool extremeCode(ConsolidationEngine& e, const QString& fieldName, bool highest)
{
    const int field = e.IndexOfName(fieldName);
    std::vector<int> rows = e.CandidateRows(field);
    if (rows.empty())
        return true;
    // Cells compare as texts by character code; a Null cell never compares.
    QString extreme = highest ? QString() : vb::cstr(e.Value(rows.front(), field));
    for (int r : rows) {
        const Variant& v = e.Value(r, field);
        if (v.isNull())
            continue;
        const int c = vb::textOf(v).compare(extreme);
        if (highest ? c > 0 : c < 0)
            extreme = vb::textOf(v);
    }
    e.Chosen(field) = Variant(extreme);
    e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
    for (int& r : rows) {
        const Variant& v = e.Value(r, field);
        if (!v.isNull() && vb::textOf(v) != extreme) {
            e.LogComment(field, r,
                         text((highest ? QStringLiteral("Eliminated by highest code: ")
                                       : QStringLiteral("Eliminated by lowest code: "))
                              + extreme),
                         highest ? 34 : 15);
            r = kEmptyEntry;
        } else {
            e.LogChosen(field, r, text(QStringLiteral("x")), -1);
        }
    }
    int removed = 0;
    rows = ConsolidationEngine::CleanupEmpties(rows, removed);
    if (removed > 0)
        e.CandidateRows(field) = rows;
    e.LogComment(field, kFieldLine,
                 text((highest ? QStringLiteral("Highest code: ") : QStringLiteral("Lowest code: ")) + extreme
                      + QStringLiteral(" selected.")),
                 highest ? 34 : 35);
    return false;
}

} // namespace

bool HighestCode(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    return guarded(QStringLiteral("HighestCode"), HelpRule::Keep, 0, [&] { return extremeCode(e, fieldName, true); });
}

bool LowestCode(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    return guarded(QStringLiteral("LowestCode"), HelpRule::Keep, 0, [&] { return extremeCode(e, fieldName, false); });
}

bool IsAnalyticClassCase(const ConsolidationEngine& e, int row)
{
    const Variant& v = e.Value(row, e.IndexOfName(QStringLiteral("ClassCase")));
    if (v.isNull())
        return false;
    const double n = vb::cdbl(v);
    return n == 0 || n == 1 || n == 2 || n == 6 || n == 7;
}

bool AnalyticEliminatesNonanalytic(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    return guarded(QStringLiteral("AnalyticEliminatesNonanalytic"), HelpRule::Keep, 0, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        bool any = false;
        for (int r : rows)
            if (IsAnalyticClassCase(e, r)) {
                any = true;
                break;
            }
        if (!any)
            return true;
        for (int& r : rows) {
            if (IsAnalyticClassCase(e, r))
                continue;
            e.LogComment(field, r, text(QStringLiteral("Non-analytic eliminated by analytic")), 39);
            r = kEmptyEntry;
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0)
            e.CandidateRows(field) = rows;
        if (rows.size() == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            return false;
        }
        return true;
    });
}

bool FullnameOverInitial(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    return guarded(QStringLiteral("FullnameOverInitial"), HelpRule::Keep, 0, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        bool fullName = false;
        for (int r : rows) {
            const Variant& v = e.Value(r, field);
            if (!v.isNull() && vb::textOf(v).size() > 1) {
                fullName = true;
                break;
            }
        }
        if (fullName) {
            for (int& r : rows) {
                const Variant& v = e.Value(r, field);
                if (v.isNull() || vb::textOf(v).size() > 1)
                    continue;
                e.LogComment(field, r, text(QStringLiteral("Initial eliminated by fullname(s).")), 44);
                r = kEmptyEntry;
            }
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0)
            e.CandidateRows(field) = rows;
        if (e.CountUniques(field, rows).count() == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            return false;
        }
        return true;
    });
}

bool DoNotConsolidateIfAmbiguous(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams&)
{
    const int field = e.IndexOfName(fieldName);
    const std::vector<int> rows = e.CandidateRows(field);
    if (rows.empty())
        return false;
    if (e.CountUniques(field, rows).count() > 1) {
        e.Field(field).disposition = Variant(int(DoNotUpdateField));
        e.LogComment(field, kFieldLine, text(QStringLiteral("Skipped because of ambiguous values")), 42);
    } else {
        e.LogComment(field, kFieldLine, text(QStringLiteral("Single value found in the remaining abstracts.")), 42);
        e.Chosen(field) = e.Value(rows.front(), field);
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
    }
    return false;
}

} // namespace quendle::fennick
