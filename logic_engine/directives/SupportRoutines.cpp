#include "logic_engine/directives/SupportRoutines.h"

#include "platform/script/Variant.h"

namespace quendle::fennick {

bool TakesParameterList(const QString& name)
{
    const QString n = vb::ucase(vb::trim(name));
    return n != QLatin1String("UPDATEIFMEETSCONDITION") && n != QLatin1String("ELIMINATEBYPRESENCE")
        && n != QLatin1String("ELIMINATEIFMEETSCONDITION") && n != QLatin1String("MANUALIFMEETSCONDITION");
}

QString TempFieldName(int field, int fieldCount)
{
    return QStringLiteral("Temp") + QString::number(field - fieldCount);
}

} // namespace quendle::fennick
