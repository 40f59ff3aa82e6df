/*
 * Checks the two case outline loaders against fixture cases by rendering each outline as indented
 * text and comparing it with an exact expected string. LoadCaseOutline is called with a patient ID
 * and mode 0, or an abstract ID and another mode, and may take a callback that is counted per
 * yield. Refused loads must return 9, show an exact prompt and leave an already loaded tree at its
 * old size. LoadCaseStructure is expected to give every node directly under the root, report the
 * tumour count and give a repeated project name a suffixed key.
 */
#include "main/case_editor/CaseTrees.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class CaseTreesTest : public testkit::CaseEditorDb {
protected:
    // Gives one line per node in node order, indented two spaces per ancestor, as key|text|image.
    // Depth is found by following parent links until a negative parent, so a node whose parent is
    // below zero sits at depth 0.
    static QString lines(const CaseOutline& tree)
    {
        QString out;
        for (const auto& n : tree.nodes()) {
            int depth = 0;
            for (int p = n.parent; p >= 0; p = tree.node(p).parent)
                ++depth;
            out += QString(depth * 2, ' ') + n.key + "|" + n.text + "|" + n.image + "\n";
        }
        return out;
    }
};

TEST_P(CaseTreesTest, CaseSearchTreeOfACase)
{
    makeCase();
    conn().execute("UPDATE ABSTRACTS SET Status1 = 97 WHERE AbsRefID = 7002");
    // Fills race and vital status so that the patient line shows them after the labels.
    conn().execute("UPDATE PATIENTS SET Race1 = '01', VitalStatus = '1' WHERE PatientID = 55");
    CaseOutline tree;
    int yields = 0;
    // The callback only counts calls; the load itself must still return 0.
    ASSERT_EQ(LoadCaseOutline(*factory, 55, 0, tree, [&] { ++yields; }), 0);
    EXPECT_EQ(lines(tree).toStdString(),
              "Pat|55 - DOE,JANE,Q - RACE: 01, Hispanic: , Vital: 1, Cause of Death: , Last Contact: |Open\n"
              "  |{CANCER3}|Letter\n"
              "  |{SEVEN}|Letter\n"
              "  Tumor01|TumSeq: 01 - PSite C500, MedRefID = 501, Histology ICDO2: / ICDO3: /, DxDate: 20200315, "
              "DxCounty: , AgeDx: 061, Marital: |Open\n"
              "    |{CANCER3}|Letter\n"
              "    |H: 42 - Abst. ID: 7001, TumSeq: 01 - PSite C501, DxDate: , DxCounty: , Vital: |Letter\n"
              "    |H: 42 - Abst. ID: 7003, TumSeq: 01 - PSite C501, DxDate: , DxCounty: , Vital: |Letter\n"
              "  Tumor02|TumSeq: 02 - PSite C500, MedRefID = 502, Histology ICDO2: / ICDO3: /, DxDate: 20010601, "
              "DxCounty: , AgeDx: 061, Marital: |Open\n"
              "    |H:  - Abst. ID: 7002, TumSeq: 02 - PSite C501, DxDate: , DxCounty: , Vital: |Letter\n");
    EXPECT_EQ(yields, 5); // the patient, its projects, each tumour, the end
    // Only the root is expected to be expanded; node 1, the first project line, stays collapsed.
    EXPECT_TRUE(tree.node(0).expanded);
    EXPECT_FALSE(tree.node(1).expanded);
}

TEST_P(CaseTreesTest, CaseSearchTreeOfAnAbstract)
{
    makeCase();
    CaseOutline tree;
    // Loaded by abstract ID, the tree's root is keyed "Tumor" and the medical line is its single
    // child.
    ASSERT_EQ(LoadCaseOutline(*factory, 7002, 98, tree), 0);
    EXPECT_EQ(lines(tree).toStdString(),
              "Tumor|7002 - DOE,JANE - RACE: , Hispanic: , Vital: , Cause of Death: , Last Contact: |Open\n"
              "  Medical|H: , TumSeq: 02 - PSite: C501, Histology ICDO2: / ICDO3: /, DxDate: , DxCounty: , AgeDx: , "
              "Marital: |Letter\n");
    ASSERT_EQ(LoadCaseOutline(*factory, 7001, 1, tree), 0);
    // Projects of both types, by number, before the medical line.
    EXPECT_EQ(tree.node(1).text, "{NONAN}");
    EXPECT_EQ(tree.node(2).text, "{SEVEN}");
    EXPECT_EQ(tree.node(3).key, "Medical");
}

