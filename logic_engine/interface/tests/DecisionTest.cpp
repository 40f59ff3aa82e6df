#include "logic_engine/interface/tests/LinkageFixtures.h"

#include "logic_engine/interface/RowAccess.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

void score(customlogic::Table& t, int row, int sameness, int site = 2, int hist = 2, int lat = 2, int beh = 2,
           int date = 2, int fac = 2)
{
    setCell(t, row, "intSamenessScore", Variant(sameness));
    setCell(t, row, "lngSiteCodeResult", Variant(site));
    setCell(t, row, "lngHistologyCodeResult", Variant(hist));
    setCell(t, row, "lngLateralityCodeResult", Variant(lat));
    setCell(t, row, "lngBehaviourCodeResult", Variant(beh));
    setCell(t, row, "lngDxDateCodeResult", Variant(date));
    setCell(t, row, "lngDxFacilityCodeResult", Variant(fac));
}

} // namespace

class Decision : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prostate: same site and histology → Consolidate; same site otherwise → New; another
        // site → New; grouped site → Review.
        m.data->rules[7] = {ruleRow("S061010", 1, 1, 0, 0, 0, 0, 1), ruleRow("S061020", 1, 2, 0, 0, 0, 0, 0)};
        m.data->rules[0] = {ruleRow("C000010", 2, 0, 0, 0, 0, 0, 0), ruleRow("C000020", 3, 0, 0, 0, 0, 0, 2)};
        ASSERT_TRUE(m.initialize());
        a = abstractRows("C619", "8140", "0", "3", "20200101");
        setCell(a, 0, "strHistologyType", Variant("S"));
    }
    QString decide(bool realData = true) { return m.engine.fnkEvaluateResults("C619", t, a, realData); }

    MemoryEngine m;
    customlogic::Table a;
    customlogic::Table t = tumorRows();
};

TEST_F(Decision, FixedChecksComeFirst)
{
    EXPECT_EQ(decide(), "New:NoTumors");
    for (const char* h : {"8720", "8800", "9175", "9989", "", "abc", "9731"}) {
        setCell(a, 0, "strHistologyValue", Variant(h));
        EXPECT_EQ(decide(), "Review:ExcludedHist") << h;
    }
    setCell(a, 0, "strHistologyValue", Variant("9730"));
    EXPECT_EQ(decide(false), "New:NoRule"); // the rules decide over no tumour rows

    setCell(a, 0, "strHistologyValue", Variant("8140"));
    addTumor(t, 31, 301, "C619", "8140", "0", "3", Variant("20200101"));
    addTumor(t, 32, 302, "C619", "8140", "0", "3", Variant("20200101"));
    score(t, 0, 6);
    score(t, 1, 5);
    m.data->ruleLoads = 0;
    EXPECT_EQ(decide(), "Consolidate:OnlyExact:301:31");
    EXPECT_EQ(cell(t, 0, "strRuleName"), Variant("OnlyExact"));
    EXPECT_EQ(cell(t, 0, "lngDisposition"), Variant(1));
    EXPECT_EQ(m.data->ruleLoads, 0);

    score(t, 1, 6);
    setCell(t, 0, "strRuleName", Variant());
    EXPECT_EQ(decide(), "Review:Multi 6");
    EXPECT_EQ(cell(t, 0, "strRuleName"), Variant());
}

TEST_F(Decision, RulesPerTumour)
{
    struct Tumour {
        const char* site;
        int siteResult;
        int histResult;
    };
    struct Case {
        std::vector<Tumour> tumours;
        const char* expected;
    } cases[] = {
        {{{"C619", 1, 2}, {"C619", 1, 1}}, "Consolidate:S061010:402:42"}, // New and Consolidate
        {{{"C619", 1, 1}, {"C619", 1, 1}}, "Review"},                       // two Consolidates
        {{{"C619", 1, 2}, {"C504", 2, 2}, {"C619", 1, 2}}, "New:S061020"},  // all New: first tumour's rule
        {{{"C180", 2, 1}, {"C619", 1, 1}}, "Consolidate:S061010:402:42"},
    };
    for (const Case& c : cases) {
        t = tumorRows();
        for (size_t i = 0; i < c.tumours.size(); ++i) {
            addTumor(t, 41 + int(i), 401 + int(i), c.tumours[i].site, "8140", "0", "3", Variant("20200101"));
            score(t, int(i), 4, c.tumours[i].siteResult, c.tumours[i].histResult);
        }
        EXPECT_EQ(decide(), c.expected);
    }
    EXPECT_EQ(cell(t, 0, "strRuleName"), Variant("C000010"));
    EXPECT_EQ(cell(t, 0, "lngDisposition"), Variant(0));
}

TEST_F(Decision, GroupedSitesAndTumoursNoRuleFits)
{
    addTumor(t, 51, 501, "C187", "8140", "0", "3", Variant("20200101"));
    score(t, 0, 3, 2, 1);
    // Only the grouped-site rule would apply, and the tumour's site is not grouped with C619:
    // C000010 (another site) decides.
    EXPECT_EQ(decide(), "New:C000010");
    m.data->siteGroups.insert("C619", {"C187"});
    EXPECT_EQ(decide(), "Review");
    EXPECT_EQ(cell(t, 0, "strRuleName"), Variant("C000020"));

    m.data->rules[0] = {ruleRow("C000020", 3, 0, 0, 0, 0, 0, 2)};
    m.data->siteGroups.clear();
    EXPECT_EQ(decide(), "Review");
    EXPECT_EQ(cell(t, 0, "strRuleName"), Variant("None"));
    EXPECT_EQ(cell(t, 0, "lngDisposition"), Variant(2));
}

