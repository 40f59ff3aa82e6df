// Reading field values: characters, dates of every stored form as one 8-digit number text,
// and binary integers as decimal text.
#include <algorithm>
#include <cstring>
#include <string>

#include "edits_engine/storage/RecordLayouts.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
// Field values longer than this are cut to 999 characters.
constexpr size_t kValueMax = 999;

// Positions and lengths are 0-based within a text date form of the given total width; a part with
// length 0 is absent.
struct DateLayout {
    char form;
    int32_t width;
    int dayPos, dayLen, monthPos, monthLen, yearPos, yearLen;  // dayLen 0: no day
};

// The binary forms 2 and 4 have no entry; form 5 reads MM/DD/YY, with the month at 0, the day at 3
// and the year at 6.
constexpr DateLayout kDateLayouts[] = {
    {'1', 8, 6, 2, 4, 2, 0, 4},  {'3', 6, 4, 2, 2, 2, 0, 2},  {'5', 8, 3, 2, 0, 2, 6, 2},
    {'6', 10, 3, 2, 0, 2, 6, 4}, {'7', 6, 2, 2, 0, 2, 4, 2},  {'8', 8, 2, 2, 0, 2, 4, 4},
    {'9', 6, 0, 0, 0, 2, 2, 4},  {'A', 4, 0, 0, 0, 2, 2, 2},
};

const DateLayout* dateLayout(char form) {
    for (const auto& d : kDateLayouts)
        if (d.form == form) return &d;
    return nullptr;
}

