/*
 * Tests how CaseController loads a case: the outline of patient, projects, tumours and abstracts,
 * and three grids with slot 1 for the patient, slot 2 for a tumour summary and slot 3 for an
 * abstract, with their labels, values and record texts. It also tests the case locks taken and
 * released as the user moves between cases, loads that are refused and the messages they show, and
 * the loaders of remarks for the update and view windows. The last test checks that the Update
 * Case, View Case and re-key windows and the case search outline name the same projects. makeCase
 * builds case 55 (DOE, JANE); other tests add their own patients, tumours and abstracts. Results
 * are read from the controller, caseEditorState(), the database and the fixture's `prompts`
 * recorder.
 */
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/CaseTrees.h"
#include "main/case_editor/frmReKey.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/frmViewCase.h"
#include "main/case_editor/frmViewCaseModel.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/ActionGuard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <optional>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class CaseLoadTest : public testkit::CaseEditorDb {};

// The texts of the outline's nodes, one per line, indented by depth.
QString outlineText(const CaseOutline& outline)
{
    QString out;
    for (const auto& n : outline.nodes()) {
        int depth = 0;
        // Depth is counted by following parent indices until one is negative; T01PROJECT3 has T01
        // and then the root above it, so it gets depth 2 and four spaces.
        for (int p = n.parent; p >= 0; p = outline.node(p).parent)
            ++depth;
        // Each node prints as key|text|image|tag; in the expected outline the tag is 0 for the
        // root, -1 for a project, 1 for a tumour and 2 for an abstract.
        out += QString(depth * 2, ' ') + n.key + "|" + n.text + "|" + n.image + "|" + QString::number(n.tag) + "\n";
    }
    return out;
}

// Every project from 1 to 20 names a node; only analytic projects are named.
TEST_P(CaseLoadTest, LoadsTheOutlineAndTheThreeGrids)
{
    makeCase();
    auto c = controller();
    c->enterCaseNumber("55");
    ASSERT_TRUE(c->hasCase()) << prompts->messages().size();
    EXPECT_EQ(outlineText(c->outline()).toStdString(),
              "root|55 - DOE, JANE||0\n"
              "  PROJECT3|{CANCER3}|new|-1\n"
              "  PROJECT7|{SEVEN}|new|-1\n"
              "  T01|01-PSite: C500, Dx Date:03152020, M:501|open|1\n"
              "    T01PROJECT3|{CANCER3}|new|-1\n"
              "    A:7001|7001,H42|check|2\n"
              "  T02|02-PSite: C500, Dx Date:06012001, M:502|open|1\n"
              "    A:7002|7002,H|check|2\n");
    EXPECT_EQ(c->slotKind(1), "P");
    EXPECT_EQ(c->slotKind(2), "M");
    EXPECT_EQ(c->slotKind(3), "A");
    EXPECT_EQ(c->slotKey(2), "01");
    EXPECT_EQ(c->slotLabel(1), "G1-Patient Summary");
    EXPECT_EQ(c->slotLabel(2), "G2-Tumor Summary, TumSeq:01");
    EXPECT_EQ(c->slotLabel(3), "G3-Abs#: 7001, H:42, TumSeq:01");
    EXPECT_EQ(c->slotColor(1), CaseController::kPatientColor);
    // Each grid holds its kind's fields only, with values shown.
    const auto& p = c->grid(1);
    // Row 0 of each grid is this title row, which is why `row()` results are 1 or more for fields.
    EXPECT_EQ(p.text(0, 0), " [ Field Title ]");
    EXPECT_EQ(p.text(row(p, "LastName"), 1), "DOE ");
    EXPECT_LT(row(p, "PSite"), 0);
    const auto& t = c->grid(2);
    EXPECT_EQ(t.text(row(t, "DxDate"), 1), "03/15/2020");
    EXPECT_EQ(t.text(row(t, "AgeDx"), 1), "61"); // numeric "H" field without leading zeros
    EXPECT_EQ(t.text(row(t, "AgeDx"), 4), "0");
    EXPECT_LT(row(t, "LastName"), 0);
    const auto& a = c->grid(3);
    EXPECT_EQ(a.text(row(a, "PSite"), 1), "C501");
    EXPECT_LT(row(a, "TextRemarks"), 0); // long texts have no row
    // All twenty project flags of the abstract shown.
    const auto& flags = caseEditorState().gblnProjectFlags;
    // The flags are indexed by project number and hold -1 when set and 0 when clear.
    EXPECT_EQ(flags[2], -1);
    EXPECT_EQ(flags[7], -1);
    EXPECT_EQ(flags[3], 0);
    EXPECT_EQ(caseEditorState().glngCaseID, 55);
    EXPECT_EQ(caseEditorState().gstrPatientRemarks, "patient notes");
    // The record texts of what is shown.
    EXPECT_EQ(c->consolidatedRecord().mid(layout->FieldStart(index("DxDate")) - 1, 8), "03152020");
    EXPECT_EQ(c->abstractRecord().mid(layout->FieldStart(index("PSite")) - 1, 4), "C501");
}

