/*
 * Replaces the pattern functions of Lua's string library (find, match, gmatch, gsub) and five
 * table functions (insert, remove, move, concat, sort) with versions that hand their work to
 * chargeWork, and puts a length check in front of string.rep. The pattern functions set up a
 * MatchState with prepare, call restart before each start position they try, run the backtracking
 * match, and call flushSteps so a last partial batch of steps is still charged. Each table
 * function charges one step per element it moves, joins or compares. openBoundedFunctions reads
 * the string and table libraries from the globals, so it has to run after they are loaded.
 */
#include "platform/customlogic/LuaLibrary.h"

#include <lua.hpp>

#include <cctype>
#include <climits>
#include <cstring>

// Lua errors unwind with longjmp: no function below keeps an object with a destructor alive
// while it calls into Lua.

namespace quendle::customlogic::lua {

namespace {

// --- Patterns ---------------------------------------------------------------------------------
// Lua 5.4's pattern language (reference manual, 6.4.1) matched by backtracking as Lua does,
// with every step counted: patterns such as ".-.-.-b" cost a power of the subject's length.

constexpr int kMaxCaptures = 32;
// How many match calls may be nested before "pattern too complex"; captures, '?' and the rest
// after a repetition each add a level of C recursion.
constexpr int kMaxMatchDepth = 200;
constexpr char kEscape = '%';
// Any of these characters sends string.find to the pattern matcher instead of the plain search.
constexpr char kSpecials[] = "^$*+?.([%-";
// Length markers: a capture whose ')' has not been reached yet, and an empty "()" capture, which
// yields a position instead of text.
constexpr std::ptrdiff_t kCaptureUnfinished = -1;
constexpr std::ptrdiff_t kCapturePosition = -2;
// Steps are handed to chargeWork in batches.
constexpr std::int64_t kStepBatch = 1024;
// Bytes compared by memcmp per counted step.
constexpr std::size_t kBytesPerStep = 64;

// One capture: init points into the subject; len is a byte count or one of the two markers.
struct Capture {
    const char* init;
    std::ptrdiff_t len;
};

// The matching context. The pattern is bounded by patEnd and is not read as NUL-terminated. depth
// counts down the nesting still allowed, level is the number of captures opened so far, and steps
// holds counted work not yet passed to chargeWork.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    lua_State* L;
    int depth;
    int level;
    std::int64_t steps;
    Capture capture[kMaxCaptures];
};

// Accumulates steps and charges them in whole batches. With a batch of 1024, the first 1023 steps
// cost no call and the 1024th charges all 1024 at once. The counter is zeroed before chargeWork is
// called, so no step is charged twice.
void step(MatchState* ms, std::int64_t n = 1)
{
    ms->steps += n;
    if (ms->steps >= kStepBatch) {
        const std::int64_t done = ms->steps;
        ms->steps = 0;
        chargeWork(ms->L, done);
    }
}

// Charges whatever remains below a batch, zero included; each search calls it once it has its
// answer.
void flushSteps(MatchState* ms)
{
    const std::int64_t done = ms->steps;
    ms->steps = 0;
    chargeWork(ms->L, done);
}

// Widens a byte to 0..255 so that bytes of 128 and above don't turn negative in comparisons or in
// the ctype functions.
int uchar(char c)
{
    return static_cast<unsigned char>(c);
}

// Sets what stays fixed for one subject and pattern; level and depth are set by restart.
void prepare(MatchState* ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp)
{
    ms->L = L;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patEnd = p + lp;
    ms->steps = 0;
}

// Called before every start position, so that captures and depth left by a failed attempt don't
// carry over to the next one.
void restart(MatchState* ms)
{
    ms->level = 0;
    ms->depth = kMaxMatchDepth;
}

// l arrives as the character after '%', so '1' gives index 0. "%2" with one capture, "%0", or a
// capture that is still open all raise "invalid capture index".
int checkCapture(MatchState* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// The innermost capture that is still open, found by scanning from the last one opened.
int captureToClose(MatchState* ms)
{
    for (int level = ms->level - 1; level >= 0; --level)
        if (ms->capture[level].len == kCaptureUnfinished)
            return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just past one single-character class: two bytes for "%x", up to and
// including the closing ']' for a set, and one byte otherwise. The first byte after '[' (or after
// "[^") is taken before any ']' is looked for, so "[]]" is a set holding ']'. "%]" inside a set is
// skipped as well, so "[%]a]" ends at its second ']'.
const char* classEnd(MatchState* ms, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (p == ms->patEnd)
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        do { // up to the closing ']'
            if (p == ms->patEnd)
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < ms->patEnd)
                ++p; // an escaped character, such as '%]'
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

// A letter picks a ctype class, and the uppercase form inverts it: 'D' matches every non-digit.
// Any other character matches only itself, which is how "%." matches a literal '.'.
bool matchClass(int c, int cl)
{
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    default: return cl == c;
    }
    return std::isupper(cl) ? !res : res;
}

// p at '[', ec at the closing ']'.
bool matchBracketClass(int c, const char* p, const char* ec)
{
    // found is the answer on a hit; a leading '^' flips it, so that falling off the end returns
    // the opposite.
    bool found = true;
    if (*(p + 1) == '^') {
        found = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            ++p;
            if (matchClass(c, uchar(*p)))
                return found;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p))
                return found;
        } else if (uchar(*p) == c) {
            return found;
        }
    }
    return !found;
}

