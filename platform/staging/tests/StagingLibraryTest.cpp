/*
 * Checks the calculation record helpers, the demonstration fixture's tables and case selection,
 * the fixture's refusal of bad JSON, and the shared-library binding against a test library loaded
 * from QUENDLE_CSTAGE_TESTLIB_DIR.
 */
#include "platform/error/AppError.h"
#include "platform/staging/DlopenStagingLibrary.h"
#include "platform/staging/FixtureStagingLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quendle;
using namespace quendle::staging;

TEST(CalcRecord, InputsAreBlankFilledAndCut)
{
    // As the expectations show, "C50" at offset 4 is blank-padded to width 5, "850012" at offset 0
    // is cut to width 4, and the following field keeps its zero byte.
    CalcRecord r = EmptyCalcRecord();
    PutInput(r, 4, 5, "C50");
    PutInput(r, 0, 4, "850012");
    EXPECT_EQ(QByteArray(r.pSite, 5), QByteArray("C50  "));
    EXPECT_EQ(QByteArray(r.histTypeICDO3, 4), QByteArray("8500"));
    EXPECT_EQ(r.behaviorICDO3[0], '\0');
}

TEST(CalcRecord, FlagsAreLittleEndianSigned)
{
    CalcRecord r = EmptyCalcRecord();
    // 0x2 | 0x100 = 0x102 is stored low byte first at offset 200, giving 0x02 then 0x01. Writing
    // -1 reads back as -1, so the flag word is signed.
    r.setFlagBits(0x2 | 0x100);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_EQ(bytes[200], 0x02);
    EXPECT_EQ(bytes[201], 0x01);
    EXPECT_EQ(r.flagBits(), 0x102);
    r.setFlagBits(-1);
    EXPECT_EQ(r.flagBits(), -1);
}

TEST(CalcRecord, OutputTextRunsToFirstZeroOrWholeField)
{
    // FieldText stops at the first zero byte, or takes the whole array when there is none.
    char field[4] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(FieldText(field), QByteArray("ab"));
    char full[3] = {'x', 'y', 'z'};
    EXPECT_EQ(FieldText(full), QByteArray("xyz"));
}

class DemoFixture : public ::testing::Test {
protected:
    std::shared_ptr<FixtureStagingLibrary> lib = FixtureStagingLibrary::demo();
};

TEST_F(DemoFixture, TheVersionFitsTheSixCharacterVersionItems)
{
    // The derivation writes it into CSVer1st and CSVerLatest, six characters each.
    EXPECT_EQ(lib->version(), "000100");
}

TEST_F(DemoFixture, SchemasAreChosenBySiteAndHistology)
{
    EXPECT_EQ(lib->schemaNumber("C504", "8500"), 1);
    EXPECT_EQ(lib->schemaNumber("C619", "8140"), 2);
    EXPECT_EQ(lib->schemaNumber("C180", "8140"), 3);
    // The site matches but no schema's histology range holds 9999, so the answer is 0.
    EXPECT_EQ(lib->schemaNumber("C504", "9999"), 0);
    EXPECT_EQ(lib->schemaName(1), "Breast (demonstration)");
    EXPECT_EQ(lib->schemaName(42), "");
}

TEST_F(DemoFixture, TablesHoldPatternsRangeCodesNotesAndFootnotes)
{
    EXPECT_EQ(lib->numberOfRows(1, 1), 4);
    EXPECT_EQ(lib->tablePattern(1, 1), "1-1-0");
    EXPECT_EQ(lib->tablePattern(1, 2), "1-1-2");
    EXPECT_EQ(lib->tablePattern(2, 2), "0-1-1");
    QString code;
    EXPECT_EQ(lib->codeString(1, 1, 2, 1, &code), 0);
    EXPECT_EQ(code, "001-988");
    EXPECT_NE(lib->codeString(1, 2, 4, 2, &code), 0); // a cell without a code
    EXPECT_NE(lib->codeString(1, 1, 9, 1, &code), 0); // no such row
    QString desc;
    EXPECT_EQ(lib->descriptionString(1, 1, 2, &desc), 0);
    EXPECT_TRUE(desc.contains('\n'));
    EXPECT_EQ(lib->numberOfNotes(1, 1), 2);
    EXPECT_EQ(lib->numberOfFootnotes(1, 2), 2);
    EXPECT_EQ(lib->tableFootnote(1, 2, 2), "See the registry manual.");
    EXPECT_EQ(lib->tableNote(1, 1, 3), "");
    EXPECT_EQ(lib->numberOfRows(9, 1), 0);
}

