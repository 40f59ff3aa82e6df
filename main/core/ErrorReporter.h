#pragma once

#include "main/core/Connections.h"

#include "platform/error/AppError.h"

#include <QString>
#include <functional>

namespace quendle::ui {
class Prompter;
}
namespace quendle::db {
enum class HeldUp : int;
}

namespace quendle::core {

// Routes the core routines' messages to a Prompter.
ShowMessage PrompterShow(ui::Prompter& prompter);

// "Error occurred in PLACE" + line break + description + " (" + number + ")".
QString ErrorOccurredText(const QString& place, const QString& description, long number);

// The text of a failure for a box: an error already in the program's plain words (a lost
// connection, a registry busy with another's write, another user's write to the same records at the
// same moment) stands alone, without place or number; any other is said as detailed.
QString PlainOr(const AppError& error, const QString& detailed);

// The plain words of a registry busy with another program's write (db::databaseBusyText) for what
// it held up; the place and the error's number go to the log, as the driver's words went where
// the statement failed.
QString BusyRegistryText(db::HeldUp heldUp, const QString& place, long number);

// Ends a refused check: restores the default pointer, then either throws AppError 109 with the
// message and source (raise true; number is set to 100 first) or shows the message titled with
// the source. It rolls nothing back itself: the failing work's transaction scope undoes it as the
// error leaves that work, and a transaction still open when a guard reports belongs to a job
// further out that is still running (waiting for an answer, painting its progress).
void ReportError(bool raise, const QString& message, int& number, const QString& source, const ShowMessage& show);

// The main connection's driver errors as text: five lines per error, each ended by CR.
QString FormatAdoErrors();

// The pause between two attempts of a record save: count milliseconds, at most 500. It sleeps
// without running window events.
void BusyWait(int& count);
// Tests replace the sleep; an empty function restores the real one.
void SetBusyWaitSleeper(std::function<void(int ms)> sleeper);

} // namespace quendle::core