// A click in the outline lets window events run before it loads the node on the case's records
// (a save question may come between): it is a long job, which the idle log-out waits for.
TEST_P(CaseLoadTest, AnOutlineClickIsALongJobFromItsFirstStep)
{
    makeCase();
    auto c = controller();
    c->enterCaseNumber("55");
    ASSERT_TRUE(c->hasCase());
    std::optional<bool> atFirstStep;
    // A zero-delay timer runs only once events are processed, so it fires when outlineClick first
    // lets events run and records whether the long-job guard is held at that point.
    QTimer::singleShot(0, [&] { atFirstStep = core::LongJobGuard::running(); });
    c->setTargetSlot(1);
    c->outlineClick(c->outline().indexOfKey("T"));
    EXPECT_EQ(atFirstStep, true);
    // Once the click has finished, the guard is expected to be released.
    EXPECT_FALSE(core::LongJobGuard::running());
}

TEST_P(CaseLoadTest, UnconsolidatedAbstractsFollowTheSetting)
{
    makeCase();
    core::coreState().gblnViewUnconsolidatedAbstracts = true;
    auto c = controller();
    c->enterCaseNumber("55");
    const int node = c->outline().indexOfKey("A:7003");
    ASSERT_GE(node, 0);
    // With the setting on, abstract 7003 is listed in the outline with the "duplicate" image.
    EXPECT_EQ(c->outline().node(node).image, "duplicate");
    EXPECT_EQ(AbstractImage(8, false), "");
    EXPECT_EQ(AbstractImage(11, true), "helpcs");
    EXPECT_EQ(AbstractImage(6, false), "check");
}

TEST_P(CaseLoadTest, TumoursWithoutANumberShowAsDoubleZeroAndStayApart)
{
    addPatient(60, "ROE", "RAY");
    // A null string gives both tumours no number; they are keyed "T" and "T#2" so that they stay
    // separate nodes.
    addTumor(601, 60, QVariant(QMetaType(QMetaType::QString)));
    addTumor(602, 60, QVariant(QMetaType(QMetaType::QString)));
    addAbstract(6001, 60, 601, QVariant(QMetaType(QMetaType::QString)));
    auto c = controller();
    c->enterCaseNumber("60");
    ASSERT_TRUE(c->hasCase());
    const auto& o = c->outline();
    const int first = o.indexOfKey("T");
    const int second = o.indexOfKey("T#2");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(o.node(first).text.startsWith("00-PSite: "));
    EXPECT_EQ(o.node(second).recordId, 602);
    EXPECT_EQ(c->slotKey(2), "");
    EXPECT_EQ(c->slotLabel(2), "G2-Tumor Summary, TumSeq:");
    // The second one loads by its own key, not by the number it lacks.
    c->setTargetSlot(2);
    c->outlineClick(second);
    EXPECT_EQ(prompts->messages().size(), 0u);
    EXPECT_EQ(caseEditorState().gstrTumorRemarks, "tumour notes");
    // Clicking the same node again into the same grid is refused with a message.
    c->outlineClick(second);
    EXPECT_EQ(prompts->lastMessage().text(), "Tumor Summary is already displayed in Grid 2.");
}

TEST_P(CaseLoadTest, RefusedLoadsShowTheirMessageAndKeepTheCaseShown)
{
    makeCase();
    addPatient(70, "NO", "TUMOUR");
    addPatient(71, "NO", "ABSTRACT");
    addTumor(711, 71, "01");
    // Patient 71's only tumour has an abstract added here, yet the load still reports no abstract
    // for the case.
    addAbstract(7101, 71, 711, "01", 99);
    addPatient(72, "OTHER", "TUMOUR");
    addTumor(721, 72, "03");
    addAbstract(7201, 72, 721, "03");
    struct Case {
        QString number;
        std::int64_t medRefId;
        const char* text;
        const char* title;
    } cases[] = {
        {"99", 0, "Case number 99 not found.", "Load Case"},
        {"70", 0, "No Tumor Summary found for case number 70\nDatabase case structure error.", "Load Case"},
        {"71", 0, "No abstract found for case number 71\nDatabase case structure error.", "Load Case"},
        {"72", 501, "Medicalsummary, MedRefID = 501 not found.", "Quendle"},
    };
    auto c = controller();
    c->enterCaseNumber("55");
    ASSERT_TRUE(c->hasCase());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        // setRequested takes an abstract id and then a tumour id, as the call further down shows;
        // here only medical summary 501 is asked for, and patient 72 does not have it.
        c->setRequested(0, k.medRefId);
        c->enterCaseNumber(k.number);
        EXPECT_EQ(prompts->lastMessage().text(), k.text);
        EXPECT_EQ(prompts->lastMessage().title(), k.title);
        // The case shown stays, with its lock; the refused one is not kept locked.
        EXPECT_EQ(caseEditorState().glngCaseID, 55);
        EXPECT_EQ(caseEditorState().glngCaseToLoad, 55);
        EXPECT_EQ(c->outline().node(0).recordId, 55);
        // Case 55 keeps the lock value "AB" from its own load, and the refused case's CaseLockedBy
        // stays empty.
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");
        EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {k.number.toLongLong()})
                        .toString()
                        .isEmpty());
    }
    // A requested tumour and abstract are shown, then forgotten.
    addTumor(722, 72, "04");
    addAbstract(7202, 72, 722, "04");
    // The requested tumour 04 and abstract 7202 go into slots 2 and 3 instead of the first tumour
    // and its abstract.
    c->setRequested(7202, 722);
    c->enterCaseNumber("72");
    EXPECT_EQ(c->slotKey(2), "04");
    EXPECT_EQ(c->slotKey(3), "7202");
}

