#pragma once
// Text services of the edit logic: fmtstr's formatter and the word-wrapping of memo texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trelka::logic {

// fmtstr's working buffer holds 159 characters and a NUL.
inline constexpr size_t kFmtstrMax = 159;

// Formats one 32-bit value with a format from the metafile. The format (its first 79
// characters) may hold "%%" and at most one integer conversion: %d %i %u %o %x %X %c with
// the flags - + space # 0, a width, a precision and the length modifiers h, hh, l.
// Anything else (%s, %n, %f, *, a second conversion, a cut "%") is refused with the
// failure code of fmtstr (512); output longer than 159 characters gives 2064.
// Returns 0 and sets out, or the error code.
int32_t formatInteger(std::string_view format, int32_t value, std::string& out);

// Word-wraps text into lines of the given width, as the help and description texts are
// shown: tabs to stops 5, 9, 13, ..., wrapped lines indented to the last tab's column,
// line breaks written as CR LF. At most outSize - 1 characters are kept (outSize 0 keeps
// nothing); characters beyond are dropped without notice.
std::string formatText(int32_t width, std::string_view text, size_t outSize);

}  // namespace trelka::logic
