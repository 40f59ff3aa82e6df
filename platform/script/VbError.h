#pragma once

#include "platform/error/AppError.h"
#include "platform/error/ErrorNumbers.h"

#include <QString>

namespace quendle::vb {

// The run-time numbers are the program's catalogue's.
using ErrorNumber = errnum::ErrorNumber;
using enum errnum::ErrorNumber;

// The standard text of a run-time error number ("Type mismatch" for 13, ...).
QString errorText(int number);

// An error with its standard text.
AppError error(int number, const QString& source = {});

// Raises error(number, source).
[[noreturn]] void raise(int number, const QString& source = {});

} // namespace quendle::vb
