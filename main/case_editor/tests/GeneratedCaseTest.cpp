// Cases written from generated records over the delivered layout, opened in the case editor.
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/GeneratedCase.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/DeliveredLayout.h"

using namespace quendle;
using namespace quendle::case_editor;

namespace {

// Builds a registry database from the delivered layout and writes one generated case, patient 1,
// with three tumours and five abstracts, so that the case editor can open it.
class GeneratedCaseTest : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        layout = std::make_shared<dataobjects::NAACCRInfo>(testsupport::deliveredLayout());
        dataobjects::createCaseTables(conn(), *layout);
        factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
        dataobjects::testkit::GeneratorOptions options;
        options.patients = 8;
        options.fillAllFields = true;
        const auto file = dataobjects::testkit::generateRecordFile(*layout, options);
        dataobjects::testkit::GeneratedCase shape;
        shape.patientId = 1;
        shape.tumors = 3;
        shape.abstracts = 5;
        shape.numberTumors = true;
        // Abstract k uses record 3 + k and belongs to tumour 1 + (k − 1) mod 3. For k = 1 to 5
        // that gives tumours 1, 2, 3, 1 and 2, so tumour 3 holds only abstract 3 and tumour 2
        // holds abstracts 2 and 5.
        shape.abstractRecord = [](int k) { return 3 + k; };
        shape.abstractTumor = [](int k) { return 1 + (k - 1) % 3; };
        dataobjects::testkit::writeGeneratedCase(conn(), *factory, *layout, file, shape);
        // Ties every abstract to patient 1 with Status1 103 and Status2 0, and copies the sequence
        // number from the abstract's tumour row in MEDICALSUM.
        conn().execute("UPDATE ABSTRACTS SET PatientID = 1, Status1 = 103, Status2 = 0, SeqNumCentr = "
                       "(SELECT m.SeqNumCentr FROM MEDICALSUM m WHERE m.MedRefID = ABSTRACTS.MedRefID)");
        // Tumour 3 and its abstracts have no sequence number; abstract 5 waits for consolidation.
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = NULL WHERE MedRefID = 3");
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = NULL WHERE MedRefID = 3");
        conn().execute("UPDATE ABSTRACTS SET Status2 = 8 WHERE AbsRefID = 5");
        useAsMain();
        core::resetGridState();
        resetCaseEditorState();
        signOn("AB");
        skipWaits();
        scriptPrompts();
    }
    // Drops the factory, which was built on the shared connection, before the base teardown runs.
    void TearDown() override
    {
        core::resetGridState();
        resetCaseEditorState();
        factory.reset();
        RegistryTest::TearDown();
    }
    // Collects the part of each node's text before the first comma, for nodes with the given tag,
    // in outline order.
    QStringList nodeTexts(const CaseController& c, int tag)
    {
        QStringList out;
        for (const auto& n : c.outline().nodes()) {
            if (n.tag == tag)
                out << n.text.section(',', 0, 0);
        }
        return out;
    }

    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    std::shared_ptr<dataobjects::RecordObjectFactory> factory;
};

TEST_P(GeneratedCaseTest, OpensWithItsTumoursAndAbstracts)
{
    // Runs once with unconsolidated abstracts hidden and once with them shown. The setting is
    // global core state, so each pass sets it before building the controller.
    for (bool unconsolidated : {false, true}) {
        SCOPED_TRACE(unconsolidated);
        core::coreState().gblnViewUnconsolidatedAbstracts = unconsolidated;
        CaseController c(layout, factory, &conn());
        caseEditorState().glngCaseToLoad = 1;
        // If the load fails, the last prompt's text is printed with the failure.
        ASSERT_TRUE(c.loadCase()) << (prompts->messages().empty() ? "" : prompts->lastMessage().text().toStdString());
        // Tumours by number, the one without first (Null sorts low) and shown as "00".
        const QStringList tumors = nodeTexts(c, OutlineTag::Tumor);
        ASSERT_EQ(tumors.size(), 3);
        EXPECT_TRUE(tumors[0].startsWith("00-PSite: "));
        EXPECT_TRUE(tumors[1].startsWith("01-PSite: "));
        EXPECT_TRUE(tumors[2].startsWith("02-PSite: "));
        const QStringList abstracts = nodeTexts(c, OutlineTag::Abstract);
        // Abstract 5, the one with Status2 = 8, is expected only when unconsolidated abstracts are
        // shown.
        EXPECT_EQ(abstracts.contains("5"), unconsolidated);
        EXPECT_EQ(abstracts.size(), unconsolidated ? 5 : 4);
        // The tumour without a sequence number has the key "T" and, as set up, holds only abstract
        // 3.
        const int third = c.outline().indexOfKey("T");
        ASSERT_GE(third, 0);
        EXPECT_EQ(c.outline().children(third).size(), 1u);
        // Tumour 02 holds abstracts 2 and 5, so it has a second child only when abstract 5 is
        // shown.
        EXPECT_EQ(c.outline().children(c.outline().indexOfKey("T02")).size(), unconsolidated ? 2u : 1u);
        // Every grid kind filled from the generated values.
        for (int slot = 1; slot <= 3; ++slot) {
            const auto& g = c.grid(slot);
            int filled = 0;
            for (int r = 1; r < g.rows(); ++r)
                filled += g.text(r, 1).trimmed().isEmpty() ? 0 : 1;
            EXPECT_GT(filled, 5) << slot;
        }
        // The first tumour's first abstract: both without a number.
        EXPECT_EQ(c.slotKey(2), "");
        EXPECT_EQ(c.slotKey(3), "3");
        EXPECT_TRUE(prompts->messages().empty());
    }
}

QUENDLE_DB_TEST(GeneratedCaseTest);

} // namespace
