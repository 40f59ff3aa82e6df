#include "platform/customlogic/LuaHost.h"

#include "platform/customlogic/LuaLibrary.h"
#include "platform/error/AppError.h"

#include <QFile>
#include <QFileInfo>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quendle::customlogic {

namespace {

// The address of this tag is the light userdata that stands for Null in Lua.
const char kNullTag = 0;

[[noreturn]] void fail(int number, const QString& description)
{
    throw AppError(number, QString::fromLatin1(CustomLogicHost::kSource), description);
}

QString fromLua(lua_State* L, int index)
{
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return QString::fromUtf8(s, static_cast<qsizetype>(len));
}

} // namespace

struct LuaHost::State {
    using Clock = std::chrono::steady_clock;

    Limits limits;
    lua_State* L = nullptr;
    std::size_t used = 0;
    std::int64_t executed = 0;
    Clock::time_point deadline;
    std::uint32_t allocations = 0;   // growing allocations of the call, for the clock checks
    std::int64_t workSinceClock = 0; // library steps since the clock was last read
    std::size_t textOverhead = 0;    // bytes Lua allocates for a text beyond its characters
    std::size_t lastTextAllocation = 0;
    bool limited = false; // the memory limit holds only inside protected calls, where Lua can recover
    // Set when a limit is reached: from then on every hook call and every protected call of
    // the script raises the limit's error again, so that pcall loops cannot go on.
    const char* stopped = nullptr;
    QString project;

    static State* of(lua_State* L) { return *static_cast<State**>(lua_getextraspace(L)); }

    bool pastDeadline() const { return Clock::now() >= deadline; }

    // Marks the call as ended by a limit; the hook then fires on the next instruction.
    void stop(const char* why)
    {
        if (!stopped)
            stopped = why;
        if (L)
            lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    }

