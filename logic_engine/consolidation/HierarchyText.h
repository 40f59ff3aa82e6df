#pragma once

#include <QString>
#include <QStringList>

namespace quendle::fennick {

// Expands a hierarchy string into its codes in order: elements split at ","; an element with a
// "-" is a range of 16-bit whole numbers written without leading zeros (none when the lower
// bound is above the upper); any other element stands for itself, untrimmed. An element with
// more than one "-" raises error base + 2047 naming `name`; an empty string raises 9; a bound
// that is no number raises 13, one out of range 6. Failures leave with
// "ExplodeHierarchyFromString" before the description, FennickHelp.hlp and context 10055 when
// they had no help file.
QStringList ExplodeHierarchyFromString(const QString& hierarchyString, const QString& name);

} // namespace quendle::fennick
