/*
 * Checks ConvertDate and ConvertDateText against tables of input text, mode letter and expected
 * result, with today pinned so two-digit years resolve against a known date. The fixture pins
 * today to 12 December 2026 before each test and clears it afterwards, so one test's date cannot
 * leak into the next. A test that needs another century pins its own date on top. ConvertDate
 * returns an empty string for anything it refuses. ConvertDateText hands back the caller's text
 * when its shape does not fit, and trims that text in place.
 */
#include "main/core/DateHelpers.h"
#include "main/core/Today.h"

#include <gtest/gtest.h>

using namespace quendle::core;

namespace {
// One row of a conversion table: the input, the mode letter passed as a string, and the exact
// string the call must return, where empty means refused.
struct DateCase {
    const char* text;
    const char* mode;
    const char* expected;
};

class DateHelpers : public ::testing::Test {
protected:
    // With today in 2026, a two-digit year takes the 2000s, so 12/31/99 in the table below is
    // expected as 20991231.
    void SetUp() override { SetTodayForTesting(QDate(2026, 12, 12)); }
    // Passing nullopt goes back to the real clock; without it the pinned date would stay for later
    // tests in the same process.
    void TearDown() override { SetTodayForTesting(std::nullopt); }
};
} // namespace

TEST_F(DateHelpers, ConvertDate)
{
    // Mode F works by character position, not by slashes: it joins characters 1–2, 4–5 and 7–10,
    // so 5/15/2003 gives 5/ + 5/ + 003 = 5/5/003. A month of 99 takes any day up to 31 but not 32.
    // A month of 13 is accepted only beside a day of 99.
    const DateCase cases[] = {
        // empty and unknown modes
        {"", "M", ""}, {"   ", "D", ""}, {"20030515", "X", ""}, {"20030515", "", ""}, {"05/15/2003", "MM", ""},
        // shown to stored, mode in any case, blanks around
        {"  05/15/2003 ", "m", "20030515"}, {"05/15/2003", "M", "20030515"}, {"1/2/2003", "M", "20030102"},
        {"12/31/99", "M", "20991231"}, {"5/15/03", "M", "20030515"}, {" 5 / 15 /2003", "M", "20030515"},
        {"5/15/ 2003", "M", "20030515"},
        // leap years and month lengths
        {"02/29/2000", "M", "20000229"}, {"02/29/1900", "M", "19000229"}, {"02/29/2001", "M", ""},
        {"02/30/2000", "M", ""}, {"02/28/2001", "M", "20010228"}, {"04/31/2003", "M", ""}, {"04/30/2003", "M", "20030430"},
        {"01/31/2003", "M", "20030131"}, {"01/32/2003", "M", ""},
        // unknown month or day
        {"05/99/2003", "M", "20030599"}, {"13/99/2003", "M", "20031399"}, {"99/15/2003", "M", "20039915"},
        {"99/31/2003", "M", "20039931"}, {"99/32/2003", "M", ""}, {"13/15/2003", "M", ""},
        // zeros refused
        {"05/00/2003", "M", ""}, {"00/15/2003", "M", ""}, {"05/15/0003", "M", ""},
        // shape refused
        {"5/15/203", "M", ""}, {"5/15/2", "M", ""}, {"5//2003", "M", ""}, {"5/15/2003/1", "M", ""},
        {"/5/15/2003", "M", ""}, {"05152003", "M", ""}, {"5/152003", "M", ""}, {"5/15/20034", "M", ""},
        {"ab/cd/efgh", "M", ""}, {"05/1x/2003", "M", ""}, {"-1/15/2003", "M", ""},
        // a month or day of 10 or more with a leading zero would be stored as more than eight characters
        {"012/15/2003", "M", ""}, {"05/015/2003", "M", ""}, {"0012/31/2003", "M", ""}, {"005/15/2003", "M", "20030515"},
        {"5/007/2003", "M", "20030507"},
        // stored to shown and month-first, with repairs
        {"20030515", "D", "05/15/2003"}, {"20030515", "N", "05152003"}, {"20030515xyz", "D", "05/15/2003"},
        {"20039999", "D", "99/99/2003"}, {"20031305", "D", "99/99/2003"}, {"20030500", "D", "05/99/2003"},
        {"20030532", "D", "05/99/2003"}, {"19990230", "D", "02/99/1999"}, {"20000230", "D", "02/99/2000"},
        {"20000229", "N", "02292000"}, {"20030431", "D", "04/99/2003"}, {"20030599", "N", "05992003"},
        {"00030515", "D", "05/15/9903"}, {"2003051", "D", ""}, {"2003ab15", "D", ""}, {"2003ab15", "N", ""},
        {"  20030102", "d", "01/02/2003"},
        // by position
        {"05/15/2003", "F", "05152003"}, {"05/15/20", "F", "051520"}, {"5/15/2003", "f", "5/5/003"},
        // whole special values
        {"00/00/00", "M", "00000000"}, {"00/00/0000", "M", "00000000"}, {"00000000", "M", "00000000"},
        {"00/00/00", "D", "00/00/0000"}, {"00000000", "D", "00/00/0000"}, {"00/00/0000", "D", ""},
        {"99/99/99", "N", "99999999"}, {"99/99/9999", "F", "99999999"}, {"99999999", "D", "99/99/9999"},
        {"88/88/8888", "D", ""}, {"88/88/88", "D", "88/88/8888"}, {"88888888", "N", "88888888"},
        {"00000000", "X", ""}, {" 99/99/9999 ", "M", "99999999"},
    };
    // The input and mode go into the failure text so a failing row can be found in the table.
    for (const DateCase& c : cases)
        EXPECT_EQ(ConvertDate(c.text, c.mode), QString(c.expected)) << c.text << " mode " << c.mode;
}

