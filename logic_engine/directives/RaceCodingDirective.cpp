// CheckRaceCodingSystem: keeps the candidates coded under the existing race coding system.
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

using namespace detail;

bool CheckRaceCodingSystem(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                           bool keepEliminations)
{
    return guarded(QStringLiteral("CheckRaceCodingSystem"), HelpRule::IfNoContext, 100100, [&]() -> bool {
        const QString systemName = hasParam(params, 0) ? (*params)[0] : QString();
        QString list = hasParam(params, 1) ? (*params)[1] : QString();
        if (hasParam(params, 2))
            keepEliminations = vb::cbool(Variant((*params)[2])); // read, as the directive always has; unused
        (void)keepEliminations;
        if (list.isEmpty())
            list = QStringLiteral("1,2,9");
        const QStringList items = list.split(QLatin1Char(','));

        const int field = e.IndexOfName(fieldName);
        const int system = e.IndexOfName(systemName);
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        e.AddLogField(field, systemName, e.ChosenColumn(field) + 1);

        int existing = 0;
        if (e.Value(kChosenRow, system).isNull()) {
            e.Field(field).disposition = Variant(int(ManualReviewField));
            e.LogComment(field, kFieldLine, text(QStringLiteral("Manual review since missing the existing Race Coding System")),
                         100100);
        } else {
            existing = vb::cint(e.Value(kChosenRow, system));
        }

        bool listed = false;
        for (int r : rows) {
            const Variant& v = e.Value(r, system);
            if (v.isNull())
                continue;
            for (const QString& item : items)
                if (vb::textOf(v).compare(item, Qt::CaseInsensitive) == 0)
                    listed = true;
        }
        if (listed) {
            for (int r : rows) {
                const Variant& v = e.Value(r, system);
                if (v.isNull() || vb::cdbl(v) == double(existing))
                    continue;
                e.Field(field).disposition = Variant(int(ManualReviewField));
                e.LogComment(field, kFieldLine,
                             text(QStringLiteral("Manual review since found a coding system in this list: ") + list
                                  + QStringLiteral(" and also some other coding system.")),
                             100100);
                break;
            }
        }

        const QString existingText = QString::number(existing);
        bool dropped = false;
        for (int& r : rows) {
            const Variant& v = e.Value(r, system);
            if (v.isNull()) {
                if (!vb::equals(e.Field(field).disposition, Variant(int(ManualReviewField)))) {
                    e.Field(field).disposition = Variant(int(ManualReviewField));
                    e.LogComment(field, kFieldLine, text(QStringLiteral("Manual review since since missing Race Coding System")),
                                 100100);
                }
                e.LogComment(field, r, text(QStringLiteral("Eliminated since missing Race Coding System")), 100100);
            } else if (vb::textOf(v).compare(existingText, Qt::CaseInsensitive) != 0) {
                e.LogComment(field, r, text(QStringLiteral("Eliminated older Race Coding System")), 100100);
            } else {
                continue;
            }
            r = kEmptyEntry;
            dropped = true;
        }
        if (dropped) {
            int removed = 0;
            e.CandidateRows(field) = ConsolidationEngine::CleanupEmpties(rows, removed);
        }
        return true;
    });
}

} // namespace quendle::fennick
