#include "platform/script/Evaluator.h"
#include "platform/script/VbError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using quendle::AppError;
using quendle::Variant;
using quendle::script::Evaluator;
using quendle::testsupport::expectAppError;
namespace vb = quendle::vb;

namespace {

struct Case {
    const char* expression;
    Variant expected;
};

void expectValues(std::initializer_list<Case> cases)
{
    const Evaluator ev;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            const Variant got = ev.eval(QString::fromUtf8(c.expression));
            EXPECT_EQ(got, c.expected) << "got " << got.debugText().toStdString() << ", expected "
                                       << c.expected.debugText().toStdString();
        } catch (const AppError& e) {
            ADD_FAILURE() << "raised " << e.number() << " " << e.description().toStdString();
        }
    }
}

struct ErrorCase {
    const char* expression;
    int number;
};

void expectErrors(std::initializer_list<ErrorCase> cases, const Evaluator& ev = Evaluator())
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const AppError e = expectAppError(c.number, [&] { ev.eval(QString::fromUtf8(c.expression)); });
        EXPECT_EQ(e.source(), Evaluator::kSource);
        EXPECT_EQ(e.description(), vb::errorText(c.number));
    }
}

Variant I(int n) { return Variant::integer(static_cast<std::int16_t>(n)); }
const Variant Null = Variant::null();

} // namespace

TEST(Evaluator, PrecedenceFollowsVbScript)
{
    expectValues({
        {"1 + 2 * 3", I(7)},
        {"(1 + 2) * 3", I(9)},
        {"-2 ^ 2", -4.0},                 // ^ binds tighter than unary minus
        {"2 ^ -1", 0.5},
        {"2 ^ 3 ^ 2", 64.0},              // left to right
        {"7 \\ 2 * 2", I(1)},             // * before \ .
        {"10 Mod 4 \\ 2", I(0)},          // \ before Mod
        {"1 + 7 Mod 3", I(2)},            // Mod before +
        {"1 & 2 + 3", "15"},              // + before &
        {"1 & 2 = \"12\"", true},         // & before comparisons
        {"Not 1 = 2", true},              // comparisons before Not
        {"NOT True OR True", true},       // Not before Or
        {"True Or False And False", true},
        {"True Xor True Or True", false}, // Or before Xor
        {"False Eqv False Xor True", false},
        {"True Imp False Eqv False", true},
        {"1 < 2 < 3", true},              // (True) < 3, True being -1
        {"3 > 2 > 1", false},
        {"1 = Not 0", false},
        {"- - 3", I(3)},
    });
}

TEST(Evaluator, ArithmeticAndTypes)
{
    expectValues({
        {"32767 + 1", 32768},                 // Integer widens to Long
        {"2147483647 + 1", 2147483648.0},     // Long widens to Double
        {"10 / 4", 2.5},
        {"-7 Mod 3", I(-1)},
        {"7.5 \\ 2", 4},                      // 7.5 rounds to 8 first
        {"6.5 \\ 1", 6},
        {"\"1\" + \"2\"", "12"},
        {"\"1\" + 2", 3.0},
        {"Empty + 1", I(1)},
        {"Empty & \"a\"", "a"},
        {"5 And 3", I(1)},
        {"Not 0", I(-1)},
        {"Not True", false},
        {"1.5E2", 150.0},
        {".5 * 2", 1.0},
        {"40000", 40000},
        {"\"He said \"\"hi\"\"\"", "He said \"hi\""},
        {"", Variant()},
        {"   ", Variant()},
        {"x", Variant()},                     // an undeclared name is Empty
        {"LATERALITY = 1", false},
    });
}

TEST(Evaluator, ComparesNumericTextWithNumbersNumerically)
{
    expectValues({
        {"\"4\"=1 OR \"4\"=3 OR \"4\"=4", true},
        {"\"04\"=4", true},
        {"\"4\" < 10", true},
        {"\"A\"=1", false},
        {"\"A\"<>1", true},
        {"\"\" = 0", false},
        {"\"abc\" = \"ABC\"", false},         // texts compare by character code
        {"\"10\" < \"9\"", true},
        {"\"C509\" >= \"C500\"", true},
        {"Empty = 0", true},
        {"Empty = \"\"", true},
    });
}

TEST(Evaluator, NullPropagatesWithThreeValuedLogic)
{
    expectValues({
        {"Null = Null", Null},
        {"Null = 1", Null},
        {"Null <> 1", Null},
        {"Null & \"a\"", "a"},
        {"Null & Null", Null},
        {"Null + 1", Null},
        {"Null And False", false},
        {"Null And True", Null},
        {"Null Or True", true},
        {"Null Or False", Null},
        {"Not Null", Null},
        {"Null Xor True", Null},
        {"False Imp Null", true},
        {"True Imp Null", Null},
        {"Null Imp True", true},
        {"Null And 0", I(0)},
        {"Mid(Null, 1)", Null},
        {"Len(Null)", Null},
        {"UCase(Null)", Null},
        {"IsNull(Null)", true},
    });
    expectErrors({{"CStr(Null)", 94}, {"CInt(Null)", 94}, {"Mid(\"abc\", Null)", 94}});
}

