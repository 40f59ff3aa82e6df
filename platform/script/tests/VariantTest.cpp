#include "platform/script/Variant.h"
#include "platform/script/VbError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

#include <functional>

using quendle::AppError;
using quendle::Variant;
namespace vb = quendle::vb;

namespace {

// The error number a call raises, or 0 when it returns.
int errorOf(const std::function<void()>& f)
{
    return quendle::testsupport::appErrorNumber(f);
}

const Variant kNull = Variant::null();

} // namespace

TEST(VariantConversion, CIntRoundsHalvesToEvenAndChecksRange)
{
    struct Case {
        Variant in;
        int expected; // value, or the error number when error is set
        bool error = false;
    };
    const Case cases[] = {
        {0.5, 0},           {1.5, 2},          {2.5, 2},           {3.5, 4},          {-2.5, -2},
        {-3.5, -4},         {2.4999, 2},       {"2.5", 2},         {" 12 ", 12},      {"1e3", 1000},
        {true, -1},         {false, 0},        {Variant(), 0},     {32767.4, 32767},  {-32768.5, -32768},
        {32767.5, 6, true}, {-32769, 6, true}, {"", 13, true},     {"abc", 13, true}, {"1,000", 13, true},
        {kNull, 94, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.debugText().toStdString());
        if (c.error) {
            EXPECT_EQ(errorOf([&] { vb::cint(c.in); }), c.expected);
        } else {
            EXPECT_EQ(vb::cint(c.in), c.expected);
            EXPECT_EQ(vb::cintVariant(c.in), Variant::integer(static_cast<std::int16_t>(c.expected)));
        }
    }
}

TEST(VariantConversion, CLngCDblCBool)
{
    EXPECT_EQ(vb::clng(2147483646.5), 2147483646);
    EXPECT_EQ(vb::clng(-2147483648.5), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(errorOf([] { vb::clng(2147483647.5); }), vb::Overflow);
    EXPECT_EQ(vb::clng(Variant("  -42 ")), -42);

    EXPECT_DOUBLE_EQ(vb::cdbl(Variant("  -3e2 ")), -300.0);
    EXPECT_DOUBLE_EQ(vb::cdbl(Variant(".5")), 0.5);
    EXPECT_DOUBLE_EQ(vb::cdbl(Variant()), 0.0);
    EXPECT_EQ(errorOf([] { vb::cdbl(Variant("")); }), vb::TypeMismatch);
    EXPECT_EQ(errorOf([] { vb::cdbl(Variant::null()); }), vb::InvalidUseOfNull);

    struct BoolCase {
        Variant in;
        bool expected;
    };
    for (const BoolCase& c : {BoolCase{"true", true}, {"FALSE", false}, {" True ", true}, {"0", false},
                              {"2", true}, {0, false}, {-0.5, true}, {Variant(), false}}) {
        SCOPED_TRACE(c.in.debugText().toStdString());
        EXPECT_EQ(vb::cbool(c.in), c.expected);
    }
    EXPECT_EQ(errorOf([] { vb::cbool(Variant("yes")); }), vb::TypeMismatch);
    EXPECT_EQ(errorOf([] { vb::cbool(Variant::null()); }), vb::InvalidUseOfNull);
}

TEST(VariantConversion, CStrFormatsAsVbDoes)
{
    struct Case {
        Variant in;
        const char* expected;
    };
    const Case cases[] = {
        {true, "True"},      {false, "False"},        {1.5, "1.5"},        {0.1 + 0.2, "0.3"},
        {100.0, "100"},      {1e20, "1E+20"},         {1e-5, "1E-05"},     {123456789012345.0, "123456789012345"},
        {-0.0, "0"},         {Variant::integer(-3), "-3"}, {Variant(), ""}, {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::cstr(c.in), QString::fromUtf8(c.expected)) << c.in.debugText().toStdString();
    EXPECT_EQ(errorOf([] { vb::cstr(Variant::null()); }), vb::InvalidUseOfNull);
    EXPECT_EQ(vb::textOf(Variant::null()), "");
}

TEST(VariantConversion, ValAndIsNumeric)
{
    struct ValCase {
        const char* in;
        double expected;
    };
    for (const ValCase& c : {ValCase{"  12abc", 12}, {"1 2 3", 123}, {"-1.5e2x", -150}, {"abc", 0}, {"", 0},
                             {"1e", 1}, {".5", 0.5}, {"--1", 0}, {"+5", 5}, {"12.3.4", 12.3}, {"00123", 123}}) {
        EXPECT_DOUBLE_EQ(vb::val(QString::fromUtf8(c.in)), c.expected) << c.in;
    }

    struct NumCase {
        Variant in;
        bool expected;
    };
    for (const NumCase& c : {NumCase{Variant(), true}, {Variant::null(), false}, {"12", true}, {" 1.5 ", true},
                             {"", false}, {"abc", false}, {true, true}, {"1e5", true}, {".", false}, {"-", false},
                             {"1,000", false}, {"12a", false}}) {
        EXPECT_EQ(vb::isNumeric(c.in), c.expected) << c.in.debugText().toStdString();
    }
}

TEST(VariantCompare, FollowsVbRules)
{
    using M = vb::CompareMode;
    constexpr auto Below = vb::MixedCompare::NumberBelowText;
    constexpr auto Numeric = vb::MixedCompare::NumericText;
    struct Case {
        Variant a, b;
        M mode;
        vb::MixedCompare mixed;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"4", 4, M::Binary, Numeric, 0},       // a numeric text against a number compares numerically
        {"04", 4, M::Binary, Numeric, 0},
        {"4 ", 4, M::Binary, Numeric, 0},
        {"5", 40, M::Binary, Numeric, -1},
        {"A", 1, M::Binary, Numeric, 1},       // any other text sorts above numbers
        {1, "A", M::Binary, Numeric, -1},
        {"", 0, M::Binary, Numeric, 1},
        {"4", 4, M::Binary, Below, 1},         // variants: a number is below any text
        {4, "5", M::Binary, Below, -1},
        {40, "5", M::Binary, Below, -1},
        {"a", "A", M::Binary, Below, 1},
        {"a", "A", M::Text, Below, 0},
        {"B", "a", M::Binary, Below, -1},      // by character code
        {"B", "a", M::Text, Below, 1},
        {"10", "9", M::Binary, Numeric, -1},   // texts compare as texts
        {10, 9, M::Binary, Below, 1},
        {Variant(), "", M::Binary, Below, 0},
        {Variant(), 0, M::Binary, Below, 0},
        {Variant(), "x", M::Binary, Below, -1},
        {true, -1, M::Binary, Below, 0},
        {Variant::integer(2), 2.0, M::Binary, Below, 0},
        {Variant::null(), 1, M::Binary, Below, std::nullopt},
        {Variant::null(), Variant::null(), M::Binary, Numeric, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a.debugText() + " vs " + c.b.debugText()).toStdString());
        EXPECT_EQ(vb::compare(c.a, c.b, c.mode, c.mixed), c.expected);
    }
    EXPECT_FALSE(vb::equals(Variant::null(), Variant::null()));
}