// Always false at the end of the subject, which is what stops every repetition there. ep is one
// past the class, so ep - 1 is a set's ']'.
bool singleMatch(MatchState* ms, const char* s, const char* p, const char* ep)
{
    if (s >= ms->srcEnd)
        return false;
    const int c = uchar(*s);
    switch (*p) {
    case '.': return true;
    case kEscape: return matchClass(c, uchar(*(p + 1)));
    case '[': return matchBracketClass(c, p, ep - 1);
    default: return uchar(*p) == c;
    }
}

const char* match(MatchState* ms, const char* s, const char* p);

// Handles "%bxy" with p at x. For "%b()" on "(a(b))c" the count goes 1, 2, 1, 0 and the result
// points at 'c'. Each subject byte scanned is one step, and a subject that never closes the pair
// gives no match.
const char* matchBalance(MatchState* ms, const char* s, const char* p)
{
    if (p >= ms->patEnd - 1)
        luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p)
        return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int open = 1;
    while (++s < ms->srcEnd) {
        step(ms);
        if (*s == e) {
            if (--open == 0)
                return s + 1;
        } else if (*s == b) {
            ++open;
        }
    }
    return nullptr; // out of balance at the end
}

// Greedy repetition: first counts the longest run, one step per byte, then tries the rest of the
// pattern from there. For "a*b" on "aaac" the run is 3, and the rest is tried after 3, 2, 1 and 0
// repetitions before it fails.
const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    std::ptrdiff_t i = 0;
    while (singleMatch(ms, s + i, p, ep)) {
        step(ms);
        ++i;
    }
    // The most repetitions first, one fewer on each failure.
    for (; i >= 0; --i)
        if (const char* res = match(ms, s + i, ep + 1))
            return res;
    return nullptr;
}

// Lazy repetition ('-'): tries the rest of the pattern first, and takes one more repetition only
// after that fails.
const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* res = match(ms, s, ep + 1))
            return res;
        if (!singleMatch(ms, s, p, ep))
            return nullptr;
        ++s; // one more repetition
    }
}

// Opens a capture and matches the rest of the pattern. If that fails, level drops back, so the
// alternative that backtracking tries next does not see the capture. A 33rd capture is an error.
const char* startCapture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what)
{
    const int level = ms->level;
    if (level >= kMaxCaptures)
        luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = match(ms, s, p);
    if (!res)
        --ms->level; // undone
    return res;
}

// Closes the innermost open capture at s. If the rest fails, the capture is marked open again so a
// later attempt can close it elsewhere.
const char* endCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = captureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    if (!res)
        ms->capture[l].len = kCaptureUnfinished;
    return res;
}

