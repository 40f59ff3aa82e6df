#include "edits_engine/logic/BuiltinTable.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/TokenStream.h"
#include "edits_engine/logic/tests/TestBytes.h"

#include <gtest/gtest.h>

namespace trelka::logic {
namespace {

using test::bytesOf;
using test::stored;

int32_t errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const LogicError& e) {
        return e.code();
    }
    return 0;
}

TEST(TokenTable, HasTheFortySevenEntriesInStoredOrder) {
    auto table = tokenTable();
    ASSERT_EQ(table.size(), 47u);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].stored, table[i].stored);
    EXPECT_EQ(findToken('Q')->code, '0');
    EXPECT_STREQ(findToken('Q')->text, "fail");
    EXPECT_EQ(findToken('"')->code, 11);
    EXPECT_EQ(findToken('"')->tokenClass, 11);
    EXPECT_STREQ(findToken('%')->text, "mod");
    EXPECT_STREQ(findToken('|')->text, "||");
    EXPECT_EQ(findToken('V'), nullptr);
}

TEST(TokenTable, BuiltinNamesByCallCode) {
    EXPECT_EQ(builtinName(0), "at");
    EXPECT_EQ(builtinName(20), "inlist");
    EXPECT_EQ(builtinName(53), "usr1");
    EXPECT_EQ(builtinName(54), "usr10");
    EXPECT_EQ(builtinName(55), "usr2");
    EXPECT_EQ(builtinName(69), "copyrecord");
    EXPECT_EQ(builtinName(70), "");
    EXPECT_EQ(*builtinCode("yearinterval"), 66);
    EXPECT_EQ(*userSlotOf(53), 0);
    EXPECT_EQ(*userSlotOf(54), 9);
    EXPECT_EQ(*userSlotOf(62), 8);
    EXPECT_FALSE(userSlotOf(52));
}

TEST(ToLong, ReadsLikeTheEngine) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"  42x", 42}, {"-17", -17}, {"+5", 5}, {"0007", 7},
        {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483649", INT32_MIN},
        {"9999999999999999999", 2147483647}, {"1234567890123456789012", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(toLong(c.text), c.value) << c.text;
}

TEST(LogicHead, ReadsCountAndOffsets) {
    std::string logic = stored("B00011000200;");
    LogicHead head = readLogicHead(bytesOf(logic));
    EXPECT_FALSE(head.empty);
    EXPECT_EQ(head.functionCount, 2);
    EXPECT_EQ(head.offsets, (std::vector<int32_t>{11, 20}));
    EXPECT_EQ(head.bodyStart, 11u);
    EXPECT_TRUE(readLogicHead(bytesOf(stored(""))).empty);
    EXPECT_TRUE(readLogicHead({}).empty);
    EXPECT_EQ(errorOf([] { readLogicHead(bytesOf(stored("["))); }), 2017);  // 27 functions
    EXPECT_EQ(errorOf([] { readLogicHead(bytesOf(std::string("C0001"))); }), 2017);  // cut table
}

// Every one-byte token: text, code and class as the reader leaves them.
TEST(TokenReader, OneByteTokens) {
    struct Case { char stored; const char* text; uint8_t code; int cls; };
    const Case cases[] = {
        {'!', "!", '!', 10}, {'%', "%", '%', 10}, {'&', "&", '&', 10}, {'(', "(", '(', 3},
        {')', ")", ')', 3},  {'*', "*", '*', 10}, {'+', "+", '+', 10}, {',', ",", ',', 10},
        {'-', "-", '-', 10}, {'.', ".", '.', 3},  {'/', "/", '/', 10}, {':', ":", ':', 3},
        {';', ";", ';', 3},  {'<', "<", '<', 10}, {'=', "=", '=', 10}, {'>', ">", '>', 10},
        {'D', "D", 'D', 7},  {'E', "E", 'E', 10}, {'G', "G", 'G', 10}, {'H', "H", 'H', 7},
        {'I', "I", 'I', 7},  {'J', "J", 'J', 10}, {'K', "K", 'K', 10}, {'O', "O", 'O', 9},
        {'P', "P", 'P', 9},  {'Q', "Q", '0', 9},  {'R', "R", '1', 9},  {'S', "S", '2', 9},
        {'T', "T", '3', 9},  {'[', "[", '[', 3},  {']', "]", ']', 3},  {'{', "{", '{', 1},
        {'|', "|", '|', 10}, {'}', "}", '}', 1},
    };
    for (const auto& c : cases) {
        std::string logic = stored(std::string(1, c.stored));
        TokenReader r(bytesOf(logic), 0);
        EXPECT_EQ(r.getToken(), c.cls) << c.stored;
        EXPECT_EQ(r.text(), c.text) << c.stored;
        EXPECT_EQ(r.code(), c.code) << c.stored;
        EXPECT_EQ(r.position(), 1u) << c.stored;
    }
}

TEST(TokenReader, FlowKeywordsCarryTheirSkipLength) {
    struct Case { const char* bytes; uint8_t code; int32_t skip; };
    const Case cases[] = {{"F0012", 'F', 12}, {"A0003", 'A', 3}, {"B9999", 'B', 9999},
                          {"C0000", 'C', 0}, {"L0100", 'L', 100}};
    for (const auto& c : cases) {
        std::string logic = stored(c.bytes);
        TokenReader r(bytesOf(logic), 0);
        EXPECT_EQ(r.getToken(), cls::kFlow);
        EXPECT_EQ(r.code(), c.code);
        EXPECT_EQ(r.text(), std::string(1, static_cast<char>(c.code)));
        EXPECT_EQ(r.skipLength(), c.skip);
        EXPECT_EQ(r.position(), 5u);
    }
    std::string cut = "F00";
    TokenReader r(bytesOf(cut), 0);
    EXPECT_EQ(errorOf([&] { r.getToken(); }), 2017);
}

TEST(TokenReader, LiteralsIdentifiersAndCalls) {
    std::string logic = stored("U03123N05Alpha\"04a,b;'\xE9MAM\x86mCnB");
    TokenReader r(bytesOf(logic), 0);
    EXPECT_EQ(r.getToken(), cls::kNumber);
    EXPECT_EQ(r.text(), "123");
    EXPECT_EQ(r.code(), 0);
    EXPECT_EQ(r.getToken(), cls::kIdentifier);
    EXPECT_EQ(r.text(), "Alpha");
    EXPECT_EQ(r.getToken(), cls::kString);
    EXPECT_EQ(r.text(), "a,b;");
    EXPECT_EQ(r.code(), 11);
    EXPECT_EQ(r.getToken(), cls::kChar);
    EXPECT_EQ(r.text(), "\xE9");
    EXPECT_EQ(r.code(), 0xE9);
    EXPECT_EQ(r.getToken(), cls::kCall);
    EXPECT_EQ(r.code(), 'M');
    EXPECT_EQ(r.functionNumber(), 0);
    EXPECT_EQ(r.getToken(), cls::kCall);
    EXPECT_EQ(r.functionNumber(), 69);  // copyrecord: byte 65 + 69
    EXPECT_EQ(r.getToken(), cls::kCall);
    EXPECT_EQ(r.code(), 'm');
    EXPECT_EQ(r.functionNumber(), 2);
    // "n" ends the body; reading stays there.
    size_t before = r.position();
    EXPECT_EQ(r.getToken(), cls::kDelimiter);
    EXPECT_EQ(r.code(), code::kEnd);
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.position(), before);
    r.getToken();
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.position(), before);
}

