#pragma once

#include "platform/error/AppError.h"

#include <QString>

namespace quendle::vb {

// Run-time error numbers of the VB family, as the logic engine's logs and rule authors know them.
enum ErrorNumber : int {
    InvalidProcedureCall = 5,
    OutOfMemory = 7,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    ExpressionTooComplex = 16,
    InternalError = 51,
    InvalidUseOfNull = 94,
    WrongNumberOfArguments = 450,
    KeyAlreadyExists = 457,
    SyntaxError = 1002,
    ExpectedCloseParen = 1006,
    InvalidCharacter = 1032,
    UnterminatedString = 1033,
    ElementNotFound = 32811,
};

// The standard text of a run-time error number ("Type mismatch" for 13, ...).
QString errorText(int number);

// An error with its standard text.
AppError error(int number, const QString& source = {});

// Raises error(number, source).
[[noreturn]] void raise(int number, const QString& source = {});

} // namespace quendle::vb
