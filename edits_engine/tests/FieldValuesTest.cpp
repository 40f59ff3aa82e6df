/*
 * Checks how the fields of the sample metafile's layouts are written from text and read back. This
 * covers ten date forms, conversions between date codes, the general form of free date texts,
 * integer and text field types, the NUL written after Z and T fields, the empty and date-part
 * marks left by a read, lookup by local number across main and alternate layouts, and a lookup
 * cache tied to binding. The Fields fixture allocates a blank 104-byte record and binds MAIN to
 * it. Its helpers read and write the raw bytes at a field's 1-based start without going through
 * the engine, so each test compares the engine's reading with the bytes actually stored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/testkit/MetafileWriter.h"

using namespace trelka;

namespace {
struct Fields : ::testing::Test {
    TMetaFile m{testkit::sampleMetafile().build(), nullptr};
    int32_t record = -1;
    void SetUp() override {
        m.errors().beginCall();
        ASSERT_EQ(m.records().alloc(104, record), 0);
        m.records().set(record, ' ');
        ASSERT_EQ(m.layouts().optInitRecordLayout(record, "MAIN", 0), 0);
    }
    int32_t handle(const char* name) {
        int32_t h = m.layouts().fieldHandle(name, "S", "MAIN");
        EXPECT_GE(h, 0) << name;
        return h;
    }
    std::string stored(const char* name) {
        const FieldEntry& f = m.layouts().fields()[size_t(handle(name))];
        auto b = m.records().bytes(record);
        // Field starts are 1-based, hence the -1.
        return std::string(reinterpret_cast<const char*>(b.data()) + f.start - 1, size_t(f.length));
    }
    void put(const char* name, const std::string& bytes) {
        const FieldEntry& f = m.layouts().fields()[size_t(handle(name))];
        auto b = m.records().bytes(record);
        // The copy is cut at the field length, and a shorter value leaves the field's remaining
        // bytes unchanged.
        std::memcpy(b.data() + f.start - 1, bytes.data(), std::min(bytes.size(), size_t(f.length)));
    }
    std::string value(const char* name) {
        const char* v = m.layouts().fieldAccess(handle(name));
        // A null from fieldAccess becomes "<null>", so a failed read still gives a comparable
        // string.
        return v ? v : "<null>";
    }
};

// Returns four bytes, least significant first: le(12) gives bytes 12, 0, 0, 0.
std::string le(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}
}  // namespace

TEST_F(Fields, EveryDateFormIsWrittenFromTheGeneralFormAndReadBack) {
    struct Case {
        const char* field;
        const char* general;
        std::string stored;
        const char* read;
    };
    // Each case gives the general value written, the raw bytes expected, and the value read back.
    // DATE2 and DATE4 are stored as binary integers. DATE3 keeps a two-digit year and reads back
    // with 19 in front. DATE9 and DATEA keep only month and year, so day 99 is dropped and reads
    // back as 01.
    const Case cases[] = {
        {"DATE1", "20050102", "20050102", "20050102"},
        {"DATE2", "20050102", le(20050102), "20050102"},
        {"DATE3", "19050102", "050102", "19050102"},
        {"DATE4", "19050102", le(50102), "19050102"},
        {"DATE5", "19050102", "01/02/05", "19050102"},
        {"DATE6", "20050102", "01/02/2005", "20050102"},
        {"DATE7", "19050102", "010205", "19050102"},
        {"DATE8", "20050102", "01022005", "20050102"},
        {"DATE9", "20040399", "032004", "20040301"},
        {"DATEA", "19040399", "0304", "19040301"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.layouts().updateField(handle(c.field), c.general, ""), 0) << c.field;
        EXPECT_EQ(stored(c.field), c.stored) << c.field;
        EXPECT_EQ(value(c.field), c.read) << c.field;
        // After a write and read, the date state's form is the field name's fifth character, for
        // example '5' for DATE5.
        EXPECT_EQ(m.layouts().dateState().form, c.field[4]) << c.field;
    }
}

TEST_F(Fields, DatesConvertBetweenFormsThroughTheirCodes) {
    // A D7 value 07/28/05 written into the D6 field.
    EXPECT_EQ(m.layouts().updateField(handle("DATE6"), "072805", "D7"), 0);
    // The D7 text 072805 becomes general 19050728, with the two-digit year read as 19xx, and is
    // then written as D6 mm/dd/yyyy.
    EXPECT_EQ(stored("DATE6"), "07/28/1905");
    // A D9 value (July 2005) keeps its unknown day 99 in a D1 field.
    EXPECT_EQ(m.layouts().updateField(handle("DATE1"), "072005", "D9xyz"), 0);
    // D9 holds month and year only; writing it to D1 gives 2005, 07 and the unknown day 99.
    EXPECT_EQ(stored("DATE1"), "20050799");
    EXPECT_EQ(m.layouts().updateField(handle("DATE8"), "20051231", "D1"), 0);
    EXPECT_EQ(stored("DATE8"), "12312005");
    // An empty value writes a blank date.
    EXPECT_EQ(m.layouts().updateField(handle("DATE5"), "", "D1"), 0);
    // An empty value gives blanks with the D5 separators kept.
    EXPECT_EQ(stored("DATE5"), "  /  /  ");
    // Not a code: the value is taken as the general form.
    EXPECT_EQ(m.layouts().updateField(handle("DATE3"), "19991231", "X1"), 0);
    // 19991231 is taken as general and written in D3's yymmdd form.
    EXPECT_EQ(stored("DATE3"), "991231");
}

// Value texts of every length: line ends and blanks trimmed, at most 19 characters read, short
// texts read as blank on the right, the whole-date special values.
TEST_F(Fields, GeneralFormOfValueTextsAtTheirEdges) {
    struct Case {
        const char* code;
        std::string value;
        std::string general;
    };
    const Case cases[] = {
        {"D8", "07282005  \r\n", "20050728"}, {"D6", "07/28/2005 extra text", "20050728"},
        {"D8", "00000000", "00000000"},       {"D3", "000000", "00000000"},
        {"D3", "999999", "99999999"},         {"D8", "0728", "    0728"},
        {"D9", "   ", ""},                    {"D9", "0000", "00  0099"},
        {"D2", "abc", "54338416"},            {"D4", "abc", "19543384"},
        {"DA", "  ", ""},                     {"DA", "0000", "00000000"},
        {"D5", "12/31/99", "19991231"},       {"D1", "2005", "2005    "},
        {"D7", "", ""},
    };
    // Handle -2 means the date is taken from the value text and the code, not from a stored field.
    for (const Case& c : cases)
        EXPECT_EQ(m.layouts().generalizeDate(-2, c.code, c.value), c.general) << c.code << " [" << c.value << "]";
}

TEST_F(Fields, GeneralFormOfValueTextsAndFields) {
    RecordLayouts& l = m.layouts();
    EXPECT_EQ(l.generalizeDate(-2, "D7", "072805"), "19050728");
    EXPECT_EQ(l.generalizeDate(-2, "da", "0704"), "19040799");
    // "da" is accepted in lower case. A three-character code such as "DAX" is read as D1, and a
    // text that is not a code is read as the general form.
    EXPECT_EQ(l.generalizeDate(-2, "DAX", "20040704"), "20040704");  // three characters: D1
    EXPECT_EQ(l.generalizeDate(-2, "X7", "20040704"), "20040704");
    // All zeros and all nines fill the whole eight characters instead of gaining a century.
    EXPECT_EQ(l.generalizeDate(-2, "D3", "000000"), "00000000");
    EXPECT_EQ(l.generalizeDate(-2, "D3", "999999"), "99999999");
    EXPECT_EQ(l.generalizeDate(-2, "D9", "000000"), "00000000");
    EXPECT_EQ(l.generalizeDate(-2, "D5", "  /  /  "), "        ");
    EXPECT_EQ(l.generalizeDate(-2, "D1", "   "), "");
    put("DATEA", "    ");
    EXPECT_EQ(l.generalizeDate(handle("DATEA"), "", ""), "        ");
    put("DATE9", "072005");
    EXPECT_EQ(l.generalizeDate(handle("DATE9"), "", ""), "20050799");
}

TEST_F(Fields, IntegerAndTextTypes) {
    struct Case {
        const char* field;
        const char* value;
        std::string stored;
        const char* read;
    };
    // Integer fields store four little-endian bytes. AMOUNT trims blanks, right-aligns in six
    // characters and keeps the leftmost six digits (1234567890 becomes 123456). NAMELAST
    // left-aligns and pads, RECTYPE keeps one character, and CODEZ pads with NULs and reads up to
    // the first NUL.
    const Case cases[] = {
        {"COUNT", "12", le(12), "12"},
        {"TOTAL", "2005", le(2005), "2005"},
        {"TOTAL", "-7", le(-7), "-7"},
        {"AMOUNT", "12", "    12", "    12"},
        {"AMOUNT", "  12  ", "    12", "    12"},
        {"AMOUNT", "1234567890", "123456", "123456"},
        {"NAMELAST", "Smith", "Smith     ", "Smith     "},
        {"NAMELAST", "Abcdefghijklmno", "Abcdefghij", "Abcdefghij"},
        {"RECTYPE", "AZ", "A", "A"},
        {"CODEZ", "AB", std::string("AB\0\0\0", 5), "AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.layouts().updateField(handle(c.field), c.value, nullptr), 0) << c.field;
        EXPECT_EQ(stored(c.field), c.stored) << c.field << " " << c.value;
        EXPECT_EQ(value(c.field), c.read) << c.field << " " << c.value;
    }
}

TEST_F(Fields, TAndZFieldsPutANulAfterThemselves) {
    put("COMMENT", "xxxxxx");
    // Writing the Z field also puts a NUL in the next byte, which is COMMENT's first.
    EXPECT_EQ(m.layouts().updateField(handle("CODEZ"), "AB", ""), 0);
    EXPECT_EQ(stored("COMMENT")[0], '\0');  // the byte after the Z field
    EXPECT_EQ(m.layouts().updateField(handle("COMMENT"), " x ", ""), 0);
    // The T field trims its text and right-aligns it in six characters: " x " becomes "     x".
    EXPECT_EQ(stored("COMMENT"), "     x");
    auto b = m.records().bytes(record);
    EXPECT_EQ(b.size(), 104u);
    EXPECT_EQ(*(b.data() + 104), 0);  // the NUL after the T field is the record's own terminator
}

TEST_F(Fields, ReadingNotesEmptinessAndDateParts) {
    RecordLayouts& l = m.layouts();
    // The empty mark is cleared before each read, so it reflects only that read.
    l.clearEmptyMark();
    put("DATE1", "        ");
    EXPECT_EQ(value("DATE1"), "        ");
    EXPECT_EQ(l.dateState().blankDate, 1);
    EXPECT_EQ(l.emptyMark(), 1);

    l.clearEmptyMark();
    l.dateState().partCode = 0;
    // Trailing blanks are dropped from a part-filled date, which reports part code 4 without
    // counting as empty.
    put("DATE1", "200501  ");
    EXPECT_EQ(value("DATE1"), "200501");
    EXPECT_EQ(l.dateState().partCode, 4);
    EXPECT_EQ(l.dateState().blankDate, 0);
    EXPECT_EQ(l.emptyMark(), 0);

    l.dateState().partCode = 0;
    put("DATE5", " 1/02/05");
    value("DATE5");
    EXPECT_EQ(l.dateState().partCode, 8);
    l.dateState().partCode = 0;
    // With this set, the blank first month digit is read as 0, so the date reads whole and no part
    // code is left.
    l.setBlankFirstMonthDigit(true);
    EXPECT_EQ(value("DATE5"), "19050102");
    EXPECT_EQ(l.dateState().partCode, 0);

    // Both '/' and '-' separators around blanks read as a blank date.
    put("DATE6", "  /  /    ");
    value("DATE6");
    EXPECT_EQ(l.dateState().blankDate, 1);
    put("DATE6", "  -  -    ");
    value("DATE6");
    EXPECT_EQ(l.dateState().blankDate, 1);

    l.dateState().partCode = 0;
    put("DATE9", "13X004");
    value("DATE9");
    EXPECT_EQ(l.dateState().partCode, 16);  // the last failing part is named

    put("COUNT", le(0));
    value("COUNT");
    value("SITE");
    // Reading a field that is not a date resets the date form to ' '.
    EXPECT_EQ(l.dateState().form, ' ');

    l.clearEmptyMark();
    // An out-of-range handle gives null and sets the empty mark to 2.
    EXPECT_EQ(l.fieldAccess(5000), nullptr);
    EXPECT_EQ(l.emptyMark(), 2);
}

TEST_F(Fields, FieldValueByLocalNumberPrefersMainLayouts) {
    int32_t alt = -1;
    ASSERT_EQ(m.records().alloc(14, alt), 0);
    m.records().update(alt, "Xaltname   ABC");
    // The last argument 1 binds ALT as an alternate layout for the 14-byte record.
    ASSERT_EQ(m.layouts().optInitRecordLayout(alt, "ALT", 1), 0);
    put("RECTYPE", "M");
    EXPECT_STREQ(m.layouts().fieldValue(10), "M");
    EXPECT_STREQ(m.layouts().fieldValue(-10), "M");
    // Local number 70 exists only in ALT, so fieldIndex gives -2 instead of the -1 for an unknown
    // number. fieldIndexAny still finds it.
    EXPECT_EQ(m.layouts().fieldValue(70), nullptr);  // only the alternate layout has it
    EXPECT_EQ(m.layouts().fieldIndex(70), -2);
    EXPECT_GE(m.layouts().fieldIndexAny(70), 0);
    EXPECT_EQ(m.layouts().fieldIndex(12345), -1);
    EXPECT_EQ(m.layouts().fieldIndexIn(10, 2), m.layouts().fieldHandle("RECTYPE", "S", "ALT"));
    // Options can make an alternate field visible to the value look-up.
    int32_t h = m.layouts().fieldHandle("ALTONLY", "S", "ALT");
    // Option 8 makes the alternate field visible to fieldValue. Option 0 leaves the field's flags
    // as FieldAlternate alone.
    ASSERT_EQ(m.layouts().fieldOptions(h, 8), 0);
    EXPECT_STREQ(m.layouts().fieldValue(70), "ABC");
    ASSERT_EQ(m.layouts().fieldOptions(h, 0), 0);
    EXPECT_EQ(m.layouts().fields()[size_t(h)].flags, FieldAlternate);
}

TEST_F(Fields, TheLookupCacheFollowsBindingAndFreeing) {
    put("SITE", "C004");
    int32_t first = m.layouts().fieldIndex(30);
    EXPECT_STREQ(m.layouts().fieldValue(30), "C004");
    // Freeing MAIN empties the cached entry, so both index and value report nothing.
    ASSERT_EQ(m.layouts().freeRecordLayout("MAIN"), 0);
    EXPECT_EQ(m.layouts().fieldIndex(30), -1);
    EXPECT_EQ(m.layouts().fieldValue(30), nullptr);
    int32_t other = -1;
    ASSERT_EQ(m.records().alloc(104, other), 0);
    m.records().set(other, ' ');
    ASSERT_EQ(m.layouts().optInitRecordLayout(other, "ALT", 0), 0);
    ASSERT_EQ(m.layouts().optInitRecordLayout(other, "MAIN", 0), 0);
    // The new index must differ from the cached one, and the value must come from the new blank
    // record, so a stale cache entry fails one of the two checks.
    EXPECT_NE(m.layouts().fieldIndex(30), first);
    EXPECT_STREQ(m.layouts().fieldValue(30), "    ");
}

TEST(FieldValuesLong, TextFieldsReadAtMost999Characters) {
    auto b = testkit::sampleMetafile();
    b.addField({900, "LONGTEXT", "Long Text", "LONG", ""});
    b.addLayout({3, "LONG", {{900, "S", 1, 1200}}});
    TMetaFile m(b.build(), nullptr);
    m.errors().beginCall();
    int32_t r = -1;
    ASSERT_EQ(m.records().alloc(1200, r), 0);
    // All 1200 bytes are 'q', so the read length alone shows the cap of 999 characters.
    m.records().set(r, 'q');
    ASSERT_EQ(m.layouts().optInitRecordLayout(r, "LONG", 0), 0);
    const char* v = m.layouts().fieldAccess(m.layouts().fieldHandle("LONGTEXT", "S", nullptr));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::strlen(v), 999u);
}
