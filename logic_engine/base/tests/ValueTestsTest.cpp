/*
 * Tests ClassifyValue over a table of cases covering the date patterns, blanks, Null and code
 * lists. Also tests UnknownValueFor by prompt kind and length, and plain and grouped counting into
 * OrderedDictionary.
 */
#include "logic_engine/base/ValueTests.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;
using quendle::Variant;

TEST(ClassifyValue, DatesCodesAndBlanks)
{
    const Variant null = Variant::null();
    struct Case {
        Variant value;
        bool isDate;
        const char* codes;
        bool checkCodes;
        int expected;
    };
    // "99999999" with the code "99999999" shows the date rules win over the codes. "9,,UNK " has
    // an empty code and a trailing blank. "ab" misses "a b" because only blanks around a code are
    // removed.
    const Case cases[] = {
        {null, true, "", true, DateYearUnknown},
        {"99991231", true, "", true, DateYearUnknown},
        {"00000101", true, "", true, DateYearZero},
        {"20049901", true, "", true, DateMonthUnknown},
        {"20040199", true, "", true, DateDayUnknown},
        {"20040101", true, "", true, Known},
        {"", true, "", true, Unknown},
        {"2004", true, "", true, Known},              // a short text matches no date rule
        {"99999999", true, "99999999", true, DateYearUnknown},
        {null, false, "", true, Unknown},
        {Variant(), false, "", true, Unknown},
        {"", false, "", true, Unknown},
        {"  ", false, "", true, Known},               // blanks are not the empty text
        {" unk ", false, "9,UNK", true, Unknown},
        {9, false, "9,UNK", true, Unknown},
        {"unk", false, "9,UNK", false, Known},        // no code list for a bare date check
        {"C50", false, "9,UNK", true, Known},
        // Codes compare trimmed of blanks and upper-cased, letters beyond ASCII too.
        {"Unk", false, "9,,UNK ", true, Unknown},
        {"a b", false, " A B ,z", true, Unknown},
        {"ab", false, "a b", true, Known},
        {"\tunk", false, "UNK", true, Known},
        {"strasse", false, " x , Stra\u00dfe", true, Unknown},
        {"\u00fc", false, "9,\u00dc", true, Unknown},
        {"\u00fcx", false, "\u00dc", true, Known},
    };
    // The value's debug text labels a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyValue(c.value, c.isDate, c.codes, c.checkCodes), c.expected) << c.value.debugText().toStdString();
}

TEST(UnknownValueFor, ByPromptKindAndLength)
{
    // "D" ignores the length: always eight 9s.
    EXPECT_EQ(UnknownValueFor("D", 8), Variant("99999999"));
    EXPECT_EQ(UnknownValueFor("N", 3), Variant("999"));
    EXPECT_EQ(UnknownValueFor("#", 1), Variant("9"));
    // S and T give "Unknown" from length 7 and "Unk" from length 3, and the empty text below that.
    EXPECT_EQ(UnknownValueFor("S", 7), Variant("Unknown"));
    EXPECT_EQ(UnknownValueFor("T", 6), Variant("Unk"));
    EXPECT_EQ(UnknownValueFor("S", 2), Variant(""));
    EXPECT_EQ(UnknownValueFor("X", 5), Variant());
    EXPECT_EQ(UnknownValueFor("d", 8), Variant()); // letter case counts
}

TEST(CountValues, PlainAndByGroup)
{
    OrderedDictionary counts;
    // "C50 ", "c50" and " C50" trim and fold to one key kept as "C50" with count 3; Null is the
    // second key and C61 the third.
    CountValues({"C50 ", "c50", Variant::null(), "C61", " C50"}, counts);
    ASSERT_EQ(counts.count(), 3);
    EXPECT_EQ(counts.keys()[0], Variant("C50"));
    EXPECT_EQ(counts.items()[0], Variant::integer(3));
    EXPECT_EQ(counts.keys()[1], Variant::null());

    // Two values over three hospitals: C50 at two hospitals, C61 at one.
    OrderedDictionary byGroup, pairs;
    CountValueGroups({"C50", "C50", "C61", "C50"}, {"H1", "H1", "H2", "H3"}, byGroup, pairs);
    // C50|H1 occurs twice but is one pair, so three pairs.
    EXPECT_EQ(pairs.count(), 3);
    EXPECT_EQ(*byGroup.find("C50"), Variant::integer(2));
    EXPECT_EQ(*byGroup.find("C61"), Variant::integer(1));
    // Accumulating over a second field shares the pairs.
    CountValueGroups({"C61"}, {"H4"}, byGroup, pairs);
    // C61|H4 joins the three pairs kept, so C61 now spans H2 and H4 while C50 stays at 2.
    EXPECT_EQ(*byGroup.find("C61"), Variant::integer(2));
    EXPECT_EQ(*byGroup.find("C50"), Variant::integer(2));
}
