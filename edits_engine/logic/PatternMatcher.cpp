#include "edits_engine/logic/PatternMatcher.h"

#include "edits_engine/logic/TokenStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace trelka::logic {

namespace {

constexpr size_t kMaxText = 100;
constexpr int kMaxDepth = 49;

enum class Mode { Top, Whole, Prefix };
enum class Step { Fail, Next, Success };

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool classTest(char cls, unsigned char c) {
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    switch (cls) {
    case 'a': return upper || lower;
    case 'b': return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    case 'd': return digit;
    case 'l': return lower;
    case 'u': return upper;
    case 'x': return upper || lower || digit;
    case '?': return c >= 32 && c <= 126;
    case '@': return c >= 33 && c <= 126;
    default: return false;
    }
}
bool isClassLetter(char c) {
    return c == 'a' || c == 'b' || c == 'd' || c == 'l' || c == 'u' || c == 'x' || c == '?' || c == '@';
}

struct Range {
    std::optional<int32_t> lo;
    std::optional<int32_t> hi;
};

// Digits at i (none: nullopt), saturating.
std::optional<int32_t> readNumber(std::string_view p, size_t& i) {
    if (i >= p.size() || p[i] < '0' || p[i] > '9') return std::nullopt;
    int64_t v = 0;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') {
        v = v * 10 + (p[i] - '0');
        if (v > INT32_MAX) v = INT32_MAX;
        ++i;
    }
    return static_cast<int32_t>(v);
}
void skipBlanks(std::string_view p, size_t& i) {
    while (i < p.size() && isBlankOrTab(p[i])) ++i;
}

// The numbers of one item of a repetition rule. Sets ended when the closing "^" ends the rule.
Range parseSpecRange(std::string_view p, size_t& i, bool& ended) {
    Range r;
    skipBlanks(p, i);
    std::optional<int32_t> n = readNumber(p, i);
    skipBlanks(p, i);
    if (i >= p.size() || std::string_view(".:,-/\\").find(p[i]) != std::string_view::npos) {
        if (i < p.size()) ++i;
        skipBlanks(p, i);
        r.lo = n;
        r.hi = readNumber(p, i);
        return r;
    }
    r.lo = 0;
    r.hi = n;
    if (p[i] == '^') {
        ended = true;
        return r;
    }
    i = std::min(p.size(), i + 2);  // the character and the one after it are passed over
    return r;
}

// Matching "[" / "{" at open (escaped characters skipped); npos when unclosed.
size_t findClose(std::string_view p, size_t open, char o, char c) {
    int count = 0;
    for (size_t i = open; i < p.size(); ++i) {
        if (p[i] == '!') { ++i; continue; }
        if (p[i] == o) ++count;
        else if (p[i] == c && --count == 0) return i;
    }
    return std::string_view::npos;
}

std::optional<std::string_view> stripGroup(std::string_view t, char o, char c) {
    if (t.size() < 2 || t.front() != o || t.back() != c) return std::nullopt;
    int count = 1;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == o) ++count;
        else if (t[i] == c && --count == 0) return std::nullopt;
    }
    return t.substr(1, t.size() - 2);
}

class Matcher {
public:
    Matcher(std::string_view value, size_t budget) : v_(value), budget_(budget) {}

    bool aborted() const { return aborted_; }

    bool core(std::string_view q, size_t s, Mode mode) {
        if (!tick()) return false;
        if (mode == Mode::Top) depth_ = 1;
        else ++depth_;
        bool ok = depth_ <= kMaxDepth && body(q, s, mode);
        if (ok) ends_[static_cast<size_t>(depth_)] = s;
        --depth_;
        return ok;
    }

private:
    bool tick() {
        if (aborted_) return false;
        if (++steps_ > budget_) aborted_ = true;
        return !aborted_;
    }
    size_t subEnd() const { return ends_[static_cast<size_t>(depth_ + 1)]; }
    bool atEnd(size_t s) const { return s >= v_.size(); }

    bool body(std::string_view q, size_t& s, Mode mode) {
        // Alternatives, split at commas outside groups and repetition rules.
        size_t altStart = 0;
        int nest = 0;
        for (size_t i = 0; i < q.size(); ++i) {
            char c = q[i];
            if (c == '!') {
                if (i + 1 >= q.size()) return false;
                ++i;
            } else if (c == '^') {
                size_t j = q.find('^', i + 1);
                if (j == std::string_view::npos) return false;
                i = j;
            } else if (c == '[' || c == '{') {
                ++nest;
            } else if (c == ']' || c == '}') {
                if (nest == 0) return false;
                --nest;
            } else if (c == ',' && nest == 0) {
                Mode sub = mode == Mode::Prefix ? Mode::Prefix : Mode::Whole;
                if (core(q.substr(altStart, i - altStart), s, sub)) {
                    s = subEnd();
                    return true;
                }
                if (aborted_) return false;
                altStart = i + 1;
                while (altStart < q.size() && q[altStart] == ' ') ++altStart;
            }
        }
        if (nest != 0) return false;
        std::string_view p = q.substr(std::min(altStart, q.size()));
        if (p == "b" && atEnd(s)) return true;
        return elements(p, s, mode);
    }

