#include "logic_engine/consolidation/ValueRules.h"

#include "logic_engine/base/EngineError.h"

namespace quendle::fennick {

int FieldDispositionFor(const Variant& disposition, const Variant& chosen, const Variant& existing)
{
    if (!disposition.isNull() && !disposition.isString() && vb::cdbl(disposition) == 2)
        return 2;
    if (disposition.isString() && vb::parseNumber(disposition.stringValue()) == 2.0)
        return 2;
    if (chosen.isNull() || existing.isNull()) {
        const Variant blank{QString()};
        return vb::equals(NullToDefault(chosen, blank), NullToDefault(existing, blank)) ? 1 : 0;
    }
    return vb::cstr(existing).compare(vb::cstr(chosen), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void SortIndexByValue(const std::vector<Variant>& values, std::vector<int>& index)
{
    const int n = static_cast<int>(values.size());
    index.resize(values.size());
    for (int k = 0; k < n; ++k)
        index[size_t(k)] = k;
    auto greater = [&](int a, int b) {
        const auto c = vb::compare(values[size_t(a)], values[size_t(b)]);
        return c && *c > 0;
    };
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (greater(index[size_t(i)], index[size_t(j)]))
                std::swap(index[size_t(i)], index[size_t(j)]);
}

void GroupTagSort(std::vector<int>& tags, int first, int last, const std::vector<Variant>& values, int direction)
{
    const int n = last - first;
    if (n < 0)
        return;
    std::vector<Variant> keys;
    std::vector<int> saved;
    keys.reserve(size_t(n + 1));
    saved.reserve(size_t(n + 1));
    for (int i = 0; i <= n; ++i) {
        const int tag = tags.at(size_t(first + i));
        keys.push_back(values.at(size_t(tag)));
        saved.push_back(tag);
    }
    std::vector<int> order;
    SortIndexByValue(keys, order);
    for (int i = 0; i <= n; ++i)
        tags[size_t(first + i)] = saved[size_t(order[size_t(direction > 0 ? i : n - i)])];
}

void GetConsolidateActions(const QString& linkageDisposition, QString& tumorAction, QString& patientAction)
{
    guarded(QStringLiteral("GetConsolidateActions"), HelpRule::IfNoHelpFile, 10049, [&] {
        const QString d = linkageDisposition.toUpper();
        if (d == QLatin1String("NEW")) {
            tumorAction = QStringLiteral("Do Not Consolidate");
            patientAction = QStringLiteral("Consolidate");
        } else if (d == QLatin1String("CONSOLIDATE") || d == QLatin1String("REVIEW")) {
            tumorAction = QStringLiteral("Consolidate");
            patientAction = QStringLiteral("Consolidate");
        } else {
            throw EngineError::raised(2668, QStringLiteral("GetConsolidateActions"),
                                      QStringLiteral("Unknown Linkage Disposition."), 10049);
        }
    });
}

} // namespace quendle::fennick
