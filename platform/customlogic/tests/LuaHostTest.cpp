#include "platform/customlogic/LuaHost.h"
#include "platform/customlogic/testkit/ScriptedHost.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendle::customlogic;
using quendle::AppError;
using quendle::Variant;

namespace {

class LuaHostTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& code)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(code);
        return path;
    }

    // Limits for a test of the instruction or memory limit: the time limit stays out of reach
    // however busy the machine, so that the limit under test is the one that strikes.
    static LuaHost::Limits untimedLimits(std::int64_t instructions, std::size_t memoryBytes)
    {
        LuaHost::Limits limits;
        limits.instructions = instructions;
        limits.memoryBytes = memoryBytes;
        limits.milliseconds = 10 * 60'000;
        return limits;
    }

    // The number and description of the error f raises.
    static std::pair<int, QString> errorOf(const std::function<void()>& f)
    {
        const AppError e = quendle::testsupport::caughtAppError(f);
        if (e.number() != 0) {
            EXPECT_EQ(e.source(), CustomLogicHost::kSource);
        }
        return {e.number(), e.description()};
    }

    static Table tumours()
    {
        Table t;
        t.columns = {"lngTID", "lngMedRefID", "intSamenessScore"};
        t.rows = {{1, 100, Variant::null()}, {2, 200, 4}};
        t.current = 1;
        return t;
    }

    QTemporaryDir dir;
};

const QByteArray kRoutines = R"lua(
PROJECT_NAME = "RegistryLogic"

function SameSiteNew(disposition, ruleName, abstract, tumours)
  seen = disposition
  return 0
end

function TakeNext(disposition, ruleName, abstract, tumours)
  local t = tumours[tumours.current]
  t.strNote = ruleName .. ":" .. tostring(disposition)
  abstract[1].lngMedRefID = t.lngMedRefID
  if t.intSamenessScore == null then return 9 end
  return disposition + 1
end

function Replace(disposition, ruleName, abstract, tumours)
  return 2, nil, { { lngTID = 7 } }
end

function clrAdminAutoRegister(rows)
  rows[#rows + 1] = { lngCLRID = 1, strCustomLogicModuleName = "SameSiteNew" }
  rows[#rows + 1] = { lngCLRID = 2, strCustomLogicModuleName = "TakeNext" }
end

function Echo(...) return ... end
function Boom() error("boom") end
function Forever() while true do end end
function Hog() local t = {} for i = 1, 1e9 do t[i] = string.rep("x", 1000) .. i end end
)lua";

} // namespace

TEST_F(LuaHostTest, RunsRoutinesByNameWithRowsReadBack)
{
    LuaHost host;
    host.open(write("logic.lua", kRoutines));
    EXPECT_TRUE(host.isOpen());
    EXPECT_EQ(host.projectName(), "RegistryLogic");
    EXPECT_TRUE(host.hasRoutine("takenext")); // names ignore case
    EXPECT_FALSE(host.hasRoutine("Missing"));

    Table abstract;
    abstract.columns = {"lngAID", "lngMedRefID"};
    abstract.rows = {{5, Variant::null()}};
    CallResult r = host.run("TAKENEXT", {Variant::integer(0), Variant("R12"), abstract, tumours()});
    EXPECT_EQ(r.result, Variant(1));
    const Table& a = std::get<Table>(r.arguments[2]);
    const Table& t = std::get<Table>(r.arguments[3]);
    EXPECT_EQ(a.value(0, "lngMedRefID"), Variant(200));
    EXPECT_EQ(t.value(1, "strNote"), Variant("R12:0"));
    EXPECT_EQ(t.value(0, "strNote"), Variant());
    EXPECT_EQ(t.value(0, "intSamenessScore"), Variant::null());
    EXPECT_EQ(t.current, 1);
    EXPECT_EQ(t.columns, QStringList({"lngTID", "lngMedRefID", "intSamenessScore", "strNote"}));

    // A Null reaches Lua as `null`.
    Table nullScore = tumours();
    nullScore.current = 0;
    EXPECT_EQ(host.run("TakeNext", {0, "R", abstract, nullScore}).result, Variant(9));

    // Replacement rows handed back as further results.
    r = host.run("Replace", {0, "R", abstract, tumours()});
    EXPECT_EQ(r.result, Variant(2));
    EXPECT_EQ(std::get<Table>(r.arguments[2]).rows.size(), 1u); // nil: kept
    const Table& replaced = std::get<Table>(r.arguments[3]);
    ASSERT_EQ(replaced.rows.size(), 1u);
    EXPECT_EQ(replaced.value(0, "lngTID"), Variant(7));
    EXPECT_EQ(replaced.value(0, "lngMedRefID"), Variant());
}

