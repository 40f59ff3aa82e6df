#include "platform/text/Windows1252.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quendle::text {

namespace {

// 0x80..0x9F; the undefined bytes keep their own value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Windows1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

int UnicodeToWindows1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch)
            return 0x80 + i;
    }
    return -1;
}

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(Windows1252ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

namespace {

constexpr qsizetype kBlock = 16;

// Copies the ASCII units at the front of s to d, whole blocks of kBlock at a time; returns how
// many it copied (a block holding any other unit is left to the caller).
qsizetype packAsciiBlocks(const char16_t* s, char* d, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
    }
#else
    (void)s, (void)d, (void)n;
#endif
    return i;
}

} // namespace

QByteArray EncodeWindows1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    EncodeWindows1252(text, out.data());
    return out;
}

bool EncodeWindows1252(QStringView text, char* d)
{
    // The usual text is all ASCII, where each unit is its byte: whole blocks are packed at once,
    // and only a block with another unit goes character by character.
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    bool exact = true;
    qsizetype i = 0;
    while (i < n) {
        i += packAsciiBlocks(s + i, d + i, n - i);
        for (const qsizetype end = std::min(n, i + kBlock); i < end; ++i) {
            if (s[i] < 0x80) {
                d[i] = static_cast<char>(s[i]);
                continue;
            }
            const int b = UnicodeToWindows1252(s[i]);
            exact = exact && b >= 0;
            d[i] = static_cast<char>(b < 0 ? '?' : b);
        }
    }
    return exact;
}

} // namespace quendle::text
