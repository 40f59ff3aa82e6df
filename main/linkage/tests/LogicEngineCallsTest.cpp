#include "main/linkage/tests/LinkageRunFixture.h"

namespace quendle::linkage {
namespace {

using EngineCalls = testing::LinkageRunDb;

// The linkage call hands the objects back with the display flags the caller had, whether the
// engine answered or the call failed (mixed flags, so that a mix-up of objects shows).
TEST_P(EngineCalls, LinkageGivesTheDisplayFlagsBackOnEveryReturn)
{
    makeCase();
    auto a = incoming();
    auto patient = factory().GetPatient(55);
    auto tumors = factory().GetTumors(-1, 55);
    auto caseAbstracts = factory().GetAbstracts(-1, 55, -1);
    for (bool fails : {false, true}) {
        script->throwOnLink = fails;
        a->SetDisplayValues(true);
        tumors->SetDisplayValues(false);
        caseAbstracts->SetDisplayValues(true);
        patient->SetDisplayValues(false);
        QString disposition = "kept", rule = "kept:";
        std::int64_t medRefId = 12, auditId = 34;
        RunTumorLinkage(*a, *patient, *tumors, *caseAbstracts, disposition, rule, medRefId, auditId);
        EXPECT_EQ(disposition, fails ? "Review" : "New") << fails;
        EXPECT_EQ(rule, fails ? "kept:" : "Rule 1:") << fails;
        EXPECT_TRUE(a->DisplayValues()) << fails;
        EXPECT_FALSE(tumors->DisplayValues()) << fails;
        EXPECT_TRUE(caseAbstracts->DisplayValues()) << fails;
        EXPECT_FALSE(patient->DisplayValues()) << fails;
    }
    EXPECT_EQ(script->linkCalls, 2);
}

QUENDLE_DB_TEST(EngineCalls);

} // namespace
} // namespace quendle::linkage
