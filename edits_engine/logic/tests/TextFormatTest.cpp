#include "edits_engine/logic/LogicRenderer.h"
#include "edits_engine/logic/TextFormat.h"
#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/logic/tests/TestBytes.h"

#include <gtest/gtest.h>

namespace trelka::logic {
namespace {

using test::bytesOf;

TEST(FormatInteger, OneIntegerConversion) {
    struct Case { const char* format; int32_t value; const char* text; };
    const Case cases[] = {
        {"%05d", 42, "00042"},    {"%d", -7, "-7"},          {"%+d", 7, "+7"},        {"% d", 7, " 7"},
        {"%-5d|", 42, "42   |"},  {"%5d", -42, "  -42"},     {"%05d", -42, "-0042"},  {"%.3d", 7, "007"},
        {"%8.3d", -7, "    -007"}, {"%.0d", 0, ""},          {"%i", 12, "12"},        {"%u", -1, "4294967295"},
        {"%x", 255, "ff"},        {"%X", 255, "FF"},         {"%#x", 255, "0xff"},    {"%#o", 8, "010"},
        {"%o", 8, "10"},          {"%c", 65, "A"},           {"%3c", 65, "  A"},      {"%ld", INT32_MIN, "-2147483648"},
        {"%hd", 65535, "-1"},     {"%hhu", 257, "1"},        {"code %d%%", 5, "code 5%"}, {"plain", 5, "plain"},
        {"%08.3x", 10, "     00a"},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(formatInteger(c.format, c.value, out), 0) << c.format;
        EXPECT_EQ(out, c.text) << c.format;
    }
}

TEST(FormatInteger, RefusesEverythingElse) {
    for (const char* bad : {"%s", "%n", "%p", "%f", "%d %d", "%*d", "%lld", "%", "abc%", "%zd", "%.*d", "%e"}) {
        std::string out = "unchanged";
        EXPECT_EQ(formatInteger(bad, 1, out), 512) << bad;
        EXPECT_EQ(out, "unchanged") << bad;
    }
    std::string out;
    EXPECT_EQ(formatInteger("%160d", 1, out), 2064);
    EXPECT_EQ(formatInteger("%159d", 1, out), 0);
    EXPECT_EQ(out.size(), 159u);
    EXPECT_EQ(formatInteger(std::string(70, 'x') + "%90d", 1, out), 2064);
    // Only the first 79 characters of the format count.
    EXPECT_EQ(formatInteger(std::string(79, 'x') + "%s", 1, out), 0);
}

TEST(FormatText, WrapsWords) {
    struct Case { int32_t width; const char* text; size_t size; const char* out; };
    const Case cases[] = {
        {10, "ABCD EFGHI", 100, "ABCD \r\nEFGHI"},
        {5, "ABCDEFGHIJKL", 100, "ABCDE\r\nFGHIJ\r\nKL"},
        {20, "a\r\nb\nc", 100, "a\r\nb\r\nc"},
        {12, "\tabcd efgh ij", 100, "    abcd \r\n    efgh ij"},
        {20, "abc\tx", 100, "abc x"},
        {20, "abcd\tx", 100, "abcd    x"},
        {10, "ABCD EFGHI", 1, ""},
        {10, "ABCD EFGHI", 2, "A"},
        {10, "ABCD EFGHI", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatText(c.width, c.text, c.size), c.out) << c.text;
}

TEST(RenderLogic, TokensAsReadableText) {
    auto logic = testkit::assembleLogic(
        "char s[5];\n"
        "if (!inlist(#390, \"1-5\") && x mod 2 == 'a') return fail;\n"
        "\n"
        "while (i <= dt_today) i = f(i);\n"
        "int f(int a) { return a; }");
    auto name = [](int32_t n) { return n == 390 ? std::string("Sex") : std::string(); };
    std::string text = renderLogic(logic, "|", name);
    EXPECT_EQ(text,
              "char s [ 5 ] ; |"
              "if ( ! inlist( #S\"Sex\" , \"1-5\" ) && x mod 2 == 'a' ) return fail ; |"
              "|"
              "while ( i <= dt_today ) i = funccall_A( i ) ; |"
              "funcdecl_A( int a ) { return a ; } |");
}

TEST(RenderLogic, LineByLineAndOddBytes) {
    std::string logic = "@\nN01a\x01;\n#-3";
    std::string out;
    EXPECT_EQ(renderLogicLine(bytesOf(logic), 1, out), 1u);  // a line that begins with a line break
    EXPECT_EQ(out, "");
    EXPECT_EQ(renderLogicLine(bytesOf(logic), 2, out), 8u);
    EXPECT_EQ(out, "a ; ");  // the stray byte is passed over
    out.clear();
    EXPECT_EQ(renderLogicLine(bytesOf(logic), 9, out), logic.size());
    EXPECT_EQ(out, "#S\"\" ");  // no lookup: empty name
    EXPECT_EQ(renderLogic(bytesOf(std::string(1, '\0')), "|"), "");
}

}  // namespace
}  // namespace trelka::logic
