// Edit sets and runs over small metafiles written by the test kit: limits, callbacks, skip
// rules, placeholders, the flag routines, logic not held in memory and runaway logic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/testkit/MetafileWriter.h"

namespace trelka {
namespace {

using Edit = testkit::MetafileBuilder::Edit;

std::string logic(const char* source) {
    auto bytes = logic::testkit::assembleLogic(source);
    std::string s(bytes.begin(), bytes.end());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Fields 10 and 20 (4 characters), 30 a date, 485 a field left out of the empty test.
testkit::MetafileBuilder builder(const std::vector<Edit>& edits, int32_t logicBuffer = -1) {
    testkit::MetafileBuilder b;
    b.addField({10, "ALPHA", "Alpha Long", "ALPHA_T", ""});
    b.addField({20, "BETA", "Beta Long", "BETA_T", ""});
    b.addField({30, "WHEN", "When Long", "WHEN_T", ""});
    b.addField({485, "SPECIAL", "Special Long", "SPECIAL_T", ""});
    b.addLayout({1, "MAIN", {{10, "S", 1, 4}, {20, "S", 5, 4}, {30, "D1", 9, 8}, {485, "S", 17, 2}}});
    b.addMessage(1, "one %S1");
    b.addMessage(2, "two %V1");
    b.addMessage(3, "three %E");
    b.addMessage(5, "five");
    b.addMessage(9, "nine");
    b.addMessage(7, "[%S] [%S100] [%E5] [%DC] [%D1] [% x] [%V1] [%W2] [%N2] [%L1] [%F1] [%Q1] [%V3] end %");
    std::vector<std::string> names;
    for (const auto& e : edits) {
        b.addEdit(e);
        names.push_back(e.name);
    }
    b.addEditSetOf("SET", names, logicBuffer);
    return b;
}

struct Fixture {
    TMetaFile m;
    int32_t record = -1;
    int32_t set = 0;
    int32_t status = -1;
    explicit Fixture(const testkit::MetafileBuilder& b, int32_t option = 1, const char* text = "AAAABBBB20050101  ")
        : m(b.build(), nullptr) {
        m.errors().beginCall();
        m.records().alloc(18, record);
        m.records().update(record, text);
        EXPECT_EQ(m.layouts().optInitRecordLayout(record, "MAIN", 0), 0);
        EXPECT_EQ(m.edits().loadEditSet(set, "SET", status, option), 0);
    }
    int32_t run(int32_t flags = 0) {
        int32_t count = -1;
        m.errors().beginCall();
        EXPECT_EQ(m.edits().runBatch(set, flags, count, 0, nullptr), 0);
        return count;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= std::min(m.edits().messageCount(), 400); ++i) {
            std::string type, text;
            m.edits().getMessageText(type, i, text, 512);
            out.push_back(type + ":" + text);
        }
        return out;
    }
    CompEdit& edit(size_t i) { return m.edits().set(set)->edits[i]; }
};

TEST(EditRuns, MessageLimitAndCallbacks) {
    Fixture f(builder({{"MANY", 1, {10}, logic("int i; for (i = 0; i < 500; i = i + 1) save_error_text(1); return pass;"), "", ""}}));
    EXPECT_EQ(f.run(), 500);
    auto m = f.messages();
    ASSERT_EQ(m.size(), 400u);
    EXPECT_EQ(m[398], "E:one ALPHA");
    EXPECT_EQ(m[399], "M:Edit Engine Message: MAXIMUM OF 399 ERRORS PER RECORD EXCEEDED.");
    EXPECT_EQ(f.edit(0).errors, 399);
    int32_t set = 0, index = -1;
    EXPECT_EQ(f.m.edits().getEditSetHandle(400, set, index, nullptr), 0);
    EXPECT_EQ(index, 0);
    std::string type, text;
    EXPECT_EQ(f.m.edits().getMessageText(type, 401, text, 100), 313);

    // With a callback every message goes to it and no counter moves.
    static int calls = 0;
    calls = 0;
    int32_t count = 0;
    f.m.errors().beginCall();
    ASSERT_EQ(f.m.edits().runBatch(f.set, 0, count, 0, [](intptr_t, const char*) { ++calls; }), 0);
    EXPECT_EQ(count, 500);
    EXPECT_EQ(calls, 500);
    EXPECT_EQ(f.edit(0).errors, 399);  // unchanged by the callback run
    EXPECT_EQ(f.m.callback(), nullptr);  // the instance's own callback is back
}

TEST(EditRuns, PlaceholdersEndAndCut) {
    Fixture f(builder({{"PLACES", 7, {10, 20}, logic("return fail;"), "", ""}}), 1, "%V1 BBBB20050101  ");
    ASSERT_EQ(f.run(), 1);
    EXPECT_EQ(f.messages()[0],
              "E:[xxx] [xxx] [PLACES] [no error / other] [no error / other] [xxxx] [%V1] [_ _ _ _ ] "
              "[BETA/Beta Long] [Alpha Long] [ALPHA_T] [] [<BLANK>] end ");

    Fixture g(builder({{"MISSING", 1234, {10}, logic("return fail;"), "", ""}}));
    ASSERT_EQ(g.run(), 1);
    EXPECT_EQ(g.messages()[0], "E:<EDITS Message: Error message number 1234 not found>");
}

TEST(EditRuns, FlagRoutinesOfTheUserSlots) {
    Fixture f(builder({
        {"SETS", 9, {10}, logic("error_msg(3); usr2(1, 2); return fail;"), "", ""},
        {"ONLY5", 9, {10}, logic("usr2(5, 0, 9); return pass;"), "", ""},
        {"CHECK46", 9, {10}, logic("return usr4(4, 6) == 0;"), "", ""},
        {"CHECK0", 9, {10}, logic("if (usr4(0, 6)) return fail; return pass;"), "", ""},
    }));
    EXPECT_EQ(f.run(), 5);
    const std::vector<std::string> expected = {"E:one ALPHA", "E:two AAAA", "E:three SETS", "E:five", "E:nine"};
    EXPECT_EQ(f.messages(), expected);
    EXPECT_EQ(f.m.edits().intGetFlag(1), 1);
    EXPECT_EQ(f.m.edits().intGetFlag(2), 1);
    EXPECT_EQ(f.m.edits().intGetFlag(3), 1);  // the message number the logic chose, kept through usr2
    EXPECT_EQ(f.m.edits().intGetFlag(5), 1);
    EXPECT_EQ(f.m.edits().intGetFlag(9), 1);  // CHECK0 failed; usr2(5, 0, 9) stopped at the 0
    EXPECT_EQ(f.edit(0).errors, 3);
    f.m.edits().intSetFlag(6, 1);
    EXPECT_EQ(f.run(), 6);  // CHECK46 now fails too
}

TEST(EditRuns, SkipRulesWarningsAndStatuses) {
    Fixture f(builder({
        {"ONE", 1, {10}, logic("return fail;"), "", ""},
        {"TWO", 1, {10, 485}, logic("return fail;"), "", ""},
        {"WARN", 2, {20}, logic("return 2;"), "", ""},
    }));
    EXPECT_EQ(f.run(1), 3);  // TWO runs: its only blank field is 485
    f.m.records().update(f.record, "    BBBB20050101  ");
    EXPECT_EQ(f.run(1), 1);  // ONE and TWO are passed over
    EXPECT_EQ(f.edit(0).status, editstatus::kFailed | editstatus::kSkippedEmpty);  // batch runs add bits
    EXPECT_EQ(f.edit(0).skips, 1);
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"W:two BBBB"}));
    f.m.records().update(f.record, "AAAABBBB20050101  ");
    EXPECT_EQ(f.run(128), 2);  // the warning is suppressed
    EXPECT_EQ(f.edit(2).status & (editstatus::kWarned | editstatus::kWarningSuppressed),
              editstatus::kWarned | editstatus::kWarningSuppressed);
    int32_t own = 128;
    f.m.errors().beginCall();
    ASSERT_EQ(f.m.edits().editOptions(f.set, 2, own), 0);
    EXPECT_EQ(f.run(0), 3);  // option bit 128 alone: still a failure, with its warning message

    // Skip failed: ONE fails in a single-field run and marks field 10; TWO is then passed over.
    int32_t count = 0;
    f.m.errors().beginCall();
    ASSERT_EQ(f.m.edits().runSingle(f.set, 10, 0, count, 0, nullptr), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(f.run(2), 2);
    EXPECT_EQ(f.edit(1).status & editstatus::kSkippedFailed, editstatus::kSkippedFailed);

    // A reload gives the same handle, clears counters and statuses, keeps options.
    int32_t again = 0, status = -1;
    ASSERT_EQ(f.m.edits().loadEditSet(again, "SET", status, 1), 0);
    EXPECT_EQ(again, f.set);
    EXPECT_EQ(f.edit(0).errors, 0);
    EXPECT_EQ(f.edit(0).status, 0);
    EXPECT_EQ(f.edit(2).options, 128);
    int32_t other = 0;
    ASSERT_EQ(f.m.edits().loadEditSet(other, "set", status, 1), 0);  // another spelling: another copy
    EXPECT_NE(other, f.set);
    EXPECT_GT(other, 0);
}

