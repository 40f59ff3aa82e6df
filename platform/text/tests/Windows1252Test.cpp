#include "platform/text/Windows1252.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace quendle::text;

TEST(Windows1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString decoded = DecodeWindows1252(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(EncodeWindows1252(decoded), all);
}

TEST(Windows1252, MapsTheCodePageCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
        // the five undefined bytes keep their value, as Windows maps them
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1252ToUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(UnicodeToWindows1252(c.ch), c.byte) << int(c.byte);
    }
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(EncodeWindows1252(u"a\u0100b\u4E2D"), QByteArray("a?b?"));
    EXPECT_EQ(UnicodeToWindows1252(0x0080), -1); // C1 control 0x80 is the euro sign's byte, not its own
    EXPECT_EQ(DecodeWindows1252(QByteArray("caf\xE9 \x80", 6)), QString::fromUtf16(u"café €"));
}

// Long texts go through in blocks: a character of the code page or outside it, wherever it
// falls (first, last, on a block's edge, beside another), comes out as it does alone.
TEST(Windows1252, LongTextsEncodeAsTheirCharacters)
{
    struct Case {
        int length;
        std::vector<std::pair<int, char16_t>> placed; // position, character
    };
    const Case cases[] = {
        {0, {}},
        {15, {{14, 0x00E9}}},
        {16, {}},
        {17, {{16, 0x20AC}}},
        {40, {{0, 0x4E2D}, {15, 0x00E9}, {16, 0x0100}, {39, 0x0178}}},
        {6000, {{31, 0x2019}, {32, 0x2019}, {3000, 0x00A0}, {5999, 0x00FF}}},
        {6001, {{4096, 0x4E2D}}},
    };
    for (const Case& c : cases) {
        QString text(c.length, QChar(u'x'));
        QByteArray expected(c.length, 'x');
        for (const auto& [at, ch] : c.placed) {
            text[at] = QChar(ch);
            const int b = UnicodeToWindows1252(ch);
            expected[at] = static_cast<char>(b < 0 ? '?' : b);
        }
        EXPECT_EQ(EncodeWindows1252(text), expected) << c.length;
    }
}
