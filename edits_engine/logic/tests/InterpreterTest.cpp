#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/logic/tests/FakeHost.h"
#include "edits_engine/logic/tests/TestBytes.h"

#include <gtest/gtest.h>

namespace trelka::logic {
namespace {

using test::bytesOf;
using test::FakeHost;

class InterpreterTest : public ::testing::Test {
protected:
    FakeHost host;
    Interpreter interp{host};

    int32_t run(const std::string& source) {
        auto logic = testkit::assembleLogic(source);
        return interp.interpret(logic);
    }
    int32_t runStored(const std::string& bytes) { return interp.interpret(bytesOf(bytes)); }
    // The engine error a source fails with (0 when it runs through).
    int32_t errorOf(const std::string& source) {
        try {
            run(source);
        } catch (const LogicError& e) {
            return e.code();
        }
        return 0;
    }
};

TEST_F(InterpreterTest, EmptyLogicAndBodyWithoutReturnPass) {
    std::string empty(1, '\0');
    EXPECT_EQ(runStored(empty), 1);
    EXPECT_EQ(host.begins, 0);  // nothing else changes
    EXPECT_EQ(runStored(std::string("@\0", 2)), 1);
    EXPECT_EQ(run("int x; x = 5;"), 1);
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
}

TEST_F(InterpreterTest, OperatorsAndPrecedence) {
    struct Case { const char* expr; int32_t value; };
    const Case cases[] = {
        {"1 + 2 * 3", 7},          {"(1 + 2) * 3", 9},       {"10 - 2 - 3", 5},        {"-7 / 2", -3},
        {"-7 mod 2", -1},          {"7 % -2", 1},            {"2 * 3 mod 4", 2},       {"2147483647 + 1", INT32_MIN},
        {"65536 * 65536", 0},      {"-2147483647 - 2", INT32_MAX}, {"1 || 0 && 0", 0}, {"0 && 1 || 1", 1},
        {"!0", 1},                 {"!5", 0},                {"-(3)", -3},             {"+4", 4},
        {"3 < 5", 1},              {"5 > 3", 1},             {"5 >= 5", 1},            {"4 <= 3", 0},
        {"5 == 5", 1},             {"5 != 5", 0},            {"1 + 1 == 2", 1},        {"2 == 2 && 3 == 3", 1},
        {"'A'", 65},               {"'\\xE9'", -23},         {"dt_unknown", 2147483647}, {"dt_today", 20260115},
        {"fail", 0},               {"pass + dt_max + dt_exact", 6}, {"()", 0},        {"-2147483647 - 1 mod -1", -2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("return ") + c.expr + ";"), c.value) << c.expr;
    }
    EXPECT_EQ(run("return ;"), 0);
}

TEST_F(InterpreterTest, ExpressionErrors) {
    struct Case { const char* source; int32_t code; };
    const Case cases[] = {
        {"int x; x = 1 < 2 < 3;", 2079},        // one comparison per expression
        {"return - -1;", 2016},                 // one unary operator
        {"return 1 / 0;", 474},
        {"return 5 mod 0;", 474},
        {"return -2147483647 - 1 / -1;", 0},    // division binds first: -2147483647 - (-1)
        {"int m; m = -2147483647 - 1; return m / -1;", 474},
        {"int x; return x(1);", 2014},
        {"y = 1;", 2010},
        {"int x; (x = 1);", 2079},                   // a statement starting with "(" does nothing; then ")"
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.source), c.code) << c.source;
    EXPECT_EQ(run("5; return 2;"), 2);  // a lone number is a statement that does nothing
    EXPECT_EQ(run("int m; m = -2147483647 - 1; return m mod -1;"), 0);
    struct Stored { std::string bytes; int32_t code; };
    const Stored stored[] = {
        {"@D(U011+U012;", 2013},                  // return (1 + 2;
        {"@IN01a[U012];DN01a[U011;", 2092},       // int a[2]; return a[1;
        {"@IN01x;L0010N01x=U011;F0001(U011);", 2011},  // do x = 1; if ...
    };
    for (const auto& c : stored) {
        try {
            runStored(c.bytes + '\0');
            ADD_FAILURE() << c.bytes;
        } catch (const LogicError& e) {
            EXPECT_EQ(e.code(), c.code) << c.bytes;
        }
    }
}

TEST_F(InterpreterTest, LogicalOperatorsEvaluateBothSides) {
    EXPECT_EQ(run("return trace(0) && trace(1);"), 0);
    EXPECT_EQ(host.traced, (std::vector<int32_t>{0, 1}));
    host.traced.clear();
    EXPECT_EQ(run("return trace(2) || trace(3);"), 1);
    EXPECT_EQ(host.traced, (std::vector<int32_t>{2, 3}));
}

