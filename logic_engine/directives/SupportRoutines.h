#pragma once

#include <QString>

namespace quendle::fennick {

// False for the four directives whose parameter is one condition text (UpdateIfMeetsCondition,
// EliminateByPresence, EliminateIfMeetsCondition, ManualIfMeetsCondition; any case, blanks
// around ignored); true for every other name, whose parameters are a comma-separated list.
bool TakesParameterList(const QString& name);

// The log title of a temporary value-grid column: "Temp" and its number after the layout's fields.
QString TempFieldName(int field, int fieldCount);

} // namespace quendle::fennick
