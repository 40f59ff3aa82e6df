#include "strcmp/Sorvald.h"
#include "strcmp/tests/Printable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kTolerance = 1e-6;

double compare(const std::string& a, const std::string& b, std::uint32_t type)
{
    return LINK_CRStrCmp(a.c_str(), b.c_str(), type);
}

// A direct transcription of the Jaro computation with per-position matched flags, sized
// to the texts, as the check for the library's working area at any length.
double referenceJaro(const std::string& s1, const std::string& s2)
{
    if (s1.size() < 4 && s2.size() < 4)
        return 0.0;
    const bool firstIsOuter = s1.size() <= s2.size();
    const std::string& outer = firstIsOuter ? s1 : s2;
    const std::string& inner = firstIsOuter ? s2 : s1;
    const std::size_t window = outer.size() / 2;
    std::vector<bool> matched(inner.size(), false);
    std::string outerMatches;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        for (std::size_t j = 0; j < inner.size(); ++j) {
            if (!matched[j] && inner[j] == outer[i] && (j <= i || j - i <= window)) {
                matched[j] = true;
                outerMatches += outer[i];
                break;
            }
        }
    }
    const std::size_t m = outerMatches.size();
    if (m == 0)
        return 0.0;
    std::string innerMatches;
    for (std::size_t j = 0; j < inner.size(); ++j) {
        if (matched[j])
            innerMatches += inner[j];
    }
    std::size_t t = 0;
    for (std::size_t k = 0; k < m; ++k)
        t += outerMatches[k] != innerMatches[k];
    return (double(m) / s1.size() + double(m) / s2.size() + 1.0 - double(t) / (2.0 * m)) / 3.0;
}

double referenceJaroWinkler(const std::string& s1, const std::string& s2)
{
    const double j = referenceJaro(s1, s2);
    std::size_t p = 0;
    while (p < 4 && p < s1.size() && p < s2.size() && s1[p] == s2[p])
        ++p;
    return j + (1.0 - j) * p * 0.1;
}

struct RatedPair {
    const char* first;
    const char* second;
    double expected[5];   // types 1 to 5
};

void PrintTo(const RatedPair& c, std::ostream* os)
{
    *os << printable(c.first) << " / " << printable(c.second);
}

class JaroFamily : public ::testing::TestWithParam<RatedPair> {};