TEST_F(LuaHostTest, RegistrationAddsRepositoryRows)
{
    LuaHost host;
    host.open(write("logic.lua", kRoutines));
    Table repo;
    repo.columns = {"lngCLRID", "strCustomLogicModuleName"};
    const CallResult r = host.run("clrAdminAutoRegister", {repo});
    const Table& rows = std::get<Table>(r.arguments[0]);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.value(1, "strCustomLogicModuleName"), Variant("TakeNext"));
    EXPECT_EQ(rows.columns.size(), 2);
    EXPECT_EQ(r.result, Variant());
}

TEST_F(LuaHostTest, ValuesCrossBothWays)
{
    LuaHost host;
    host.open(write("logic.lua", kRoutines));
    const std::vector<Variant> values = {Variant(true), Variant(-5), Variant(2.5), Variant(QString::fromUtf8("é\"x")),
                                         Variant::null(), Variant::integer(3)};
    for (const Variant& v : values) {
        const Variant back = host.run("Echo", {v}).result;
        // Integers come back as Long.
        const Variant expected = v.type() == Variant::Type::Integer ? Variant(int(v.longValue())) : v;
        EXPECT_EQ(back, expected) << v.debugText().toStdString();
    }
    EXPECT_EQ(host.run("Echo", {Variant()}).result, Variant());
    EXPECT_EQ(host.run("Echo", {}).result, Variant());
}

TEST_F(LuaHostTest, FailuresAreReportedClearly)
{
    LuaHost host;
    auto [n, text] = errorOf([&] { host.open(dir.filePath("absent.lua")); });
    EXPECT_EQ(n, CustomLogicHost::kCannotOpen);
    EXPECT_TRUE(text.contains("absent.lua")) << text.toStdString();
    EXPECT_FALSE(host.isOpen());

    std::tie(n, text) = errorOf([&] { host.open(write("bad.lua", "function (")); });
    EXPECT_EQ(n, CustomLogicHost::kCannotOpen);
    EXPECT_TRUE(text.contains("bad.lua")) << text.toStdString();

    std::tie(n, text) = errorOf([&] { host.open(write("raises.lua", "error('at load')")); });
    EXPECT_EQ(n, CustomLogicHost::kCannotOpen);
    EXPECT_TRUE(text.contains("at load")) << text.toStdString();

    std::tie(n, text) = errorOf([&] { host.run("Echo", {}); });
    EXPECT_EQ(n, CustomLogicHost::kCannotOpen);

    host.open(write("logic.lua", kRoutines));
    std::tie(n, text) = errorOf([&] { host.run("Missing", {}); });
    EXPECT_EQ(n, CustomLogicHost::kNoSuchRoutine);
    EXPECT_TRUE(text.contains("Missing"));

    std::tie(n, text) = errorOf([&] { host.run("Boom", {}); });
    EXPECT_EQ(n, CustomLogicHost::kRoutineFailed);
    EXPECT_TRUE(text.contains("boom")) << text.toStdString();
    EXPECT_TRUE(text.contains("Boom"));
}