// Field options mark the edits of a field switched off; the mark holds from the last option
// call until a reload clears the statuses, however many option calls come in between.
TEST(EditRuns, FieldOptionsMarkEditsUntilTheNextReload) {
    Fixture f(builder({
        {"ONE", 1, {10}, logic("return fail;"), "", ""},
        {"TWO", 1, {10, 20}, logic("return fail;"), "", ""},
        {"THREE", 5, {20}, logic("return fail;"), "", ""},
    }));
    const int32_t alpha = f.m.layouts().fieldHandle("ALPHA", "S", "MAIN");
    const int32_t beta = f.m.layouts().fieldHandle("BETA", "S", "MAIN");
    auto options = [&](int32_t handle, int32_t value) {
        f.m.errors().beginCall();
        ASSERT_EQ(f.m.layouts().fieldOptions(handle, value), 0);
    };
    options(alpha, 8);
    EXPECT_EQ(f.edit(0).status, editstatus::kFieldOff);
    EXPECT_EQ(f.edit(1).status, editstatus::kFieldOff);
    EXPECT_EQ(f.edit(2).status, 0);
    EXPECT_EQ(f.run(), 1);  // THREE alone
    options(beta, 8);
    options(alpha, 0);
    options(beta, 0);
    options(alpha, 8);
    EXPECT_EQ(f.run(), 1);  // only the last call on each field counts
    EXPECT_EQ(f.edit(2).status, editstatus::kFailed);

    // Options set before a reload are cleared by it, as the reload clears every status.
    options(beta, 8);
    int32_t again = 0, status = -1;
    f.m.errors().beginCall();
    ASSERT_EQ(f.m.edits().loadEditSet(again, "SET", status, 1), 0);
    EXPECT_EQ(f.edit(0).status, 0);
    EXPECT_EQ(f.edit(2).status, 0);
    EXPECT_EQ(f.run(), 3);
    // Set again after the reload, they hold.
    options(alpha, 8);
    EXPECT_EQ(f.run(), 0);
    int32_t fields = 0, state = 0, own = 0, errors = 0, warnings = 0, skips = 0;
    f.m.errors().beginCall();
    ASSERT_EQ(f.m.edits().getEditInfoEx(f.set, 2, nullptr, fields, state, own, errors, warnings, skips), 0);
    EXPECT_EQ(state, editstatus::kFieldOff);
}

