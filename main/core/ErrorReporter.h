#pragma once

#include "main/core/Connections.h"

#include <QString>
#include <functional>

namespace quendle::core {

// Ends a refused check: rolls back the transaction open on the main connection (clearing
// gblnInTransaction), restores the default pointer, then either throws AppError 109 with the
// message and source (raise true; number is set to 100 first) or shows the message titled with
// the source.
void ReportError(bool raise, const QString& message, int& number, const QString& source, const ShowMessage& show);

// The main connection's driver errors as text: five lines per error, each ended by CR.
QString FormatAdoErrors();

// The pause between two attempts of a record save: count milliseconds, at most 500. It sleeps
// without running window events.
void BusyWait(int& count);
// Tests replace the sleep; an empty function restores the real one.
void SetBusyWaitSleeper(std::function<void(int ms)> sleeper);

} // namespace quendle::core