TEST_F(Decision, KeysBeyond32Bits)
{
    // Rows hold such keys as Doubles: the audit's generated keys, the mapped MedRefID.
    addTumor(t, 0, 0, "C619", "8140", "0", "3", Variant("20200101"));
    setCell(t, 0, "lngTID", Variant(4000000000.0));
    setCell(t, 0, "lngMedRefID", Variant(3000000001.0));
    score(t, 0, 6);
    EXPECT_EQ(decide(), "Consolidate:OnlyExact:3000000001:4000000000");
    score(t, 0, 4, 1, 1);
    EXPECT_EQ(decide(), "Consolidate:S061010:3000000001:4000000000");
    setCell(t, 0, "lngMedRefID", Variant(" 3000000001 "));
    EXPECT_EQ(decide(), "Consolidate:S061010:3000000001:4000000000");
    EXPECT_TRUE(m.notifier.shown().empty());
}

TEST_F(Decision, SiteNotInTheMasterTableOrUnexpectedHistologyType)
{
    addTumor(t, 61, 601, "C619", "8140", "0", "3", Variant("20200101"));
    score(t, 0, 4, 1, 1);
    EXPECT_EQ(m.engine.fnkEvaluateResults("C999", t, a, true), "Error:FindRuleSet");
    setCell(a, 0, "strHistologyType", Variant("H"));
    m.notifier.clear();
    EXPECT_EQ(decide(), "");
    EXPECT_TRUE(m.notifier.shown().empty());
}

TEST_F(Decision, SiteRulesBeforeGeneralRulesAndFailedLoadsLeaveEmptyPlaces)
{
    ASSERT_TRUE(m.engine.LoadSiteRules("C619"));
    ASSERT_EQ(m.engine.rules().size(), 4u);
    EXPECT_EQ(m.engine.rules()[0].strRuleName, "S061010");
    EXPECT_EQ(m.engine.rules()[2].strRuleName, "C000010");

    LinkageRuleRow broken = ruleRow("S061005", 1, 0, 0, 0, 0, 0, 1);
    broken.lngDisposition.reset();
    m.data->rules[7].insert(m.data->rules[7].begin() + 1, broken);
    m.notifier.clear();
    ASSERT_TRUE(m.engine.LoadSiteRules("C619"));
    EXPECT_EQ(m.notifier.shown().size(), 1u);
    EXPECT_FALSE(m.engine.rules()[1].loaded);
    EXPECT_FALSE(m.engine.rules()[2].loaded); // rows after the failure are missing too
    EXPECT_TRUE(m.engine.rules()[3].loaded);  // the general rules still load
    addTumor(t, 71, 701, "C619", "8140", "0", "3", Variant("20200101"));
    score(t, 0, 4, 1, 1);
    EXPECT_EQ(decide(), "Consolidate:S061010:701:71");
}

TEST_F(Decision, CustomLogicSetsDecideInSequence)
{
    // The rule names custom logic set 5: routine A answers 0, B answers 1.
    m.data->rules[7] = {ruleRow("S061030", 1, 0, 0, 0, 0, 0, 5)};
    m.data->sets[5] = {"A", "B"};
    std::vector<Variant> seenByB;
    m.host->define("A", [](std::vector<customlogic::Value>&) { return Variant(0); });
    m.host->define("B", [&](std::vector<customlogic::Value>& args) {
        seenByB.push_back(std::get<Variant>(args[0]));
        auto& tumours = std::get<customlogic::Table>(args[3]);
        tumours.set(tumours.current, "strNote", Variant("seen"));
        return Variant(1);
    });
    addTumor(t, 81, 801, "C619", "8140", "0", "3", Variant("20200101"));
    score(t, 0, 4, 1, 1);
    EXPECT_EQ(decide(), "Consolidate:S061030:801:81");
    ASSERT_EQ(seenByB.size(), 1u);
    EXPECT_EQ(vb::clng(seenByB[0]), 0);
    EXPECT_EQ(cell(t, 0, "strNote"), Variant("seen")); // what the routine wrote is kept
    EXPECT_EQ(cell(t, 0, "lngDisposition"), Variant(1));

    // A set without routines: its message and Review for the tumour.
    m.data->sets[5].clear();
    m.notifier.clear();
    EXPECT_EQ(decide(), "Review");
    EXPECT_EQ(m.notifier.texts(), std::vector<QString>{"No Custom Logic Routines found for 5"});
    EXPECT_EQ(cell(t, 0, "lngDisposition"), Variant(2));

    // A routine answering 7 counts as Review; a failing routine is shown once, answers 2, and
    // the routines after it do not run.
    m.data->sets[5] = {"Seven"};
    m.host->define("Seven", [](std::vector<customlogic::Value>&) { return Variant(7); });
    t.current = 0;
    EXPECT_EQ(m.engine.RunCustomLogicSet(5, "S061030", a, t, 2), 7);
    EXPECT_EQ(decide(), "Review");
    m.data->sets[5] = {"Boom", "B"};
    m.host->define("Boom", [](std::vector<customlogic::Value>&) -> Variant {
        throw AppError(440, "Custom logic", "The routine Boom failed: boom");
    });
    m.notifier.clear();
    seenByB.clear();
    t.current = 0;
    EXPECT_EQ(m.engine.RunCustomLogicSet(5, "S061030", a, t, 2), 2);
    EXPECT_EQ(m.notifier.texts(), std::vector<QString>{"The routine Boom failed: boom"});
    EXPECT_TRUE(seenByB.empty());
    // A routine whose answer is no number fails the set as well.
    m.data->sets[5] = {"Text"};
    m.host->define("Text", [](std::vector<customlogic::Value>&) { return Variant("maybe"); });
    EXPECT_EQ(m.engine.RunCustomLogicSet(5, "S061030", a, t, 2), 2);
}