TEST(EditRuns, LogicNotHeldIsReadFromTheEditRecords) {
    std::vector<Edit> edits = {
        {"A", 1, {10}, logic("if (strcmp(#10, \"AAAA\") == 0) return fail; return pass;"), "", ""},
        {"B", 2, {20}, logic("return dt_today == 20240305;"), "", ""},
    };
    Fixture f(builder(edits), 0);
    EXPECT_EQ(f.status, 1);
    EXPECT_FALSE(f.edit(0).held);
    f.m.setClock([] { return 20240305; });
    EXPECT_EQ(f.run(), 1);
    EXPECT_EQ(f.messages(), std::vector<std::string>{"E:one ALPHA"});
    EXPECT_EQ(f.m.today(), 20240305);

    // A logic buffer that holds only what fits behind the logic stored before.
    Fixture g(builder(edits, int32_t(edits[1].logic.size() + 1)));
    EXPECT_EQ(g.status, 0);
    EXPECT_FALSE(g.edit(0).held);
    EXPECT_TRUE(g.edit(1).held);
    EXPECT_EQ(g.run(), 2);  // B fails: today is not 5 March 2024
}

TEST(EditRuns, RunawayLogicEndsWithAnEngineError) {
    Fixture f(builder({
        {"FIRST", 1, {10}, logic("return fail;"), "", ""},
        {"LOOP", 1, {10}, logic("int i; while (1) i = i + 1; return pass;"), "", ""},
    }));
    f.m.edits().interpreter().setTokenBudget(100000);
    int32_t count = -1;
    f.m.errors().beginCall();
    EXPECT_THROW(f.m.edits().runBatch(f.set, 0, count, 0, nullptr), EngineFailure);
    EXPECT_EQ(f.m.lastEngineError(), 474);
    EXPECT_EQ(count, 1);  // the messages so far stay
    EXPECT_EQ(f.messages(), std::vector<std::string>{"E:one ALPHA"});
    EXPECT_EQ(EditEngine::kDefaultTokenBudget, 50'000'000u);
}

}  // namespace
}  // namespace trelka