TEST_P(CaseTreesTest, CaseSearchRefusalsLeaveTheTree)
{
    makeCase();
    addPatient(70, "ONLY", "PENDING");
    addTumor(701, 70, "01");
    addAbstract(7010, 70, 701, "01", 99);
    CaseOutline tree;
    ASSERT_EQ(LoadCaseOutline(*factory, 55, 0, tree), 0);
    // Every refused load below must leave the tree at this size.
    const int size = tree.size();
    struct Case {
        std::int64_t id;
        std::int64_t mode;
        const char* text;
    } cases[] = {
        {0, 0, "Case number 0 not found."},
        {0, 5, "Case number 0 not found."},
        {71, 0, "Case number 71 not found."},
        {70, 0, "No abstract found for case number 70\nDatabase case structure error."},
        {9999, 99, "No abstract found for abstract ID 9999."},
    };
    for (const auto& k : cases) {
        // Each case must return 9 and show exactly its own message, so a zero ID fails the same
        // way in both modes.
        EXPECT_EQ(LoadCaseOutline(*factory, k.id, k.mode, tree), 9);
        EXPECT_EQ(prompts->lastMessage().text(), k.text);
        EXPECT_EQ(tree.size(), size);
    }
}

TEST_P(CaseTreesTest, RestructuringTreeIsFlat)
{
    makeCase();
    // A Null sequence number: in the expected tree this tumour comes first and is shown as "00".
    addTumor(503, 55, QVariant(QMetaType(QMetaType::QString)), "20200101", {3});
    addAbstract(7006, 55, 503, QVariant(QMetaType(QMetaType::QString)), 103, 8);
    // A blank sequence number. Only A7007 is expected under the new tumour; A7006 does not appear
    // anywhere in the tree.
    addAbstract(7007, 55, 503, "  ", 103, 0);
    CaseOutline tree;
    int tumors = 0;
    // The optional out-parameter receives the patient's tumour count, 3 with the tumour just
    // added.
    ASSERT_EQ(LoadCaseStructure(*factory, 55, tree, &tumors), 0);
    EXPECT_EQ(tumors, 3);
    EXPECT_EQ(lines(tree).toStdString(),
              "root|55 - DOE, JANE|\n"
              "  CANCER3|{CANCER3}|new\n"
              "  SEVEN|{SEVEN}|new\n"
              "  |00-PSite:C500, DxDate:20200101, M:503|open\n"
              "  |{CANCER3}|new\n"
              "  A7007|7007,H42|check\n"
              "  |01-PSite:C500, DxDate:20200315, M:501|open\n"
              "  |{CANCER3}|new\n"
              "  A7001|7001,H42|check\n"
              "  A7003|7003,H42|duplicate\n"
              "  |02-PSite:C500, DxDate:20010601, M:502|open\n"
              "  A7002|7002,H|check\n");
    // Two projects of one name no longer stop the tree.
    conn().execute("UPDATE PROJECTS SET ProjectName = 'CANCER3' WHERE ProjectID = 1");
    conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority) VALUES (1, 'CANCER3', 1, 3)");
    conn().execute("UPDATE PATIENTS SET Project1 = -1 WHERE PatientID = 55");
    ASSERT_EQ(LoadCaseStructure(*factory, 55, tree), 0);
    // The second project named CANCER3 gets the key "CANCER3#2", and the load still returns 0.
    EXPECT_EQ(tree.node(2).key, "CANCER3#2");
}

TEST_P(CaseTreesTest, RestructuringTreeWithoutFiledAbstracts)
{
    addPatient(70, "ONLY", "PENDING");
    addTumor(701, 70, "01");
    addAbstract(7010, 70, 701, "01", 99);
    CaseOutline tree;
    // With no filed abstract the load still returns 0 but shows a structure error, and only two
    // nodes are left.
    EXPECT_EQ(LoadCaseStructure(*factory, 70, tree), 0);
    EXPECT_EQ(prompts->lastMessage().text(),
              "No abstract found for case number 70\nDatabase case structure error in 70.");
    EXPECT_EQ(tree.size(), 2);
    // Patient 0 is refused with 9 and the two-node tree is kept.
    EXPECT_EQ(LoadCaseStructure(*factory, 0, tree), 9);
    EXPECT_EQ(tree.size(), 2);
}

QUENDLE_DB_TEST(CaseTreesTest);

} // namespace
