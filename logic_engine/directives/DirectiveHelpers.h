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

inline Variant text(const QString& s) { return Variant(s); }

} // namespace quendle::fennick::detail
