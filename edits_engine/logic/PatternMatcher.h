#pragma once
// The pattern language of the edit logic (match, inlist, justified, literal dates):
// classes a b d l u x ? @, literals, ranges c:e, escapes !c, alternatives a,b, optional
// groups [..], groups {..}, * and + repetition, repetition rules ^W..M..R..^ and a leading
// "-" for negation. Greedy and without backtracking.

#include <cstddef>
#include <string_view>

namespace trelka::logic {

enum class MatchResult { NoMatch = 0, Match = 1, TooComplex = 2 };

// Work limit of one match: far above what any pattern of 100 characters needs.
inline constexpr size_t kMatchStepBudget = 1'000'000;

// Whether value fits pattern. Either text longer than 100 characters gives NoMatch.
// Nesting deeper than 49 does not match; a pattern whose work exceeds the budget gives
// TooComplex instead of running on.
MatchResult matchPattern(std::string_view pattern, std::string_view value,
                         size_t stepBudget = kMatchStepBudget);

// The list test of inlist: the value (trimmed of blanks) against comma-separated items,
// each an exact text or a numeric range low-high (high 0: no upper bound).
bool valueInList(std::string_view value, std::string_view list);

}  // namespace trelka::logic