TEST_F(InterpreterTest, AssignmentsAndCharacters) {
    EXPECT_EQ(run("int a, b, c; a = b = c = 7; return a + b + c;"), 21);
    EXPECT_EQ(run("char c; c = 'A'; return c;"), 65);
    EXPECT_EQ(run("char s[5]; s = 'A'; return s[0];"), 65);
    EXPECT_EQ(run("char s[5]; s[3] = 300; return s[3];"), 44);
    EXPECT_EQ(run("char s[5]; s[1] = '\\xE9'; return s[1];"), -23);
    EXPECT_EQ(run("int x; x = (3 + 4) * 2; return x;"), 14);
    // A subscript that is read and not assigned is evaluated twice.
    EXPECT_EQ(run("char s[10]; int i; i = 0; s[i = i + 1]; return i;"), 2);
    // Names ignore letter case.
    EXPECT_EQ(run("int Abc; abc = 3; return ABC;"), 3);
}

TEST_F(InterpreterTest, ArraysStayInsideTheirStorage) {
    // int arrays hold 2-byte elements.
    EXPECT_EQ(run("int a[3]; a[2] = 1000; a[0] = -5; return a[2] + a[0] + a[1];"), 995);
    EXPECT_EQ(run("int a[2]; a[1] = 70000; return a[1];"), 70000 - 65536);
    struct Case { const char* source; };
    const Case bad[] = {
        {"int a[3]; a[3] = 1;"},
        {"int a[3]; return a[-1];"},
        {"char s[2]; s[2] = 1;"},
        {"char s[2]; return s[2];"},
        {"char *p; p = 'x';"},               // a pointer that refers to nothing
        {"int n; n = 5; return n[0];"},     // a number is no reference
        {"int n; n = 1048576; return n[0];"},
        {"char s[0];"},
    };
    for (const auto& c : bad) {
        int32_t code = errorOf(c.source);
        EXPECT_TRUE(code == 474 || code == 2001) << c.source << " gave " << code;
    }
    EXPECT_EQ(errorOf("char s[0];"), 2001);
}

TEST_F(InterpreterTest, Declarations) {
    EXPECT_EQ(run("char s[4], c; return c;"), 0);
    const VarEntry* c = nullptr;
    for (const auto& e : interp.locals()) if (e.name == "c") c = &e;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, 1);
    EXPECT_EQ(c->type, vartype::kChar);
    EXPECT_EQ(errorOf("int x y;"), 2002);
    // Declaring a name twice keeps one entry.
    EXPECT_EQ(run("int x; x = 4; int X; return x;"), 0);
    EXPECT_EQ(interp.locals().size(), 1u);
    // A declaration in a loop body neither grows the table nor keeps its array's contents.
    EXPECT_EQ(run("int i; i = 0;\n"
                  "while (i < 3) { char s[4]; if (s[0] != 0) return fail; s[0] = 'x'; i = i + 1; }\n"
                  "return pass;"),
              1);
    EXPECT_EQ(interp.locals().size(), 2u);
    // Names keep 19 characters.
    EXPECT_EQ(run("int abcdefghijklmnopqrstu; abcdefghijklmnopqrsXX = 2; return abcdefghijklmnopqrs;"), 2);
}

TEST_F(InterpreterTest, IfElse) {
    struct Case { const char* source; int32_t value; };
    const Case cases[] = {
        {"if (1) return 10; else return 20;", 10},
        {"if (0) return 10; else return 20;", 20},
        {"int x; x = 1; if (0) x = 2; return x;", 1},
        {"int x; x = 1; if (0) { x = 2; x = 3; } x = x + 10; return x;", 11},
        {"if (0)\n{\n  return 1;\n}\nelse if (1)\n  return 2;\nelse\n  return 3;", 2},
        {"if (0) return 1; else if (0) return 2; else { return 3; }", 3},
        {"int x; if (1) { if (0) x = 1; else x = 2; } else x = 3; return x;", 2},
        {"int i; i = 0; if (1) while (i < 3) i = i + 1; else i = 100; return i;", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.source), c.value) << c.source;
}