TEST_F(DemoFixture, CalculationCasesAreChosenByInputs)
{
    // The site, together with the inputs at offsets 14 and 17, selects a demo case. The loop below
    // then keys cases by CSSSF6 at offset 46: n gives flags 1 << n, so "007" gives 128. An empty
    // record falls back to the default, with flags 1 and no DerivedT code.
    CalcRecord r = EmptyCalcRecord();
    PutInput(r, 4, 5, "C504");
    PutInput(r, 14, 3, "015");
    PutInput(r, 17, 3, "100");
    lib->calculate(r);
    EXPECT_EQ(r.flagBits(), 1);
    EXPECT_EQ(FieldText(r.codes[kDerivedT], 3), QByteArray("10"));
    EXPECT_EQ(FieldText(r.ajccT), QByteArray("T1"));
    EXPECT_TRUE(FieldText(r.message).contains('\n'));

    // One case for each flag bit, keyed by CSSSF6 001..015.
    for (int n = 1; n <= 15; ++n) {
        CalcRecord f = EmptyCalcRecord();
        PutInput(f, 46, 3, QByteArray::number(n).rightJustified(3, '0'));
        lib->calculate(f);
        EXPECT_EQ(f.flagBits(), 1 << n) << n;
    }
    CalcRecord none = EmptyCalcRecord();
    lib->calculate(none);
    EXPECT_EQ(none.flagBits(), 1);
    EXPECT_EQ(FieldText(none.codes[kDerivedT], 3), QByteArray());
}

TEST(FixtureStagingLibrary, RefusesDocumentsThatAreNotFixtures)
{
    EXPECT_THROW(FixtureStagingLibrary::fromJson("not json"), AppError);
    // Well-formed JSON is still refused when a schema's number is 0.
    EXPECT_THROW(FixtureStagingLibrary::fromJson(R"({"schemas":[{"number":0}]})"), AppError);
}

TEST(DlopenStagingLibrary, MissingLibraryRaisesAtTheCall)
{
    // The constructor does not load anything, so the error comes from the first call, not from
    // construction.
    DlopenStagingLibrary lib({"/nonexistent-folder"}, false, "libnothing-here.so");
    try {
        lib.version();
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

TEST(DlopenStagingLibrary, BindsTheExportsByName)
{
    // These expectations follow the test library's fixed answers. calculate copies the 5-byte site
    // into the T text and sets flag byte 0x80; schema 7 reports table + 1 rows; and row 2's code
    // call returns 3.
    DlopenStagingLibrary lib({QStringLiteral(QUENDLE_CSTAGE_TESTLIB_DIR)}, false, "libcstage_test.so");
    EXPECT_EQ(lib.version(), "TESTLIB 1.0");
    CalcRecord r = EmptyCalcRecord();
    PutInput(r, 4, 5, "C504");
    lib.calculate(r);
    EXPECT_EQ(r.flagBits(), 0x80);
    EXPECT_EQ(FieldText(r.ajccT), QByteArray("C504 "));
    EXPECT_EQ(FieldText(r.message), QByteArray("line one\nline two"));

    const int schema = lib.schemaNumber("C504", "8500");
    EXPECT_EQ(schema, 7);
    EXPECT_EQ(lib.numberOfRows(schema, 2), 3);
    EXPECT_EQ(lib.schemaName(schema), "Test schema");
    EXPECT_EQ(lib.tablePattern(schema, 2), "1-1-0");
    QString code;
    EXPECT_EQ(lib.codeString(schema, 2, 1, 1, &code), 0);
    EXPECT_EQ(code, QString(StagingLibrary::kCodeSize, 'X')); // no terminator: cut at the buffer
    // A failing code call still leaves code empty.
    EXPECT_EQ(lib.codeString(schema, 2, 2, 1, &code), 3);
    EXPECT_EQ(code, "");
    // Each note gets a fresh buffer: the shorter second note shows alone.
    EXPECT_EQ(lib.tableNote(schema, 2, 1), "a long first note");
    EXPECT_EQ(lib.tableNote(schema, 2, 2), "short");
    EXPECT_EQ(lib.tableFootnote(schema, 2, 1), "foot");
}
