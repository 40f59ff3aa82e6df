#pragma once

#include <cstddef>

namespace quendle::edits {

// The engine keeps a date field in one of its stored forms (the second letter of the field's
// type). A run hands it the record's dates as MMDDYYYY through its date conversion ("D8");
// writeRecordDate does that conversion here, byte for byte as the engine's UpdateField does, so
// that a run writes every date into the record in one pass instead of one engine call per date.

// True for the forms written here: 1, 3 and 5 to 9 and A, in either case. The forms kept as
// binary numbers (2, 4) and any other are left to the engine.
bool writesDateForm(char form);

// Writes what the engine writes for the record date `value` (its first `size` bytes, up to a NUL)
// into a field of `length` bytes at `field`, in the given form; the rest of the field stays as
// it is. Returns the number of bytes written (0 for a form not written here).
int writeRecordDate(char form, const char* value, std::size_t size, char* field, int length);

} // namespace quendle::edits
