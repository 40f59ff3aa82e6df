#include "logic_engine/interface/tests/LinkageFixtures.h"

#include "logic_engine/interface/RowAccess.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

class Comparison : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.initialize()); }
    MemoryEngine m;
};

TEST_F(Comparison, MasterCodesByEquivalencyGroupAndMasterTable)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    m.data->addEquivalency("Site", "C180", "C187", "ColonParts");
    const Case cases[] = {
        {"C504", "C508", "Group C50"},         // one group entry, no equivalency row
        {"C180", "C187", "ColonParts"},        // the pair's own row wins over the shared group
        {"C504", "C50", "Group C50"},          // a code against its own group entry
        {"C999", "C999", "Exact"},             // identical codes need no look-up
        {"C999", "C504", "Error"},             // incoming code unknown
        {"C504", "C999", "Error"},
        {"", "C504", "No"},
        {"C504", "C619", "No"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.engine.CompareMasterCodes("Site", Master::Sites, c.a, c.b), c.expected) << c.a << " " << c.b;
    // Only the incoming code and the group have a row: found before the shared group.
    m.data->equivalencies.clear();
    m.data->addEquivalency("Site", "C504", "C50", "ToGroup");
    EXPECT_EQ(m.engine.CompareMasterCodes("Site", Master::Sites, "C504", "C508"), "ToGroup");
}

TEST_F(Comparison, HistologyEquivalency)
{
    m.data->addEquivalency("Histology", "8500", "8520", "DuctLobular");
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {{"8140", "8144", "First3"}, {"8000", "8520", "1-800"}, {"8000", "8001", "First3"},
                 {"8520", "8500", "DuctLobular"}, {"8140", "8520", "No"}, {"8140", "8140", "Exact"}};
    for (const auto& c : cases)
        EXPECT_EQ(m.engine.HistologyEquivalency(c.a, c.b), c.expected) << c.a << " " << c.b;

    int cached = -1;
    EXPECT_EQ(m.engine.CompareHistologies("", "8140", cached), "Error");
    cached = -1;
    EXPECT_EQ(m.engine.CompareHistologies("8888", "8888", cached), "Error"); // master check first
    cached = -1;
    EXPECT_EQ(m.engine.CompareHistologies("8000", "8140", cached), "1-800");
    EXPECT_EQ(cached, 0); // the first entry of the table
}

TEST_F(Comparison, WholeRecordShortcutLeavesItemColumnsUnset)
{
    auto a = abstractRows("C504", "8500", "1", "3", "20200115");
    auto t = tumorRows();
    addTumor(t, 11, 101, "C504", "8500", "1", "3", Variant("20200410"));
    addTumor(t, 12, 102, "C504", "8500", "1", "3", Variant("20191015"));
    addTumor(t, 13, 103, "C504", "8500", "2", "3", Variant("20200410")); // laterality differs
    auto f = facilityRows({{101, "F1"}, {102, "F3"}, {103, "F1"}});
    ASSERT_TRUE(m.engine.fnkCalculateEquivalency(a, t, true, f));
    for (int r : {0, 1}) {
        EXPECT_EQ(cell(t, r, "intSamenessScore"), Variant(6));
        EXPECT_EQ(cell(t, r, "lngDisposition"), Variant(1));
        EXPECT_EQ(cell(t, r, "strHistologyActualResult"), Variant());
    }
    // Item by item: five of six match; a 6 reached this way leaves lngDisposition alone.
    EXPECT_EQ(cell(t, 2, "intSamenessScore"), Variant(5));
    EXPECT_EQ(cell(t, 2, "lngDisposition"), Variant());
    EXPECT_EQ(cell(t, 2, "strLateralityActualResult"), Variant("No"));
    EXPECT_EQ(cell(t, 2, "lngLateralityCodeResult"), Variant(2));
    EXPECT_EQ(cell(t, 2, "strHistologyActualResult"), Variant("Exact"));
    EXPECT_EQ(cell(t, 2, "strDxDateActualResult"), Variant("WithinSpread"));
    EXPECT_EQ(cell(t, 2, "strDxFacilityValue"), Variant("F1"));
    EXPECT_EQ(cell(a, 0, "strHistologyType"), Variant("S"));
}

