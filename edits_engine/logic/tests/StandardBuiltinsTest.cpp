#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/StandardBuiltins.h"
#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/logic/tests/FakeHost.h"

#include <gtest/gtest.h>

namespace trelka::logic {
namespace {

using test::FakeHost;
using test::FakeRecords;

class BuiltinsTest : public ::testing::Test {
protected:
    FakeHost host;
    Interpreter interp{host};

    int32_t run(const std::string& source) { return interp.interpret(testkit::assembleLogic(source)); }
    int32_t errorOf(const std::string& source) {
        try {
            run(source);
        } catch (const LogicError& e) {
            return e.code();
        }
        return 0;
    }
    struct Case {
        std::string source;
        int32_t value;
    };
    void expectAll(std::initializer_list<Case> cases) {
        for (const auto& c : cases) EXPECT_EQ(run(c.source), c.value) << c.source;
    }
};

TEST_F(BuiltinsTest, StringComparisonsAndSearch) {
    expectAll({
        {"return strcmp(\"ABC\", \"ABD\", 2);", 0},
        {"return strcmp(\"b\", \"a\");", 1},
        {"return strcmp(\"\", \"a\");", -1},
        {"return strcmp(\"same\", \"same\");", 0},
        {"return strcmp(\"x\", \"y\", 0);", 0},
        {"return at(\"B\", \"ABAB\", 2);", 0},
        {"return at(\"A\", \"ABAB\", 2);", 1},
        {"return at(\"B\", \"ABAB\");", 2},
        {"return at(\"\", \"ABAB\");", 1},
        {"return at(\"Z\", \"ABAB\");", 0},
        {"return strlen(\"hello\");", 5},
    });
    EXPECT_EQ(errorOf("return at(\"A\", \"AB\", 0);"), 509);  // a step below 1
    EXPECT_EQ(errorOf("return strlen \"x\";"), 2033);
    EXPECT_EQ(errorOf("return strcmp(\"a\", \"b\"; 2);"), 2055);
}

TEST_F(BuiltinsTest, NewTexts) {
    expectAll({
        {"return strcmp(left(\"ABCDEF\", 2), \"AB\");", 0},
        {"return strcmp(right(\"ABCDEF\", 10), \"ABCDEF\");", 0},
        {"return strcmp(right(\"ABCDEF\", 2), \"EF\");", 0},
        {"return strcmp(substr(\"ABCDEF\", 3, 2), \"CD\");", 0},
        {"return strcmp(substr(\"ABCDEF\", 3), \"CDEF\");", 0},
        {"return strlen(substr(\"ABC\", 9));", 0},
        {"return strcmp(trim(\"  A  \", 2), \"A\");", 0},
        {"return strcmp(trim(\"  A  \", 0), \"  A\");", 0},
        {"return strcmp(trim(\"  A  \", 1), \"A  \");", 0},
        {"return strcmp(trim(\"  A  \", 5), \"  A  \");", 0},
        {"return strcmp(upper(\"aB1\"), \"AB1\");", 0},
        {"return strcmp(lower(\"aB1\"), \"ab1\");", 0},
    });
    EXPECT_EQ(errorOf("return left(\"AB\", -1);"), 516);
    EXPECT_EQ(errorOf("return substr(\"AB\", 0);"), 521);
    EXPECT_EQ(host.arena.blockCount(), 0u);
}

TEST_F(BuiltinsTest, CopyAndFormatIntoArrays) {
    expectAll({
        {"char s[10]; strcpy(s, \"abc\"); return strcmp(s, \"abc\");", 0},
        {"char s[11]; strcpy(s, \"0123456789\"); return strlen(s);", 10},
        {"char s[9]; strcpy(s, \"ZZZZZZZZ\"); strcpy(s, \"AB\", -5); return strcmp(s, \"AB   ZZZ\");", 0},
        {"char s[10]; strcpy(s, \"ab\"); strcat(s, \"cd\"); return strcmp(s, \"abcd\");", 0},
        {"char s[10]; fmtstr(s, \"%05d\", 42); return strcmp(s, \"00042\");", 0},
        {"char s[10]; return fmtstr(s, \"%d\", 1) == s;", 1},
        {"char s[10]; strcpy(s, \"x\"); fmtstr(#390, \"%d\", 7); return strcmp(s, \"x\");", 0},
    });
    EXPECT_EQ(errorOf("char s[10]; strcpy(s, \"0123456789\");"), 2059);
    EXPECT_EQ(errorOf("char s[4]; strcpy(s, \"ab\"); strcat(s, \"cd\");"), 2062);
    EXPECT_EQ(errorOf("char s[5]; fmtstr(s, \"%05d\", 42);"), 2064);
    EXPECT_EQ(errorOf("char s[50]; fmtstr(s, \"%s\", 42);"), 512);
    EXPECT_EQ(errorOf("strcpy(\"lit\", \"x\");"), 2057);
    EXPECT_EQ(errorOf("strcat(\"lit\", \"x\");"), 2060);
    EXPECT_EQ(errorOf("fmtstr(\"lit\", \"%d\", 1);"), 2063);
    // A destination given by an expression has no size; the write must still fit its block.
    EXPECT_EQ(errorOf("char s[4]; int p; p = s; strcpy(p, \"abcdef\");"), 2059);
    EXPECT_EQ(errorOf("int n; n = 77; strcpy(n, \"a\");"), 2059);
    // A field as destination: the record does not change.
    host.fields[390] = "12";
    EXPECT_EQ(run("int p; p = strcpy(#390, \"99\"); return strcmp(p, \"99\");"), 0);
    EXPECT_EQ(host.fields[390], "12");
}

TEST_F(BuiltinsTest, ValAndEmpty) {
    host.fields[10] = "   ";
    host.fields[11] = " 0 ";
    expectAll({
        {"return val(\"12ab\");", 12},
        {"return val(#11);", 0},
        {"char s[4]; s[0] = '7'; return val(s);", 7},
        {"return empty(\"   \");", 1},
        {"return empty(\"\");", 1},
        {"return empty(\"0\");", 0},
        {"return empty(#10);", 1},
        {"return empty(#11);", 0},
    });
    EXPECT_EQ(errorOf("int n; return val(n);"), 505);
    EXPECT_EQ(errorOf("return val(q);"), 2010);
    host.accessWasDate = true;
    host.blankDate = 1;
    EXPECT_EQ(run("return empty(#11);"), 1);  // a date field: the blank-date indicator decides
}

TEST_F(BuiltinsTest, PatternsAndLists) {
    expectAll({
        {"return match(\"123\", \"ddd\");", 1},
        {"return match(\"12a\", \"ddd\");", 0},
        {"return inlist(\"5\", \"1-10\");", 1},
        {"return inlist(\"15\", \"1-10\");", 0},
        {"return inlist(\"4567\", \"56\", \"dddd\", 2, 2);", 1},
        {"return inlist(\"4567\", \"56\", \"dddd\", 0);", 0},
        {"return inlist(\"45x7\", \"5x\", \"dddd\", 2, 2);", 0},
        {"return inlist(\"   \", \"1,2\", \"dd\");", 0},
        {"return inlist(\"   \", \"1,2\", \"[dd]\");", 1},
        {"return justified(\"   \", 0);", 1},
        {"return justified(\"A \", 0);", 0},
        {"return justified(\"A \", 1);", 1},
        {"return justified(\"A\", 7);", 0},
    });
    host.fields[5] = "  12";
    host.lengths[5] = 4;
    EXPECT_EQ(run("return justified(#5, 0);"), 1);
    host.lengths[5] = 5;
    EXPECT_EQ(run("return justified(#5, 0);"), 0);
    EXPECT_EQ(errorOf("return inlist(\"1\", \"1\"; 3);"), 2047);
    EXPECT_EQ(run("return match(\"" + std::string(60, '1') + "\", \"{d}^W99^\");"), 1);
}

TEST_F(BuiltinsTest, Dates) {
    host.fields[390] = "20050728";
    expectAll({
        {"return daydiff(\"02/28/2004\", \"03/01/2004\", dt_exact);", 2},
        {"return daydiff(#390, 20050801, 3);", 4},
        {"return daydiff(20030115, 20039915, \"2\");", 334},
        {"return monthdiff(20050101, 20050301, 3);", 1},
        {"return yeardiff(20050101, 20061231, 3);", 1},
        {"return dayinterval(20050101, 20050111, 0, 10, 3);", 1},
        {"return monthinterval(20050101, 20059999, 0, 10, 3);", 0},
        {"return yearinterval(20000101, 20050101, 5, 5, 3);", 1},
        {"return datecmp(20050102, 20050101);", 1},
        {"return datecmp(\"07/28/2005\", #390);", 0},
        {"return date_month(\"07/28/2005\");", 7},
        {"return date_day(20050701);", 1},
        {"return date_year(#390);", 2005},
        {"return valid_date(20050230);", 2},
        {"return valid_date(20040229);", 0},
        {"return valid_date(20059999);", 2147483647},
        {"char d[9]; strcpy(d, \"20050801\"); return daydiff(20050728, d, 3);", 4},
        {"int d; d = 20050801; return daydiff(20050728, d, 3);", 4},
    });
    EXPECT_EQ(host.lastDateStatus, 512);
    host.dateStatusValue = 8;  // cleared by every date built-in before its arguments
    EXPECT_EQ(run("return valid_date(20050101);"), 0);
    EXPECT_EQ(errorOf("return daydiff(1, 2 3);"), 2091);
}

TEST_F(BuiltinsTest, ConsoleBuiltinsDoNothing) {
    expectAll({
        {"print(\"x\"); return 3;", 3},
        {"puts(\"x\"); return 4;", 4},
        {"show(); show(1 + 2); return 5;", 5},
        {"quit; return 6;", 6},
        {"return putch(7);", 7},
        {"getche(); getnum(); return 8;", 8},
        {"int v; v = 9; return nameexpr(\"V\");", 9},
    });
    EXPECT_EQ(errorOf("print(\"x\") + 1;"), 2051);
    EXPECT_EQ(errorOf("quit();"), 2079);  // quit takes no list: its "(" is left to the statement
    EXPECT_EQ(errorOf("return nameexpr(\"nothing\");"), 2010);
}

TEST_F(BuiltinsTest, FlagsAndMessages) {
    EXPECT_EQ(run("set_flag(\"12\", \"3\"); return check_flag(5, 12);"), -1);
    EXPECT_EQ(host.run.flags[12], 3);
    EXPECT_EQ(run("return check_flag(5, 7);"), 0);
    EXPECT_EQ(run("return check_flag();"), 0);
    EXPECT_EQ(run("return check_flag(0);"), -1);  // outside 1..1000 reads as set
    EXPECT_EQ(errorOf("return check_flag(\"5\");"), 2025);
    EXPECT_EQ(run("clear_all_flags(); return check_flag(12);"), 0);

    EXPECT_EQ(run("return set_error(3, 4);"), 1);
    EXPECT_EQ(host.run.flags[3], 1);
    EXPECT_EQ(host.run.flags[4], 1);
    EXPECT_EQ(host.run.messages, (std::vector<std::pair<int32_t, int>>{{3, 0}, {4, 0}}));
    host.run.messages.clear();
    EXPECT_EQ(run("increment_flag(3); save_error_text(8); save_warning_text(9); return 1;"), 1);
    EXPECT_EQ(host.run.flags[3], 2);
    EXPECT_EQ(host.run.messages, (std::vector<std::pair<int32_t, int>>{{8, 0}, {9, 2}}));
    host.run.messages.clear();
    host.run.suppress = true;
    EXPECT_EQ(run("set_warning(9); return 5;"), 5);  // read, but nothing changes
    EXPECT_EQ(host.run.flags[9], 0);
    EXPECT_TRUE(host.run.messages.empty());
    EXPECT_EQ(errorOf("set_error(\"3\");"), 2028);
    EXPECT_EQ(errorOf("set_error(3; 4);"), 2027);

    EXPECT_EQ(run("error_msg(17); return fail;"), 0);
    EXPECT_EQ(host.run.messageNumber, 17);
    EXPECT_EQ(run("int i; char s[101]; for (i = 0; i < 100; i = i + 1) s[i] = 'e'; error_text(s); return fail;"), 0);
    EXPECT_EQ(host.run.errorText.size(), 80u);
    EXPECT_EQ(host.run.messageNumber, -1);
    EXPECT_EQ(run("return save_text(\"note\");"), 1);
    EXPECT_EQ(host.run.texts, (std::vector<std::string>{"note"}));
    EXPECT_EQ(errorOf("set_flag 1, 2);"), 2021);
}

TEST_F(BuiltinsTest, UserSlots) {
    EXPECT_EQ(errorOf("usr3(1, \"ab\");"), 2054);  // an empty slot, after both arguments
    EXPECT_EQ(errorOf("usr1(1, 2, 3, 4, 5, 6);"), 2052);
    EXPECT_EQ(errorOf("usr1(1; 2);"), 2053);
    host.slots.installDefaults();
    EXPECT_EQ(run("return usr2(17, 23);"), 0);
    EXPECT_EQ(host.run.flags[17], 1);
    EXPECT_EQ(host.run.flags[23], 1);
    EXPECT_EQ(host.run.messages, (std::vector<std::pair<int32_t, int>>{{17, 0}, {23, 0}}));
    host.run.messages.clear();
    EXPECT_EQ(run("return usr2(5, 0, 9);"), 0);
    EXPECT_EQ(host.run.messages.size(), 1u);
    host.run.flags.clear();
    host.run.flags[6] = 1;
    EXPECT_EQ(run("return usr4(4, 6);"), 1);
    EXPECT_EQ(run("return usr4(4, 0, 6);"), 0);
    EXPECT_EQ(run("return usr4();"), 1);  // flag 0 reads as set
    host.slots.set(0, [](Interpreter& in, const std::array<int32_t, 5>& a) {
        auto text = in.host().textArena().readText(a[1], 100);
        return a[0] * 100 + static_cast<int32_t>(text ? text->size() : 0);
    });
    EXPECT_EQ(run("return usr1(7, \"abc\");"), 703);
    EXPECT_EQ(host.arena.blockCount(), 0u);
}

TEST_F(BuiltinsTest, FieldsAndRecords) {
    FakeRecords& r = host.recordsAndTables;
    r.values[{0, 390}] = std::string(120, 'x');
    r.values[{2, 390}] = "alt";
    EXPECT_EQ(run("return strlen(getfield(#390));"), 120);  // the whole value, not the token's 79
    EXPECT_EQ(run("return strcmp(getfield(#390, 2), \"alt\");"), 0);
    EXPECT_EQ(errorOf("return getfield(#391);"), 495);
    EXPECT_EQ(errorOf("return getfield(\"x\");"), 2038);
    EXPECT_EQ(errorOf("return getfield(#390; 2);"), 2039);
    EXPECT_EQ(run("putfield(#390, \"new\", \"ALT\"); return 1;"), 1);
    EXPECT_EQ((r.values[{2, 390}]), "new");
    EXPECT_EQ(run("return putfield(#390, \"zero\", 0);"), 0);  // layout 0: nothing written
    EXPECT_EQ((r.values[{0, 390}]), std::string(120, 'x'));
    EXPECT_EQ(run("putfield(#390, \"main\"); return 1;"), 1);
    EXPECT_EQ((r.values[{0, 390}]), "main");
    EXPECT_EQ(errorOf("putfield(#391, \"v\");"), 491);
    EXPECT_EQ(errorOf("putfield(1, \"v\");"), 2036);
    EXPECT_EQ(run("copyrecord(\"MAIN\", \"ALT\"); return recordempty(2);"), 1);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"copy MAIN<-ALT"}));
    EXPECT_EQ(errorOf("return recordempty 2;"), 2042);
}