// Positions past the end count as non-digits, so text shorter than the part fails the check.
bool allDigits(std::string_view text, int pos, int len) {
    for (int i = pos; i < pos + len; ++i) {
        char c = static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : '\0';
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int32_t numberIn(std::string_view text, int pos, int len) {
    if (static_cast<size_t>(pos) >= text.size()) return 0;
    return numberAt(text.substr(static_cast<size_t>(pos)), static_cast<size_t>(len));
}

// Reads up to four bytes as a little-endian int32, with missing bytes taken as 0.
int32_t storedInteger(std::span<const uint8_t> bytes) {
    uint8_t b[4] = {};
    std::memcpy(b, bytes.data(), std::min<size_t>(4, bytes.size()));
    return static_cast<int32_t>(le32(b));
}

// Stops at the first NUL, so text that is blank up to a NUL counts as blank.
bool allBlank(const char* text, size_t count) {
    for (size_t i = 0; i < count && text[i]; ++i)
        if (text[i] != ' ') return false;
    return true;
}
}  // namespace

// emptyMark_ keeps the first non-zero verdict, 2 for a null value and 1 for an all-blank one; this
// function never clears it.
const char* RecordLayouts::noteEmpty(const char* text, int32_t count) {
    if (emptyMark_ == 0) {
        if (!text)
            emptyMark_ = 2;
        else if (allBlank(text, static_cast<size_t>(std::max(count, 0))))
            emptyMark_ = 1;
    }
    return text;
}

// The first width characters must be blanks, stopping at a NUL; forms 5 and 6 also allow '/' or
// '-' at positions 2 and 5, so '  /  /  ' in form 5 gives 1.
int32_t RecordLayouts::dateBlank(std::string_view text, int32_t width, char form) {
    for (int32_t i = 0; i < width; ++i) {
        char c = static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : '\0';
        if (c == '\0') break;
        if (c == ' ') continue;
        if ((form == '5' || form == '6') && (i == 2 || i == 5) && (c == '/' || c == '-')) continue;
        return 0;
    }
    return 1;
}

const char* RecordLayouts::fieldAccess(int32_t handle) {
    return guarded(errors_, 475, "EEi_FldAccess", [&]() -> const char* {
        // The date form and blank flag are reset on every access, but partCode is not, so it
        // collects codes across accesses until cleared.
        date_.blankDate = 0;
        date_.form = ' ';
        // A handle out of range returns null and sets the empty mark to 2 if no mark is set yet.
        if (handle < 0 || handle >= static_cast<int32_t>(fields_.size())) return noteEmpty(nullptr, 0);
        const FieldEntry& f = fields_[static_cast<size_t>(handle)];
        auto bytes = fieldBytes(f);
        if (bytes.empty()) return noteEmpty(nullptr, 0);

        // The field's characters as a C text (its length, at most 999).
        std::string chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The blank check uses the raw characters up to their first NUL, against the field length.
        noteEmpty(std::string(cText(chars)).c_str(), f.length);
        // value_ starts as the raw characters and the switch may replace it; the returned pointer
        // refers to value_, which the next access overwrites.
        value_.assign(chars, 0, std::min(chars.size(), kValueMax));

        char letter = f.letter();
        switch (letter) {
        case 'C': case 'R': case 'S': case 'T': case 'Z':
            // Text types are cut further, to the display length.
            value_.assign(chars, 0, std::min({chars.size(), kValueMax, size_t(std::max(f.displayLength, 0))}));
            break;
        case 'D': {
            char form = f.type[1];
            if (form >= 'a' && form <= 'z') form = static_cast<char>(form - 32);
            date_.form = form ? form : ' ';
            int32_t value = 0;
            bool known = true;
            if (form == '2' || form == '4') {
                int32_t stored = storedInteger(bytes);
                // Forms 2 and 4 store a binary integer; form 4 adds 19000000 to a non-zero value,
                // so 991231 becomes 19991231.
                value = form == '4' && stored != 0 ? stored + 19000000 : stored;
            } else if (const DateLayout* d = dateLayout(form)) {
                std::string_view text(value_);
                date_.blankDate = dateBlank(text, d->width, form);
                // Each part with a non-digit sets partCode, and the year check runs last: a bad
                // month and a bad year leave 16.
                if (d->dayLen && !allDigits(text, d->dayPos, d->dayLen)) date_.partCode = 4;
                bool monthOk = allDigits(text, d->monthPos, d->monthLen);
                // With blankFirstMonthDigit_ set, a form 5 month such as ' 7' passes when its
                // second character is a digit.
                if (!monthOk && form == '5' && blankFirstMonthDigit_ && !text.empty() && text[0] == ' ')
                    monthOk = allDigits(text, 1, 1);
                if (!monthOk) date_.partCode = 8;
                if (!allDigits(text, d->yearPos, d->yearLen)) date_.partCode = 16;
                int32_t dd = d->dayLen ? numberIn(text, d->dayPos, d->dayLen) : 0;
                int32_t mm = numberIn(text, d->monthPos, d->monthLen);
                int32_t yy = numberIn(text, d->yearPos, d->yearLen);
                int64_t v = 0;
                switch (form) {
                case '1': v = numberIn(text, 0, 8); break;
                case '3': v = numberIn(text, 0, 6); v = v ? v + 19000000 : 0; break;
                // Form 7 text '123199' gives mm 12, dd 31, yy 99, so 991231 + 19000000 = 19991231.
                case '5': case '7': v = int64_t(yy) * 10000 + mm * 100 + dd; v = v ? v + 19000000 : 0; break;
                case '6': case '8': v = int64_t(yy) * 10000 + mm * 100 + dd; break;
                // Forms 9 and A have no day and get day 01: form 9 text '051234' gives 12340500 +
                // 1 = 12340501.
                case '9': v = int64_t(yy) * 10000 + mm * 100; v = v > 0 ? v + 1 : v; break;
                case 'A': v = int64_t(yy) * 10000 + mm * 100; v = v ? v + 19000001 : 0; break;
                }
                // The result is clamped into the int32 range before it is stored.
                value = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
            } else {
                known = false;
            }
            // A zero result or an unknown form keeps the raw characters as the value instead of
            // '0'.
            if (known && value != 0) value_ = std::to_string(value);
            break;
        }
        case 'I': case 'L':
            value_ = std::to_string(storedInteger(bytes));
            break;
        default:
            break;
        }
        // Only the first noteEmpty call that reaches a verdict counts; for types that are not text
        // this one compares against the display length.
        return noteEmpty(value_.c_str(), f.displayLength);
    });
}

const char* RecordLayouts::fieldValue(int32_t localNumber) {
    // INT32_MIN is kept as it is, because negating it would overflow.
    int32_t n = localNumber < 0 && localNumber != INT32_MIN ? -localNumber : localNumber;
    int32_t index = -1;
    // The last number found is cached with kind 3, so a repeated lookup skips the scan; alternate
    // entries are never chosen.
    if (cacheKind_ == 3 && cacheNumber_ == n) {
        index = cacheIndex_;
    } else {
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].inUse() && fields_[i].localNumber == n && fields_[i].flags != FieldAlternate) {
                index = static_cast<int32_t>(i);
                cacheKind_ = 3, cacheNumber_ = n, cacheIndex_ = index;
                break;
            }
        }
    }
    if (index < 0) return noteEmpty(nullptr, 0);
    return fieldAccess(index);
}

int32_t RecordLayouts::updateField(int32_t handle, const char* value, const char* format) {
    // A null value throws outside the guard, so no error code is recorded for it.
    if (!value) throw InvalidArgument("value");
    return guarded(errors_, 452, "EEi_UpdateField", [&]() -> int32_t {
        if (handle < 0 || handle >= static_cast<int32_t>(fields_.size())) return -1;
        const FieldEntry& f = fields_[static_cast<size_t>(handle)];
        if (!f.inUse()) return -1;
        // The first two characters of the format: one of D1 to D9 and DA names a date form.
        const std::string_view code = format ? std::string_view(format, ::strnlen(format, 2)) : std::string_view();
        const bool isCode =
            code.size() == 2 && code[0] == 'D' && ((code[1] >= '1' && code[1] <= '9') || code[1] == 'A');
        // A field whose buffer was freed or whose layout is unbound has nowhere to go.
        bool ok = isCode ? writeField(handle, value, code, -2) : writeField(handle, value, "", -1);
        // Any other format, including none, writes the value as given, so a date must already be
        // YYYYMMDD; -1 means the field is out of range, not in use, or the write failed.
        return ok ? 0 : -1;
    });
}

}  // namespace trelka
