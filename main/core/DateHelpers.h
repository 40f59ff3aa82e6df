#pragma once

#include <QString>

namespace quendle::core {

// Converts a date between its forms: stored yyyymmdd, shown mm/dd/yyyy and month-first mmddyyyy.
// Modes (any letter case): "M" shown to stored with checks, "D" stored to shown with repairs,
// "N" stored to month-first with repairs, "F" shown (two-digit month and day) to month-first by
// position. The whole values of zeros, nines and eights pass through every mode. Anything refused
// or unreadable gives an empty text; nothing is shown.
QString ConvertDate(const QString& text, const QString& mode);

// The looser converter of the special record import: no checks and no leading zeros added.
// A text that is not all blanks is trimmed in place. Modes "D", "N", "M", "F" (exact letters).
QString ConvertDateText(QString& text, const QString& mode);

} // namespace quendle::core