TEST_P(CaseLoadTest, FirstTumourWithoutAbstractStopsAtTheAbstractMessage)
{
    addPatient(80, "A", "B");
    addTumor(801, 80, "01");
    addTumor(802, 80, "02");
    addAbstract(8001, 80, 802, "02");
    auto c = controller();
    c->enterCaseNumber("80");
    EXPECT_FALSE(c->hasCase());
    // The first tumour, 801, has no abstract, so the load stops at this message, which names
    // AbsRefID 0, and holds no case.
    EXPECT_EQ(prompts->lastMessage().text(), "Abstact, AbsRefID = 0 not found.");
}

TEST_P(CaseLoadTest, MovingToAnotherCaseReleasesTheOldLockOnlyAfterTheLoad)
{
    makeCase();
    addPatient(72, "OTHER", "CASE");
    addTumor(721, 72, "01");
    addAbstract(7201, 72, 721, "01");
    auto c = controller();
    c->enterCaseNumber("55");
    c->enterCaseNumber("72");
    EXPECT_EQ(caseEditorState().glngCaseID, 72);
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString().isEmpty());
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 72").toString(), "AB");
    // The same number again does nothing; another user's lock empties the window.
    c->enterCaseNumber("72");
    EXPECT_EQ(caseEditorState().glngCaseID, 72);
    // Another user's value in CaseLockedBy makes the load of 55 fail; the window is emptied and
    // the lock on 72 is released as well.
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'ZZ' WHERE PatientID = 55");
    c->enterCaseNumber("55");
    EXPECT_FALSE(c->hasCase());
    EXPECT_EQ(caseEditorState().glngCaseToLoad, 0);
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 72").toString().isEmpty());
    // With nothing held, entering the released case again loads it.
    c->enterCaseNumber("72");
    EXPECT_TRUE(c->hasCase());
    // Closing the case releases its lock.
    EXPECT_TRUE(c->closeCase());
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 72").toString().isEmpty());
}

TEST_P(CaseLoadTest, TextFieldsOfTheSlotRecords)
{
    makeCase();
    auto& s = caseEditorState();
    // Arguments are the case, a kind (P patient, M tumour, A abstract) and a key. For M an empty
    // key read the first tumour's remarks here, and "02" read tumour 02's.
    LoadUpdateTextFields(conn(), 55, "P", "", *layout);
    EXPECT_EQ(s.gstrPatientRemarks, "patient notes");
    conn().execute("UPDATE MEDICALSUM SET REMARKS = 'second' WHERE MedRefID = 502");
    LoadUpdateTextFields(conn(), 55, "M", "02", *layout);
    EXPECT_EQ(s.gstrTumorRemarks, "second");
    LoadUpdateTextFields(conn(), 55, "M", "", *layout);
    EXPECT_EQ(s.gstrTumorRemarks, "tumour notes");
    LoadUpdateTextFields(conn(), 55, "A", "7001", *layout);
    EXPECT_EQ(s.gstrRemarks, "abstract remarks");
    // A key that is no tumour, or an abstract that is gone: the message, the abstract texts kept.
    LoadUpdateTextFields(conn(), 55, "M", "09' OR '1'='1", *layout);
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to load text fields.");
    EXPECT_EQ(s.gstrTumorRemarks, "");
    LoadUpdateTextFields(conn(), 55, "A", "9999", *layout);
    EXPECT_EQ(s.gstrRemarks, "abstract remarks");
    // Two messages come from the two failed loads above; kind "Q" adds none.
    EXPECT_EQ(prompts->messages().size(), 2u);
    LoadUpdateTextFields(conn(), 55, "Q", "", *layout);
    EXPECT_EQ(prompts->messages().size(), 2u);
}

