#pragma once

#include "logic_engine/base/OrderedDictionary.h"
#include "platform/script/Variant.h"

#include <QString>

#include <vector>

namespace quendle::fennick {

// Classes of a value: 0 blank or unknown, 1 known; for dates 2 unknown year (or Null),
// 3 unknown month, 4 unknown day, 5 year "0000".
enum UnknownClass : int { Unknown = 0, Known = 1, DateYearUnknown = 2, DateMonthUnknown = 3, DateDayUnknown = 4,
                          DateYearZero = 5 };

// The class of a value of a field: isDate for a field of data type "D" (or a stored yyyymmdd
// date); unknownCodes is the field's comma-separated list of unknown codes, compared trimmed and
// upper-cased, and is not consulted when checkCodes is false (a date judged without its field).
int ClassifyValue(const Variant& value, bool isDate, const QString& unknownCodes, bool checkCodes = true);

// The code that means unknown for a field of the prompt kind and length: eight 9s for "D";
// length 9s for "N", "H", "P" and "#"; "Unknown", "Unk" or "" by length for "S" and "T"; else Empty.
Variant UnknownValueFor(const QString& promptKind, int fieldLength);

// Adds the trimmed values to counts (key -> number of values), keys ignoring case in order of
// first appearance; answers counts.
OrderedDictionary& CountValues(const std::vector<Variant>& values, OrderedDictionary& counts);

// Counting by group: adds each value & "|" & its group (untrimmed, Null as "") to pairs, then
// rebuilds counts as, per value, the number of distinct groups it occurs in over all pairs.
OrderedDictionary& CountValueGroups(const std::vector<Variant>& values, const std::vector<Variant>& groups,
                                    OrderedDictionary& counts, OrderedDictionary& pairs);

} // namespace quendle::fennick