TEST(Evaluator, TextAndConversionFunctions)
{
    expectValues({
        {"Mid(\"abcdef\", 2, 3)", "bcd"},
        {"MID(\"abcdef\", 4)", "def"},
        {"mid(12345, 2, 2)", "23"},
        {"MID(\"C509\",1,3) = \"C50\"", true},
        {"Left(\"abc\", 2)", "ab"},
        {"Right(\"abc\", 2)", "bc"},
        {"Len(\"abc\")", 3},
        {"Len(123)", 3},
        {"Trim(\"  a  \")", "a"},
        {"LTrim(\"  a  \")", "a  "},
        {"RTrim(\"  a  \")", "  a"},
        {"UCase(\"ab\")", "AB"},
        {"LCase(\"AB\")", "ab"},
        {"InStr(\"abc\", \"c\")", 3},
        {"InStr(2, \"abcabc\", \"a\")", 4},
        {"InStr(1, \"ABC\", \"b\", 1)", 2},
        {"CInt(\"2.5\")", I(2)},
        {"CInt(3.5)", I(4)},
        {"CLng(\"12\")", 12},
        {"CDbl(\"1.5\")", 1.5},
        {"CStr(12)", "12"},
        {"CBool(\"true\")", true},
        {"IsNumeric(\"12\")", true},
        {"IsNumeric(\"1a\")", false},
        {"IsEmpty(x)", true},
        {"IsEmpty(\"\")", false},
    });
}

TEST(Evaluator, RunTimeErrors)
{
    expectErrors({
        {"1 / 0", 11},
        {"0 / 0", 6},
        {"5 \\ 0", 11},
        {"5 Mod 0", 11},
        {"\"a\" + 2", 13},
        {"1 + \"\"", 13},
        {"\"a\" * 1", 13},
        {"\"abc\" And True", 13},
        {"CInt(\"abc\")", 13},
        {"CInt(40000)", 6},
        {"Mid(\"abc\", 0)", 5},
        {"Left(\"abc\", -1)", 5},
        {"Mid(\"a\")", 450},
        {"Len", 450},
        {"(-8) ^ 0.5", 5},
    });
    // An unknown function names itself.
    {
        const AppError e = expectAppError(13, [&] { Evaluator().eval("Foo(1) = 1"); });
        EXPECT_EQ(e.description(), "Type mismatch: 'Foo'");
        EXPECT_EQ(e.source(), Evaluator::kSource);
    }
}

TEST(Evaluator, SyntaxErrors)
{
    expectErrors({
        {"1 +", 1002},
        {"1 2", 1002},
        {")", 1002},
        {"1)", 1002},
        {"AND", 1002},
        {" True True", 1002},           // two condition pieces with no keyword between them
        {" True AND NOT", 1002},
        {"12abc", 1002},
        {"1E", 1002},
        {"f(1,)", 1002},
        {"(1 + 2", 1006},
        {"Mid(\"abc\", 1", 1006},
        {"\"abc", 1033},
        {"1 # 2", 1032},
        {"[x]", 1032},
        {"1 / 0 +", 1002},              // the whole text is read before anything runs
    });
}

TEST(Evaluator, LimitsDepthAndLength)
{
    const QString deep150 = QString("(").repeated(150) + "1" + QString(")").repeated(150);
    EXPECT_EQ(Evaluator().eval(deep150), I(1));
    const QString deep300 = QString("(").repeated(300) + "1" + QString(")").repeated(300);
    expectErrors({{deep300.toUtf8().constData(), 16}});
    expectErrors({{QString("-").repeated(500).append("1").toUtf8().constData(), 16}});
    expectErrors({{QString("Not ").repeated(500).append("1").toUtf8().constData(), 16}});

    // A long flat chain, as a range list expands to, is no deeper than one level.
    QString chain = "\"9000\"=1";
    for (int k = 2; k <= 9000; ++k)
        chain += " OR \"9000\"=" + QString::number(k);
    EXPECT_EQ(Evaluator().eval(chain), Variant(true));

    Evaluator::Limits tight;
    tight.maxLength = 10;
    expectErrors({{"1 + 2 + 3 + 4", 16}}, Evaluator(tight));
}

TEST(Evaluator, TruthOfAResult)
{
    struct TruthCase {
        Variant in;
        bool expected;
    };
    for (const TruthCase& c : {TruthCase{Null, false}, {Variant(), false}, {true, true}, {false, false},
                               {"True", true}, {"false", false}, {"0", false}, {"-1", true}, {2, true},
                               {0.0, false}}) {
        EXPECT_EQ(Evaluator::truth(c.in), c.expected) << c.in.debugText().toStdString();
    }
    {
        const AppError e = expectAppError(13, [&] { Evaluator::truth(Variant("abc")); });
        EXPECT_EQ(e.source(), Evaluator::kSource);
    }
    EXPECT_TRUE(Evaluator().holds(" True"));
    EXPECT_FALSE(Evaluator().holds(" False OR Null"));
}