TEST_F(InterpreterTest, Loops) {
    struct Case { const char* source; int32_t value; };
    const Case cases[] = {
        {"int i, s; i = 1; s = 0; while (i <= 10) { s = s + i; i = i + 1; } return s;", 55},
        {"int i, s; s = 0; for (i = 0; i < 5; i = i + 1) s = s + i; return s;", 10},
        {"int i, j, s; s = 0;\nfor (i = 0; i < 3; i = i + 1)\n  for (j = 0; j < 4; j = j + 1)\n    s = s + 1;\nreturn s;", 12},
        {"int i; i = 5; do i = i + 1; while (0); return i;", 6},
        {"int i; i = 0; do { i = i + 2; } while (i < 7); return i;", 8},
        {"int i; i = 0; while (i < 3)\n\n  i = i + 1;\nreturn i * 100;", 300},
        {"int i, n; n = 0; while (1) { for (i = 0; i < 10; i = i + 1) { if (i == 3) return i + n; } }", 3},
        {"int i; i = 0; while (i < 0) i = 99; return i + 1;", 1},
        {"int i; for (i = 0; ((i) < (3)); i = (i + 1)) { } return i;", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.source), c.value) << c.source;
    // A for whose condition is 0 at first never runs its body or increment.
    EXPECT_EQ(run("int i; for (i = 0; i < 0; i = trace(i + 1)) trace(7); return i;"), 0);
    EXPECT_TRUE(host.traced.empty());
}

TEST_F(InterpreterTest, ForPartsMayBeEmpty) {
    EXPECT_EQ(run("int i; i = 2; for (; i < 5; i = i + 1) ; return i;"), 5);
    EXPECT_EQ(run("int i; i = 2; for (i = 0; ; i = i + 1) i = 50; return i;"), 0);  // empty condition: 0
}

TEST_F(InterpreterTest, TopLevelReturnEndsEverything) {
    EXPECT_EQ(run("int i; i = 0; while (1) { if (i == 2) { trace(i); return fail; } i = i + 1; } trace(9);"), 0);
    EXPECT_EQ(host.traced, (std::vector<int32_t>{2}));
    EXPECT_EQ(run("return dt_max; return 1;"), 2);
}

TEST_F(InterpreterTest, UserFunctions) {
    struct Case { const char* source; int32_t value; };
    const Case cases[] = {
        {"return fact(5);\nint fact(int n) { if (n <= 1) return 1; else return n * fact(n - 1); }", 120},
        {"return f(1, 2);\nint f(int a, int b) { return a - b; }", -1},
        // A function returning 0 makes the edit fail when the body has no return of its own.
        {"f();\nint f() { return 0; }", 0},
        // A function that returns nothing yields the return value as it stood.
        {"int a, b; a = f(); b = g(); return b;\nint f() { return 7; }\nint g() { int t; t = 1; }", 7},
        // Inside a function, return ends only its block: the loop goes on, so do later statements.
        {"return f();\nint f() { int i; i = 0; while (i < 3) { i = i + 1; return i; } return 10 + i; }", 13},
        {"return f();\nint f() { if (1) return 5; trace(1); return 6; }", 6},
        // Missing arguments are 0; the caller's locals stay untouched.
        {"int z, r; z = 7; r = f(5); return z * 100 + r;\nint f(int a, int b) { return a * 10 + b; }", 750},
        // A local of a function replacing a caller's name keeps the replacement.
        {"int t; t = 1; f(); return t;\nint f() { int t; t = 9; }", 9},
        {"return f(f(2));\nchar f(char c) { return c * 3; }", 18},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.source), c.value) << c.source;
    EXPECT_EQ(interp.callNesting(), 1);
    // A function's locals are gone after it returns.
    EXPECT_EQ(errorOf("int x; x = f(1) + g();\nint f(int a) { int t; t = 5; return a; }\nint g() { return t; }"), 2010);
}

TEST_F(InterpreterTest, CallDepthIsSixteen) {
    const char* source = "return f(%d);\nint f(int n) { if (n > 1) return f(n - 1); else return n; }";
    char buf[200];
    std::snprintf(buf, sizeof buf, source, 16);
    EXPECT_EQ(run(buf), 1);
    std::snprintf(buf, sizeof buf, source, 17);
    EXPECT_EQ(errorOf(buf), 2009);
    EXPECT_EQ(errorOf("return f(1);\nint f(int n) { return f(n); }"), 2009);
}

TEST_F(InterpreterTest, FunctionFaults) {
    EXPECT_EQ(errorOf("return g(1);\nint f(int n) { return n; }"), 2014);  // g is no function
    EXPECT_EQ(errorOf("int g; return g(1);"), 2014);  // a variable followed by "("
    std::string undefined = std::string("@DmB();") + '\0';
    try {
        runStored(undefined);
        FAIL();
    } catch (const LogicError& e) {
        EXPECT_EQ(e.code(), 2005);
    }
    // A parameter list that is not "int name" or "char name".
    std::string badParams = std::string("A00018DmA(U011);nA(U011){DU012;}") + '\0';
    try {
        runStored(badParams);
        FAIL();
    } catch (const LogicError& e) {
        EXPECT_EQ(e.code(), 2006);
    }
}

