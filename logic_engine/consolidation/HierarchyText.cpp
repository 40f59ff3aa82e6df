#include "logic_engine/consolidation/HierarchyText.h"

#include "logic_engine/base/EngineError.h"
#include "platform/script/Variant.h"
#include "platform/script/VbError.h"

namespace quendle::fennick {

QStringList ExplodeHierarchyFromString(const QString& hierarchyString, const QString& name)
{
    return guarded(QStringLiteral("ExplodeHierarchyFromString"), HelpRule::IfNoHelpFile, 10055, [&] {
        if (hierarchyString.isEmpty())
            vb::raise(vb::SubscriptOutOfRange);
        QStringList codes;
        for (const QString& element : hierarchyString.split(QLatin1Char(','))) {
            if (!element.contains(QLatin1Char('-'))) {
                codes << element;
                continue;
            }
            const QStringList bounds = element.split(QLatin1Char('-'));
            if (bounds.size() != 2)
                throw EngineError::raised(2047, QStringLiteral("ExplodeHierarchyFromString"),
                                          name + QStringLiteral(" has invalid hierarchy element: ") + element, 10055);
            const int low = vb::cint(Variant(bounds[0]));
            const int high = vb::cint(Variant(bounds[1]));
            for (int k = low; k <= high; ++k)
                codes << QString::number(k);
        }
        return codes;
    });
}

} // namespace quendle::fennick
