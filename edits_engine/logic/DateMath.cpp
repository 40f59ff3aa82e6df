#include "edits_engine/logic/DateMath.h"

#include "edits_engine/logic/PatternMatcher.h"
#include "edits_engine/logic/TokenStream.h"

#include <array>

namespace trelka::logic {

namespace {

constexpr std::array<int32_t, 12> kMonthLength{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<int32_t, 12> kFirstDay{1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

bool monthInRange(int32_t m) { return m >= 1 && m <= 12; }
bool blankOrUnknownPart(int32_t v) { return v == 0 || v == 99; }
bool blankOrUnknownYear(int32_t v) { return v == 0 || v == 9999; }
bool leap(int32_t year) { return year % 4 == 0; }

// Years divisible by 4 in [from, to).
int64_t leapYearsBetween(int64_t from, int64_t to) {
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return floorDiv(to - 1, 4) - floorDiv(from - 1, 4);
}

int32_t normalMode(int32_t mode) { return static_cast<uint16_t>(mode); }

}  // namespace

DateParts splitDate(int32_t date) {
    DateParts p;
    p.year = date / 10000;
    p.month = date / 100 - p.year * 100;
    p.day = date - (p.year * 10000 + p.month * 100);
    return p;
}

int32_t dayOfYear(const DateParts& p) {
    int32_t n = kFirstDay[static_cast<size_t>(p.month - 1)] + p.day - 1;
    if (p.month > 2 && leap(p.year)) ++n;
    return n;
}

int fillUnknownParts(DateParts& e, DateParts& l, int32_t mode) {
    mode = normalMode(mode);
    if (blankOrUnknownYear(e.year) || blankOrUnknownYear(l.year)) return -1;
    if (blankOrUnknownPart(e.month)) {
        if (mode == kFillMin) e.month = (e.year == l.year && !blankOrUnknownPart(l.month)) ? l.month : 12;
        else if (mode == kFillMax) e.month = 1;
        else return -1;
    }
    if (blankOrUnknownPart(l.month)) {
        if (mode == kFillMin) l.month = e.year == l.year ? e.month : 1;
        else if (mode == kFillMax) l.month = 12;
        else return -1;
    }
    // Month lengths come from a 12-entry table: other months have no length.
    if (blankOrUnknownPart(e.day)) {
        if (mode == kFillMin) {
            if (e.year == l.year && e.month == l.month && !blankOrUnknownPart(l.day)) e.day = l.day;
            else if (monthInRange(e.month)) e.day = kMonthLength[static_cast<size_t>(e.month - 1)];
            else return -1;
        } else if (mode == kFillMax) {
            e.day = 1;
        } else {
            return -1;
        }
    }
    if (blankOrUnknownPart(l.day)) {
        if (mode == kFillMin) {
            l.day = (e.year == l.year && e.month == l.month) ? e.day : 1;
        } else if (mode == kFillMax) {
            if (!monthInRange(l.month)) return -1;
            l.day = kMonthLength[static_cast<size_t>(l.month - 1)];
        } else {
            return -1;
        }
    }
    return 0;
}

int32_t dateCompare(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int32_t dayDiff(int32_t date1, int32_t date2, int32_t mode) {
    bool swapped = date1 > date2;
    DateParts e = splitDate(swapped ? date2 : date1);
    DateParts l = splitDate(swapped ? date1 : date2);
    if (fillUnknownParts(e, l, mode) != 0) return kDateUnknown;
    if (!monthInRange(e.month) || !monthInRange(l.month)) return kDateUnknown;
    int64_t years = static_cast<int64_t>(l.year) - e.year;
    int64_t sum = years > 0 ? years * 365 + leapYearsBetween(e.year, l.year) : 0;
    int64_t diff = dayOfYear(l) + sum - dayOfYear(e);
    if (swapped) diff = -diff;
    if (diff >= kDateUnknown || diff < -kDateUnknown) return kDateUnknown;
    return static_cast<int32_t>(diff);
}

int32_t monthDiff(int32_t date1, int32_t date2, int32_t mode) {
    int32_t d = dayDiff(date1, date2, mode);
    return d == kDateUnknown ? d : d / 30;
}

int32_t yearDiff(int32_t date1, int32_t date2, int32_t mode) {
    int32_t d = dayDiff(date1, date2, mode);
    return d == kDateUnknown ? d : d / 365;
}

namespace {
int32_t inInterval(int32_t diff, int32_t low, int32_t high) {
    return (diff != kDateUnknown && low <= diff && diff <= high) ? 1 : 0;
}
}  // namespace

int32_t dayInterval(int32_t d1, int32_t d2, int32_t low, int32_t high, int32_t mode) {
    return inInterval(dayDiff(d1, d2, mode), low, high);
}
int32_t monthInterval(int32_t d1, int32_t d2, int32_t low, int32_t high, int32_t mode) {
    return inInterval(monthDiff(d1, d2, mode), low, high);
}
int32_t yearInterval(int32_t d1, int32_t d2, int32_t low, int32_t high, int32_t mode) {
    return inInterval(yearDiff(d1, d2, mode), low, high);
}

DateValidity validDate(int32_t date, int32_t pendingStatus, bool noDayFormat, int32_t thisYear) {
    DateValidity v;
    if (pendingStatus != 0) {
        v.status = pendingStatus;
    } else {
        DateParts p = splitDate(date);
        if (noDayFormat) p.day = 15;
        int64_t y = p.year;
        if ((y <= static_cast<int64_t>(thisYear) - 150 || y > static_cast<int64_t>(thisYear) + 5) && y != 0 &&
            y != 9999) {
            v.status = 16;
        } else if (p.month > 12 && p.month != 99) {
            v.status = 8;
        } else if (p.day > 31 && p.day != 99) {
            v.status = 4;
        } else if (monthInRange(p.month) && p.day > kMonthLength[static_cast<size_t>(p.month - 1)] &&
                   p.day < 99) {
            bool leapDay = p.month == 2 && p.day == 29 &&
                           ((p.year % 4 == 0 && p.year != 1900) || p.year == 0 || p.year == 9999);
            v.status = leapDay ? 0 : 4;
        } else if (p.year == 0) {
            v.status = 128;
        } else if (p.month == 0) {
            v.status = 64;
        } else if (p.day == 0) {
            v.status = 32;
        } else if (p.year == 9999) {
            v.status = 1024;
        } else if (p.month == 99) {
            v.status = 512;
        } else if (p.day == 99) {
            v.status = 256;
        }
    }
    switch (v.status) {
    case 0: v.result = 0; break;
    case 32:
    case 64:
    case 128: v.result = 1; break;
    case 256:
    case 512:
    case 1024: v.result = kDateUnknown; break;
    default: v.result = 2; break;
    }
    return v;
}

int32_t dateFromText(std::string_view text) {
    if (matchPattern("dd/dd/dddd", text) == MatchResult::Match) {
        // Trailing blanks do not count for the pattern; the positions are those of the text.
        return toLong(text.substr(6, 4)) * 10000 + toLong(text.substr(0, 2)) * 100 + toLong(text.substr(3, 2));
    }
    return toLong(text);
}

}  // namespace trelka::logic