// Streams encoded by hand from the token table run as their source says.
TEST_F(InterpreterTest, HandEncodedStreams) {
    struct Case { std::string bytes; int32_t value; };
    const Case cases[] = {
        {"@IN01i;\nN01i=U010;\nB0015(N01i<U013)\nN01i=N01i+U011;\nDN01i;", 3},
        {"@IN01x;F0013(N01x)\n{N01x=U011;}\nA0010N01x=U012;DN01x;", 2},
        {"A00019DmA(U012);\nnA(IN01a){DN01a*U012;}", 4},
        {"@IN01i;C0018(N01i=U010;N01i<U012;N01i=N01i+U011){N01i=N01i+U0210;}DN01i;", 11},
        {"@IN01x;L0010N01x=U011;B0000(N01x<U010);DN01x;", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(runStored(c.bytes + '\0'), c.value) << c.bytes;
}

TEST_F(InterpreterTest, FieldReferencesAndBuiltins) {
    host.fields[390] = "3";
    EXPECT_EQ(run("if (!inlist(#390, \"1-5\")) return fail; return pass;"), 1);
    host.fields[390] = "7";
    EXPECT_EQ(run("if (!inlist(#390, \"1-5\")) return fail; return pass;"), 0);
    EXPECT_EQ(host.fieldReads, (std::vector<int32_t>{390, 390}));
    host.fields[-4] = "abc";
    EXPECT_EQ(run("return strlen(#-4);"), 3);
    // A new text of a built-in lives until its statement ends.
    EXPECT_EQ(run("int p; p = upper(\"ab\"); return p;") > 0, true);
    EXPECT_EQ(host.arena.blockCount(), 0u);
    EXPECT_EQ(run("return strlen(upper(\"abc\"));"), 3);
    // An array passed as text.
    EXPECT_EQ(run("char s[6]; s[0] = 'h'; s[1] = 'i'; return strlen(s);"), 2);
    // A built-in's failure ends the interpretation with its code.
    EXPECT_EQ(errorOf("usr1(1);"), 2054);
    EXPECT_EQ(host.arena.blockCount(), 0u);
}

TEST_F(InterpreterTest, StateIsRestoredAfterAFailure) {
    EXPECT_EQ(errorOf("int a[4]; return f(1);\nint f(int n) { return n / 0; }"), 474);
    EXPECT_EQ(interp.callNesting(), 1);
    EXPECT_FALSE(interp.interpreting());
    EXPECT_EQ(host.arena.blockCount(), 0u);
    EXPECT_EQ(host.ends, host.begins);
    EXPECT_EQ(run("return 4;"), 4);
}

TEST_F(InterpreterTest, DeepNestingFailsInsteadOfCrashing) {
    std::string deep = "return " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
    EXPECT_EQ(errorOf(deep), 474);
    std::string ok = "return " + std::string(500, '(') + "1" + std::string(500, ')') + ";";
    EXPECT_EQ(run(ok), 1);
    // Long else-if chains are ordinary in edits.
    std::string chain = "int x; x = 300;";
    for (int i = 0; i < 300; ++i) chain += " if (x == " + std::to_string(i) + ") return fail; else";
    chain += " return 7;";
    EXPECT_EQ(run(chain), 7);
    // Stored logic cannot nest this deep within its 9999-byte skips, but a damaged one may.
    std::string nestedIfs = "@";
    for (int i = 0; i < 5000; ++i) nestedIfs += "F0000(U011)";
    nestedIfs += "DU012;";
    nestedIfs.push_back('\0');
    try {
        runStored(nestedIfs);
        ADD_FAILURE();
    } catch (const LogicError& e) {
        EXPECT_EQ(e.code(), 474);
    }
}

TEST_F(InterpreterTest, BadBytesAreSyntaxErrors) {
    for (std::string bad : {std::string("@IN01x;N01x=V;"), std::string("@DU0"), std::string("[")}) {
        try {
            runStored(bad + '\0');
            ADD_FAILURE() << bad;
        } catch (const LogicError& e) {
            EXPECT_EQ(e.code(), 2017) << bad;
        }
    }
}

}  // namespace
}  // namespace trelka::logic
