#pragma once

// Small helpers the directive procedures share.

#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/base/EngineError.h"
#include "platform/error/AppError.h"
#include "platform/script/Variant.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quendle::fennick::detail {

using Params = std::optional<QStringList>;

inline bool hasParam(const Params& params, int i)
{
    return params && i >= 0 && i < params->size();
}

// Parameter i; a missing one fails as an index beyond an array does (9).
inline const QString& param(const Params& params, int i)
{
    if (!hasParam(params, i))
        throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
    return (*params)[i];
}

inline AppError subscriptError()
{
    return AppError(9, QString(), QStringLiteral("Subscript out of range"));
}

// A parameter that stands for a Boolean replaces the flag; any other leaves it.
inline bool flagFromParams(const Params& params, bool flag)
{
    if (!hasParam(params, 0))
        return flag;
    const QString t = vb::trim((*params)[0]);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto n = vb::parseNumber(t))
        return *n != 0;
    return flag;
}

inline Variant text(const QString& s) { return Variant(s); }

} // namespace quendle::fennick::detail