TEST_F(LuaHostTest, RunawayRoutinesEndAndTheHostGoesOn)
{
    const LuaHost::Limits limits = untimedLimits(2'000'000, 32u << 20);
    LuaHost host(limits);
    host.open(write("logic.lua", kRoutines));

    auto [n, text] = errorOf([&] { host.run("Forever", {}); });
    EXPECT_EQ(n, CustomLogicHost::kRoutineFailed);
    EXPECT_TRUE(text.contains("instruction limit")) << text.toStdString();

    std::tie(n, text) = errorOf([&] { host.run("Hog", {}); });
    EXPECT_EQ(n, CustomLogicHost::kRoutineFailed);
    EXPECT_TRUE(text.contains("memory") || text.contains("instruction limit")) << text.toStdString();

    EXPECT_EQ(host.run("SameSiteNew", {3, "R", Table{}, Table{}}).result, Variant(0));
}

// Hostile scripts: each ends with a clear error, and the host goes on running routines.
TEST_F(LuaHostTest, HostileScriptsEndWithAClearErrorAndTheHostGoesOn)
{
    struct Case {
        const char* name;
        const char* attack; // the body of the routine Attack
        const char* expected; // in the error's description ('|' between alternatives)
    };
    const Case cases[] = {
        {"os.execute", "return os.execute('touch /tmp/quendle-lua-attack')", "global 'os'"},
        {"io.open", "return io.open('/etc/passwd'):read('a')", "global 'io'"},
        {"package.loadlib", "return package.loadlib('libc.so.6', 'system')", "global 'package'"},
        {"require", "return require('os')", "global 'require'"},
        {"dofile", "return dofile('/etc/passwd')", "global 'dofile'"},
        {"loadfile", "return loadfile('/etc/passwd')", "global 'loadfile'"},
        {"debug.sethook", "debug.sethook() while true do end", "global 'debug'"},
        {"binary chunk", "local f = assert(load('\\27LuaT\\0\\25\\147\\r\\n\\26\\n', 'x', 'b')) return f()",
         "binary chunk"},
        {"load reader", "return load(function() while true do end end)", "only the text"},
        {"string.dump", "return string.dump(Fine)", "field 'dump'"},
        {"string method dump", "return (''):dump()", "method 'dump'"},
        {"coroutine", "local co = coroutine.wrap(function() while true do end end) return co()", "global 'coroutine'"},
        {"endless loop", "while true do end", "instruction limit"},
        {"pcall loop", "while true do pcall(function() while true do end end) end", "instruction limit"},
        {"pcall of error loop", "for i = 1, math.huge do pcall(error, 'x') end", "instruction limit"},
        {"xpcall loop", "while true do xpcall(function() while true do end end, function(e) return e end) end",
         "instruction limit"},
        {"looping message handler", "xpcall(error, function() while true do end end)", "instruction limit"},
        {"loop in load", "while true do load('while true do end')() end", "instruction limit"},
        {"loop in __close",
         "local x <close> = setmetatable({}, {__close = function() while true do end end}) error('x')",
         "instruction limit"},
        {"string.rep bomb", "local s = string.rep('x', 1 << 30) return #s", "text longer"},
        {"string.rep overflow", "local s = string.rep('x', 1 << 62) return #s", "text longer"},
        {"caught text bomb", "while true do pcall(string.rep, 'x', 1 << 30) end", "text longer"},
        {"doubling text", "local s = 'x' while true do s = s .. s end", "text longer"},
        {"table growth", "local t = {} local i = 0 while true do i = i + 1 t[i] = i end", "memory"},
        {"string growth", "local t = {} for i = 1, math.huge do t[i] = string.rep('y', 4096) .. i end", "memory"},
        {"__gc finalizer", "setmetatable({}, {__gc = function() while true do end end})", "finalizers"},
        {"collectgarbage stop", "collectgarbage('stop')", "not available"},
        {"deep recursion", "local function f(n) return 1 + f(n + 1) end return f(1)", "stack overflow|memory"},
        {"nested pcall", "local function f() return pcall(f) end while true do f() end", "instruction limit"},
    };
    const LuaHost::Limits limits = untimedLimits(3'000'000, 16u << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaHost host(limits);
        host.open(write("attack.lua", QByteArray("function Fine() return 1 end\nfunction Attack()\n") + c.attack + "\nend\n"));
        auto [n, text] = errorOf([&] { host.run("Attack", {}); });
        EXPECT_EQ(n, CustomLogicHost::kRoutineFailed);
        EXPECT_TRUE(text.contains(QRegularExpression(c.expected))) << text.toStdString();
        EXPECT_EQ(host.run("Fine", {}).result, Variant(1));
        host.close();
    }
    EXPECT_FALSE(QFile::exists("/tmp/quendle-lua-attack"));
}

