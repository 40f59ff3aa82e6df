#include "edits_engine/logic/EngineVariables.h"
#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/logic/tests/FakeHost.h"

#include <gtest/gtest.h>

namespace trelka::logic {
namespace {

TEST(EngineVariables, Keys) {
    struct Case { const char* name; const char* key; };
    const Case cases[] = {
        {"abc", "ABC"},        {"  abc  ", "ABC"},     {"\tabc\r\n", "ABC"},  {"a b", "A B"},
        {"arr[3]", "ARR[3]"},  {"arr  [ 003 ]", "ARR[3]"}, {"arr[x]", "ARR[0]"}, {" arr[-2]", "ARR[-2]"},
        {"_bufdirty[12]", "_BUFDIRTY[12]"},
    };
    for (const auto& c : cases) EXPECT_EQ(EngineVariables::keyOf(c.name), c.key) << c.name;
}

TEST(EngineVariables, SetGetAndRemove) {
    EngineVariables v;
    std::string value = "stale";
    EXPECT_EQ(v.getVar("missing", value), 1001);
    EXPECT_EQ(value, "");
    v.setVar("color", "  red  ");
    EXPECT_EQ(v.getVar(" COLOR ", value), 0);
    EXPECT_EQ(value, "  red");  // leading blanks stay, trailing ones go
    v.setVar("Color", "blue");
    EXPECT_EQ(v.size(), 1u);
    v.getVar("color", value);
    EXPECT_EQ(value, "blue");
    v.setVar("color", "   ");
    EXPECT_EQ(v.getVar("color", value), 1001);
    EXPECT_EQ(v.size(), 0u);
    v.setVar(std::string(100, 'n'), std::string(100, 'v'));
    EXPECT_EQ(v.getVar(std::string(79, 'n'), value), 0);
    EXPECT_EQ(value.size(), 79u);
}

TEST(EngineVariables, ArraysAndSizes) {
    EngineVariables v;
    int32_t size = -1;
    EXPECT_EQ(v.getVarSize("list", size), 1003);
    EXPECT_EQ(size, 0);
    v.setVarIndex("list", "one", 1);
    v.setVarIndex("list", "five", 5);
    EXPECT_EQ(v.getVarSize("list", size), 0);
    EXPECT_EQ(size, 5);
    std::string value;
    EXPECT_EQ(v.getVarIndex("LIST", 5, value), 0);
    EXPECT_EQ(value, "five");
    EXPECT_EQ(v.getVar("list [ 01 ]", value), 0);
    EXPECT_EQ(value, "one");
    v.setVar("plain", "x");
    EXPECT_EQ(v.getVarSize("plain", size), 1003);
    // Clearing a base name that is not set clears its first element only.
    v.setVar("list", "");
    EXPECT_EQ(v.getVarIndex("list", 1, value), 1001);
    EXPECT_EQ(v.getVarIndex("list", 5, value), 0);
}

TEST(EngineVariables, FromLogic) {
    test::FakeHost host;
    Interpreter interp(host);
    auto run = [&](const char* src) { return interp.interpret(testkit::assembleLogic(src)); };
    EXPECT_EQ(run("setvar(\"mode\", \"fast\"); return strcmp(getvar(\"MODE\"), \"fast\");"), 0);
    EXPECT_EQ(run("setvar(\"a\", \"x\", 3); setvar(\"a\", \"y\", 7); return getvar(\"a\", 0);"), 7);
    EXPECT_EQ(run("return strcmp(getvar(\"a\", 3), \"x\");"), 0);
    EXPECT_EQ(run("return strlen(getvar(\"nothing\"));"), 0);
    std::string value;
    EXPECT_EQ(host.vars.getVar("A[7]", value), 0);
    EXPECT_EQ(value, "y");
}

}  // namespace
}  // namespace trelka::logic
