#include "platform/customlogic/LuaHost.h"
#include "platform/customlogic/testkit/ScriptedHost.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QFile>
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
    LuaHost::Limits limits;
    limits.instructions = 2'000'000;
    limits.memoryBytes = 32u << 20;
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