TEST(VariantText, TrimMidLeftRightInStr)
{
    EXPECT_EQ(vb::trim("  a b  "), "a b");
    EXPECT_EQ(vb::trim("\t a \t"), "\t a \t"); // blanks only
    EXPECT_EQ(vb::mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(vb::mid("abcdef", 4), "def");
    EXPECT_EQ(vb::mid("abc", 5), "");
    EXPECT_EQ(vb::mid("abc", 2, 10), "bc");
    EXPECT_EQ(errorOf([] { vb::mid("abc", 0); }), vb::InvalidProcedureCall);
    EXPECT_EQ(errorOf([] { vb::mid("abc", 1, -1); }), vb::InvalidProcedureCall);
    EXPECT_EQ(vb::left("abc", 5), "abc");
    EXPECT_EQ(vb::right("abc", 2), "bc");
    EXPECT_EQ(errorOf([] { vb::left("abc", -1); }), vb::InvalidProcedureCall);

    EXPECT_EQ(vb::instr(1, "abcabc", "c"), 3);
    EXPECT_EQ(vb::instr(4, "abcabc", "c"), 6);
    EXPECT_EQ(vb::instr(1, "ABC", "b", vb::CompareMode::Text), 2);
    EXPECT_EQ(vb::instr(1, "ABC", "b"), 0);
    EXPECT_EQ(vb::instr(1, "abc", ""), 1);
    EXPECT_EQ(vb::instr(5, "abc", ""), 0);
    EXPECT_EQ(errorOf([] { vb::instr(0, "abc", "a"); }), vb::InvalidProcedureCall);
}

TEST(VariantDates, IsDateAndMonths)
{
    EXPECT_TRUE(vb::isDate("02/29/2000"));
    EXPECT_FALSE(vb::isDate("02/29/1900"));
    EXPECT_TRUE(vb::isDate("2/3/2004"));
    EXPECT_EQ(vb::toDate("1/2/29"), QDate(2029, 1, 2));
    EXPECT_EQ(vb::toDate("1/2/30"), QDate(1930, 1, 2));
    EXPECT_FALSE(vb::isDate("13/01/2000"));
    EXPECT_FALSE(vb::isDate("2000-02-30"));
    EXPECT_TRUE(vb::isDate("2000-02-29"));
    EXPECT_FALSE(vb::isDate("abc"));

    EXPECT_EQ(vb::dateFromYmd("20040229"), QDate(2004, 2, 29));
    EXPECT_FALSE(vb::dateFromYmd("20049999"));
    EXPECT_FALSE(vb::dateFromYmd("2004022"));
    EXPECT_EQ(vb::monthsDiff(QDate(2003, 12, 31), QDate(2004, 1, 15)), 1);
    EXPECT_EQ(vb::monthsDiff(QDate(2004, 2, 15), QDate(2003, 12, 20)), -2);
}