    bool elements(std::string_view p, size_t& s, Mode mode) {
        size_t c = 0;
        bool matched = false;
        for (;;) {
            if (!tick()) return false;
            if (c >= p.size()) return atEnd(s) || mode == Mode::Prefix;
            Step step = Step::Next;
            if (c + 1 < p.size() && p[c + 1] == '^') {
                step = repetition(p.substr(c, 1), p, c + 2, s, mode, c);
                matched = false;
            } else if (p[c] == '{') {
                step = group(p, s, mode, c);
                matched = false;
            } else if (p[c] == '[') {
                step = optionalGroup(p, s, mode, c);
                matched = false;
            } else {
                size_t len = 1;
                bool pass = false;
                unsigned char vc = atEnd(s) ? 0 : static_cast<unsigned char>(v_[s]);
                if (p[c] != '!' && isClassLetter(p[c])) {
                    pass = !atEnd(s) && classTest(p[c], vc);
                } else {
                    size_t k = c;
                    if (p[c] == '!') {
                        if (c + 1 >= p.size()) return false;
                        k = c + 1;
                    }
                    auto lit = static_cast<signed char>(p[k]);
                    if (k + 1 < p.size() && p[k + 1] == ':') {
                        size_t u = k + 2;
                        if (u < p.size() && p[u] == '!') ++u;
                        if (u >= p.size()) return false;
                        auto hi = static_cast<signed char>(p[u]);
                        auto sv = static_cast<signed char>(vc);
                        pass = !atEnd(s) && lit <= sv && sv <= hi;
                        len = u - c + 1;
                    } else {
                        pass = !atEnd(s) && static_cast<unsigned char>(lit) == vc;
                        len = k - c + 1;
                    }
                }
                size_t after = c + len;
                bool quant = after < p.size() && (p[after] == '*' || p[after] == '+');
                if (pass) {
                    ++s;
                    if (quant && !atEnd(s)) {
                        matched = true;  // stay on the same element
                    } else {
                        c = quant ? after + 1 : after;
                        matched = false;
                    }
                } else {
                    if (after < p.size() && (p[after] == '*' || (p[after] == '+' && matched))) {
                        c = after + 1;
                        matched = false;
                    } else {
                        return false;
                    }
                }
                continue;
            }
            if (step == Step::Fail) return false;
            if (step == Step::Success) return true;
        }
    }

    Step optionalGroup(std::string_view p, size_t& s, Mode mode, size_t& c) {
        size_t close = findClose(p, c, '[', ']');
        if (close == std::string_view::npos) return Step::Fail;
        std::string_view g = p.substr(c + 1, close - c - 1);
        size_t after = close + 1;
        bool wasAtEnd = atEnd(s);
        if (core(g, s, Mode::Prefix)) {
            if (mode == Mode::Top && wasAtEnd) return Step::Success;
            s = subEnd();
            if (after >= p.size() && !atEnd(s)) return mode == Mode::Top ? Step::Fail : Step::Success;
        } else {
            if (aborted_) return Step::Fail;
            if (mode == Mode::Top && atEnd(s)) return Step::Success;
        }
        c = after;
        return Step::Next;
    }

    Step group(std::string_view p, size_t& s, Mode mode, size_t& c) {
        size_t close = findClose(p, c, '{', '}');
        if (close == std::string_view::npos) return Step::Fail;
        std::string_view g = p.substr(c + 1, close - c - 1);
        size_t after = close + 1;
        char next = after < p.size() ? p[after] : '\0';
        if (next == '*') {
            c = after + 1;
            return star(g, s, mode);
        }
        if (next == '^') return repetition(g, p, after + 1, s, mode, c);
        if (!core(g, s, Mode::Prefix)) return Step::Fail;
        s = subEnd();
        if (after >= p.size()) return (atEnd(s) || mode == Mode::Prefix) ? Step::Success : Step::Fail;
        if (next == '+') {
            c = after + 1;
            return star(g, s, mode);
        }
        c = after;
        return Step::Next;
    }

    // Repeats a group while it matches; stops on a pass that takes nothing.
    Step star(std::string_view g, size_t& s, Mode mode) {
        for (;;) {
            bool wasAtEnd = atEnd(s);
            if (core(g, s, Mode::Prefix)) {
                if (mode == Mode::Top && wasAtEnd) return Step::Success;
                size_t e = subEnd();
                if (e == s) return Step::Next;
                s = e;
            } else {
                if (aborted_) return Step::Fail;
                if (mode == Mode::Top && atEnd(s)) return Step::Success;
                return Step::Next;
            }
        }
    }

