#include "strcmp/Sorvald.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using Byte = unsigned char;

struct Text {
    const Byte* p;
    std::size_t n;
};

Text textOf(const char* s)
{
    static const Byte empty[1] = {0};
    if (s == nullptr)
        return {empty, 0};
    return {reinterpret_cast<const Byte*>(s), std::strlen(s)};
}

constexpr double kOneThird = 0.3333333333333333;

// The match scan of the Jaro similarity: each position of the outer text takes the first
// unmatched position of the inner text that holds the same byte and lies at most `window`
// positions after it (no lower bound). Taking the first unmatched one means the matched
// positions of a byte value are always its first occurrences in the inner text, so one search
// position per byte value replaces the per-position matched flags. That keeps the working
// area fixed whatever the texts' lengths, and the result is the same as with the flags.
class MatchScan {
public:
    MatchScan(Text outer, Text inner, std::size_t window) : m_outer(outer), m_inner(inner), m_window(window)
    {
        restart();
    }

    // Back to the first outer position; only the entries of bytes the texts hold are used.
    void restart()
    {
        for (std::size_t k = 0; k < m_outer.n; ++k)
            m_next[m_outer.p[k]] = 0;
        for (std::size_t k = 0; k < m_inner.n; ++k)
            m_next[m_inner.p[k]] = 0;
        m_i = 0;
    }

    // The byte of the next matched outer position; false when the outer text is done.
    bool next(Byte& matched)
    {
        while (m_i < m_outer.n) {
            const Byte c = m_outer.p[m_i];
            const std::size_t limit = m_i + m_window;
            ++m_i;
            std::size_t j = m_next[c];
            while (j < m_inner.n && m_inner.p[j] != c)
                ++j;
            if (j < m_inner.n && j <= limit) {
                m_next[c] = j + 1;
                matched = c;
                return true;
            }
            m_next[c] = j;   // the first unmatched occurrence (or the end); a later position may take it
        }
        return false;
    }

    // After a full scan: inner position j is matched exactly when j < matchedEnd(inner[j]).
    std::size_t matchedEnd(Byte c) const { return m_next[c]; }

private:
    Text m_outer;
    Text m_inner;
    std::size_t m_window;
    std::size_t m_i = 0;
    std::size_t m_next[256];
};

double jaroFromCounts(Text s1, Text s2, std::size_t m, std::size_t t)
{
    const double md = static_cast<double>(m);
    return (md / static_cast<double>(s1.n) + md / static_cast<double>(s2.n) + 1.0 -
            static_cast<double>(t) / (2.0 * md)) *
           kOneThird;
}

// The same scan as MatchScan for an inner text of at most 64 bytes, on bit sets: per byte
// value, the set of its still unmatched inner positions, so a match is the lowest bit of the
// set. The matched positions of both texts are sets too, and the transpositions pair their
// members in order. Names are short, so this is the path nearly every comparison takes.
constexpr std::size_t kShortText = 64;

double shortJaro(Text s1, Text s2, Text outer, Text inner)
{
    std::uint64_t unmatched[256];   // only the entries of bytes the texts hold are set
    for (std::size_t k = 0; k < outer.n; ++k)
        unmatched[outer.p[k]] = 0;
    for (std::size_t k = 0; k < inner.n; ++k)
        unmatched[inner.p[k]] = 0;
    for (std::size_t k = 0; k < inner.n; ++k)
        unmatched[inner.p[k]] |= std::uint64_t{1} << k;

    const std::size_t window = outer.n / 2;
    std::uint64_t outerMatched = 0;
    std::uint64_t innerMatched = 0;
    std::size_t m = 0;
    for (std::size_t i = 0; i < outer.n; ++i) {
        std::uint64_t& candidates = unmatched[outer.p[i]];
        if (candidates == 0)
            continue;
        const std::uint64_t first = candidates & (~candidates + 1);
        if (static_cast<std::size_t>(__builtin_ctzll(candidates)) > i + window)
            continue;   // too far ahead; a later outer position may still take it
        candidates ^= first;
        innerMatched |= first;
        outerMatched |= std::uint64_t{1} << i;
        ++m;
    }
    if (m == 0)
        return 0.0;

    std::size_t t = 0;
    while (outerMatched != 0) {
        t += outer.p[__builtin_ctzll(outerMatched)] != inner.p[__builtin_ctzll(innerMatched)];
        outerMatched &= outerMatched - 1;
        innerMatched &= innerMatched - 1;
    }
    return jaroFromCounts(s1, s2, m, t);
}