namespace trelka {
namespace {

TEST(EditRuns, ASetLoadedBeforeItsLayoutIsBoundHasMissingFields) {
    TMetaFile m(builder({{"ONE", 1, {10, 20}, logic("return fail;"), "", ""}}).build(), nullptr);
    m.errors().beginCall();
    std::string type, text;
    EXPECT_EQ(m.edits().getMessageText(type, 1, text, 200), 0);  // no run yet: the last error, none
    EXPECT_EQ(text, "No error; this is the default initialization value.");
    int32_t set = 0, status = -1;
    ASSERT_EQ(m.edits().loadEditSet(set, "SET", status, 1), 0);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(m.errors().messageText(), "Missing field \"ALPHA\" in edit \"ONE\"");
    EXPECT_EQ(m.edits().set(set)->edits[0].skips, -20);  // the last missing field
    int32_t count = -1;
    ASSERT_EQ(m.edits().runBatch(set, 0, count, 0, nullptr), 0);
    EXPECT_EQ(count, 0);  // an edit with a missing field never runs
    ASSERT_EQ(m.edits().runSingle(set, 10, 0, count, 0, nullptr), 312);
    int32_t options = -1;
    EXPECT_EQ(m.edits().editOptions(set, 0, options), 0);
    EXPECT_EQ(options, 512);
    EXPECT_EQ(m.edits().editOptions(0, 0, options), 307);
}

}  // namespace
}  // namespace trelka

namespace trelka {
namespace {

TEST(EditRuns, BinaryTableLookups) {
    auto b = builder({{"BITS", 1, {10},
                       logic("if (binlookup(\"WORDS.BIN\", 2, 3) != -2) return fail;"
                             "if (binlookup(\"WORDS.BIN\", 1, 1) != 513) return fail;"
                             "if (binlookup(\"WORDS.BIN\", 9, 1) != 0) return fail;"
                             "if (binlookup(\"FLAGS.BIN\", 2) != 1) return fail;"
                             "if (binlookup(\"FLAGS.BIN\", 1) != 0) return fail;"
                             "return pass;"),
                       "", ""}});
    // Two rows of three signed 16-bit elements; one byte of bits.
    testkit::StoredFile words{"WORDS.BIN", {1, 2, 3, 0, 4, 0, 5, 0, 6, 0, 0xFE, 0xFF}, {}, {}, 3, -16};
    testkit::StoredFile flags{"FLAGS.BIN", {0x40}, {}, {}, 1, 1};
    b.addStoredFile(words);
    b.addStoredFile(flags);
    Fixture f(b);
    EXPECT_EQ(f.run(), 0) << ::testing::PrintToString(f.messages());
}

TEST(EditRuns, TablesReadRecordByRecord) {
    auto b = builder({{"READS", 1, {10},
                       logic("int n; use(\"CODES.DBF\"); if (read(2) == 0) return fail;"
                             "if (strcmp(CODE, \"B2\") != 0) return fail;"
                             "while (read()) n = n + 1; if (n != 1) return fail;"
                             "if (strcmp(NAME, \"Third\") != 0) return fail;"
                             "return lookup(\"C3\", \"CODES.DBF.CODE\") && lookup(\"Z9\", \"CODES.DBF.CODE\") == 0 &&"
                             " ilookup(\"B2\", \"CODES.DBF.CODE\");"),
                       "", ""}});
    b.addCodeTable("CODES.DBF", {{"CODE", 'C', 2}, {"NAME", 'C', 10}}, {{"A1", "First"}, {"B2", "Second"}, {"C3", "Third"}},
                   {{"CODE", 0}});
    Fixture f(b);
    EXPECT_EQ(f.run(), 0) << ::testing::PrintToString(f.messages());
}

}  // namespace
}  // namespace trelka
