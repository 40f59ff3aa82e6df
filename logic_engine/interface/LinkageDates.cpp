#include "logic_engine/interface/LinkageDates.h"

#include "platform/script/Variant.h"
#include "platform/script/VbError.h"

#include <cstdlib>

namespace quendle::fennick {

std::int32_t MonthsBetween(const QString& interval, QString& first, QString& second)
{
    if (first.mid(0, 4) == QLatin1String("9999") || second.mid(0, 4) == QLatin1String("9999")
        || first.mid(4, 2) == QLatin1String("99") || second.mid(4, 2) == QLatin1String("99"))
        return 99999999;
    for (QString* d : {&first, &second})
        if (d->mid(6, 2) == QLatin1String("99"))
            d->replace(6, 2, QStringLiteral("15"));
    if (interval.compare(QLatin1String("m"), Qt::CaseInsensitive) != 0)
        vb::raise(vb::InvalidProcedureCall);
    const auto a = vb::dateFromYmd(first);
    const auto b = vb::dateFromYmd(second);
    if (!a || !b)
        vb::raise(vb::TypeMismatch);
    return std::abs(vb::monthsDiff(*a, *b));
}

} // namespace quendle::fennick