// Work inside one library call, which the instruction count alone does not see: every case
// ends with the host's error, well within its time limit.
TEST_F(LuaHostTest, LibraryWorkEndsWithinTheLimits)
{
    struct Case {
        const char* name;
        const char* attack;
        const char* expected;
    };
    const char* const limit = "instruction limit|time limit";
    const Case cases[] = {
        {"table.move of a huge range", "table.move({}, 1, 1e12, 2)", limit},
        {"backtracking find", "string.find(string.rep('a', 3000), '.-.-.-.-.-b')", limit},
        {"backtracking match", "string.match(string.rep('a', 3000), '(.-)(.-)(.-)(.-)b')", limit},
        {"backtracking gsub", "string.gsub(string.rep('a', 3000), '.-.-.-.-b', '')", limit},
        {"backtracking gmatch", "for _ in string.gmatch(string.rep('a', 3000), 'a*a*a*a*b') do end", limit},
        {"balance scans", "string.find(string.rep('(', 100000), '%b()')", limit},
        {"back reference", "string.find(string.rep('a', 200000), '(a*)%1b')", limit},
        {"plain find", "string.find(string.rep('a', 1000000), string.rep('a', 500000) .. 'b', 1, true)", limit},
        {"find without specials", "string.find(string.rep('a', 1000000), string.rep('a', 500000) .. 'b')", limit},
        {"empty repeated", "return #string.rep('', 1e15, '') + #string.rep('x', 1e15)", "text longer"},
        {"separator repeated", "string.rep('', 1e12, ',')", "text longer"},
        {"concat through __index", "table.concat(setmetatable({}, {__index = table.concat}), '', 1, 1e12)", limit},
        {"insert under a long __len", "table.insert(setmetatable({}, {__len = function() return 1e12 end}), 1, 'x')",
         limit},
        {"remove under a long __len", "table.remove(setmetatable({}, {__len = function() return 1e12 end}), 1)", limit},
        {"sort of a long __len",
         "table.sort(setmetatable({}, {__len = function() return (1 << 31) - 2 end, __index = rawlen, "
         "__newindex = rawset}))",
         limit},
        {"sort with an order function",
         "local t = {} for i = 1, 2e5 do t[i] = -i end "
         "while true do table.sort(t, function(a, b) return a < b end) end",
         limit},
        {"long comparisons",
         "local a, b = string.rep('x', 1000000), string.rep('x', 999999) .. 'y' "
         "while true do local _ = a < b end",
         limit},
        {"long concatenations", "local s = string.rep('x', 1000000 - 10) while true do local t = s .. '0123456789' end",
         limit},
        {"full collections", "local t = {} for i = 1, 2e5 do t[i] = {} end while true do collectgarbage() end", limit},
        {"caught limit", "while true do pcall(string.find, string.rep('a', 3000), '.-.-.-.-.-b') end", limit},
    };
    LuaHost::Limits limits;
    limits.instructions = 3'000'000;
    limits.memoryBytes = 64u << 20;
    limits.milliseconds = 1'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaHost host(limits);
        host.open(
            write("work.lua", QByteArray("function Fine() return 1 end\nfunction Attack()\n") + c.attack + "\nend\n"));
        QElapsedTimer clock;
        clock.start();
        auto [n, text] = errorOf([&] { host.run("Attack", {}); });
        EXPECT_LT(clock.elapsed(), limits.milliseconds + 5'000);
        EXPECT_EQ(n, CustomLogicHost::kRoutineFailed);
        EXPECT_TRUE(text.contains(QRegularExpression(c.expected))) << text.toStdString();
        EXPECT_EQ(host.run("Fine", {}).result, Variant(1));
    }
}

