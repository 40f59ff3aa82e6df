#include "edits_engine/logic/DateMath.h"

#include <gtest/gtest.h>

namespace trelka::logic {
namespace {

TEST(DateMath, SplitAndDayOfYear) {
    DateParts p = splitDate(20050728);
    EXPECT_EQ(p.year, 2005);
    EXPECT_EQ(p.month, 7);
    EXPECT_EQ(p.day, 28);
    EXPECT_EQ(dayOfYear(splitDate(20050101)), 1);
    EXPECT_EQ(dayOfYear(splitDate(20051231)), 365);
    EXPECT_EQ(dayOfYear(splitDate(20041231)), 366);
    EXPECT_EQ(dayOfYear(splitDate(19000301)), 61);  // 1900 counts as a leap year here
}

TEST(DateMath, DayDifferences) {
    struct Case { int32_t a, b, mode, days; };
    const Case cases[] = {
        {20040228, 20040301, 3, 2},
        {19000228, 19000301, 3, 2},
        {20050301, 20050228, 3, -1},
        {20030115, 20039915, 1, 0},
        {20030115, 20039915, 2, 334},
        {20039999, 20051231, 2, 1095},
        {20031231, 20030101, 3, -364},
        {19991231, 20000101, 3, 1},
        {20000101, 20100101, 3, 3653},
        {20050615, 20050615, 3, 0},
        // Unknown and blank parts by mode.
        {99990101, 20050101, 1, kDateUnknown},
        {20050101, 101, 2, kDateUnknown},
        {20059901, 20050101, 3, kDateUnknown},
        {20050100, 20050101, 3, kDateUnknown},
        {20050199, 20050115, 1, 0},   // earlier day unknown, same month: the later day
        {20050199, 20050215, 1, 15},  // else the month's length: 31 January
        {20050199, 20050215, 2, 45},  // mode 2: the first
        {20050115, 20050299, 2, 44},  // later day: the month's length, 28 February
        {20050115, 20050299, 65537, 17},  // only the low 16 bits of the mode count: mode 1 gives the 1st
        // A month outside 1..12 has no table entry: unknown instead of a read past the table.
        {20051315, 20060101, 3, kDateUnknown},
        {20050115, 20054015, 2, kDateUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(dayDiff(c.a, c.b, c.mode), c.days) << c.a << " " << c.b << " " << c.mode;
}

TEST(DateMath, MonthsYearsIntervalsAndCompare) {
    EXPECT_EQ(monthDiff(20050101, 20050301, 3), 1);   // 59 days
    EXPECT_EQ(monthDiff(20050301, 20050101, 3), -1);
    EXPECT_EQ(yearDiff(20050101, 20061231, 3), 1);    // 729 days
    EXPECT_EQ(yearDiff(99990101, 20061231, 3), kDateUnknown);
    EXPECT_EQ(dayInterval(20050101, 20050111, 0, 10, 3), 1);
    EXPECT_EQ(dayInterval(20050101, 20050112, 0, 10, 3), 0);
    EXPECT_EQ(dayInterval(20050101, 20059999, INT32_MIN, INT32_MAX, 3), 0);  // unknown: 0 whatever the bounds
    EXPECT_EQ(monthInterval(20050101, 20050301, 1, 1, 3), 1);
    EXPECT_EQ(yearInterval(20050101, 20061231, 2, 5, 3), 0);
    EXPECT_EQ(dateCompare(20050102, 20050101), 1);
    EXPECT_EQ(dateCompare(20050101, 20050101), 0);
    EXPECT_EQ(dateCompare(20041231, 20050101), -1);
}

TEST(DateMath, Validity) {
    struct Case { int32_t date; int32_t result; int32_t status; };
    const int32_t year = 2026;
    const Case cases[] = {
        {20050230, 2, 4},    {20040229, 0, 0},   {19000229, 2, 4},     {20059999, kDateUnknown, 512},
        {20050000, 1, 64},   {20051301, 2, 8},   {20050132, 2, 4},     {18760101, 2, 16},
        {18770101, 0, 0},    {20310101, 0, 0},   {20320101, 2, 16},    {229, 0, 0},
        {228, 1, 128},       {99990229, 0, 0},   {99990101, kDateUnknown, 1024},
        {20050199, kDateUnknown, 256}, {20050100, 1, 32}, {20280229, 0, 0}, {20050015, 1, 64},
    };
    for (const auto& c : cases) {
        DateValidity v = validDate(c.date, 0, false, year);
        EXPECT_EQ(v.result, c.result) << c.date;
        EXPECT_EQ(v.status, c.status) << c.date;
    }
    // A bad date field read for the argument decides.
    EXPECT_EQ(validDate(20050101, 8, false, year).result, 2);
    EXPECT_EQ(validDate(20050101, 64, false, year).result, 1);
    // Formats without a day take day 15.
    EXPECT_EQ(validDate(20050299, 0, true, year).result, 0);
}

TEST(DateMath, LiteralDates) {
    EXPECT_EQ(dateFromText("07/28/2005"), 20050728);
    EXPECT_EQ(dateFromText("20050728"), 20050728);
    EXPECT_EQ(dateFromText("7/28/2005"), 7);
    EXPECT_EQ(dateFromText(""), 0);
}

}  // namespace
}  // namespace trelka::logic