TEST_F(DateHelpers, TwoDigitYearsTakeTheCurrentCentury)
{
    // Moving today into 1998 makes two-digit years take 19, so 99 becomes 1999 rather than 2099.
    SetTodayForTesting(QDate(1998, 3, 1));
    EXPECT_EQ(ConvertDate("12/31/99", "M"), "19991231");
    EXPECT_EQ(ConvertDate("02/29/00", "M"), "19000229");
    // ConvertDateText takes a modifiable string because it trims the caller's text; it pads
    // neither month nor day, so 1/2/03 gives 19 + 03 + 1 + 2 = 190312.
    QString t = "1/2/03";
    EXPECT_EQ(ConvertDateText(t, "M"), "190312");
}

TEST_F(DateHelpers, ConvertDateText)
{
    // Unlike ConvertDate, text whose shape does not fit comes back unchanged rather than empty,
    // and a lower-case m is refused as an unknown mode. 5/15/2003 gives 2003515 because the month
    // keeps its single digit.
    const DateCase cases[] = {
        {"5/15/2003", "M", "2003515"}, {"12/31/2003", "M", "20031231"}, {"1/2/03", "M", "200312"},
        {" 1/2/2003 ", "M", "200312"}, {"1/2/2003/", "M", "1/2/2003/"}, {"1/2/123", "M", "12312"},
        {"123/4/2003", "M", "123/4/2003"}, {"1//2003", "M", "1//2003"}, {"12/1234/2003", "M", "12/1234/2003"},
        {"20030515", "D", "05/15/2003"}, {"2003 5 1", "D", "5/1/2003"}, {"2003051", "D", "2003051"},
        {"20030515", "N", "05152003"}, {"200305", "N", "200305"},
        {"05/15/2003", "F", "05152003"}, {"05/15/2003", "X", ""}, {"05/15/2003", "m", ""},
    };
    for (const DateCase& c : cases) {
        // A fresh copy for each row, since the call may change its argument.
        QString text = c.text;
        EXPECT_EQ(ConvertDateText(text, c.mode), QString(c.expected)) << c.text << " mode " << c.mode;
    }
}

TEST_F(DateHelpers, ConvertDateTextTrimsTheCallersTextUnlessAllBlank)
{
    // The blanks around the date are removed from the caller's own string; an all-blank string is
    // left as it is and returned unchanged.
    QString t = "  5/15/2003 ";
    ConvertDateText(t, "M");
    EXPECT_EQ(t, "5/15/2003");
    QString blanks = "   ";
    EXPECT_EQ(ConvertDateText(blanks, "D"), "   ");
    EXPECT_EQ(blanks, "   ");
}
