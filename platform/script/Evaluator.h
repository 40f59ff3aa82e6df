#pragma once

#include "platform/script/Variant.h"

#include <QString>

namespace quendle::script {

// Evaluates one expression of the VBScript subset that consolidation conditions are written in:
// literals (numbers, "texts" with "" for a quote, True, False, Null, Empty), the operators
// ^ - * / \ Mod + - & = <> < > <= >= Not And Or Xor Eqv Imp with VBScript's precedence,
// parentheses, and the pure text and conversion functions Mid, Left, Right, Len, Trim, LTrim,
// RTrim, UCase, LCase, InStr, CInt, CLng, CDbl, CStr, CBool, IsNumeric, IsNull, IsEmpty.
// A bare name that is no function is Empty (as an undeclared variable is). There are no
// objects, no assignments and no side effects; an instance holds no state between calls.
//
// Failures raise quendle::AppError with VBScript's numbers and texts (1002 "Syntax error",
// 13 "Type mismatch", 11 "Division by zero", 94 "Invalid use of Null", ...) and the source
// "Condition evaluator". Too deep a nesting or too long a text raises 16.
class Evaluator {
public:
    struct Limits {
        int maxDepth = 200;          // nested parentheses, unary operators and calls
        qsizetype maxLength = 1 << 20; // characters; range lists expand to long texts
    };

    static constexpr const char* kSource = "Condition evaluator";

    Evaluator() = default;
    explicit Evaluator(Limits limits) : m_limits(limits) {}

    // The value of the expression; an empty or blank text gives Empty.
    Variant eval(const QString& expression) const;

    // A result taken as a condition: Null and Empty are false, a number (or a text that reads
    // as one) is true when not 0, "True" and "False" are read in any case; other texts raise 13.
    static bool truth(const Variant& result);

    // eval followed by truth.
    bool holds(const QString& expression) const { return truth(eval(expression)); }

private:
    Limits m_limits;
};

} // namespace quendle::script