    static std::optional<int32_t> repeatBound(std::string_view p, size_t i) {
        if (i < p.size() && (p[i] == 'W' || p[i] == 'w')) ++i;
        else if (i >= p.size() || p[i] < '0' || p[i] > '9') return std::nullopt;
        skipBlanks(p, i);
        std::optional<int32_t> n = readNumber(p, i);
        if (!n) return std::nullopt;
        skipBlanks(p, i);
        if (i < p.size() && p[i] == '.') {
            ++i;
            return readNumber(p, i);
        }
        return n;
    }

    bool checkRepetition(int32_t count, size_t s0, std::string_view p, size_t rule) const {
        std::optional<Range> w, m, r;
        size_t i = rule;
        bool ended = false;
        while (i < p.size() && p[i] != '^' && !ended) {
            char k = p[i];
            if (k == 'W' || k == 'w' || k == 'M' || k == 'm' || k == 'R' || k == 'r') {
                ++i;
                Range range = parseSpecRange(p, i, ended);
                if (k == 'W' || k == 'w') w = range;
                else if (k == 'M' || k == 'm') m = range;
                else r = range;
            } else {
                ++i;
            }
        }
        if (w && ((w->lo && *w->lo > count) || (w->hi && *w->hi < count))) return false;
        if (count == 0) return true;
        std::string text(v_.substr(std::min(s0, v_.size()), static_cast<size_t>(count)));
        text.resize(static_cast<size_t>(count), ' ');
        int32_t number = toLong(text);
        if (r && ((r->lo && number < *r->lo) || (r->hi && number > *r->hi))) return false;
        if (m && m->hi) {
            if (*m->hi <= 0) return false;  // a divisor of 0 never divides
            if (number % *m->hi != 0) return false;
        }
        return true;
    }

    Step repetition(std::string_view t, std::string_view p, size_t rule, size_t& s, Mode mode, size_t& c) {
        size_t closing = p.find('^', rule);
        if (closing == std::string_view::npos) return Step::Fail;
        std::optional<int32_t> maxCount = repeatBound(p, rule);
        int32_t count = 0;
        size_t s0 = s;
        for (;;) {
            if (!core(t, s, Mode::Prefix)) {
                if (aborted_) return Step::Fail;
                if (mode == Mode::Top && atEnd(s) && checkRepetition(0, s0, p, rule)) return Step::Success;
                break;
            }
            size_t e = subEnd();
            if (e == s) break;  // a pass that takes nothing would repeat forever: it ends the repetition
            s = e;
            ++count;
            if (maxCount && count >= *maxCount) break;
        }
        if (!checkRepetition(count, s0, p, rule)) return Step::Fail;
        c = closing + 1;
        return Step::Next;
    }

    std::string_view v_;
    size_t budget_;
    size_t steps_ = 0;
    bool aborted_ = false;
    int depth_ = 0;
    std::array<size_t, kMaxDepth + 2> ends_{};
};

std::string_view trimBlanks(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    return t;
}

}  // namespace

MatchResult matchPattern(std::string_view pattern, std::string_view value, size_t stepBudget) {
    if (pattern.size() > kMaxText || value.size() > kMaxText) return MatchResult::NoMatch;
    std::string_view p = pattern;
    while (!p.empty() && (p.back() == 'b' || p.back() == ' ')) p.remove_suffix(1);
    std::string_view v = value;
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    bool negate = !p.empty() && p.front() == '-';
    if (negate) p.remove_prefix(1);
    for (;;) {
        if (auto inner = stripGroup(p, '{', '}')) {
            p = *inner;
        } else if (auto inner2 = stripGroup(p, '[', ']')) {
            if (v.empty()) return MatchResult::Match;
            p = *inner2;
        } else {
            break;
        }
    }
    Matcher m(v, stepBudget);
    bool ok = m.core(p, 0, Mode::Top);
    if (m.aborted()) return MatchResult::TooComplex;
    return (ok != negate) ? MatchResult::Match : MatchResult::NoMatch;
}

bool valueInList(std::string_view value, std::string_view list) {
    std::string_view v = trimBlanks(value);
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string_view item = trimBlanks(list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                                : comma - start));
        size_t dash = item.find('-');
        bool range = dash != std::string_view::npos && (dash == 0 || item[dash - 1] != '(') &&
                     (dash + 1 >= item.size() || item[dash + 1] != ')');
        if (range) {
            int32_t low = toLong(item.substr(0, dash));
            int32_t high = toLong(item.substr(dash + 1));
            if (high == 0) high = INT32_MAX;
            if (!v.empty() && v[0] >= '0' && v[0] <= '9') {
                int32_t n = toLong(v);
                if (low <= n && n <= high) return true;
            }
        } else if (item == v) {
            return true;
        }
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

}  // namespace trelka::logic