    static void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize)
    {
        auto* s = static_cast<State*>(ud);
        const std::size_t old = ptr ? osize : 0;
        if (nsize == 0) {
            std::free(ptr);
            s->used -= old;
            return nullptr;
        }
        const bool newText = !ptr && osize == LUA_TSTRING; // osize tells the kind of a new object
        if (newText)
            s->lastTextAllocation = nsize;
        if (s->limited && nsize > old) {
            if (newText && nsize - s->textOverhead > s->limits.textBytes)
                s->stop(kTextStop);
            // Work that allocates is timed here too: a single Lua instruction or library call
            // can copy a long text.
            else if ((++s->allocations % kAllocationsPerClock == 0 || nsize - old >= kLargeAllocation) &&
                     s->pastDeadline())
                s->stop(kTimeStop);
            if (s->stopped)
                return nullptr;
            // A refusal here is not yet the end: Lua collects garbage and asks again. Only a
            // memory error that reaches a protected call stops the routine (see stopOnMemoryError).
            if (s->used + (nsize - old) > s->limits.memoryBytes)
                return nullptr;
        }
        void* p = std::realloc(ptr, nsize);
        if (p)
            s->used = s->used - old + nsize;
        return p;
    }

    // Every kHookEvery instructions the hook counts them and reads the clock; no instruction
    // costs more than a pass over the longest text.
    static constexpr int kHookEvery = 100;
    static constexpr std::uint32_t kAllocationsPerClock = 64;
    static constexpr std::size_t kLargeAllocation = 64 << 10;
    static constexpr std::int64_t kWorkPerClock = 4096;
    static constexpr const char* kInstructionStop = "the routine ran longer than its instruction limit";
    static constexpr const char* kMemoryStop = "the routine used more memory than its limit allows";
    static constexpr const char* kTimeStop = "the routine ran longer than its time limit";
    static constexpr const char* kTextStop = "the routine made a text longer than its limit allows";

    static void stopOnMemoryError(lua_State* L, int status)
    {
        if (status == LUA_ERRMEM)
            of(L)->stop(kMemoryStop);
    }

    // Raises the limit's error when the call has been stopped. The message text is kept in
    // the registry so that raising needs no memory.
    static void raiseIfStopped(lua_State* L)
    {
        const State* s = of(L);
        if (!s->stopped)
            return;
        lua_rawgetp(L, LUA_REGISTRYINDEX, s->stopped);
        lua_error(L);
    }

    static void countHook(lua_State* L, lua_Debug*)
    {
        State* s = of(L);
        if (!s->stopped) {
            s->executed += kHookEvery;
            if (s->executed > s->limits.instructions)
                s->stop(kInstructionStop);
            else if (s->pastDeadline())
                s->stop(kTimeStop);
            else
                return;
        }
        raiseIfStopped(L);
    }

    void chargeWork(std::int64_t steps)
    {
        if (stopped)
            return;
        executed += steps;
        workSinceClock += steps;
        if (executed > limits.instructions) {
            stop(kInstructionStop);
        } else if (workSinceClock >= kWorkPerClock) {
            workSinceClock = 0;
            if (pastDeadline())
                stop(kTimeStop);
        }
    }

    // Calls the function below nargs arguments on the stack; answers the Lua status and leaves
    // either the results or the error message.
    int protectedCall(int nargs, int nresults)
    {
        executed = 0;
        allocations = 0;
        workSinceClock = 0;
        deadline = Clock::now() + std::chrono::milliseconds(limits.milliseconds);
        stopped = nullptr;
        lua_sethook(L, countHook, LUA_MASKCOUNT, kHookEvery);
        limited = true;
        const int status = lua_pcall(L, nargs, nresults, 0);
        if (status == LUA_ERRMEM && !stopped)
            stopped = kMemoryStop;
        limited = false;
        lua_sethook(L, nullptr, 0, 0);
        if (status != LUA_OK && stopped) { // Lua's own "not enough memory" says less
            lua_pop(L, 1);
            lua_pushstring(L, stopped);
        }
        stopped = nullptr;
        return status;
    }

    // The script's environment: the base functions, string, table, math and utf8, without
    // anything that reaches files, programs, other modules, the debug interface or bytecode,
    // and with the library functions whose work can grow without bound replaced by counted
    // ones. print goes too: writing to the program's output can block for ever.
    void openSandbox()
    {
        static const luaL_Reg libraries[] = {
            {LUA_GNAME, luaopen_base},         {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
            {LUA_MATHLIBNAME, luaopen_math},   {LUA_UTF8LIBNAME, luaopen_utf8},
        };
        for (const luaL_Reg& lib : libraries) {
            luaL_requiref(L, lib.name, lib.func, 1);
            lua_pop(L, 1);
        }
        lua_pushglobaltable(L);
        for (const char* name : {"dofile", "loadfile", "print", "warn"}) {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
        const luaL_Reg replaced[] = {
            {"load", sandboxLoad}, {"pcall", sandboxPcall}, {"xpcall", sandboxXpcall}, {"setmetatable", sandboxSetmetatable}};
        for (const luaL_Reg& f : replaced) {
            lua_pushcfunction(L, f.func);
            lua_setfield(L, -2, f.name);
        }
        lua_getfield(L, -1, "collectgarbage");
        lua_pushcclosure(L, sandboxCollectGarbage, 1);
        lua_setfield(L, -2, "collectgarbage");
        lua_getfield(L, -1, LUA_STRLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "dump");
        lua_pop(L, 2);
        lua::openBoundedFunctions(L);
        for (const char* message : {kInstructionStop, kMemoryStop, kTimeStop, kTextStop}) {
            lua_pushstring(L, message);
            lua_rawsetp(L, LUA_REGISTRYINDEX, message);
        }
    }

    // load(text [, chunkname [, mode [, env]]]): text chunks only, whatever the mode asks.
    static int sandboxLoad(lua_State* L)
    {
        size_t len = 0;
        const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &len) : nullptr;
        if (!text)
            return luaL_error(L, "load accepts only the text of a chunk here");
        const char* name = luaL_optstring(L, 2, text);
        const bool hasEnv = !lua_isnone(L, 4);
        const int status = luaL_loadbufferx(L, text, len, name, "t");
        stopOnMemoryError(L, status);
        raiseIfStopped(L);
        if (status != LUA_OK) {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        if (hasEnv) {
            lua_pushvalue(L, 4);
            if (!lua_setupvalue(L, -2, 1))
                lua_pop(L, 1);
        }
        return 1;
    }

    // pcall and xpcall as usual, except that a stopped call cannot be caught.
    static int sandboxPcall(lua_State* L)
    {
        luaL_checkany(L, 1);
        const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
        stopOnMemoryError(L, status);
        raiseIfStopped(L);
        lua_pushboolean(L, status == LUA_OK);
        lua_insert(L, 1);
        return lua_gettop(L);
    }

    // The message handler runs after the failed call has unwound, as an ordinary call: a
    // handler that errs or loops is then no different from any other code.
    static int sandboxXpcall(lua_State* L)
    {
        const int n = lua_gettop(L);
        luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_pushvalue(L, 1);
        lua_copy(L, 2, 1); // the handler below the function
        lua_replace(L, 2);
        const int status = lua_pcall(L, n - 2, LUA_MULTRET, 0);
        stopOnMemoryError(L, status);
        raiseIfStopped(L);
        if (status == LUA_OK) {
            lua_pushboolean(L, 1);
            lua_replace(L, 1);
            return lua_gettop(L);
        }
        lua_call(L, 1, 1); // handler(error)
        lua_pushboolean(L, 0);
        lua_insert(L, 1);
        return 2;
    }

    // Finalizers would run outside every call's limits (at close), so a metatable may not
    // carry __gc; Lua marks an object for finalization only when its metatable is set.
    static int sandboxSetmetatable(lua_State* L)
    {
        luaL_checktype(L, 1, LUA_TTABLE);
        const int t = lua_type(L, 2);
        luaL_argexpected(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table");
        if (t == LUA_TTABLE) {
            lua_pushliteral(L, "__gc");
            const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
            lua_pop(L, 1);
            if (finalizer)
                return luaL_error(L, "finalizers (__gc) are not available to custom logic");
        }
        if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
            return luaL_error(L, "cannot change a protected metatable");
        lua_settop(L, 2);
        lua_setmetatable(L, 1);
        return 1;
    }

    // collectgarbage without the options that change how the collector runs.
    static int sandboxCollectGarbage(lua_State* L)
    {
        const char* option = luaL_optstring(L, 1, "collect");
        bool allowed = false;
        for (const char* o : {"collect", "count", "step", "isrunning"})
            allowed = allowed || std::strcmp(option, o) == 0;
        if (!allowed)
            return luaL_error(L, "collectgarbage(\"%s\") is not available to custom logic", option);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        // A full collection costs as much as the memory in use and allocates nothing.
        State* s = of(L);
        if (!s->stopped && s->pastDeadline())
            s->stop(kTimeStop);
        raiseIfStopped(L);
        return lua_gettop(L);
    }

    QString errorMessage() const
    {
        QString msg = lua_type(L, -1) == LUA_TSTRING ? fromLua(L, -1) : QStringLiteral("(error object is not a text)");
        lua_pop(L, 1);
        return msg;
    }

    void pushVariant(const Variant& v) const
    {
        switch (v.type()) {
        case Variant::Type::Empty: lua_pushnil(L); break;
        case Variant::Type::Null: lua_pushlightuserdata(L, const_cast<char*>(&kNullTag)); break;
        case Variant::Type::Boolean: lua_pushboolean(L, v.boolValue()); break;
        case Variant::Type::Integer:
        case Variant::Type::Long: lua_pushinteger(L, v.longValue()); break;
        case Variant::Type::Double: lua_pushnumber(L, v.doubleValue()); break;
        case Variant::Type::String: {
            const QByteArray utf8 = v.stringValue().toUtf8();
            lua_pushlstring(L, utf8.constData(), static_cast<size_t>(utf8.size()));
            break;
        }
        }
    }

    void pushTable(const Table& t) const
    {
        lua_createtable(L, static_cast<int>(t.rows.size()), 1);
        for (size_t r = 0; r < t.rows.size(); ++r) {
            lua_createtable(L, 0, static_cast<int>(t.columns.size()));
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                const Variant& v = c < qsizetype(t.rows[r].size()) ? t.rows[r][size_t(c)] : Variant();
                if (v.isEmpty())
                    continue;
                pushVariant(v);
                lua_setfield(L, -2, t.columns[c].toUtf8().constData());
            }
            lua_rawseti(L, -2, static_cast<lua_Integer>(r + 1));
        }
        if (t.current >= 0) {
            lua_pushinteger(L, t.current + 1);
            lua_setfield(L, -2, "current");
        }
    }

    // A scalar at index; a table there raises 13.
    Variant toVariant(int index) const
    {
        switch (lua_type(L, index)) {
        case LUA_TNIL: return Variant();
        case LUA_TBOOLEAN: return Variant(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                const lua_Integer n = lua_tointeger(L, index);
                if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
                    return Variant(static_cast<int>(n));
                return Variant(static_cast<double>(n));
            }
            return Variant(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: return Variant(fromLua(L, index));
        case LUA_TLIGHTUSERDATA:
            if (lua_touserdata(L, index) == &kNullTag)
                return Variant::null();
            break;
        default: break;
        }
        throw AppError(errnum::TypeMismatch, QString::fromLatin1(kSource),
                       QStringLiteral("Type mismatch: a routine handed back a %1 where a value was expected")
                           .arg(QString::fromUtf8(luaL_typename(L, index))));
    }

    // Reads back the rows of the Lua table at index, starting from the shape of `before`.
    Table readTable(int index, const Table& before) const
    {
        index = lua_absindex(L, index);
        Table t;
        t.columns = before.columns;
        t.current = before.current;
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, index));
        for (lua_Integer r = 1; r <= n; ++r) {
            lua_rawgeti(L, index, r);
            if (!lua_istable(L, -1))
                fail(13, QStringLiteral("Type mismatch: row %1 handed back is not a table").arg(r));
            std::vector<std::pair<QString, Variant>> cells;
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                if (lua_type(L, -2) == LUA_TSTRING)
                    cells.emplace_back(fromLua(L, -2), toVariant(-1));
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            // New columns in name order, so the result does not depend on Lua's table order.
            std::sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
                const bool aKnown = t.column(a.first) >= 0, bKnown = t.column(b.first) >= 0;
                if (aKnown != bKnown)
                    return aKnown;
                return a.first < b.first;
            });
            std::vector<Variant> row(static_cast<size_t>(t.columns.size()));
            for (auto& [name, value] : cells) {
                int c = t.column(name);
                if (c < 0) {
                    t.columns << name;
                    c = int(t.columns.size()) - 1;
                    for (auto& earlier : t.rows)
                        earlier.resize(static_cast<size_t>(t.columns.size()));
                    row.resize(static_cast<size_t>(t.columns.size()));
                }
                row[static_cast<size_t>(c)] = std::move(value);
            }
            t.rows.push_back(std::move(row));
        }
        lua_getfield(L, index, "current");
        if (lua_isinteger(L, -1))
            t.current = static_cast<int>(lua_tointeger(L, -1)) - 1;
        lua_pop(L, 1);
        return t;
    }

    // Pushes the global function called name (ignoring case); false when there is none.
    bool pushRoutine(const QString& name) const
    {
        const QByteArray utf8 = name.toUtf8();
        if (lua_getglobal(L, utf8.constData()) == LUA_TFUNCTION)
            return true;
        lua_pop(L, 1);
        lua_pushglobaltable(L);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)
                && fromLua(L, -2).compare(name, Qt::CaseInsensitive) == 0) {
                lua_remove(L, -2); // key
                lua_remove(L, -2); // global table
                return true;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return false;
    }
};