TEST_F(Comparison, DiagnosisDates)
{
    m.engine.setDxDateSpread(12);
    struct Case {
        Variant abstractDate;
        Variant tumorDate;
        const char* result;
        int code;
    } cases[] = {
        {Variant("20200599"), Variant("20200610"), "WithinSpread", 1}, // day 99 becomes the 15th
        {Variant("20209915"), Variant("20200610"), "9999", 2},
        {Variant("20200610"), Variant("20209910"), "9999", 2},
        {Variant("20200610"), Variant::null(), "9999", 2},
        {Variant("20200610"), Variant(""), "9999", 2},
        {Variant(""), Variant(""), "Exact", 1},
        {Variant("20200301"), Variant("20190115"), "-14 months", 2},
        {Variant("20200301"), Variant("20210315"), "12 months", 1},
        {Variant("20200231"), Variant("20200301"), "9999", 2},
        {Variant("99999999"), Variant("20200301"), "9999", 2},
    };
    for (const auto& c : cases) {
        auto a = abstractRows("C619", "8140", "0", "3", vb::textOf(c.abstractDate));
        if (c.abstractDate.isNull())
            setCell(a, 0, "strdxdateValue", Variant::null());
        auto t = tumorRows();
        addTumor(t, 1, 1, "C619", "8144", "0", "3", c.tumorDate);
        auto f = facilityRows({});
        ASSERT_TRUE(m.engine.fnkCalculateEquivalency(a, t, true, f));
        const QString expected = QString(c.result) == "12 months" ? "WithinSpread" : c.result;
        EXPECT_EQ(cell(t, 0, "strDxDateActualResult"), Variant(expected)) << c.abstractDate.debugText().toStdString()
                                                                        << " " << c.tumorDate.debugText().toStdString();
        EXPECT_EQ(cell(t, 0, "lngDxDateCodeResult"), Variant(c.code));
    }
}

TEST_F(Comparison, FacilityOfAnyAbstractOfTheTumour)
{
    auto a = abstractRows("C619", "8140", "0", "3", "20200101", "F2");
    auto t = tumorRows();
    addTumor(t, 1, 101, "C619", "8140", "0", "3", Variant("20100101"));
    addTumor(t, 2, 102, "C619", "8140", "0", "3", Variant("20100101"));
    addTumor(t, 3, 103, "C619", "8140", "0", "3", Variant("20100101"));
    auto f = facilityRows({{101, "F3"}, {101, "F1"}, {102, "F3"}, {102, "F3"}});
    ASSERT_TRUE(m.engine.fnkCalculateEquivalency(a, t, true, f));
    EXPECT_EQ(cell(t, 0, "strDxFacilityActualResult"), Variant("Group SYS"));
    EXPECT_EQ(cell(t, 0, "lngDxFacilityCodeResult"), Variant(1));
    EXPECT_EQ(cell(t, 0, "strDxFacilityValue"), Variant("F1"));
    EXPECT_EQ(cell(t, 1, "strDxFacilityActualResult"), Variant("No"));
    EXPECT_EQ(cell(t, 1, "strDxFacilityValue"), Variant("000000"));
    EXPECT_EQ(cell(t, 1, "lngDxFacilityCodeResult"), Variant(2));
    EXPECT_EQ(cell(t, 2, "strDxFacilityActualResult"), Variant()); // no abstracts: untouched
    EXPECT_EQ(cell(t, 2, "intSamenessScore"), Variant(4));
}

TEST_F(Comparison, AFailureEndsTheComparisonAndIsReported)
{
    auto a = abstractRows("C619", "8140", "0", "3", "20200101");
    auto t = tumorRows();
    addTumor(t, 1, 101, "C619", "8140", "0", "3", Variant("20100101"));
    addTumor(t, 2, 102, "C619", "8140", "0", "3", Variant("20100101"));
    setCell(t, 0, "lngMedRefID", Variant::null());
    auto f = facilityRows({});
    m.notifier.clear();
    EXPECT_FALSE(m.engine.fnkCalculateEquivalency(a, t, true, f));
    ASSERT_EQ(m.notifier.shown().size(), 2u);
    EXPECT_EQ(m.notifier.shown()[0].title, "FennickHelp - help button is general");
    EXPECT_TRUE(m.notifier.shown()[1].text.startsWith("fnkCalculateEquivalency\r\n"));
    EXPECT_EQ(cell(t, 1, "intSamenessScore"), Variant()); // not reached
}

TEST_F(Comparison, AnEmptyMasterTableAnswersErrorForDifferentCodes)
{
    MemoryEngine e;
    e.data->masters[Master::Lateralities].clear();
    ASSERT_TRUE(e.initialize());
    EXPECT_EQ(e.notifier.texts().back(), "No data in master table tblLateralities");
    e.notifier.clear();
    EXPECT_EQ(e.engine.CompareMasterCodes("Laterality", Master::Lateralities, "1", "2"), "Error");
    EXPECT_EQ(e.notifier.shown().size(), 2u); // each failed look-up is reported
    EXPECT_EQ(e.engine.CompareMasterCodes("Laterality", Master::Lateralities, "1", "1"), "Exact");
    EXPECT_EQ(e.engine.CompareMasterCodes("Laterality", Master::Lateralities, "", "1"), "No");
}
