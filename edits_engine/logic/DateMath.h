#pragma once
// Date arithmetic of the edit logic over YYYYMMDD numbers with unknown (99 / 9999) and
// blank (0) parts. In day arithmetic every year divisible by 4 is a leap year (1900 too);
// February has 28 days in the month table.

#include <cstdint>
#include <string_view>

namespace trelka::logic {

inline constexpr int32_t kDateUnknown = 2147483647;  // dt_unknown

// Filling modes of the difference and interval built-ins (low 16 bits count).
inline constexpr int32_t kFillMin = 1;
inline constexpr int32_t kFillMax = 2;   // dt_max
inline constexpr int32_t kFillExact = 3; // dt_exact

struct DateParts {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

DateParts splitDate(int32_t date);
// Day number within the year; the month must be 1..12.
int32_t dayOfYear(const DateParts& parts);
// Fills unknown or blank parts of the earlier (e) and later (l) date by the mode;
// 0, or -1 when the difference is unknown.
int fillUnknownParts(DateParts& e, DateParts& l, int32_t mode);

int32_t dateCompare(int32_t a, int32_t b);
// Days from date1 to date2 (negative when date2 is earlier), or kDateUnknown.
// A month outside 1..12 (other than blank or unknown) gives kDateUnknown.
int32_t dayDiff(int32_t date1, int32_t date2, int32_t mode);
int32_t monthDiff(int32_t date1, int32_t date2, int32_t mode);  // days / 30
int32_t yearDiff(int32_t date1, int32_t date2, int32_t mode);   // days / 365
int32_t dayInterval(int32_t date1, int32_t date2, int32_t low, int32_t high, int32_t mode);
int32_t monthInterval(int32_t date1, int32_t date2, int32_t low, int32_t high, int32_t mode);
int32_t yearInterval(int32_t date1, int32_t date2, int32_t low, int32_t high, int32_t mode);

// Validity of a date. pendingStatus is the date status left by reading a date field for
// this argument (0 when none); noDayFormat is set when that field's format holds no day
// (the day then counts as 15); thisYear is the year of today's date.
struct DateValidity {
    int32_t result = 0;  // 0 valid, 1 a blank part, 2 invalid, kDateUnknown an unknown part
    int32_t status = 0;  // 0, 4, 8, 16 (invalid), 32, 64, 128 (blank), 256, 512, 1024 (unknown)
};
DateValidity validDate(int32_t date, int32_t pendingStatus, bool noDayFormat, int32_t thisYear);

// A date argument written as a literal: "MM/DD/YYYY" becomes YYYYMMDD, any other text is
// read as a decimal number.
int32_t dateFromText(std::string_view text);

}  // namespace trelka::logic