// The library functions the host counts give what Lua's own give.
TEST_F(LuaHostTest, CountedLibraryFunctionsBehaveAsLuas)
{
    struct Case {
        const char* expression;
        const char* expected; // the results joined by '|', or "error: " and a part of the message
    };
    const Case cases[] = {
        {"string.find('hello world', 'o w')", "5|7"},
        {"string.find('hello', 'l+')", "3|4"},
        {"string.find('hello', 'xyz')", "nil"},
        {"string.find('a.b', '.', 1, true)", "2|2"},
        {"string.find('a.b', '%.')", "2|2"},
        {"string.find('abc', 'c', -1)", "3|3"},
        {"string.find('abc', 'a', -1)", "nil"},
        {"string.find('abc', '', 10)", "nil"},
        {"string.find('abc', '', 4)", "4|3"},
        {"string.find('a\\0b', '\\0')", "2|2"},
        {"string.find('key=val', '(%w+)=(%w+)')", "1|7|key|val"},
        {"string.find('THE (quick) fox', '%f[%a]%a+', 5)", "6|10"},
        {"string.match('  trim me  ', '^%s*(.-)%s*$')", "trim me"},
        {"string.match('2024-01-15', '(%d+)-(%d+)-(%d+)')", "2024|01|15"},
        {"string.match('hello', '()ll()')", "3|5"},
        {"string.match('THE (quick) fox', '%b()')", "(quick)"},
        {"string.match('abc', '^b')", "nil"},
        {"string.match('aaa', 'a-$')", "aaa"},
        {"string.match('a=xyx', '(x)(.-)%1')", "x|y"},
        {"string.match('abcabc', '(abc)%1')", "abc"},
        {"string.match('[x]', '[%]]')", "]"},
        {"string.match('a-z', '[a%-]+')", "a-"},
        {"string.match('09af', '^%x+$')", "09af"},
        {"string.match('hello', '[^aeiou]+')", "h"},
        {"string.match('hello', '.-(l+)(.*)', 2)", "ll|o"},
        {"string.gsub('hello world', 'o', '0')", "hell0 w0rld|2"},
        {"string.gsub('hello world', '(%w+)', '<%1>')", "<hello> <world>|2"},
        {"string.gsub('abc', '%w', '%0%0')", "aabbcc|3"},
        {"string.gsub('hello world', '%w+', {hello = 'HI'})", "HI world|2"},
        {"string.gsub('abc', '', '-')", "-a-b-c-|4"},
        {"string.gsub('hello', 'l', function(c) return c:upper() end, 1)", "heLlo|1"},
        {"string.gsub('hello', 'l', function() return false end)", "hello|2"},
        {"string.gsub('hello', '^h', 'H')", "Hello|1"},
        {"string.gsub('a b', '()', '%1')", "1a2 3b4|4"},
        {"string.gsub('abc', '.', {a = 1, b = true})", "error: invalid replacement value"},
        {"string.gsub('x', 'x', '%2')", "error: invalid capture index %2"},
        {"string.gsub('x', 'x', '%z')", "error: invalid use of '%' in replacement string"},
        {"string.find('x', '[a')", "error: malformed pattern (missing ']')"},
        {"string.find('x', 'x%')", "error: malformed pattern (ends with '%')"},
        {"string.find('x', '(x')", "error: unfinished capture"},
        {"string.match('x', 'x)')", "error: invalid pattern capture"},
        {"string.find('x', 'x)')", "nil"},
        {"string.find('x', '%f')", "error: missing '[' after '%f' in pattern"},
        {"string.find('x', '%b')", "error: missing arguments to '%b'"},
        {"string.find(string.rep('a', 300), string.rep('(a)', 33))", "error: too many captures"},
        {"string.find(string.rep('a', 300), string.rep('a?', 250))", "error: pattern too complex"},
        {"('x'):find('x')", "1|1"},
        {"(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
         "return table.concat(t, ',') end)()",
         "a1,b2"},
        {"(function() local t = {} for w in ('one two  three'):gmatch('%a+') do t[#t + 1] = w end "
         "return table.concat(t, ',') end)()",
         "one,two,three"},
        {"(function() local n = 0 for _ in string.gmatch('abc', '') do n = n + 1 end return n end)()", "4"},
        {"(function() local t = {} for w in string.gmatch('abc', '.', 2) do t[#t + 1] = w end "
         "return table.concat(t) end)()",
         "bc"},
        {"string.rep('ab', 3, ',')", "ab,ab,ab"},
        {"string.rep('ab', 0)", ""},
        {"string.rep('', 5)", ""},
        {"('x'):rep(3)", "xxx"},
        {"table.concat({1, 'b', 3.5}, '-')", "1-b-3.5"},
        {"table.concat({'a', 'b', 'c'}, '', 2, 3)", "bc"},
        {"table.concat({}, ',')", ""},
        {"table.concat({'a', {}}, ',')", "error: invalid value (at index 2) in table for 'concat'"},
        {"(function() local t = {1, 2, 3} table.insert(t, 'x') table.insert(t, 1, 'y') return table.concat(t, ',') "
         "end)()",
         "y,1,2,3,x"},
        {"table.insert({1}, 5, 'x')", "error: position out of bounds"},
        {"table.insert({1}, 1, 2, 3)", "error: wrong number of arguments to 'insert'"},
        {"(function() local t = {'a', 'b', 'c'} local r = table.remove(t, 1) return r .. table.concat(t) .. #t end)()",
         "abc2"},
        {"(function() local t = {'a', 'b'} return table.remove(t), #t end)()", "b|1"},
        {"table.remove({}, 5)", "error: position out of bounds"},
        {"table.concat(table.move({1, 2, 3, 4, 5}, 1, 3, 3), ',')", "1,2,1,2,3"},
        {"table.concat(table.move({1, 2, 3, 4, 5}, 3, 5, 1), ',')", "3,4,5,4,5"},
        {"table.concat(table.move({1, 2}, 1, 2, 2, {'x'}), ',')", "x,1,2"},
        {"(function() local t = {5, 2, 8, 1, 9, 3, 3} table.sort(t) return table.concat(t, ',') end)()",
         "1,2,3,3,5,8,9"},
        {"(function() local t = {'pear', 'apple', 'fig'} table.sort(t, function(a, b) return a > b end) "
         "return table.concat(t, ',') end)()",
         "pear,fig,apple"},
        {"(function() local t = {} for i = 1, 1000 do t[i] = (i * 7919) % 1009 end table.sort(t) "
         "for i = 2, #t do assert(t[i - 1] <= t[i]) end return #t end)()",
         "1000"},
        {"table.sort({1, 'x', 2})", "error: attempt to compare"},
        {"table.sort({3, 1}, 5)", "error: bad argument #2 to 'sort'"},
    };
    LuaHost host;
    host.open(write("eval.lua", R"lua(
function Eval(code)
  local f = assert(load("return " .. code))
  local r = table.pack(pcall(f))
  if not r[1] then return "error: " .. tostring(r[2]) end
  local out = {}
  for i = 2, r.n do out[#out + 1] = tostring(r[i]) end
  if r.n == 1 then return "" end
  return table.concat(out, "|")
end
)lua"));
    for (const Case& c : cases) {
        const QString got = host.run("Eval", {Variant(QString::fromUtf8(c.expression))}).result.stringValue();
        const QString expected = QString::fromUtf8(c.expected);
        if (expected.startsWith("error: ")) {
            EXPECT_TRUE(got.startsWith("error: ") && got.contains(expected.mid(7)))
                << c.expression << " -> " << got.toStdString();
        } else {
            EXPECT_EQ(got, expected) << c.expression;
        }
    }
}

TEST_F(LuaHostTest, HostileScriptsAtLoadEndWithAClearError)
{
    const LuaHost::Limits limits = untimedLimits(3'000'000, 16u << 20);
    LuaHost host(limits);
    for (const char* code : {"while true do pcall(function() while true do end end) end",
                             "local t = {} while true do t[#t + 1] = t end",
                             "setmetatable({}, {__gc = function() while true do end end})"}) {
        auto [n, text] = errorOf([&] { host.open(write("hostile.lua", code)); });
        EXPECT_EQ(n, CustomLogicHost::kCannotOpen);
        EXPECT_TRUE(text.contains("hostile.lua")) << text.toStdString();
        EXPECT_FALSE(host.isOpen());
    }
    // Bytecode as the file itself is refused.
    auto [n, text] = errorOf([&] { host.open(write("compiled.lua", QByteArray("\x1bLuaT\0\x19\x93\r\n\x1a\n", 12))); });
    EXPECT_EQ(n, CustomLogicHost::kCannotOpen);
    host.open(write("logic.lua", kRoutines));
    EXPECT_EQ(host.run("SameSiteNew", {3, "R", Table{}, Table{}}).result, Variant(0));
}

TEST_F(LuaHostTest, CloseRunsNoScriptCode)
{
    // __gc added after setmetatable does not mark the object for finalization, and a __close
    // handler runs only inside a call: closing the host runs nothing of the script.
    LuaHost host;
    host.open(write("late.lua", R"lua(
local mt = {}
keep = setmetatable({}, mt)
mt.__gc = function() while true do end end
rawset(mt, "__gc", mt.__gc)
function Fine() return 1 end
)lua"));
    EXPECT_EQ(host.run("Fine", {}).result, Variant(1));
    host.close();
    EXPECT_FALSE(host.isOpen());
}

TEST_F(LuaHostTest, GarbageNearTheMemoryLimitIsCollectedNotStopped)
{
    LuaHost::Limits limits;
    limits.memoryBytes = 8u << 20;
    limits.textBytes = 2u << 20; // texts of a little over 1 MB
    // The churn takes seconds in a sanitized build: the time limit, which this test is not about,
    // stays out of reach however slow the machine.
    limits.milliseconds = 10 * 60'000;
    LuaHost host(limits);
    host.open(write("churn.lua", R"lua(
function Churn()
  local n = 0
  for i = 1, 100 do n = n + #(string.rep("x", 1 << 20) .. i) end
  return n > 0
end
)lua"));
    EXPECT_EQ(host.run("Churn", {}).result, Variant(true));
}

TEST_F(LuaHostTest, SandboxKeepsTheOrdinaryLibraries)
{
    LuaHost host;
    host.open(write("ok.lua", R"lua(
function Work()
  local ok, err = pcall(error, "caught")
  assert(not ok and err:find("caught"))
  assert(select(2, xpcall(function() error("x") end, function(e) return "handled" end)) == "handled")
  local f = load("return 1 + ...")
  local t = setmetatable({}, {__index = function(_, k) return k * 2 end})
  assert(collectgarbage("count") > 0)
  return string.format("%d|%s|%d|%s|%d|%d", f(41), table.concat({"a", "b"}, ","), math.max(3, 7),
                       utf8.char(233), t[4], tonumber("12"))
end
)lua"));
    EXPECT_EQ(host.run("Work", {}).result, Variant(QString::fromUtf8("42|a,b|7|é|8|12")));
}

TEST(ScriptedHost, RecordsCallsAndRunsDefinedRoutines)
{
    ScriptedHost host;
    host.define("A", [](std::vector<Value>& args) {
        std::get<Table>(args[1]).rows.push_back({Variant(1)});
        return Variant(std::get<Variant>(args[0]).longValue() + 1);
    });
    host.failOpenWith(AppError(CustomLogicHost::kCannotOpen, CustomLogicHost::kSource, "cannot open"));
    EXPECT_THROW(host.open("/x/logic.lua"), AppError);
    EXPECT_FALSE(host.isOpen());
    host.failOpenWith(std::nullopt);
    host.open("/x/logic.lua");
    Table t;
    t.columns = {"c"};
    const CallResult r = host.run("a", {Variant(1), t});
    EXPECT_EQ(r.result, Variant(2));
    EXPECT_EQ(std::get<Table>(r.arguments[1]).rows.size(), 1u);
    EXPECT_THROW(host.run("B", {}), AppError);
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_EQ(host.calls()[0].name, "a");
    EXPECT_EQ(host.openedPaths().size(), 2u);
    host.close();
    EXPECT_EQ(host.closeCount(), 1);
}
