#pragma once

#include "platform/script/Variant.h"

#include <QString>

#include <vector>

namespace quendle::fennick {

// Default when value is Null, else value (Empty and "" are not Null).
inline Variant NullToDefault(const Variant& value, const Variant& defaultValue)
{
    return value.isNull() ? defaultValue : value;
}

// The disposition of a field after a choice: 2 stays 2 (manual review); otherwise 1 when the
// chosen value equals the existing one, else 0. With a Null on either side the two compare
// plainly with Null read as "" (so a number never equals a Null); otherwise their texts compare
// ignoring case.
int FieldDispositionFor(const Variant& disposition, const Variant& chosen, const Variant& existing);

// Fills index with the positions of values ordered by value ascending, by the pairwise
// exchange the engine has always used (its order of equal values is part of its results).
// Values compare as stored: numbers numerically, texts by character code, a number below any
// text; a Null is never greater.
void SortIndexByValue(const std::vector<Variant>& values, std::vector<int>& index);

// Reorders tags[first..last] (positions in values) by their values: ascending when direction
// is above 0, otherwise the ascending order reversed.
void GroupTagSort(std::vector<int>& tags, int first, int last, const std::vector<Variant>& values, int direction);

// The tumour and patient actions for a linkage disposition (upper-cased, not trimmed): New
// gives "Do Not Consolidate" and "Consolidate"; Consolidate and Review give "Consolidate" for
// both. Any other raises error base + 2668 "Unknown Linkage Disposition." (source and prefix
// "GetConsolidateActions", help context 10049), leaving both actions unchanged.
void GetConsolidateActions(const QString& linkageDisposition, QString& tumorAction, QString& patientAction);

} // namespace quendle::fennick
