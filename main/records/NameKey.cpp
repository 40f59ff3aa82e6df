/*
 * Computes the NAMEX name key from three name fields or from a record object's current row. Each
 * part is trimmed and the middle name is cut to one character: " Smith ", "Ann", " Lee" give
 * "Smith,Ann,L".
 */
#include "main/records/NameKey.h"

#include "main/core/FieldHelpers.h"
#include "platform/dataobjects/RecordObjects.h"

namespace quendle::records {

using dataobjects::FieldValue;

FieldValue nameKey(const FieldValue& last, const FieldValue& first, const FieldValue& middle)
{
    if (!last || !first || !middle)
        return std::nullopt;
    return core::TrimBlanks(*last) + "," + core::TrimBlanks(*first) + "," + core::TrimBlanks(*middle).left(1);
}

FieldValue nameKey(const dataobjects::RecordObject& o)
{
    return nameKey(o.Fields(QStringLiteral("LASTNAME")), o.Fields(QStringLiteral("FIRSTNAME")),
                   o.Fields(QStringLiteral("MIDDLENAME")));
}

} // namespace quendle::records