TEST_P(CaseLoadTest, ViewWindowTextFieldsHaveTheirOwnHolders)
{
    makeCase();
    auto& s = caseEditorState();
    LoadUpdateTextFields(conn(), 55, "P", "", *layout);
    conn().execute("UPDATE PATIENTS SET REMARKS = NULL WHERE PatientID = 55");
    // The view loader writes only the View holders: a NULL REMARKS becomes "", and the update
    // holder keeps "patient notes".
    LoadTextFields(conn(), 55, "P", "", *layout);
    EXPECT_EQ(s.gstrViewPatientRemarks, "");
    EXPECT_EQ(s.gstrPatientRemarks, "patient notes");
    LoadTextFields(conn(), 55, "M", "01", *layout);
    EXPECT_EQ(s.gstrViewTumorRemarks, "tumour notes");
    // A tumour that is not there: emptied, without a word.
    LoadTextFields(conn(), 55, "M", "07", *layout);
    EXPECT_EQ(s.gstrViewTumorRemarks, "");
    LoadTextFields(conn(), 55, "A", "7002", *layout);
    // The abstract remarks go into the same gstrRemarks holder as for the update window.
    EXPECT_EQ(s.gstrRemarks, "abstract remarks");
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(CaseLoadTest, LeadingNumbers)
{
    EXPECT_EQ(LeadingNumberText("012"), "12");
    EXPECT_EQ(LeadingNumberText("ABC"), "0");
    // Leading spaces and zeros are dropped and the digits stop at the first non-digit, so "
    // 0042X" gives "42"; no digits, or only zeros, give "0".
    EXPECT_EQ(LeadingNumberText("  0042X"), "42");
    EXPECT_EQ(LeadingNumberText("0000"), "0");
}

// A case of projects 12 and 20: the Update Case, View Case and restructuring windows name them
// for the patient and the tumour, as the case search does; a non-analytic project is not named.
TEST_P(CaseLoadTest, EveryWindowOutliningACaseNamesItsProjectsUpToTwenty)
{
    conn().execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority) VALUES "
                   "(12, 'TWELVE', 1, 3), (20, 'TWENTY', 1, 4), (18, 'EIGHTEEN', 2, 2)");
    addPatient(80, "ROE", "RAY", {12, 18});
    addTumor(801, 80, "01", "20200315", {12, 20});
    addAbstract(8001, 80, 801, "01", 103, 0, QString("0000000042"), {12, 18, 20});
    // The patient's projects 12 and 18 give {TWELVE}; the tumour's projects 12 and 20 give
    // {TWELVE} {TWENTY}; no abstract project is expected among the names.
    const QString expected = "{TWELVE} {TWELVE} {TWENTY}"; // the patient's, then the tumour's
    const auto projectNodes = [](QTreeWidget* tree) {
        QStringList names;
        // The iterator visits every item of the tree in order, so the names are joined in outline
        // order.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).startsWith('{'))
                names << (*it)->text(0);
        return names.join(' ');
    };
    {
        SCOPED_TRACE("Update Case");
        frmUpdateCase w(controller());
        w.show();
        // The case number is typed and Return is pressed, as a user would do, so that the widget's
        // own handler loads the case.
        QTest::keyClicks(w.editor->txtCaseID, "80");
        QTest::keyClick(w.editor->txtCaseID, Qt::Key_Return);
        ASSERT_TRUE(w.controller().hasCase());
        EXPECT_EQ(projectNodes(w.editor->outlineCase), expected);
        EXPECT_TRUE(w.close());
    }
    {
        SCOPED_TRACE("View Case");
        frmViewCase w(std::make_unique<ViewCaseController>(layout, factory), *prompts);
        w.show();
        w.loadCase("80");
        EXPECT_EQ(projectNodes(w.outlinecase), expected);
    }
    {
        SCOPED_TRACE("Modify Patient Structure");
        frmReKey w(factory);
        QTest::keyClicks(w.txtBadCase, "80");
        QTest::keyClick(w.txtBadCase, Qt::Key_Return);
        EXPECT_EQ(projectNodes(w.otlBadCase), expected);
        w.cmdClose->click();
    }
    {
        SCOPED_TRACE("case search");
        CaseOutline tree;
        // The case search builds its outline without a window; its project nodes are told apart by
        // tag rather than by a leading brace.
        ASSERT_EQ(LoadCaseOutline(*factory, 80, 0, tree), kLoadOk);
        QStringList names;
        for (const auto& n : tree.nodes())
            if (n.tag == OutlineTag::Project)
                names << n.text;
        EXPECT_EQ(names.join(' '), expected);
    }
    // No window may show any prompt while loading the case; on failure the last message is
    // printed.
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastMessage().text().toStdString();
}

QUENDLE_DB_TEST(CaseLoadTest);

} // namespace
