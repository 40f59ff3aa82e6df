#include "logic_engine/directives/SupportRoutines.h"

#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/base/EngineError.h"
#include "platform/script/Variant.h"

#include <QStringList>

namespace quendle::fennick {

namespace {

// Adds word unless the list holds it already ignoring case (the first spelling stays).
void addOnce(QStringList& list, const QString& word)
{
    for (const QString& w : list)
        if (w.compare(word, Qt::CaseInsensitive) == 0)
            return;
    list.append(word);
}

} // namespace

void SplitGenerational(ConsolidationEngine& engine, int field, int suffixColumn, int restColumn,
                       const std::vector<int>& rows)
{
    guarded(QStringLiteral("SplitGenerational"), HelpRule::IfNoHelpFile, 10094, [&] {
        const int position = engine.InitHierarchy(QStringLiteral("GenerationalSuffix"));
        const QString suffixes = engine.HierarchyAt(position).hierarchyString;
        for (int r : rows) {
            const Variant& v = engine.Value(r, field);
            if (engine.IsUnknown(v, field) != Known)
                continue;
            QString text = vb::textOf(v);
            text.replace(QStringLiteral("  "), QStringLiteral("|"));
            text.replace(QLatin1Char(','), QLatin1Char('|'));
            text.replace(QLatin1Char(' '), QLatin1Char('|'));
            QStringList suffixWords;
            QStringList restWords;
            for (const QString& word : text.split(QLatin1Char('|'))) {
                if (word.isEmpty())
                    continue;
                if (suffixes.contains(word, Qt::CaseInsensitive))
                    addOnce(suffixWords, word);
                else
                    addOnce(restWords, word);
            }
            if (!suffixWords.isEmpty())
                engine.Value(r, suffixColumn) = Variant(suffixWords.join(QLatin1Char(' ')));
            if (!restWords.isEmpty())
                engine.Value(r, restColumn) = Variant(restWords.join(QLatin1Char(' ')));
        }
    });
}

int GetMostCompleteAddressValue(ConsolidationEngine& engine, int row, const std::vector<AddressPart>& parts,
                                bool& missingRequired)
{
    return guarded(QStringLiteral("GetMostCompleteAddressValue"), HelpRule::IfNoHelpFile, 28, [&]() -> int {
        auto known = [&](const AddressPart& p) { return engine.IsUnknown(engine.Value(row, p.field), p.field) == Known; };
        size_t k = 0;
        while (k < parts.size() && known(parts[k]))
            ++k;
        int rank = 0;
        if (k == 0) {
            rank = -2;
            for (const AddressPart& p : parts)
                if (known(p)) {
                    rank = 0;
                    break;
                }
        } else {
            const Variant weight(parts[k - 1].weight);
            rank = vb::isNumeric(weight) ? vb::cint(weight) : int(k);
        }
        missingRequired = false;
        for (const AddressPart& p : parts) {
            if (vb::ucase(p.weight) == QLatin1String("R") && !known(p)) {
                missingRequired = true;
                break;
            }
        }
        return rank;
    });
}

} // namespace quendle::fennick
