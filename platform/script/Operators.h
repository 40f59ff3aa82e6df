#pragma once

#include "platform/script/Variant.h"

// The operators of the VB expression language over Variants, as VBScript applies them: Null
// propagates (with three-valued logic for And, Or and Imp), Empty counts as 0 or "", texts that
// read as numbers take part in arithmetic, whole results widen from Integer to Long to Double
// instead of overflowing. Failures raise the run-time errors of VbError.h with no source.
namespace quendle::vb {

Variant add(const Variant& a, const Variant& b);       // + (two texts are joined)
Variant subtract(const Variant& a, const Variant& b);
Variant multiply(const Variant& a, const Variant& b);
Variant divide(const Variant& a, const Variant& b);    // / always gives a Double
Variant intDivide(const Variant& a, const Variant& b); // \ on operands rounded to Long
Variant modulo(const Variant& a, const Variant& b);    // Mod, sign of the dividend
Variant power(const Variant& a, const Variant& b);     // ^
Variant negate(const Variant& a);
Variant concat(const Variant& a, const Variant& b);    // & (Null & Null is Null)

enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
// A Boolean, or Null when either side is Null.
Variant compareOp(Comparison op, const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary,
                  MixedCompare mixed = MixedCompare::NumberBelowText);

// Logical on two Booleans, bitwise on 32-bit whole numbers otherwise.
Variant logicalNot(const Variant& a);
Variant logicalAnd(const Variant& a, const Variant& b);
Variant logicalOr(const Variant& a, const Variant& b);
Variant logicalXor(const Variant& a, const Variant& b);
Variant logicalEqv(const Variant& a, const Variant& b);
Variant logicalImp(const Variant& a, const Variant& b);

// A whole number as the narrowest of Integer, Long and Double that holds it.
Variant wholeNumber(std::int64_t n);

} // namespace quendle::vb
