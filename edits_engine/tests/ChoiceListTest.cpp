/*
 * Tests the choice-list calls against the sample metafile plus a code table whose column names
 * repeat. The tests cover opening a list from a definition or from a field's dictionary entry,
 * checking its column widths, row width and entry count, paging rows forward and back, and the
 * codes returned for refused definitions. Each parameterised test runs with leaves holding as many
 * keys as fit and with four keys per leaf. A separate test gives one index leaves linked in a
 * circle.
 */
#include <gtest/gtest.h>

#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/tests/TestSupport.h"

using trelka::tests::OpenInstance;
namespace testkit = trelka::testkit;

namespace {
testkit::Bytes choiceMetafile(int keysPerLeaf) {
    auto b = testkit::sampleMetafile();
    b.options().keysPerLeaf = keysPerLeaf;
    // At most three keys per interior node, so with four keys per leaf the 57 codes span many
    // leaves and more than one interior level.
    b.options().keysPerInterior = 3;
    // DUP.DBF has two columns both named A (widths 2 and 1), and its only tag is on column 1,
    // which is B.
    b.addCodeTable("DUP.DBF", {{"A", 'C', 2}, {"B", 'C', 3}, {"A", 'C', 1}},
                   {{"x1", "yy1", "1"}, {"x2", "yy2", "2"}}, {{"B", 1}});
    return b.build();
}

struct Choices : ::testing::TestWithParam<int> {
    OpenInstance inst{choiceMetafile(GetParam()), "choices.rmf"};
    uint8_t widths[24] = {};
    int32_t total = -1, entries = -1;
    int32_t init(const char* spec, const char* start) {
        // The outputs are preset to 0xEE and -1 so a test can tell which ones the call actually
        // wrote.
        std::memset(widths, 0xEE, sizeof widths);
        total = entries = -1;
        return EEx_InitChoices(inst.id(), spec, start, widths, &total, &entries);
    }
    std::vector<std::string> get(int32_t direction, int32_t wanted) {
        // Room for 26 bytes per row plus a terminator; rows are then read back at a stride of
        // `total`, keeping each row's first four characters.
        std::string rows(size_t(wanted) * 26 + 1, '#');
        int32_t written = -1;
        EXPECT_EQ(EEx_GetChoices(inst.id(), rows.data(), direction, wanted, &written), 0);
        std::vector<std::string> out;
        for (int32_t i = 0; i < written; ++i) out.push_back(rows.substr(size_t(i) * size_t(total), 4));
        if (written > 0) {
            EXPECT_EQ(rows[size_t(written) * size_t(total)], '\0');
        }
        return out;
    }
};
}  // namespace