TEST(TokenReader, LongLiteralIsCutTo79) {
    std::string text(99, 'x');
    std::string logic = stored("\"99" + text + ";");
    TokenReader r(bytesOf(logic), 0);
    r.getToken();
    EXPECT_EQ(r.text().size(), 79u);
    r.getToken();
    EXPECT_EQ(r.code(), ';');  // the whole literal was stepped over
}

TEST(TokenReader, CutOperandsAndUnknownBytesAreSyntaxErrors) {
    for (std::string bad : {"\"05ab", "U1", "N", "'", "M", "V", "\x01", "@"}) {
        TokenReader r(bytesOf(bad), 0);
        EXPECT_EQ(errorOf([&] { r.getToken(); }), 2017) << bad;
    }
}

TEST(TokenReader, FieldReferencesFetchTheValueText) {
    std::string logic = stored("#390#-12#;#7");
    std::vector<int32_t> asked;
    TokenReader r(bytesOf(logic), 0, [&](int32_t n) {
        asked.push_back(n);
        return n == 7 ? std::string(100, 'v') : "val" + std::to_string(n);
    });
    EXPECT_EQ(r.getToken(), cls::kField);
    EXPECT_EQ(r.code(), '#');
    EXPECT_EQ(r.text(), "val390");
    EXPECT_EQ(r.lastFieldNumber(), 390);
    r.getToken();
    EXPECT_EQ(r.lastFieldNumber(), -12);
    r.getToken();
    EXPECT_EQ(r.lastFieldNumber(), 0);  // no digits: field 0
    EXPECT_EQ(r.getToken(), cls::kDelimiter);
    r.getToken();
    EXPECT_EQ(r.text().size(), 79u);
    EXPECT_EQ(asked, (std::vector<int32_t>{390, -12, 0, 7}));
}

TEST(TokenReader, LineBreaksAreInvisibleAndPutBackReturnsTheSameToken) {
    std::string logic = stored("\n\nN01a\n\n\n;\n");
    TokenReader r(bytesOf(logic), 0);
    r.getToken();
    EXPECT_EQ(r.tokenStart(), 2u);
    EXPECT_EQ(r.text(), "a");
    r.getToken();
    EXPECT_EQ(r.code(), ';');
    EXPECT_EQ(r.tokenStart(), 9u);
    r.putBack();
    EXPECT_EQ(r.position(), 9u);
    r.getToken();
    EXPECT_EQ(r.code(), ';');
    r.getToken();
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.getToken(), cls::kDelimiter);
    EXPECT_TRUE(r.atEnd());
}

TEST(TokenReader, ReadingPastTheSpanIsTheEnd) {
    std::string logic = "N01a";  // no terminating NUL
    TokenReader r(bytesOf(logic), 0);
    r.getToken();
    r.getToken();
    EXPECT_TRUE(r.atEnd());
    r.setPosition(1000);
    EXPECT_EQ(r.position(), 4u);
    r.getToken();
    EXPECT_TRUE(r.atEnd());
}

TEST(TokenReader, HardTokenErrorsByKind) {
    struct Case { int kind; int32_t code; };
    const Case cases[] = {{0, 2073}, {1, 2074}, {6, 2079}, {12, 2085}, {18, 2091},
                          {19, 2092}, {24, 2097}, {25, 2073}, {-1, 2073}};
    for (const auto& c : cases) {
        std::string logic = stored(";");
        TokenReader r(bytesOf(logic), 0);
        EXPECT_EQ(errorOf([&] { r.getHardToken(')', c.kind); }), c.code) << c.kind;
    }
    // Only the first character of the text counts: a literal beginning with ")" passes.
    std::string logic = stored("\"02)x)");
    TokenReader r(bytesOf(logic), 0);
    EXPECT_EQ(errorOf([&] { r.getHardToken(')', 12); }), 0);
    EXPECT_EQ(errorOf([&] { r.getHardToken(')', 12); }), 0);
}

}  // namespace
}  // namespace trelka::logic
