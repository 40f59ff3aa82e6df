// Records, layouts and fields driven through the exports, as the host drives them.
#include <gtest/gtest.h>

#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/tests/TestSupport.h"

using trelka::tests::OpenInstance;
namespace testkit = trelka::testkit;

namespace {
const testkit::Bytes& sample() {
    static testkit::Bytes bytes = testkit::sampleMetafile().build();
    return bytes;
}

struct Host : ::testing::Test {
    OpenInstance inst{sample()};
    int32_t id() const { return inst.id(); }
    int32_t alloc(int32_t length) {
        int32_t r = -1;
        EXPECT_EQ(EEx_AllocRecord(id(), length, &r), 0);
        return r;
    }
    std::string record(int32_t r, size_t length) {
        std::string s(length + 4, '#');
        EXPECT_EQ(EEx_RetrieveRecord(id(), r, s.data()), 0);
        return s;
    }
};
}  // namespace

TEST_F(Host, RecordSlotsAllocateUpTo256AndReuseFreedNumbers) {
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(alloc(4), i);
    int32_t r = 99;
    EXPECT_EQ(EEx_AllocRecord(id(), 4, &r), -1);
    EXPECT_EQ(EEx_FreeRecord(id(), 7), 0);
    EXPECT_EQ(alloc(4), 7);
    EXPECT_EQ(EEx_FreeRecord(id(), 256), -1);
    EXPECT_EQ(EEx_FreeRecord(id(), -1), -1);
    EXPECT_EQ(EEx_FreeRecord(id(), 7), 0);
    EXPECT_EQ(EEx_FreeRecord(id(), 7), -1);
    EXPECT_EQ(EEx_SetRecord(id(), 7, 'x'), 447);
    EXPECT_EQ(EEx_UpdateRecord(id(), 7, "x"), -1);
    char buf[8];
    EXPECT_EQ(EEx_RetrieveRecord(id(), 7, buf), -1);
}

TEST_F(Host, RecordTextsAreCutAndPadded) {
    int32_t r = alloc(10);
    EXPECT_EQ(EEx_UpdateRecord(id(), r, "ABCDEFGHIJKLMNOP"), 0);
    EXPECT_EQ(record(r, 10), "ABCDEFGHIJ####");  // exactly the length, no terminator
    EXPECT_EQ(EEx_UpdateRecord(id(), r, "ABC"), 0);
    EXPECT_EQ(record(r, 10), "ABC       ####");
    EXPECT_EQ(EEx_SetRecord(id(), r, 0x12A), 0);
    EXPECT_EQ(record(r, 10), "**********####");
    EXPECT_EQ(EEx_UpdateRecordEx(id(), r, "xyz", 9, 2), 0);  // ends at the last character
    EXPECT_EQ(record(r, 10), "********xy####");
    EXPECT_EQ(EEx_UpdateRecordEx(id(), r, "q", 2, 3), 0);
    EXPECT_EQ(record(r, 10), "*q  ****xy####");
    EXPECT_EQ(EEx_UpdateRecordEx(id(), r, "xyz", 9, 3), -2);
    EXPECT_EQ(EEx_UpdateRecordEx(id(), r, "xyz", 0, 3), -2);
    EXPECT_EQ(EEx_UpdateRecordEx(id(), r, "xyz", 1, 0), -2);
    EXPECT_EQ(EEx_UpdateRecordEx(id(), 200, "xyz", 1, 1), -1);
}