double jaro(Text s1, Text s2)
{
    if (s1.n < 4 && s2.n < 4)
        return 0.0;
    const bool firstIsOuter = s1.n <= s2.n;
    const Text outer = firstIsOuter ? s1 : s2;
    const Text inner = firstIsOuter ? s2 : s1;
    if (inner.n <= kShortText)
        return shortJaro(s1, s2, outer, inner);

    MatchScan scan(outer, inner, outer.n / 2);
    std::size_t m = 0;
    for (Byte c; scan.next(c);)
        ++m;
    if (m == 0)
        return 0.0;

    std::size_t matchedEnd[256];
    for (std::size_t k = 0; k < inner.n; ++k)
        matchedEnd[inner.p[k]] = scan.matchedEnd(inner.p[k]);

    // Walk both lists of matched bytes in step, counting the positions where they differ.
    scan.restart();
    std::size_t t = 0;
    std::size_t j = 0;
    for (Byte c; scan.next(c);) {
        while (j < inner.n && j >= matchedEnd[inner.p[j]])
            ++j;
        if (j < inner.n && inner.p[j] != c)
            ++t;
        ++j;
    }
    return jaroFromCounts(s1, s2, m, t);
}

double jaroWinkler(Text s1, Text s2)
{
    const double j = jaro(s1, s2);
    std::size_t prefix = 0;
    while (prefix < 4 && prefix < s1.n && prefix < s2.n && s1.p[prefix] == s2.p[prefix])
        ++prefix;
    return j + (1.0 - j) * static_cast<double>(prefix) * 0.1;
}

// 1 - factor x (1 - JW), never below 0.
double rescaled(double jw, double factor)
{
    const double v = 1.0 - factor * (1.0 - jw);
    return v < 0.0 ? 0.0 : v;
}

bool partDiffers(Text a, Text b, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k < to && k < a.n; ++k) {
        if (a.p[k] != b.p[k])
            return true;
    }
    return false;
}

// A nine-character identifier compared in parts of 3, 2 and 4 characters.
double identifierByParts(Text s1, Text s2)
{
    if (s1.n != s2.n)
        return jaro(s1, s2);
    const bool first = partDiffers(s1, s2, 0, 3);
    const bool second = partDiffers(s1, s2, 3, 5);
    const bool third = partDiffers(s1, s2, 5, 9);
    const int differing = int(first) + int(second) + int(third);
    if (differing == 0)
        return 1.0;
    if (differing > 1)
        return 0.0;
    if (first)
        return 0.67;
    if (second)
        return 0.78;
    const std::size_t partLength = s1.n < 9 ? s1.n - 5 : 4;   // s1.n > 5, or the third part could not differ
    return 0.55 + 0.45 * jaro({s1.p + 5, partLength}, {s2.p + 5, partLength});
}

bool exactlyEqual(Text s1, Text s2)
{
    return s1.n == s2.n && std::memcmp(s1.p, s2.p, s1.n) == 0;
}

} // namespace

extern "C" double LINK_CRStrCmp(const char* first, const char* second, uint32_t type)
{
    const Text s1 = textOf(first);
    const Text s2 = textOf(second);
    switch (type) {
    case 1:
        return jaro(s1, s2);
    case 2:
        return jaroWinkler(s1, s2);
    case 3: {
        const double jw = jaroWinkler(s1, s2);
        if (jw >= 0.96)
            return 1.0;
        return rescaled(jw, jw >= 0.88 ? 3.0 : 4.5);
    }
    case 4: {
        const double jw = jaroWinkler(s1, s2);
        if (jw >= 0.92)
            return 1.0;
        return rescaled(jw, jw >= 0.75 ? 1.5 : 3.0);
    }
    case 5:
        return rescaled(jaroWinkler(s1, s2), 4.5);
    case 6:
        return identifierByParts(s1, s2);
    default:
        return exactlyEqual(s1, s2) ? 1.0 : 0.0;
    }
}

CSorvald& CSorvald::operator=(const CSorvald&)
{
    return *this;
}