TEST_P(Choices, OpenAtAKeyAndPageBothWays) {
    ASSERT_EQ(init("SITES.DBF.CODE", "C010"), 0);
    // widths[0] is the column count and the next entries are each column's width; total is 4 + 20
    // + 2 = 26. Codes run C000 to C112 in steps of 2, which gives 57 entries.
    EXPECT_EQ(widths[0], 3);
    EXPECT_EQ(widths[1], 4);
    EXPECT_EQ(widths[2], 20);
    EXPECT_EQ(widths[3], 2);
    EXPECT_EQ(total, 26);
    EXPECT_EQ(entries, 57);
    // The list shows the entry before the starting key first.
    EXPECT_EQ(get(1, 3), (std::vector<std::string>{"C008", "C010", "C012"}));
    EXPECT_EQ(get(1, 2), (std::vector<std::string>{"C014", "C016"}));
    // Paging back from after C016 returns the two rows before the last page, still in ascending
    // order.
    EXPECT_EQ(get(-1, 2), (std::vector<std::string>{"C012", "C014"}));  // backwards, in key order

    ASSERT_EQ(init("SITES.DBF.CODE", ""), 0);
    EXPECT_EQ(entries, 57);
    auto all = get(1, 250);
    ASSERT_EQ(all.size(), 57u);
    EXPECT_EQ(all.front(), "C000");
    EXPECT_EQ(all.back(), "C112");
    std::string rows(8, '#');
    int32_t written = -1;
    EXPECT_EQ(EEx_GetChoices(inst.id(), rows.data(), 1, 5, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(rows, std::string(8, '#'));  // nothing written when no rows are left
    EXPECT_EQ(EEx_FreeChoices(inst.id()), 0);
    // Freeing an already freed list still returns 0.
    EXPECT_EQ(EEx_FreeChoices(inst.id()), 0);
}

TEST_P(Choices, ColumnListsByNumberAndName) {
    // Columns can be named by number (2) or by name in any case; total is 20 + 4 = 24, and the
    // second row holds the name padded to 20 followed by the code.
    ASSERT_EQ(init("SITES.DBF.NAME(2,code)", "Site 1"), 0);
    EXPECT_EQ(widths[0], 2);
    EXPECT_EQ(widths[1], 20);
    EXPECT_EQ(widths[2], 4);
    EXPECT_EQ(total, 24);
    std::string rows(3 * 24 + 1, '#');
    int32_t written = 0;
    ASSERT_EQ(EEx_GetChoices(inst.id(), rows.data(), 1, 3, &written), 0);
    ASSERT_EQ(written, 3);
    EXPECT_EQ(rows.substr(24, 24), "Site 10             C010");

    ASSERT_EQ(init("DUP.DBF.B(A,B)", ""), 0);
    // Naming A selects both columns called A (widths 2 and 1), then B (width 3).
    EXPECT_EQ(widths[0], 3);
    EXPECT_EQ(widths[1], 2);
    EXPECT_EQ(widths[2], 1);
    EXPECT_EQ(widths[3], 3);
    EXPECT_EQ(entries, 2);

    ASSERT_EQ(init("SITES.DBF(NAME)", ""), 0);  // no tag: no count, no position
    EXPECT_EQ(widths[0], 1);
    EXPECT_EQ(total, 20);
    EXPECT_EQ(entries, -1);
    EXPECT_TRUE(get(1, 5).empty());
}

TEST_P(Choices, RefusedDefinitions) {
    // 902 is returned when the table part is missing, 904 for an unknown table, 903 for an unknown
    // tag, and -2 for a null definition.
    EXPECT_EQ(init("SITES", ""), 902);
    EXPECT_EQ(init("MISSING.DBF.CODE", ""), 904);
    EXPECT_EQ(init("NOTES.ASC", ""), 0);  // not a table: nothing more is done
    EXPECT_EQ(widths[0], 0xEE);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(entries, -1);
    EXPECT_EQ(init("SITES.DBF.NOPE", ""), 903);
    EXPECT_TRUE(get(1, 5).empty());
    EXPECT_EQ(EEx_InitChoices(inst.id(), nullptr, "", widths, &total, &entries), -2);
}

TEST_P(Choices, FieldChoicesComeFromTheDictionary) {
    std::memset(widths, 0, sizeof widths);
    // Field 30's choice definition is used; starting at "C1" shows C098 first, the entry before
    // the first key at or after "C1".
    EXPECT_EQ(EEx_InitFieldChoices(inst.id(), 30, "C1", widths, &total, &entries), 0);
    EXPECT_EQ(entries, 57);
    EXPECT_EQ(total, 26);
    EXPECT_EQ(get(1, 2), (std::vector<std::string>{"C098", "C100"}));
    // Field 10 and the unknown number 9999 both give 437.
    EXPECT_EQ(EEx_InitFieldChoices(inst.id(), 10, "", widths, &total, &entries), 437);
    EXPECT_EQ(EEx_InitFieldChoices(inst.id(), 9999, "", widths, &total, &entries), 437);
}

INSTANTIATE_TEST_SUITE_P(LeafSizes, Choices, ::testing::Values(0, 4));

// A code table whose index leaves link in a circle: opening a list over it (directly or
// through a field's choice definition) ends with "Invalid index" and leaves no list open.
TEST(DamagedChoiceIndex, LeavesLinkedInACircleGiveInvalidIndex) {
    auto b = testkit::sampleMetafile();
    b.addField({80, "LOOPED", "Looped Codes", "LOOP", "LOOP.DBF.CODE"});
    b.options().keysPerLeaf = 4;
    // Leaves are linked in a circle only while LOOP.DBF is added, so SITES.DBF's index stays
    // sound.
    b.options().circularLeaves = true;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 10; ++i) rows.push_back({"L" + std::to_string(i)});
    b.addCodeTable("LOOP.DBF", {{"CODE", 'C', 4}}, rows, {{"CODE", 0}});
    b.options().circularLeaves = false;
    OpenInstance inst(b.build(), "looped.rmf");
    ASSERT_EQ(inst.rc(), 0);

    uint8_t widths[24] = {};
    int32_t total = -1, entries = -1, written = -1;
    std::string out(64, '#');
    // The 903 is also kept as the last engine error, and no list is left to read.
    EXPECT_EQ(EEx_InitChoices(inst.id(), "LOOP.DBF.CODE", "", widths, &total, &entries), 903);
    EXPECT_EQ(EEx_GetLastEngineError(inst.id()), 903);
    EXPECT_EQ(entries, -1);
    EXPECT_EQ(EEx_GetChoices(inst.id(), out.data(), 1, 5, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(EEx_InitFieldChoices(inst.id(), 80, "L3", widths, &total, &entries), 903);
    EXPECT_EQ(entries, -1);

    // A sound index in the same file still opens.
    EXPECT_EQ(EEx_InitChoices(inst.id(), "SITES.DBF.CODE", "", widths, &total, &entries), 0);
    EXPECT_EQ(entries, 57);
}