TEST_P(JaroFamily, MatchesTheKnownValues)
{
    const RatedPair& c = GetParam();
    for (std::uint32_t type = 1; type <= 5; ++type) {
        EXPECT_NEAR(LINK_CRStrCmp(c.first, c.second, type), c.expected[type - 1], kTolerance)
            << c.first << " / " << c.second << ", type " << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, JaroFamily, ::testing::Values(
    RatedPair{"MARTHA", "MARHTA", {0.944444, 0.961111, 1, 1, 0.825}},
    RatedPair{"DWAYNE", "DUANE", {0.822222, 0.84, 0.28, 0.76, 0.28}},
    RatedPair{"DIXON", "DICKSONX", {0.766667, 0.813333, 0.16, 0.72, 0.16}},
    RatedPair{"SMITH", "SMYTH", {0.866667, 0.893333, 0.68, 0.84, 0.52}},
    // Both under four characters: Jaro 0, but the Winkler bonus still counts.
    RatedPair{"ABC", "ABD", {0, 0.2, 0, 0, 0}},
    RatedPair{"ABC", "ABCD", {0.916667, 0.941667, 0.825, 1, 0.7375}},
    // Equal lengths: the first text is the outer one, so the order changes the result.
    RatedPair{"ABCDEFGH", "HABCDEFG", {0.833333, 0.833333, 0.25, 0.75, 0.25}},
    RatedPair{"HABCDEFG", "ABCDEFGH", {0.916667, 0.916667, 0.75, 0.875, 0.625}},
    RatedPair{"", "ABCDE", {0, 0, 0, 0, 0}},
    RatedPair{"ABCDE", "", {0, 0, 0, 0, 0}},
    RatedPair{"", "", {0, 0, 0, 0, 0}},
    RatedPair{"WXYZ", "ABCD", {0, 0, 0, 0, 0}},
    // Case counts: nothing is upper-cased.
    RatedPair{"smith", "SMITH", {0, 0, 0, 0, 0}}));

struct IdentifierCase {
    const char* first;
    const char* second;
    double expected;
};

void PrintTo(const IdentifierCase& c, std::ostream* os)
{
    *os << printable(c.first) << " / " << printable(c.second);
}

class IdentifierByParts : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(IdentifierByParts, ScoresByThePartsThatDiffer)
{
    const IdentifierCase& c = GetParam();
    EXPECT_NEAR(LINK_CRStrCmp(c.first, c.second, 6), c.expected, kTolerance) << c.first << " / " << c.second;
}

INSTANTIATE_TEST_SUITE_P(Identifiers, IdentifierByParts, ::testing::Values(
    IdentifierCase{"123456789", "123456789", 1},
    IdentifierCase{"123456789", "923456789", 0.67},
    IdentifierCase{"123456789", "123956789", 0.78},
    IdentifierCase{"123456789", "123456798", 0.9625},
    IdentifierCase{"123456789", "923456788", 0},
    IdentifierCase{"123456789", "923956789", 0},
    IdentifierCase{"123456789", "923956788", 0},
    // Lengths differ: the Jaro similarity of the whole texts.
    IdentifierCase{"12345678", "123456789", 0.962963},
    // Only the first nine positions count.
    IdentifierCase{"123456789AB", "123456789XY", 1},
    // A third part cut short by the end of both texts: "67" against "68" is under four
    // characters, so its Jaro similarity is 0.
    IdentifierCase{"1234567", "1234568", 0.55},
    IdentifierCase{"", "", 1},
    IdentifierCase{"12", "13", 0.67}));

TEST(ExactComparison, EveryOtherTypeComparesBytes)
{
    for (std::uint32_t type : {0u, 7u, 100u, std::numeric_limits<std::uint32_t>::max()}) {
        EXPECT_EQ(compare("abc", "abc", type), 1.0) << type;
        EXPECT_EQ(compare("abc", "ABC", type), 0.0) << type;
        EXPECT_EQ(compare("abc", "abc ", type), 0.0) << type;
        EXPECT_EQ(compare("", "", type), 1.0) << type;
        const std::string longText(1000, 'q');
        EXPECT_EQ(compare(longText, longText, type), 1.0) << type;
        EXPECT_EQ(compare(longText, longText + "q", type), 0.0) << type;
    }
}

TEST(StringComparators, NullTextsReadAsEmpty)
{
    EXPECT_EQ(LINK_CRStrCmp(nullptr, "ABCDE", 1), 0.0);
    EXPECT_EQ(LINK_CRStrCmp("ABCDE", nullptr, 2), 0.0);
    EXPECT_EQ(LINK_CRStrCmp(nullptr, nullptr, 0), 1.0);
    EXPECT_EQ(LINK_CRStrCmp(nullptr, "", 6), 1.0);
}

// Texts at and past 25 characters are compared in full: the same result as the flag-based
// computation at any length.
TEST(StringComparators, LongTextsAreComparedInFull)
{
    const std::string at25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string swapped25 = "ABCDEFGHIJKLMNOPQRSTUVWYX";
    ASSERT_EQ(at25.size(), 25u);
    EXPECT_NEAR(compare(at25, swapped25, 1), (1.0 + 1.0 + 1.0 - 2.0 / 50.0) / 3.0, kTolerance);
    EXPECT_NEAR(compare(at25, at25 + "Z", 1), (1.0 + 25.0 / 26.0 + 1.0) / 3.0, kTolerance);

    for (std::size_t length : {26u, 100u, 5000u}) {
        std::string text;
        for (std::size_t k = 0; k < length; ++k)
            text += char('A' + k % 26);
        for (std::uint32_t type = 1; type <= 6; ++type)
            EXPECT_EQ(compare(text, text, type), 1.0) << length << ", type " << type;
        std::string changed = text;
        changed[length - 1] = '#';
        EXPECT_NEAR(compare(text, changed, 1), referenceJaro(text, changed), kTolerance) << length;
        EXPECT_LT(compare(text, changed, 1), 1.0);
    }
}

TEST(StringComparators, BytesAboveAsciiAreDistinctValues)
{
    EXPECT_EQ(compare("Ren\xE9" "e", "Ren\xE9" "e", 1), 1.0);
    EXPECT_NEAR(compare("Ren\xE9" "e", "Ren\xC9" "e", 1), referenceJaro("Ren\xE9" "e", "Ren\xC9" "e"), kTolerance);
    EXPECT_LT(compare("Ren\xE9" "e", "Ren\xC9" "e", 1), 1.0);
    EXPECT_EQ(compare("\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF", 2), 1.0);
    EXPECT_EQ(compare("\x80\x81\x82\x83", "\xFF\xFE\xFD\xFC", 1), 0.0);
    EXPECT_EQ(compare("\xE9", "\xC9", 0), 0.0);
}

// Random texts over small alphabets (many repeats, so many competing matches), of lengths
// up to past the 25-character limit, against the direct computation in both orders.
TEST(StringComparators, AgreesWithTheDirectComputation)
{
    std::mt19937 random(20261212);
    const std::string alphabets[] = {"AB", "ABC", "ABCDEFGH", "aA \xE9\xFF\x80"};
    for (int round = 0; round < 20000; ++round) {
        const std::string& alphabet = alphabets[round % 4];
        const std::size_t maxLength = round % 3 == 0 ? 60 : 26;
        auto make = [&] {
            std::string s(random() % (maxLength + 1), ' ');
            for (char& c : s)
                c = alphabet[random() % alphabet.size()];
            return s;
        };
        const std::string a = make();
        const std::string b = round % 5 == 0 ? a.substr(0, a.size() / 2) + make() : make();
        const double expectedJaro = referenceJaro(a, b);
        ASSERT_NEAR(compare(a, b, 1), expectedJaro, 1e-12) << printable(a.c_str()) << " / " << printable(b.c_str());
        ASSERT_NEAR(compare(a, b, 2), referenceJaroWinkler(a, b), 1e-12) << printable(a.c_str()) << " / " << printable(b.c_str());
        if (a.size() != b.size()) {
            ASSERT_NEAR(compare(a, b, 6), expectedJaro, 1e-12);
        }
    }
}

// The comparator as it was before the bit-set scan for short texts, kept here to show that
// every result stays the same to the last bit.
namespace previous {

struct Text {
    const unsigned char* p;
    std::size_t n;
};

double jaro(Text s1, Text s2)
{
    if (s1.n < 4 && s2.n < 4)
        return 0.0;
    const bool firstIsOuter = s1.n <= s2.n;
    const Text outer = firstIsOuter ? s1 : s2;
    const Text inner = firstIsOuter ? s2 : s1;
    const std::size_t window = outer.n / 2;
    std::size_t next[256];
    std::size_t i = 0;
    auto restart = [&] {
        for (std::size_t k = 0; k < outer.n; ++k)
            next[outer.p[k]] = 0;
        for (std::size_t k = 0; k < inner.n; ++k)
            next[inner.p[k]] = 0;
        i = 0;
    };
    auto scan = [&](unsigned char& matched) {
        while (i < outer.n) {
            const unsigned char c = outer.p[i];
            const std::size_t limit = i + window;
            ++i;
            std::size_t j = next[c];
            while (j < inner.n && inner.p[j] != c)
                ++j;
            if (j < inner.n && j <= limit) {
                next[c] = j + 1;
                matched = c;
                return true;
            }
            next[c] = j;
        }
        return false;
    };
    restart();
    std::size_t m = 0;
    for (unsigned char c; scan(c);)
        ++m;
    if (m == 0)
        return 0.0;
    std::size_t matchedEnd[256];
    for (std::size_t k = 0; k < inner.n; ++k)
        matchedEnd[inner.p[k]] = next[inner.p[k]];
    restart();
    std::size_t t = 0;
    std::size_t j = 0;
    for (unsigned char c; scan(c);) {
        while (j < inner.n && j >= matchedEnd[inner.p[j]])
            ++j;
        if (j < inner.n && inner.p[j] != c)
            ++t;
        ++j;
    }
    const double md = static_cast<double>(m);
    return (md / static_cast<double>(s1.n) + md / static_cast<double>(s2.n) + 1.0 -
            static_cast<double>(t) / (2.0 * md)) *
           0.3333333333333333;
}

double jaro(const std::string& a, const std::string& b)
{
    return jaro(Text{reinterpret_cast<const unsigned char*>(a.data()), a.size()},
                Text{reinterpret_cast<const unsigned char*>(b.data()), b.size()});
}

double jaroWinkler(const std::string& a, const std::string& b)
{
    const double j = jaro(a, b);
    std::size_t prefix = 0;
    while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    return j + (1.0 - j) * static_cast<double>(prefix) * 0.1;
}

} // namespace previous

// Surname-like texts and their misspellings (a letter changed, dropped, doubled or added, two
// letters swapped), plus random texts over small alphabets around the 64-byte limit of the
// short path: Jaro and Jaro-Winkler equal the previous computation exactly.
TEST(StringComparators, ResultsEqualThePreviousComputationExactly)
{
    std::mt19937 random(1612);
    const std::string syllables[] = {"SCH", "MI", "TH", "JOHN", "SON", "WIL", "LI", "AMS", "KO", "WAL",
                                     "CZYK", "MAC", "DON", "ALD", "ER", "EZ", "AN", "DER", "BILT", "O'",
                                     "ck", "ie", "\xE9", "ST", "RA", "NN", "E", "A", "Y", " "};
    const std::string letters = "ABCDEHIKLMNORSTWYZ'-\xE9";
    const std::string alphabets[] = {"AB", "ABC", "ABCDEFGH", "aA \xE9\xFF\x80"};
    auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
    auto misspell = [&](std::string s) {
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const std::size_t at = random() % s.size();
            switch (random() % 5) {
            case 0: s[at] = pick(letters); break;
            case 1: s.erase(at, 1); break;
            case 2: s.insert(at, 1, s[at]); break;
            case 3: s.insert(at, 1, pick(letters)); break;
            default:
                if (at + 1 < s.size())
                    std::swap(s[at], s[at + 1]);
            }
        }
        return s;
    };
    for (int round = 0; round < 200000; ++round) {
        std::string a;
        std::string b;
        if (round % 2 == 0) {
            const int parts = 1 + int(random() % 4);
            for (int k = 0; k < parts; ++k)
                a += syllables[random() % std::size(syllables)];
            b = round % 6 == 0 ? a : misspell(a);
            if (round % 10 == 0) {
                b.clear();
                for (int k = 0; k < parts; ++k)
                    b += syllables[random() % std::size(syllables)];
            }
        } else {
            const std::string& alphabet = alphabets[random() % 4];
            const std::size_t maxLength = round % 3 == 1 ? 70 : 20;
            a.assign(random() % (maxLength + 1), ' ');
            b.assign(random() % (maxLength + 1), ' ');
            for (char& c : a)
                c = pick(alphabet);
            for (char& c : b)
                c = pick(alphabet);
            if (round % 7 == 1)
                b = misspell(a);
        }
        ASSERT_EQ(compare(a, b, 1), previous::jaro(a, b)) << printable(a.c_str()) << " / " << printable(b.c_str());
        ASSERT_EQ(compare(a, b, 2), previous::jaroWinkler(a, b)) << printable(a.c_str()) << " / " << printable(b.c_str());
        ASSERT_EQ(compare(b, a, 2), previous::jaroWinkler(b, a)) << printable(b.c_str()) << " / " << printable(a.c_str());
    }
    // Every length pair around the limit, inner text of 63 to 66 bytes.
    const std::string base = "ABRACADABRAXYZZYABRACADABRAQQABRACADABRAXYZZYABRACADABRAQQABRACADAB";
    for (std::size_t n1 = 0; n1 <= 66; ++n1) {
        for (std::size_t n2 = 63; n2 <= 66; ++n2) {
            const std::string a = base.substr(0, n1);
            const std::string b = misspell(base.substr(0, n2));
            ASSERT_EQ(compare(a, b, 2), previous::jaroWinkler(a, b)) << n1 << " / " << n2;
            ASSERT_EQ(compare(b, a, 2), previous::jaroWinkler(b, a)) << n2 << " / " << n1;
        }
    }
}

TEST(StringComparators, RescalingsStayWithinZeroAndOne)
{
    const char* names[] = {"JOHNSON", "JONSON", "JOHNSTON", "SMITH", "SCHMIDT", "X", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    for (const char* a : names) {
        for (const char* b : names) {
            for (std::uint32_t type = 1; type <= 6; ++type) {
                const double v = LINK_CRStrCmp(a, b, type);
                EXPECT_GE(v, 0.0) << a << " / " << b << ", type " << type;
                EXPECT_LE(v, 1.0) << a << " / " << b << ", type " << type;
            }
        }
    }
}

TEST(CSorvaldClass, AssignsAndReturnsTheTarget)
{
    CSorvald a;
    const CSorvald b;
    EXPECT_EQ(&(a = b), &a);
}

} // namespace