int Table::column(const QString& name) const
{
    // Names equal ignoring case have the same length: the length test spares most comparisons.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].size() == name.size() && columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int Table::ensureColumn(const QString& name)
{
    int c = column(name);
    if (c >= 0)
        return c;
    columns << name;
    for (auto& row : rows)
        row.resize(static_cast<size_t>(columns.size()));
    return static_cast<int>(columns.size()) - 1;
}

Variant Table::value(int r, const QString& name) const
{
    const int c = column(name);
    if (c < 0 || r < 0 || r >= int(rows.size()) || c >= int(rows[size_t(r)].size()))
        return Variant();
    return rows[size_t(r)][size_t(c)];
}

void Table::set(int r, const QString& name, Variant v)
{
    const int c = ensureColumn(name);
    auto& row = rows.at(size_t(r));
    if (int(row.size()) <= c)
        row.resize(size_t(columns.size()));
    row[size_t(c)] = std::move(v);
}

namespace lua {

void chargeWork(lua_State* L, std::int64_t steps)
{
    LuaHost::State::of(L)->chargeWork(steps);
    LuaHost::State::raiseIfStopped(L);
}

std::size_t textLimit(lua_State* L)
{
    return LuaHost::State::of(L)->limits.textBytes;
}

void refuseLongText(lua_State* L)
{
    LuaHost::State::of(L)->stop(LuaHost::State::kTextStop);
    LuaHost::State::raiseIfStopped(L);
    std::abort(); // raiseIfStopped does not return once stopped
}

} // namespace lua

LuaHost::LuaHost() : LuaHost(Limits{}) {}

LuaHost::LuaHost(Limits limits) : m(std::make_unique<State>())
{
    m->limits = limits;
}

LuaHost::~LuaHost()
{
    close();
}

void LuaHost::open(const QString& path)
{
    close();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        fail(kCannotOpen, QStringLiteral("The custom logic file %1 does not exist.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        fail(kCannotOpen, QStringLiteral("The custom logic file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray code = file.readAll();

    m->used = 0;
    m->L = lua_newstate(&State::allocate, m.get());
    if (!m->L)
        fail(kCannotOpen, QStringLiteral("The custom logic file %1 cannot be loaded: not enough memory").arg(path));
    *static_cast<State**>(lua_getextraspace(m->L)) = m.get();
    // What a text object costs beyond its characters, for the text limit.
    const QByteArray probe(100, 'x');
    lua_pushlstring(m->L, probe.constData(), std::size_t(probe.size()));
    lua_pop(m->L, 1);
    m->textOverhead = m->lastTextAllocation - std::size_t(probe.size());
    m->openSandbox();
    lua_pushlightuserdata(m->L, const_cast<char*>(&kNullTag));
    lua_setglobal(m->L, "null");

    const QByteArray chunkName = "@" + QFileInfo(path).fileName().toUtf8();
    // Text only: precompiled chunks are not checked by Lua and can crash the host.
    int status = luaL_loadbufferx(m->L, code.constData(), static_cast<size_t>(code.size()), chunkName.constData(), "t");
    if (status == LUA_OK)
        status = m->protectedCall(0, 0);
    if (status != LUA_OK) {
        const QString msg = m->errorMessage();
        close();
        fail(kCannotOpen, QStringLiteral("The custom logic file %1 cannot be loaded: %2").arg(path, msg));
    }

    lua_getglobal(m->L, "PROJECT_NAME");
    m->project = lua_type(m->L, -1) == LUA_TSTRING ? fromLua(m->L, -1) : QFileInfo(path).completeBaseName();
    lua_pop(m->L, 1);
}

bool LuaHost::isOpen() const
{
    return m->L != nullptr;
}

QString LuaHost::projectName() const
{
    return m->project;
}

bool LuaHost::hasRoutine(const QString& name) const
{
    if (!m->L)
        return false;
    const bool found = m->pushRoutine(name);
    if (found)
        lua_pop(m->L, 1);
    return found;
}

CallResult LuaHost::run(const QString& name, std::vector<Value> arguments)
{
    if (!m->L)
        fail(kCannotOpen, QStringLiteral("No custom logic file is open."));
    lua_State* L = m->L;
    const int base = lua_gettop(L);
    // Whatever happens, the stack goes back to where it was.
    struct Restore {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } restore{L, base};

    if (!lua_checkstack(L, static_cast<int>(arguments.size()) * 2 + 8))
        fail(kRoutineFailed, QStringLiteral("Too many arguments for the routine %1.").arg(name));
    if (!m->pushRoutine(name))
        fail(kNoSuchRoutine, QStringLiteral("The routine %1 was not found in the custom logic file.").arg(name));
    const int fn = lua_gettop(L);

    // The argument tables stay referenced below the call so that they can be read back.
    std::vector<int> tableSlots;
    for (const Value& a : arguments) {
        if (const Table* t = std::get_if<Table>(&a)) {
            m->pushTable(*t);
            tableSlots.push_back(lua_gettop(L));
        }
    }
    lua_pushvalue(L, fn);
    int next = 0;
    for (const Value& a : arguments) {
        if (const Variant* v = std::get_if<Variant>(&a))
            m->pushVariant(*v);
        else
            lua_pushvalue(L, tableSlots[size_t(next++)]);
    }
    const int callAt = lua_gettop(L) - static_cast<int>(arguments.size());
    if (m->protectedCall(static_cast<int>(arguments.size()), LUA_MULTRET) != LUA_OK)
        fail(kRoutineFailed, QStringLiteral("The routine %1 failed: %2").arg(name, m->errorMessage()));

    CallResult out;
    const int results = lua_gettop(L) - callAt + 1;
    if (results >= 1 && !lua_istable(L, callAt))
        out.result = m->toVariant(callAt);
    // Further results that are tables replace the table arguments in order.
    std::vector<int> sources = tableSlots;
    for (int k = 1; k < results && size_t(k - 1) < sources.size(); ++k)
        if (lua_istable(L, callAt + k))
            sources[size_t(k - 1)] = callAt + k;

    next = 0;
    for (Value& a : arguments) {
        if (Table* t = std::get_if<Table>(&a)) {
            *t = m->readTable(sources[size_t(next)], *t);
            ++next;
        }
    }
    out.arguments = std::move(arguments);
    return out;
}

void LuaHost::close()
{
    if (m->L) {
        // Any Lua code that still ran at close (none should: finalizers are refused) ends at
        // its first instruction.
        m->stopped = State::kInstructionStop;
        lua_sethook(m->L, State::countHook, LUA_MASKCOUNT, 1);
        lua_close(m->L);
        m->L = nullptr;
    }
    m->project.clear();
}

} // namespace quendle::customlogic