// A back-reference such as "%1" compares the captured bytes with the subject at s. Besides the
// step of the main loop it charges one step per 64 bytes: a 200-byte capture costs 3 more.
const char* matchCapture(MatchState* ms, const char* s, int l)
{
    l = checkCapture(ms, l);
    const auto len = static_cast<std::size_t>(ms->capture[l].len);
    step(ms, std::int64_t(len / kBytesPerStep));
    if (static_cast<std::size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Returns the end of the match or nullptr. Plain single-character items advance s and p inside the
// loop without recursing; only captures, '?' and repetitions recurse. Each pass of the loop is one
// step. depth is restored on the way out, so it measures the current nesting and not the total
// number of calls.
const char* match(MatchState* ms, const char* s, const char* p)
{
    // With kMaxMatchDepth at 200, 200 nested calls pass and the 201st raises the error.
    if (ms->depth-- == 0)
        luaL_error(ms->L, "pattern too complex");
    for (;;) {
        step(ms);
        if (p == ms->patEnd)
            break;
        bool plain = false; // a class with an optional suffix
        switch (*p) {
        case '(':
            s = *(p + 1) == ')' ? startCapture(ms, s, p + 2, kCapturePosition)
                                : startCapture(ms, s, p + 1, kCaptureUnfinished);
            break;
        case ')': s = endCapture(ms, s, p + 1); break;
        // '$' anchors only as the pattern's last character; anywhere else it is matched as a
        // literal '$'.
        case '$':
            if (p + 1 != ms->patEnd) {
                plain = true;
                break;
            }
            s = s == ms->srcEnd ? s : nullptr;
            break;
        case kEscape:
            switch (*(p + 1)) {
            case 'b':
                // On success p skips the four bytes of "%bxy".
                s = matchBalance(ms, s, p + 2);
                if (s) {
                    p += 4;
                    continue;
                }
                break;
            // Frontier: matches without consuming input where the byte before (taken as '\0' at
            // the subject's start) is outside the set and the byte at s is inside it. "%f[%w]" at
            // the start of "hi" succeeds because '\0' is not alphanumeric and 'h' is.
            case 'f': {
                p += 2;
                if (*p != '[')
                    luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p);
                const char previous = s == ms->srcInit ? '\0' : *(s - 1);
                if (!matchBracketClass(uchar(previous), p, ep - 1) && matchBracketClass(uchar(*s), p, ep - 1)) {
                    p = ep;
                    continue;
                }
                s = nullptr;
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                s = matchCapture(ms, s, uchar(*(p + 1)));
                if (s) {
                    p += 2;
                    continue;
                }
                break;
            default: plain = true; break;
            }
            break;
        default: plain = true; break;
        }
        if (!plain)
            break;
        const char* ep = classEnd(ms, p);
        if (!singleMatch(ms, s, p, ep)) {
            // The item failed, but a suffix that allows zero repetitions lets matching go on just
            // after the suffix.
            if (*ep == '*' || *ep == '?' || *ep == '-') { // may match nothing
                p = ep + 1;
                continue;
            }
            s = nullptr;
            break;
        }
        // '?' tries the rest with the character taken first, then without it.
        if (*ep == '?') {
            if (const char* res = match(ms, s + 1, ep + 1)) {
                s = res;
                break;
            }
            p = ep + 1;
            continue;
        }
        // One repetition has already matched, so '+' repeats from s + 1 and needs at least one.
        if (*ep == '+') {
            s = maxExpand(ms, s + 1, p, ep);
            break;
        }
        if (*ep == '*') {
            s = maxExpand(ms, s, p, ep);
            break;
        }
        if (*ep == '-') {
            s = minExpand(ms, s, p, ep);
            break;
        }
        // An item with no suffix matched one byte: both pointers move on inside the loop.
        ++s;
        p = ep;
    }
    ++ms->depth;
    return s;
}

// The length of capture i, or kCapturePosition after pushing the position; i past the
// captures stands for the whole match.
std::ptrdiff_t captureOf(MatchState* ms, int i, const char* s, const char* e, const char** cap)
{
    // With no captures, index 0 stands for the whole match: string.match("abc", "b") yields "b".
    if (i >= ms->level) {
        if (i != 0)
            luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return e - s;
    }
    const std::ptrdiff_t len = ms->capture[i].len;
    *cap = ms->capture[i].init;
    if (len == kCaptureUnfinished)
        luaL_error(ms->L, "unfinished capture");
    else if (len == kCapturePosition)
        lua_pushinteger(ms->L, (ms->capture[i].init - ms->srcInit) + 1);
    return len;
}

void pushCapture(MatchState* ms, int i, const char* s, const char* e)
{
    const char* cap = nullptr;
    const std::ptrdiff_t len = captureOf(ms, i, s, e, &cap);
    if (len != kCapturePosition)
        lua_pushlstring(ms->L, cap, static_cast<std::size_t>(len));
}

// Pushes every capture, or the whole match when there are none and a range is given. find passes
// nullptr, so with no captures it pushes nothing beyond its two indices: find("abc", "b") returns
// 2, 2.
int pushCaptures(MatchState* ms, const char* s, const char* e)
{
    const int n = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, n, "too many captures");
    for (int i = 0; i < n; ++i)
        pushCapture(ms, i, s, e);
    return n;
}

// Embedded '\0' bytes are skipped because strchr would find the terminator of kSpecials.
bool hasSpecials(const char* p, std::size_t lp)
{
    for (std::size_t i = 0; i < lp; ++i)
        if (p[i] != '\0' && std::strchr(kSpecials, p[i]))
            return true;
    return false;
}

// The 1-based start a position argument names, as Lua's string functions read it.
std::size_t startOf(lua_Integer pos, std::size_t len)
{
    // For a length of 10: 3 gives 3, -3 gives 8, -20 gives 1 and 0 gives 1. A positive position
    // past the end is returned as is, and callers check it.
    if (pos > 0)
        return static_cast<std::size_t>(pos);
    if (pos == 0)
        return 1;
    if (pos < -static_cast<lua_Integer>(len))
        return 1;
    return len - static_cast<std::size_t>(-pos) + 1;
}

// The first occurrence of s2 in s1, each candidate counted by the bytes it compares.
const char* findPlain(lua_State* L, const char* s1, std::size_t l1, const char* s2, std::size_t l2)
{
    // memchr finds each byte that could start a match and memcmp compares the rest. Each candidate
    // costs 1 + l2 / 64 steps. l1 is cut by l2 - 1 so that a candidate always has room for the
    // whole needle: with l1 = 10 and l2 = 3, only first bytes at offsets 0 to 7 are considered.
    if (l2 == 0)
        return s1;
    if (l2 > l1)
        return nullptr;
    const std::int64_t perCandidate = 1 + std::int64_t(l2 / kBytesPerStep);
    std::int64_t steps = 0;
    --l2; // the first character is found by memchr
    l1 -= l2;
    const char* init = nullptr;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        steps += perCandidate;
        if (steps >= kStepBatch) {
            chargeWork(L, steps);
            steps = 0;
        }
        ++init;
        if (std::memcmp(init, s2 + 1, l2) == 0) {
            chargeWork(L, steps);
            return init - 1;
        }
        // Drops the bytes up to and including the rejected candidate from the search.
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    chargeWork(L, steps);
    return nullptr;
}

// find and match share this. A true fourth argument, or a pattern with no special characters,
// makes find use the plain search. Otherwise a leading '^' is taken off and the pattern is tried
// at each start from init up to and including the end, so an empty pattern can match after the
// last byte. An anchored pattern is tried at init only.
int findOrMatch(lua_State* L, bool find)
{
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = startOf(luaL_optinteger(L, 3, 1), ls) - 1;
    // A 0-based start equal to the length is still allowed: find("abc", "", 4) returns 4, 3. With
    // init 11 on a 10-byte text the call fails at once.
    if (init > ls) { // after the end: nothing to find
        luaL_pushfail(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || !hasSpecials(p, lp))) {
        if (const char* at = findPlain(L, s + init, ls - init, p, lp)) {
            lua_pushinteger(L, (at - s) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>((at - s) + static_cast<std::ptrdiff_t>(lp)));
            return 2;
        }
    } else {
        MatchState ms;
        const char* s1 = s + init;
        const bool anchor = *p == '^';
        if (anchor) {
            ++p;
            --lp;
        }
        prepare(&ms, L, s, ls, p, lp);
        do {
            restart(&ms);
            if (const char* res = match(&ms, s1, p)) {
                flushSteps(&ms);
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    // res - s is the 1-based index of the last matched byte, inclusive.
                    lua_pushinteger(L, res - s);
                    return pushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
        flushSteps(&ms);
    }
    luaL_pushfail(L);
    return 1;
}

int stringFind(lua_State* L)
{
    return findOrMatch(L, true);
}

int stringMatch(lua_State* L)
{
    return findOrMatch(L, false);
}

// Iterator state, stored in a full userdata that the closure keeps as upvalue 3. Upvalues 1 and 2
// are the subject and the pattern, which keeps the texts that src and p point into alive.
// lastMatch stops an empty match from being reported again where the previous match ended.
struct GMatchState {
    const char* src;
    const char* p;
    const char* lastMatch;
    MatchState ms;
};

// Tries each start from src up to and including the end of the subject; on a match the next call
// resumes at its end. For gmatch("abc", "%a*"), the first call yields "abc"; the next finds only
// an empty match at 3, equal to lastMatch, so it returns nothing and the loop ends. L is updated
// to the state of the current call before matching.
int gmatchNext(lua_State* L)
{
    auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    gm->ms.L = L;
    for (const char* src = gm->src; src <= gm->ms.srcEnd; ++src) {
        restart(&gm->ms);
        const char* e = match(&gm->ms, src, gm->p);
        if (e && e != gm->lastMatch) {
            flushSteps(&gm->ms);
            gm->src = gm->lastMatch = e;
            return pushCaptures(&gm->ms, src, e);
        }
    }
    flushSteps(&gm->ms);
    return 0;
}

int stringGmatch(lua_State* L)
{
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = startOf(luaL_optinteger(L, 3, 1), ls) - 1;
    // After this the userdata lands at index 3, so the closure takes subject, pattern and state as
    // its three upvalues.
    lua_settop(L, 2); // the closure keeps both texts alive
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    // A start past the end becomes one past the end, where gmatchNext tries nothing.
    if (init > ls)
        init = ls + 1;
    prepare(&gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    gm->p = p;
    gm->lastMatch = nullptr;
    lua_pushcclosure(L, gmatchNext, 3);
    return 1;
}

// Copies the replacement text (argument 3; lua_tolstring also turns a number into text) and
// expands "%%" into '%', "%0" into the whole match and "%1" to "%9" into captures. A position
// capture has already been pushed by captureOf and is taken with luaL_addvalue. gsub("hello
// world", "(o)", "[%1]") gives "hell[o] w[o]rld"; any other character after '%' is an error.
void addReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    std::size_t l = 0;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p = nullptr;
    while ((p = static_cast<const char*>(std::memchr(news, kEscape, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
        ++p;
        if (*p == kEscape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(uchar(*p))) {
            const char* cap = nullptr;
            const std::ptrdiff_t len = captureOf(ms, *p - '1', s, e, &cap);
            if (len == kCapturePosition)
                luaL_addvalue(b);
            else
                luaL_addlstring(b, cap, static_cast<std::size_t>(len));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        l -= static_cast<std::size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Adds the replacement of one match; true when it changed the text.
bool addReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int type)
{
    // A function receives the captures as its arguments, and a table is indexed by the first
    // capture or by the whole match. Text replacement counts as a change even when it is the same
    // as the match.
    lua_State* L = ms->L;
    switch (type) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = pushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        pushCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default: // a number or a text
        addReplacementText(ms, b, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) { // nil or false: the match stays
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

// The replacement limit defaults to the length plus one, which is enough for an empty match at
// every position. After a match the search resumes at its end; otherwise one byte is copied and
// the search moves on. An anchored pattern gets one attempt. n counts matches, including those
// whose replacement kept the original: gsub("abc", "%w", "x", 2) returns "xxc", 2.
int stringGsub(lua_State* L)
{
    std::size_t srcl = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastMatch = nullptr;
    const int type = lua_type(L, 3);
    const lua_Integer maxReplacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    luaL_argexpected(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                     "string/function/table");
    MatchState ms;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchor) {
        ++p;
        --lp;
    }
    prepare(&ms, L, src, srcl, p, lp);
    while (n < maxReplacements) {
        restart(&ms);
        const char* e = match(&ms, src, p);
        if (e && e != lastMatch) {
            ++n;
            changed = addReplacement(&ms, &b, src, e, type) || changed;
            src = lastMatch = e;
        } else if (src < ms.srcEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    flushSteps(&ms);
    // When no replacement changed anything, argument 1 is returned itself and the buffer is not
    // finished.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<std::size_t>(ms.srcEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

// string.rep with the size of its result checked first: Lua's own builds any length the
// memory allows, and repeats an empty text as often as asked.
int stringRep(lua_State* L)
{
    // Returns "" without building anything when the count is not positive or both texts are empty.
    // Otherwise it checks count * l + (count - 1) * lsep against textLimit, each part by division:
    // for l = 3, lsep = 2 and n = 4 the result would be 12 + 6 = 18 bytes.
    std::size_t l = 0, lsep = 0;
    luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    if (n <= 0 || (l == 0 && lsep == 0)) {
        lua_pushliteral(L, "");
        return 1;
    }
    const std::size_t limit = textLimit(L);
    const auto count = static_cast<lua_Unsigned>(n);
    if ((l > 0 && count > limit / l) || (lsep > 0 && count - 1 > (limit - count * l) / lsep))
        refuseLongText(L);
    // Upvalue 1 is the library's original rep, placed below the arguments and called with all of
    // them.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// --- Tables -----------------------------------------------------------------------------------
// As Lua 5.4's table library, with each element moved or compared counted as a step: a
// range or a length (__len) may be as large as the script likes.

constexpr int kRead = 1;
// Bits for checkTable: which metamethods a value that is not a table must have.
constexpr int kWrite = 2;
constexpr int kLength = 4;

// Looks key up with rawget in the metatable, which sits n slots below the top once the key is
// pushed. Each result stays on the stack, which is why checkTable raises n before each call and
// pops n afterwards.
bool hasField(lua_State* L, const char* key, int n)
{
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

// A table, or a value whose metatable gives what the function needs.
void checkTable(lua_State* L, int arg, int what)
{
    if (lua_type(L, arg) == LUA_TTABLE)
        return;
    int n = 1;
    if (lua_getmetatable(L, arg) && (!(what & kRead) || hasField(L, "__index", ++n)) &&
        (!(what & kWrite) || hasField(L, "__newindex", ++n)) && (!(what & kLength) || hasField(L, "__len", ++n)))
        lua_pop(L, n);
    else
        luaL_checktype(L, arg, LUA_TTABLE);
}

// luaL_len honours __len, so the length can be any integer the script returns.
lua_Integer lengthOf(lua_State* L, int arg, int what)
{
    checkTable(L, arg, what | kLength);
    return luaL_len(L, arg);
}

// With two arguments the value is appended at e. With three, elements pos to e - 1 move up one
// slot, one step each. The unsigned test accepts only 1 to e: for a length of 3, positions 1 to 4
// pass, while 0 wraps to a huge value and is rejected.
int tableInsert(lua_State* L)
{
    const lua_Integer e = luaL_intop(+, lengthOf(L, 1, kRead | kWrite), 1); // the first empty slot
    lua_Integer pos = e;
    switch (lua_gettop(L)) {
    case 2: break;
    case 3:
        pos = luaL_checkinteger(L, 2);
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(e), 2,
                      "position out of bounds");
        for (lua_Integer i = e; i > pos; --i) {
            chargeWork(L, 1);
            lua_geti(L, 1, i - 1);
            lua_seti(L, 1, i);
        }
        break;
    default: return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

// Returns the removed element, moves the ones above it down by one step each, and clears the last
// slot. Unless pos equals size it must lie between 1 and size + 1. On an empty table with no
// position, pos is 0: t[0] is returned and then set to nil.
int tableRemove(lua_State* L)
{
    const lua_Integer size = lengthOf(L, 1, kRead | kWrite);
    lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos != size)
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size), 2,
                      "position out of bounds");
    lua_geti(L, 1, pos);
    for (; pos < size; ++pos) {
        chargeWork(L, 1);
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

// Copies a1[f..e] into the table at tt starting at t, where tt is argument 5 or the source itself.
// Within one table, when t falls inside (f, e] the copy runs backwards so that no element is
// overwritten before it is read: move({1,2,3}, 1, 3, 2) gives {1,1,2,3}. The argchecks keep n and
// t + n - 1 within lua_Integer.
int tableMove(lua_State* L)
{
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;
    checkTable(L, 1, kRead);
    checkTable(L, tt, kWrite);
    if (e >= f) {
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        if (t > e || t <= f || (tt != 1 && !lua_compare(L, 1, tt, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < n; ++i) {
                chargeWork(L, 1);
                lua_geti(L, 1, f + i);
                lua_seti(L, tt, t + i);
            }
        } else {
            for (lua_Integer i = n - 1; i >= 0; --i) {
                chargeWork(L, 1);
                lua_geti(L, 1, f + i);
                lua_seti(L, tt, t + i);
            }
        }
    }
    lua_pushvalue(L, tt);
    return 1;
}

// Each element must be a text or a number (lua_isstring accepts both); one step per element.
void addField(lua_State* L, luaL_Buffer* b, lua_Integer i)
{
    chargeWork(L, 1);
    lua_geti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (at index %I) in table for 'concat'", static_cast<LUAI_UACINT>(i));
    luaL_addvalue(b);
}

// Separators go only between elements, and the last element is added by itself; when i starts past
// last the result is "". concat({1,2,3}, "-") gives "1-2-3" for 3 steps.
int tableConcat(lua_State* L)
{
    lua_Integer last = lengthOf(L, 1, kRead);
    std::size_t lsep = 0;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    lua_Integer i = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; i < last; ++i) {
        addField(L, &b, i);
        luaL_addlstring(&b, sep, lsep);
    }
    if (i == last)
        addField(L, &b, i);
    luaL_pushresult(&b);
    return 1;
}

// t[i] < t[j] by the order function at 2, or by the < operator.
bool lessAt(lua_State* L, lua_Integer i, lua_Integer j)
{
    // One step per comparison; an order function gets the two elements and its answer is read as a
    // truth value.
    chargeWork(L, 1);
    if (lua_isnil(L, 2)) {
        lua_geti(L, 1, i);
        lua_geti(L, 1, j);
        const bool less = lua_compare(L, -2, -1, LUA_OPLT);
        lua_pop(L, 2);
        return less;
    }
    lua_pushvalue(L, 2);
    lua_geti(L, 1, i);
    lua_geti(L, 1, j);
    lua_call(L, 2, 1);
    const bool less = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return less;
}

// Pushes t[i] and t[j], then stores the top (the old t[j]) in t[i] and the old t[i] in t[j].
void swapAt(lua_State* L, lua_Integer i, lua_Integer j)
{
    lua_geti(L, 1, i);
    lua_geti(L, 1, j);
    lua_seti(L, 1, i);
    lua_seti(L, 1, j);
}

// A 1-based heap over 1..end, where the children of r are 2r and 2r + 1. The root moves down while
// its larger child, by lessAt, ranks above it, so the heap keeps its largest element at slot 1.
void siftDown(lua_State* L, lua_Integer root, lua_Integer end)
{
    while (root <= end / 2) {
        lua_Integer child = 2 * root;
        if (child < end && lessAt(L, child, child + 1))
            ++child;
        if (!lessAt(L, root, child))
            return;
        swapAt(L, root, child);
        root = child;
    }
}

// Heapsort: n log n comparisons whatever the order function answers. Lua's sort is not
// stable either.
int tableSort(lua_State* L)
{
    // Builds the heap from n / 2 down to 1, then repeatedly swaps the largest element to the end
    // and shrinks the heap, leaving the order ascending. settop(2) fixes the order function, or
    // nil, at index 2, where lessAt reads it.
    const lua_Integer n = lengthOf(L, 1, kRead | kWrite);
    if (n > 1) {
        luaL_argcheck(L, n < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, 2))
            luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
        for (lua_Integer start = n / 2; start >= 1; --start)
            siftDown(L, start, n);
        for (lua_Integer end = n; end > 1; --end) {
            swapAt(L, 1, end);
            siftDown(L, 1, end - 1);
        }
    }
    return 0;
}

// Stores each function in the library table. With keepOriginal the function already stored under
// that name becomes upvalue 1 of the new closure; stringRep calls it that way.
void replace(lua_State* L, const char* library, const luaL_Reg* functions, bool keepOriginal)
{
    lua_getglobal(L, library);
    for (const luaL_Reg* f = functions; f->name; ++f) {
        if (keepOriginal) {
            lua_getfield(L, -1, f->name);
            lua_pushcclosure(L, f->func, 1);
        } else {
            lua_pushcfunction(L, f->func);
        }
        lua_setfield(L, -2, f->name);
    }
    lua_pop(L, 1);
}

} // namespace

// rep is replaced in a second pass with keepOriginal, so its upvalue is the library's own rep and
// not one of the functions installed here.
void openBoundedFunctions(lua_State* L)
{
    static const luaL_Reg strings[] = {{"find", stringFind},
                                       {"match", stringMatch},
                                       {"gmatch", stringGmatch},
                                       {"gsub", stringGsub},
                                       {nullptr, nullptr}};
    static const luaL_Reg wrapped[] = {{"rep", stringRep}, {nullptr, nullptr}};
    static const luaL_Reg tables[] = {{"insert", tableInsert}, {"remove", tableRemove}, {"move", tableMove},
                                      {"concat", tableConcat}, {"sort", tableSort},     {nullptr, nullptr}};
    replace(L, LUA_STRLIBNAME, strings, false);
    replace(L, LUA_STRLIBNAME, wrapped, true);
    replace(L, LUA_TABLIBNAME, tables, false);
}

} // namespace quendle::customlogic::lua
