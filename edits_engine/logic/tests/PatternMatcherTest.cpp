#include "edits_engine/logic/PatternMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace trelka::logic {
namespace {

struct Case {
    const char* pattern;
    const char* value;
    bool fits;
};

void expectCases(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        MatchResult want = c.fits ? MatchResult::Match : MatchResult::NoMatch;
        EXPECT_EQ(matchPattern(c.pattern, c.value), want) << "pattern '" << c.pattern << "' value '" << c.value << "'";
    }
}

TEST(PatternMatcher, ClassesAndRepetition) {
    expectCases({
        {"ddd", "123", true},   {"ddd", "12", false},  {"ddd", "1234", false}, {"ddd", "12a", false},
        {"d*", "", true},       {"d*A", "12A", true},  {"d+", "12", true},     {"d+", "", false},
        {"d+A", "12A", true},   {"aa", "AB", true},    {"uu", "AB", true},     {"ll", "AB", false},
        {"xx", "a1", true},     {"??", "a ", false},   {"?d", " 1", true},     {"@", " ", false},
        {"@@", "#~", true},     {"a", "\xE9", false},  {"dd/dd/dddd", "01/02/2005", true},
        {"dd/dd/dddd", "1/2/2005", false},
    });
}

TEST(PatternMatcher, BlanksAndTrailingB) {
    expectCases({
        {"b", "", true}, {"bb", "", true}, {"dd", "12   ", true}, {"db", "1", true},
        {"12,b", "", true}, {"bd", " 1", true},
    });
}

// A class letter is a class even before ":" (a:z is the class a, then ":" and "z").
TEST(PatternMatcher, RangesAndEscapes) {
    expectCases({
        {"A:Cd", "B1", true}, {"A:Cd", "D1", false}, {"0:9d", "12", true}, {"!d", "d", true},
        {"!d", "1", false},   {"!dd", "d1", true},   {"!b", "b", false},  {"a:b", "a", false},
        {"A:!zd", "Q5", true}, {"a:z", "q", false}, {"a:z", "q:z", true}, {"!,", ",", true},
    });
}

TEST(PatternMatcher, AlternativesAndNegation) {
    expectCases({
        {"12,34,56", "34", true}, {"12,34,56", "35", false}, {"12,34,56", "56", true},
        {"12, 34", "34", true},   {"-dd", "12", false},      {"-dd", "1A", true},
        {"-[zz]", "", true},      {"d,{a}", "Q", true},
    });
}

TEST(PatternMatcher, Groups) {
    expectCases({
        {"[d]dd", "123", true}, {"[d]dd", "12", false}, {"z[d]y", "zy", true}, {"z[d]y", "z5y", true},
        {"z[d]y", "z55y", false}, {"{dd}*", "1234", true}, {"{dd}*", "123", false},
        {"{zy,kd}*", "zyk5zy", true}, {"x{d}+", "x123", true}, {"x{d}+", "x", false},
        {"[dd]", "", true}, {"[dd]", "12", true},
    });
}

TEST(PatternMatcher, RepetitionRules) {
    expectCases({
        {"{d}^W2^", "12", true},      {"{d}^W2^", "1", true},       {"{d}^W2^", "123", false},
        {"{d}^W1.3^", "12", true},    {"{d}^W1.3^", "1234", false}, {"{d}^W2.2R1.12^", "12", true},
        {"{d}^W2.2R1.12^", "13", false}, {"{d}^R1.12^", "13", true}, {"{d}^W2-3^", "12", true},
        {"{d}^W2-3^", "123", false},  {"{d}^W2M5^", "16", true},    {"{d}^W2,M5^", "16", false},
        {"{d}^W2,M5^", "15", true},   {"d^W2^", "12", true},        {"{d}^R1.12^z", "13z", false},
        {"{d}^R1.12^z", "12z", true},
    });
}

TEST(PatternMatcher, MalformedPatternsDoNotMatch) {
    expectCases({
        {"{dd", "12", false}, {"dd}", "12", false}, {"d]", "1", false}, {"d^W2", "12", false},
        {"d!", "1", false},   {"a:", "a", false},   {"{d}^W2,M0^", "10", false},
    });
}

TEST(PatternMatcher, LongTextsNeverMatch) {
    std::string hundred(100, '1');
    std::string longer(101, '1');
    EXPECT_EQ(matchPattern("d*", hundred), MatchResult::Match);
    EXPECT_EQ(matchPattern("d*", longer), MatchResult::NoMatch);
    EXPECT_EQ(matchPattern(std::string(101, 'd'), "1"), MatchResult::NoMatch);
}

// Patterns the language calls out of bounds end, and cost-bound work ends with an error.
TEST(PatternMatcher, RunawayPatternsAreBounded) {
    // Groups that can match nothing under * and + and ^..^ stop instead of looping.
    EXPECT_EQ(matchPattern("{[z]}*k1", "k1"), MatchResult::Match);
    EXPECT_EQ(matchPattern("q{[z]}+", "qk"), MatchResult::NoMatch);
    EXPECT_EQ(matchPattern("{[z]}^R1.5^q", "q"), MatchResult::Match);
    // Nesting deeper than 49 does not match.
    auto nested = [](int depth) {
        return "x" + std::string(static_cast<size_t>(depth), '{') + "d" + std::string(static_cast<size_t>(depth), '}');
    };
    EXPECT_EQ(matchPattern(nested(40), "x1"), MatchResult::Match);
    EXPECT_EQ(matchPattern(nested(60), "x1"), MatchResult::NoMatch);
    // Work beyond the budget gives an error result.
    EXPECT_EQ(matchPattern("{{d}*}*{{x}*}*", std::string(60, '1') + "a", 50), MatchResult::TooComplex);
}

// Any pattern, however malformed, ends with an answer.
TEST(PatternMatcher, RandomPatternsEnd) {
    const std::string alphabet = "abdlux?@!:,[]{}*+^-WMR.0123456789 zZ";
    std::mt19937 rng(4242);
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string pattern;
        for (size_t n = 1 + rng() % 24; n > 0; --n) pattern.push_back(alphabet[rng() % alphabet.size()]);
        std::string value;
        for (size_t n = rng() % 12; n > 0; --n) value.push_back("a1Z z9"[rng() % 6]);
        MatchResult r = matchPattern(pattern, value, 100000);
        if (r == MatchResult::Match) ++matches;
    }
    EXPECT_GT(matches, 0);
}

TEST(ValueInList, ItemsAndRanges) {
    struct L { const char* value; const char* list; bool in; };
    const L cases[] = {
        {"5", "1-10", true},  {"15", "1-10", false}, {"05", "1-10", true}, {"A", "1-10", false},
        {"700", "5-", true},  {"4", "5-", false},    {"3", "1 , 3 , 5", true}, {"4", "1 , 3 , 5", false},
        {" 3 ", "1,3", true}, {"ab", "AB,ab", true}, {"Ab", "AB,ab", false}, {"(-)", "(-)", true},
        {"x", "", false},     {"", "a,,b", true},
    };
    for (const auto& c : cases) EXPECT_EQ(valueInList(c.value, c.list), c.in) << c.value << " in " << c.list;
}

}  // namespace
}  // namespace trelka::logic
