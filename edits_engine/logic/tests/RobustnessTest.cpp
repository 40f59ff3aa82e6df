// Damaged stored logic must end in a result or an engine error: never a crash, a read or
// write outside its storage, or a hang (with a token budget set).

#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/LogicRenderer.h"
#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/logic/tests/FakeHost.h"

#include <gtest/gtest.h>

#include <random>

namespace trelka::logic {
namespace {

TEST(Robustness, TokenBudgetStopsEndlessLoops) {
    test::FakeHost host;
    Interpreter interp(host);
    interp.setTokenBudget(10000);
    try {
        interp.interpret(testkit::assembleLogic("int i; while (1) i = i + 1;"));
        FAIL();
    } catch (const LogicError& e) {
        EXPECT_EQ(e.code(), 474);
    }
    EXPECT_EQ(interp.interpret(testkit::assembleLogic("int i; for (i = 0; i < 10; i = i + 1) ; return i;")), 10);
}

TEST(Robustness, DamagedStreamsFailCleanly) {
    const char* sources[] = {
        "int x; if (!inlist(#390,\"1-5\")) return fail;",
        "char s[8], *p; int i; for (i = 0; i < 7; i = i + 1) s[i] = 'a' + i; return strlen(s);",
        "int i; i = 0; while (i < 3) { i = i + 1; if (i == 2) return i; } return 9;",
        "return f(3);\nint f(int n) { if (n > 0) return n + f(n - 1); else return 0; }",
        "char d[20]; fmtstr(d, \"%05d\", 42); strcat(d, substr(\"abcdef\", 2, 3)); return match(d, \"ddddd{a}*\");",
        "int a[4]; a[1] = 300; do { a[0] = a[0] + 1; } while (a[0] < 5); return a[0] * a[1] mod 7;",
        "return daydiff(\"02/28/2004\", #391, dt_max) + valid_date(#391);",
    };
    const std::string alphabet = "!\"#%&'()*+,-./:;<=>ABCDEFGHIJKLMNOPQRSTU[]mn{|}0123456789\n\0\xFF";
    std::mt19937 rng(12345);
    int runs = 0, failures = 0;
    for (const char* src : sources) {
        const std::vector<uint8_t> good = testkit::assembleLogic(src);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bad = good;
            int edits = 1 + static_cast<int>(rng() % 3);
            for (int k = 0; k < edits; ++k) {
                size_t at = rng() % bad.size();
                switch (rng() % 3) {
                case 0: bad[at] = static_cast<uint8_t>(alphabet[rng() % alphabet.size()]); break;
                case 1: bad.erase(bad.begin() + static_cast<long>(at)); break;
                default: bad.insert(bad.begin() + static_cast<long>(at), static_cast<uint8_t>(alphabet[rng() % alphabet.size()])); break;
                }
                if (bad.empty()) bad.push_back('@');
            }
            test::FakeHost host;
            host.fields[390] = "3";
            host.fields[391] = "20050301";
            Interpreter interp(host);
            interp.setTokenBudget(20000);
            ++runs;
            try {
                interp.interpret(bad);
            } catch (const LogicError&) {
                ++failures;
            }
            EXPECT_EQ(host.begins, host.ends);
            EXPECT_EQ(host.arena.blockCount(), 0u);
            std::string text = renderLogic(bad, "\n");  // rendering never stops making progress
            (void)text;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, runs);
}

}  // namespace
}  // namespace trelka::logic
