#pragma once

#include <QString>

#include <vector>

namespace quendle::fennick {

class ConsolidationEngine;

// Splits the known values of `field` on `rows` into generational-suffix words (those found, as a
// part of the text ignoring case, in the "GenerationalSuffix" hierarchy string) and the other
// words, written joined by blanks into the suffix and rest columns. A list without words leaves
// its cell as it was.
void SplitGenerational(ConsolidationEngine& engine, int field, int suffixColumn, int restColumn,
                       const std::vector<int>& rows);

// One part of an address, in order of importance: its value-grid field and its weight (a number,
// "R" for a required part, or other text).
struct AddressPart {
    int field = 0;
    QString weight;
};

// The completeness rank of the address on `row`: -2 when no part is known, 0 when the first part
// is not but a later one is, else the weight of the last of the leading known parts (as a
// 16-bit number when numeric) or their count. missingRequired tells whether an "R" part is unknown.
int GetMostCompleteAddressValue(ConsolidationEngine& engine, int row, const std::vector<AddressPart>& parts,
                                bool& missingRequired);

} // namespace quendle::fennick