TEST_F(Host, LayoutsAndEditSetsAreListed) {
    int32_t count = 0, length = 0;
    char name[64];
    EXPECT_EQ(EEx_GetRecordLayoutCount(id(), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(EEx_GetRecordLayoutName(id(), 1, name, &length), 0);
    EXPECT_STREQ(name, "MAIN");
    EXPECT_EQ(length, 104);
    EXPECT_EQ(EEx_GetRecordLayoutName(id(), 2, name, &length), 0);
    EXPECT_STREQ(name, "ALT");
    EXPECT_EQ(length, 14);
    EXPECT_EQ(EEx_GetRecordLayoutName(id(), 3, name, &length), -1);
    EXPECT_EQ(EEx_GetRecordLayoutName(id(), 0, name, &length), -1);
    EXPECT_EQ(EEx_GetEditSetCount(id(), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(EEx_GetEditSetName(id(), 2, name), 0);
    EXPECT_STREQ(name, "Second Set");
    EXPECT_EQ(EEx_GetEditSetName(id(), 3, name), 417);
}

TEST(HostWithoutComponents, NothingIsListedAndNothingBinds) {
    auto b = testkit::sampleMetafile();
    b.options().omit = {"_re_comp.dbf"};
    OpenInstance inst(b.build(), "nocomp.rmf");
    ASSERT_EQ(inst.rc(), 0);
    int32_t count = 9, length = 0, r = -1;
    char name[64];
    EXPECT_EQ(EEx_GetRecordLayoutCount(inst.id(), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(EEx_GetEditSetCount(inst.id(), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(EEx_GetRecordLayoutName(inst.id(), 1, name, &length), -1);
    EXPECT_EQ(EEx_GetEditSetName(inst.id(), 1, name), 417);
    ASSERT_EQ(EEx_AllocRecord(inst.id(), 104, &r), 0);
    EXPECT_EQ(EEx_InitRecordLayout(inst.id(), r, "MAIN"), 601);
    EXPECT_EQ(EEx_GetLastEngineError(inst.id()), 601);
}

TEST_F(Host, BindingFailuresAndFreeing) {
    int32_t r = alloc(104);
    EXPECT_EQ(EEx_InitRecordLayout(id(), 9, "MAIN"), -1);
    EXPECT_EQ(EEx_InitRecordLayout(id(), r, "NOSUCH"), 602);
    EXPECT_EQ(EEx_FreeRecordLayout(id(), "nosuch"), 606);  // the failed binding has no fields
    EXPECT_EQ(EEx_FreeRecordLayout(id(), "NOSUCH"), 605);
    EXPECT_EQ(EEx_InitRecordLayout(id(), r, "main"), 0);
    EXPECT_EQ(EEx_FreeRecordLayout(id(), "MAIN"), 0);
    EXPECT_EQ(EEx_FreeRecordLayout(id(), "MAIN"), 605);
    EXPECT_EQ(EEx_FieldHandle(id(), "SITE", "S", nullptr), -1);
}

TEST_F(Host, FieldsOfABoundLayoutAreEnumerated) {
    int32_t r = alloc(104);
    ASSERT_EQ(EEx_InitRecordLayout(id(), r, "MAIN"), 0);
    int32_t count = 0;
    EXPECT_EQ(EEx_GetRecordLayoutInit(id(), "Main", &count), 0);
    EXPECT_EQ(count, 18);
    struct Row {
        int32_t start, local, length, handle;
        std::string s, l, type, t;
    };
    std::vector<Row> rows;
    while (true) {
        int32_t start = 0, local = 0, length = 0, handle = 0;
        char s[32], l[32], type[4], t[32];
        int32_t rc = EEx_GetRecordLayoutField(id(), &start, &local, s, l, type, t, &length, &handle);
        if (rc == 606) break;
        ASSERT_EQ(rc, 0);
        rows.push_back({start, local, length, handle, s, l, type, t});
    }
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[2].s, "SITE");
    EXPECT_EQ(rows[2].l, "Primary Site");
    EXPECT_EQ(rows[2].t, "PSITE");
    EXPECT_EQ(rows[2].start, 12);
    EXPECT_EQ(rows[2].length, 4);
    EXPECT_EQ(rows[2].local, 30);
    EXPECT_EQ(rows[2].type, "S");
    EXPECT_EQ(rows[9].type, "D7");
    EXPECT_EQ(rows[1].t, "NAMELAST");  // shares the S name
    EXPECT_EQ(rows.back().s, "COMMENT");
    EXPECT_EQ(rows.back().start, 99);
    EXPECT_EQ(EEx_GetRecordLayoutInit(id(), "ALT", &count), 605);
}

TEST_F(Host, AShortBufferBindsOnlyTheFieldsThatFit) {
    int32_t r = alloc(50);
    ASSERT_EQ(EEx_InitRecordLayout(id(), r, "MAIN"), 0);
    int32_t count = 0;
    ASSERT_EQ(EEx_GetRecordLayoutInit(id(), "MAIN", &count), 0);
    EXPECT_EQ(count, 18);
    int32_t n = 0, start, local, length, handle;
    char s[32], l[32], type[4], t[32];
    while (EEx_GetRecordLayoutField(id(), &start, &local, s, l, type, t, &length, &handle) == 0) ++n;
    EXPECT_EQ(n, 8);
    EXPECT_EQ(EEx_FieldHandle(id(), "DATE6", "S", "MAIN"), -1);
}

TEST_F(Host, FieldHandlesByNameKindAndLayout) {
    int32_t main = alloc(104), alt = alloc(14);
    ASSERT_EQ(EEx_InitRecordLayout(id(), main, "MAIN"), 0);
    ASSERT_EQ(EEx_InitAltRecordLayout(id(), alt, "ALT"), 0);
    int32_t site = EEx_FieldHandle(id(), "site", "S", "");
    ASSERT_GE(site, 0);
    EXPECT_EQ(EEx_FieldHandle(id(), "Primary Site", "l", nullptr), site);
    EXPECT_EQ(EEx_FieldHandle(id(), "PSITE", "T", "main"), site);
    EXPECT_EQ(EEx_FieldHandle(id(), "SITE", "X", nullptr), -1);
    EXPECT_EQ(EEx_FieldHandle(id(), "SITE", "S", "ALT"), -1);
    int32_t mainType = EEx_FieldHandle(id(), "RECTYPE", "S", nullptr);
    int32_t altType = EEx_FieldHandle(id(), "RECTYPE", "S", "ALT");
    ASSERT_GE(mainType, 0);
    ASSERT_GE(altType, 0);
    EXPECT_NE(mainType, altType);  // across layouts the main layout's field wins
    int32_t altOnly = EEx_FieldHandle(id(), "ALTONLY", "S", "");
    EXPECT_GE(altOnly, 0);  // only the alternate layout has it
    EXPECT_EQ(EEx_FieldHandleByLocal(id(), 10, nullptr), mainType);
    EXPECT_EQ(EEx_FieldHandleByLocal(id(), 10, "ALT"), altType);
    EXPECT_EQ(EEx_FieldHandleByLocal(id(), 10, ""), -1);
    EXPECT_EQ(EEx_FieldHandleByLocal(id(), 70, nullptr), altOnly);
    EXPECT_EQ(EEx_LocalNumFromHnd(id(), site), 30);
    EXPECT_EQ(EEx_LocalNumFromHnd(id(), 5000), -1);
    char name[32] = "unchanged";
    EXPECT_EQ(EEx_FieldName(id(), site, "L", name), 0);
    EXPECT_STREQ(name, "Primary Site");
    std::strcpy(name, "unchanged");
    EXPECT_EQ(EEx_FieldName(id(), site, "Q", name), 0);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(EEx_FieldName(id(), 5000, "S", name), -1);
}

TEST_F(Host, RebindingMovesFieldsToTheNewBuffer) {
    int32_t a = alloc(104), b = alloc(104);
    EEx_SetRecord(id(), a, ' ');
    EEx_SetRecord(id(), b, ' ');
    ASSERT_EQ(EEx_InitRecordLayout(id(), a, "MAIN"), 0);
    int32_t site = EEx_FieldHandle(id(), "SITE", "S", nullptr);
    ASSERT_EQ(EEx_InitRecordLayout(id(), b, "MAIN"), 0);
    EXPECT_EQ(EEx_FieldHandle(id(), "SITE", "S", nullptr), site);
    ASSERT_EQ(EEx_UpdateField(id(), site, "C010", ""), 0);
    EXPECT_EQ(record(b, 104).substr(11, 4), "C010");
    EXPECT_EQ(record(a, 104).substr(11, 4), "    ");
}

TEST_F(Host, MeasuringALayoutLeavesItBound) {
    int32_t r = alloc(104);
    ASSERT_EQ(EEx_InitRecordLayout(id(), r, "MAIN"), 0);
    char name[64];
    int32_t length = 0;
    EXPECT_EQ(EEx_GetRecordLayoutName(id(), 1, name, &length), 0);
    EXPECT_EQ(length, 104);
    int32_t site = EEx_FieldHandle(id(), "SITE", "S", "MAIN");
    EXPECT_GE(site, 0);
    EXPECT_EQ(EEx_UpdateField(id(), site, "C002", ""), 0);
}

TEST_F(Host, FieldsOfAFreedRecordAreNoLongerWritten) {
    int32_t r = alloc(104);
    ASSERT_EQ(EEx_InitRecordLayout(id(), r, "MAIN"), 0);
    int32_t site = EEx_FieldHandle(id(), "SITE", "S", nullptr);
    ASSERT_EQ(EEx_FreeRecord(id(), r), 0);
    EXPECT_EQ(EEx_UpdateField(id(), site, "C010", ""), -1);
    int32_t other = alloc(200);  // may reuse the memory of the freed buffer
    EEx_SetRecord(id(), other, '.');
    EXPECT_EQ(EEx_UpdateField(id(), site, "C010", ""), -1);
    EXPECT_EQ(record(other, 200).substr(0, 200), std::string(200, '.'));
    ASSERT_EQ(EEx_InitRecordLayout(id(), other, "MAIN"), 0);
    EXPECT_EQ(EEx_UpdateField(id(), site, "C010", ""), 0);
    EXPECT_EQ(EEx_UpdateField(id(), 9999, "x", ""), -1);
}

TEST_F(Host, OptionsReachTheFieldsAndWrittenMarksUseEngineVariables) {
    int32_t r = alloc(104);
    ASSERT_EQ(EEx_InitRecordLayout(id(), r, "MAIN"), 0);
    int32_t options = 8;
    EXPECT_EQ(EEx_FieldOptions(id(), 0, &options), 0);
    EXPECT_EQ(EEx_FieldOptions(id(), 5000, &options), 606);
    EXPECT_EQ(EEx_RecordLayoutOptions(id(), "MAIN", &options), 0);
    EXPECT_EQ(EEx_RecordLayoutOptions(id(), "ALT", &options), 605);
    EXPECT_EQ(EEx_RecordLayoutOptions(id(), "MAIN", nullptr), -2);

    int32_t written = 7;
    EXPECT_EQ(EEx_RecWritten(id(), "MAIN", &written), 1001);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(EEx_SetVarIndex(id(), "_bufdirty", "Y", 1), 0);
    EXPECT_EQ(EEx_RecWritten(id(), "main", &written), 0);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(EEx_RecWritten(id(), "ALT", &written), 1001);  // layout 2 (from the components)
    EXPECT_EQ(written, 0);
    EXPECT_EQ(EEx_RecWriteClear(id(), "MAIN"), 0);
    EXPECT_EQ(EEx_RecWritten(id(), "MAIN", &written), 1001);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(EEx_SetVarIndex(id(), "_BUFDIRTY", "Y", 0), 0);
    EXPECT_EQ(EEx_RecWritten(id(), "UNKNOWN", &written), 0);  // element 0
    EXPECT_EQ(written, 1);
    EXPECT_EQ(EEx_RecWriteClear(id(), "UNKNOWN"), 0);
    EXPECT_EQ(EEx_RecWritten(id(), "UNKNOWN", &written), 1001);
}

TEST_F(Host, EngineVariablesThroughTheExports) {
    char value[80];
    EXPECT_EQ(EEx_SetVar(id(), " colour ", "red   "), 0);
    EXPECT_EQ(EEx_GetVar(id(), "COLOUR", value), 0);
    EXPECT_STREQ(value, "red");
    EXPECT_EQ(EEx_SetVarIndex(id(), "list", " a", 1), 0);
    EXPECT_EQ(EEx_SetVar(id(), "LIST [ 005]", "e"), 0);
    int32_t size = 0;
    EXPECT_EQ(EEx_GetVarSize(id(), "list", &size), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(EEx_GetVarIndex(id(), "LIST", 1, value), 0);
    EXPECT_STREQ(value, " a");
    EXPECT_EQ(EEx_GetVar(id(), "list[x]", value), 1001);  // no number: index 0
    EXPECT_EQ(EEx_GetVarSize(id(), "COLOUR", &size), 1003);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(EEx_SetVar(id(), "colour", ""), 0);
    EXPECT_EQ(EEx_GetVar(id(), "colour", value), 1001);
    EXPECT_STREQ(value, "");
}

TEST_F(Host, EveryDateFormAndTypeIsSetThroughUpdateField) {
    int32_t r = alloc(104);
    EEx_SetRecord(id(), r, ' ');
    ASSERT_EQ(EEx_InitRecordLayout(id(), r, "MAIN"), 0);
    auto le = [](int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i));
        return s;
    };
    struct Case {
        const char* field;
        const char* value;
        const char* format;
        std::string stored;
    };
    // One date, 28 July 2005, given in form 8 and stored in every form.
    const Case cases[] = {
        {"DATE1", "07282005", "D8", "20050728"},   {"DATE2", "07282005", "D8", le(20050728)},
        {"DATE3", "07282005", "D8", "050728"},     {"DATE4", "07282005", "D8", le(50728)},
        {"DATE5", "07282005", "D8", "07/28/05"},   {"DATE6", "07282005", "D8", "07/28/2005"},
        {"DATE7", "07282005", "D8", "072805"},     {"DATE8", "20050728", "D1", "07282005"},
        {"DATE9", "07/28/2005", "D6", "072005"},   {"DATEA", "072805", "D7", "0705"},
        {"COUNT", "12", "", le(12)},               {"TOTAL", "2005", "", le(2005)},
        {"AMOUNT", "12", "", "    12"},            {"NAMELAST", "Smith", "", "Smith     "},
        {"RECTYPE", "I", "", "I"},                 {"CODEZ", "AB", "", std::string("AB\0\0\0", 5)},
    };
    for (const auto& c : cases) {
        int32_t h = EEx_FieldHandle(id(), c.field, "S", "MAIN");
        ASSERT_GE(h, 0) << c.field;
        ASSERT_EQ(EEx_UpdateField(id(), h, c.value, c.format), 0) << c.field;
        char name[32];
        ASSERT_EQ(EEx_FieldName(id(), h, "S", name), 0);
        int32_t count = 0, start = 0, local = 0, length = 0, handle = 0;
        char s[32], l[32], type[4], t[32];
        ASSERT_EQ(EEx_GetRecordLayoutInit(id(), "MAIN", &count), 0);
        while (EEx_GetRecordLayoutField(id(), &start, &local, s, l, type, t, &length, &handle) == 0 && handle != h) {
        }
        ASSERT_EQ(handle, h);
        EXPECT_EQ(record(r, 104).substr(size_t(start - 1), size_t(length)), c.stored) << c.field;
    }
}
