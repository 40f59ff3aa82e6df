#pragma once

#include "platform/script/Variant.h"

#include <QString>

#include <vector>

namespace quendle::fennick {

// The text side of condition directives: a condition is written as bracketed pieces of VB
// expression text joined by the keywords AND and OR (NOT may open it), and a piece of the form
// left = list compares the left operand with every item of a list of values and ranges.

// The pieces and the keyword texts between them, in the order written: every "[" and "]" ends
// the text collected so far, which is kept (untrimmed) when it holds more than blanks; text
// after the last bracket is dropped. An empty result means the condition has no piece (callers
// then fail with error 9, subscript out of range).
std::vector<QString> SplitOnBounds(const QString& text);

// True when the text, upper-cased and not trimmed, is "MID".
bool IsMidKeyword(const QString& text);

// Whether value is one of list. An Empty value or "" is in no list. With normalise set, each
// item and the value itself are compared in their trimmed upper-case form, and the caller's
// value is rewritten to that form (whether found or not). Null equals nothing.
bool IsInList(Variant& value, const std::vector<Variant>& list, bool normalise);

// The expression text of a piece whose right side (after its first "=") is a list of values
// and ranges: `"4"=1,3-4` gives `"4"=1 OR "4"=3 OR "4"=4`. A piece without "=" comes back as
// it is. Any failure (a range bound that is no 16-bit whole number, MID without ")") gives
// Empty; nothing is raised. When a right side opens with a word or quoted text followed by a
// blank or parenthesis (a MID call, `"2" AND ...`), it is compared with the left operand too,
// so that the left operand is not lost.
Variant ExpandCondition(const QString& piece);

// Whether a piece is to be evaluated again for the next candidate row: not once its result is
// true (True or -1) or Null; again when it is Empty, False or another number. A result that is
// a text reading as no number raises 13 (type mismatch).
bool PieceNeedsEvaluation(const Variant& result);

} // namespace quendle::fennick
