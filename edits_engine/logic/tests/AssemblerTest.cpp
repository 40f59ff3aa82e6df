// The assembler's output against streams encoded by hand from the token table, so the
// assembler and the reader cannot share one misreading.

#include "edits_engine/logic/testkit/LogicAssembler.h"

#include <gtest/gtest.h>

namespace trelka::logic::testkit {
namespace {

std::string z(const std::string& s) { return s + std::string(1, '\0'); }

struct Golden {
    const char* name;
    const char* source;
    std::string bytes;
};

TEST(LogicAssembler, MatchesHandEncodedStreams) {
    const Golden cases[] = {
        {"inlist", "int x; if (!inlist(#390,\"1-5\")) return fail;",
         z("@IN01x;F0003(!MU(#390,\"031-5))DQ;")},
        {"while origin after line breaks", "int i;\ni = 0;\nwhile (i < 3)\n  i = i + 1;\nreturn i;",
         z("@IN01i;\nN01i=U010;\nB0015(N01i<U013)\nN01i=N01i+U011;\nDN01i;")},
        {"if origin after the parenthesis", "if (x)\n{ y = 1; }\nelse y = 2;",
         z("@F0013(N01x)\n{N01y=U011;}\nA0010N01y=U012;")},
        {"function table", "return f(2);\nint f(int a) { return a * 2; }",
         z("A00019DmA(U012);\nnA(IN01a){DN01a*U012;}")},
        {"for origin after the header", "int i; for (i = 0; i < 2; i = i + 1) { }",
         z("@IN01i;C0002(N01i=U010;N01i<U012;N01i=N01i+U011){}")},
        {"do while", "do x = 1; while (x < 0);", z("@L0010N01x=U011;B0000(N01x<U010);")},
        {"constants and operators",
         "r = dt_today == dt_unknown || pass != fail && dt_max >= dt_exact; r = 7 mod 2 % 3 <= 'a';",
         z("@N01r=OEP|RJQ&SGT;N01r=U017%U012%U013K'a;")},
        {"fields, arrays and pointers", "char s[5], *p; s[0] = #-12; p = s;",
         z("@HN01s[U015],*N01p;N01s[U010]=#-12;N01p=N01s;")},
        {"empty", "", z("@")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable(assembleLogicText(c.source)), printable(c.bytes)) << c.name;
    }
}

TEST(LogicAssembler, TwoFunctionsGetLettersInOrder) {
    std::string text = assembleLogicText("int g(int a) { return a; }\nreturn g(h(1));\nint h(int b) { return b; }");
    // Head "B" + two offsets; body; then the definitions of g (A) and h (B).
    std::string body = "\nDmA(mB(U011));";
    std::string defs = "nA(IN01a){DN01a;}\nnB(IN01b){DN01b;}";
    size_t start = 11 + body.size();
    char head[32];
    std::snprintf(head, sizeof head, "B%05zu%05zu", start + 2, start + defs.find("nB") + 2);
    // A newline belongs to the token after it: the body starts with the one before "return".
    EXPECT_EQ(printable(text), printable(std::string(head) + body + defs + std::string(1, '\0')));
}

TEST(LogicAssembler, RefusesWhatTheStoredFormCannotHold) {
    EXPECT_THROW(assembleLogic("x = \"" + std::string(100, 'a') + "\";"), AssembleError);
    EXPECT_THROW(assembleLogic("if (x) y = 1"), AssembleError);
    EXPECT_THROW(assembleLogic("else x = 1;"), AssembleError);
    EXPECT_THROW(assembleLogic("int f(char *s) { return 1; }"), AssembleError);
    EXPECT_THROW(assembleLogic("x = $;"), AssembleError);
}

}  // namespace
}  // namespace trelka::logic::testkit
