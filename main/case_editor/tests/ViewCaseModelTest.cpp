/*
 * Unit tests of ViewCaseSlots with no database: parsing the case number box, building grid
 * captions, refusing outline nodes already on show, refusing or allowing a comparison, and
 * choosing which text window a selected grid opens. caseLoaded("300", "01", "22") seeds the slots,
 * and single fields are then set by hand to make each case. Refusals go to a ScriptedPrompter so
 * that their text and title can be checked.
 */
#include "main/case_editor/frmViewCaseModel.h"
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace quendle::case_editor {
namespace {

TEST(ViewCaseSlots, CaseNumberBox)
{
    EXPECT_FALSE(ViewCaseSlots::CaseNumber(""));
    EXPECT_FALSE(ViewCaseSlots::CaseNumber("0"));
    // 2147483648 is one past the int maximum, so it is refused while 2147483647 is taken; leading
    // zeros are dropped.
    EXPECT_FALSE(ViewCaseSlots::CaseNumber("2147483648"));
    EXPECT_FALSE(ViewCaseSlots::CaseNumber("9999999999"));
    EXPECT_EQ(ViewCaseSlots::CaseNumber("2147483647"), 2147483647);
    EXPECT_EQ(ViewCaseSlots::CaseNumber("0012"), 12);
}

TEST(ViewCaseSlots, Captions)
{
    EXPECT_EQ(ViewCaseSlots::PatientCaption(2), "G2-Patient Summary");
    // The sequence is trimmed, so " 02 " shows as 02.
    EXPECT_EQ(ViewCaseSlots::TumorCaption(1, " 02 "), "G1-Tumor Summary, TumSeq:02");
    // With no hospital number the caption stops at "H:"; a false last argument drops the comma
    // after the abstract number.
    EXPECT_EQ(ViewCaseSlots::AbstractCaption(3, "88", std::nullopt, "00", true), "G3-Abs#: 88 H:");
    EXPECT_EQ(ViewCaseSlots::AbstractCaption(3, "88", 1234, "00", true), "G3-Abs#: 88, H:1234, TumSeq:00");
    EXPECT_EQ(ViewCaseSlots::AbstractCaption(2, "88", 1234, "00", false), "G2-Abs#: 88 H:1234, TumSeq:00");
}

TEST(ViewCaseSlots, OutlineRefusesRecordsAlreadyShown)
{
    ViewCaseSlots s;
    s.caseLoaded("300", "01", "22");
    s.gstrViewGridType[3] = "M";
    s.gstrViewGridKey[3] = "02";
    struct Case {
        int tag;
        const char* node;
        std::optional<QString> refusal;
    };
    // Tags are 0 patient, 1 tumour, 2 abstract and -1 anything else. A tumour node is matched by
    // the sequence before the dash, with spaces ignored, and an abstract node by the key before
    // the comma.
    for (const Case& k : {Case{0, "SMITH", QString("Patient Summary is already displayed in Grid 1.")},
                          Case{1, " 01-C509 ", QString("Tumor Summary is already displayed in Grid 2.")},
                          Case{1, "02-C619", QString("Tumor Summary is already displayed in Grid 3.")},
                          Case{1, "03-C619", std::nullopt}, Case{2, "22, H:1234", std::nullopt},
                          Case{-1, "Project", std::nullopt}})
        EXPECT_EQ(s.alreadyShown(k.tag, k.node), k.refusal) << k.node;
    s.gstrViewGridType[2] = "A";
    s.gstrViewGridKey[2] = "22";
    // Once grid 2 holds abstract 22, the same abstract node is refused.
    EXPECT_EQ(s.alreadyShown(2, "22, H:1234"), QString("Hospital Abstract is already displayed in Grid 2."));
    EXPECT_EQ(ViewCaseSlots::TargetGrid({true, false, true}), 3);
    EXPECT_EQ(ViewCaseSlots::TargetGrid({false, false, false}), 0);
}

TEST(ViewCaseSlots, CompareRefusals)
{
    ViewCaseSlots s;
    s.caseLoaded("300", "01", "22");
    ui::ScriptedPrompter p;
    EXPECT_FALSE(s.compareAllowed({true, false, false}, p));
    EXPECT_EQ(p.lastMessage().text(), "Please highlight a grid for comparison first.");
    s.giViewSelectedGrid = 1;
    // With a grid selected but no partner chosen, the refusal comes in a box titled " Compare".
    EXPECT_FALSE(s.compareAllowed({false, false, false}, p));
    EXPECT_EQ(p.lastMessage().title(), " Compare");
    EXPECT_FALSE(s.compareAllowed({false, true, false}, p)); // patient against tumour
    EXPECT_EQ(p.lastMessage().text(), "Comparison between Patient Summary and Tumor Summary is prohibited.  Comparison Denied.");
    EXPECT_FALSE(s.compareAllowed({true, false, false}, p)); // the grid itself
    const auto shown = p.messages().size();
    // A patient grid may be compared with an abstract; the call is silent and records grid 3 as
    // the partner.
    EXPECT_TRUE(s.compareAllowed({false, false, true}, p)); // patient against abstract
    EXPECT_EQ(p.messages().size(), shown);
    EXPECT_EQ(s.giViewPartnerGrid, 3);
}

TEST(ViewCaseSlots, TextOpensByKind)
{
    ViewCaseSlots s;
    s.caseLoaded("300", "01", "22");
    // Nothing is selected right after caseLoaded, so no text window opens; grid 2 opens notes and
    // grid 3 opens text.
    EXPECT_EQ(s.textWindow(), ViewCaseSlots::TextWindow::None);
    s.giViewSelectedGrid = 2;
    EXPECT_EQ(s.textWindow(), ViewCaseSlots::TextWindow::Notes);
    s.giViewSelectedGrid = 3;
    EXPECT_EQ(s.textWindow(), ViewCaseSlots::TextWindow::Text);
}

} // namespace
} // namespace quendle::case_editor