TEST_F(BuiltinsTest, Tables) {
    FakeRecords& r = host.recordsAndTables;
    EXPECT_EQ(run("return binlookup(\"bits.bin\", 2, 3);"), 23);
    EXPECT_EQ(run("return binlookup(\"bits.bin\", 4);"), 40);
    EXPECT_EQ(errorOf("return binlookup(\"none.bin\", 1);"), 2035);
    EXPECT_EQ(run("return lookup(\"OK\", \"codes.dbf\");"), 1);
    EXPECT_EQ(run("return rlookup(\"no\", \"codes.dbf\", 2, -44);"), 0);
    EXPECT_EQ(run("return ilookup(\"OK\", \"sites.dbf.code\");"), 1);
    EXPECT_EQ(run("use(\"codes.dbf\"); read(); return read(2);"), 1);
    EXPECT_EQ(run("use(\"codes.dbf\"); code[0] = 'A'; return code[0];"), 65);  // the table's field variable
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lookup OK CODES.DBF 1 0 0", "lookup no CODES.DBF 2 -44 3",
                                                 "ilookup OK SITES.DBF.CODE", "use CODES.DBF", "read -", "read 2",
                                                 "use CODES.DBF"}));
    EXPECT_EQ(errorOf("char t[10]; return lookup(\"OK\", t);"), 2020);
    EXPECT_EQ(errorOf("return lookup(\"OK\", \"" + std::string(40, 'T') + "\");"), 2071);
    EXPECT_EQ(errorOf("return lookup(\"OK\", \"codes.dbf\"; 1);"), 2072);
}

}  // namespace
}  // namespace trelka::logic
