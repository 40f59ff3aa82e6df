#include "main/case_editor/CaseStructure.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/testkit/NobodyLeft.h"
#include "platform/dataservices/DataServices.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/QtPrinters.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace quendle;
using namespace quendle::case_editor;
using Box = CaseStructure::Box;
using ui::Answer;

namespace {

class CaseStructureTest : public testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        KeyProjectFlags().fill(0);
        cs = std::make_unique<CaseStructure>(factory);
    }
    void TearDown() override
    {
        cs.reset();
        CaseEditorDb::TearDown();
    }

    // Case 100: tumour 01 (1001) with abstracts 10011 and 10012, tumour 02 (1002) with 10021.
    // Case 200: one tumour 01 (2001) with one abstract 20011.
    // Case 300: tumour 01 (3001) with 30011.
    void makeCases()
    {
        addPatient(100, "HUNDRED", "ANN");
        addTumor(1001, 100, "01");
        addTumor(1002, 100, "02");
        addAbstract(10011, 100, 1001, "01");
        addAbstract(10012, 100, 1001, "01");
        addAbstract(10021, 100, 1002, "02");
        addPatient(200, "TWOHUNDRED", "BEA");
        addTumor(2001, 200, "01");
        addAbstract(20011, 200, 2001, "01");
        addPatient(300, "THREEHUNDRED", "CY");
        addTumor(3001, 300, "01");
        addAbstract(30011, 300, 3001, "01");
    }

    // Every action on case 100's records, chosen and applied, its questions answered Yes: the case's
    // deletion, tumour 1002's deletion and change of sequence (to 04), abstract 10012's void and
    // its sending to pending. after(the questions the action asks) runs after each.
    void applyEveryActionOfCase100(const std::function<void(int questions)>& after)
    {
        struct Run {
            int tag;
            qint64 record;
            int option;
            int questions;
        } runs[] = {
            {OutlineTag::Patient, 100, 0, 2},  {OutlineTag::Tumor, 1002, 0, 2},   {OutlineTag::Tumor, 1002, 2, 0},
            {OutlineTag::Abstract, 10012, 0, 1}, {OutlineTag::Abstract, 10012, 1, 1},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(std::to_string(r.tag) + "/" + std::to_string(r.option));
            pick(r.tag, r.record);
            if (r.tag == OutlineTag::Patient)
                cs->chooseDeletePatient();
            else if (r.tag == OutlineTag::Tumor)
                cs->chooseTumorOption(r.option);
            else
                cs->chooseAbstractOption(r.option);
            if (r.option == 2)
                cs->setText(Box::ChgTumSeq, "04");
            shown(); // what came before
            for (int q = 0; q < r.questions; ++q)
                prompts->answer(Answer::Yes);
            cs->apply();
            after(r.questions);
        }
    }
    void open(qint64 caseId)
    {
        cs->setText(Box::BadCase, QString::number(caseId));
        cs->enterSourceCase();
    }
    int node(int tag, qint64 record) const
    {
        const auto& tree = cs->fromOutline();
        for (int i = 0; i < tree.size(); ++i)
            if (tree.node(i).tag == tag && tree.node(i).recordId == record)
                return i;
        ADD_FAILURE() << "no node " << tag << "/" << record;
        return -1;
    }
    void pick(int tag, qint64 record) { cs->clickSource(node(tag, record)); }
    // A target box typed into and left.
    void target(Box box, qint64 caseId, const QString& seq)
    {
        cs->focusBox(box);
        cs->setText(box, QString::number(caseId));
        cs->leaveTargetBox(box);
        cs->setText(box == Box::MedSumCase ? Box::MedSumTumSeq : Box::AbstTumSeq, seq);
    }
    QString caseLock(qint64 caseId)
    {
        const QVariant v = value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {caseId});
        return !v.isValid() ? QString("<gone>") : v.isNull() ? QString() : v.toString().trimmed();
    }
    qint64 heldTableLocks() { return count("SELECT TABLENAME FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"); }
    // REKEYLOG rows as "code case tumseq medrefid abstract".
    QStringList rekey()
    {
        QStringList out;
        auto rs = db::Recordset::open(conn(), "SELECT ActionCode, CaseID, TumSeq, medrefid, AbstractID FROM REKEYLOG "
                                              "ORDER BY RekeyID");
        for (; !rs.eof(); rs.moveNext())
            out << QString("%1 %2 %3 %4 %5")
                       .arg(rs.integer("ActionCode"))
                       .arg(rs.integer("CaseID"))
                       .arg(rs.text("TumSeq"))
                       .arg(rs.integer("medrefid"))
                       .arg(rs.integer("AbstractID"));
        return out;
    }
    // The abstract's PatientID, SeqNumCentr and Status1.
    QString abs(qint64 absRefId)
    {
        auto rs = db::Recordset::open(conn(), "SELECT PatientID, SeqNumCentr, Status1 FROM ABSTRACTS WHERE AbsRefID = ?",
                                      {absRefId});
        return rs.eof() ? QString("<gone>")
                        : QString("%1 %2 %3").arg(rs.integer("PatientID")).arg(rs.text("SeqNumCentr")).arg(rs.integer("Status1"));
    }
    // Every message shown since the last call, as "title|text".
    QStringList shown()
    {
        QStringList out;
        for (const auto& m : prompts->messages())
            out << m.title() + "|" + m.text();
        prompts->clear();
        return out;
    }
    void queue(std::initializer_list<Answer> answers)
    {
        for (Answer a : answers)
            prompts->answer(a);
    }
    // Another workstation holds the table groups, past the program's wait.
    void holdTablesElsewhere(const QStringList& groups)
    {
        for (const QString& g : groups)
            core::testing::holdTableGroup(conn(), g, "ZZ");
    }
    // Tumour 1002 of case 100 chosen to move to case 300 as its tumour 06.
    void chooseTumourMove()
    {
        pick(OutlineTag::Tumor, 1002);
        cs->chooseTumorOption(3);
        target(Box::MedSumCase, 300, "06");
        shown();
    }
    // The outline's lines, one a node.
    static QStringList lines(const CaseOutline& outline)
    {
        QStringList out;
        for (int i = 0; i < outline.size(); ++i)
            out << outline.node(i).text;
        return out;
    }

    std::unique_ptr<CaseStructure> cs;
};

TEST_P(CaseStructureTest, SourceCaseIsLockedAndANewOneReleasesBothCases)
{
    makeCases();
    open(100);
    EXPECT_EQ(cs->fromCaseId(), 100);
    EXPECT_EQ(caseLock(100), "AB");
    ASSERT_EQ(cs->fromOutline().size(), 6);
    EXPECT_EQ(cs->fromOutline().node(1).text.left(2), "01");
    pick(OutlineTag::Tumor, 1002);
    cs->chooseTumorOption(3);
    target(Box::MedSumCase, 200, "05");
    EXPECT_EQ(cs->toCaseId(), 200);
    EXPECT_EQ(caseLock(200), "AB");
    EXPECT_EQ(cs->toOutline().size(), 3);

    open(300);
    EXPECT_EQ(caseLock(100), "");
    EXPECT_EQ(caseLock(200), "");
    EXPECT_EQ(caseLock(300), "AB");
    EXPECT_EQ(cs->toCaseId(), 0);
    EXPECT_EQ(cs->text(Box::BadCase), "300");
    EXPECT_TRUE(cs->toOutline().empty());
    EXPECT_EQ(cs->fromOutline().node(0).recordId, 300);
    EXPECT_FALSE(cs->tumorGroupEnabled());
    EXPECT_EQ(cs->tumorOption(), -1);
    EXPECT_EQ(cs->selectedNode(), -1);
    EXPECT_TRUE(shown().isEmpty());

    cs->close();
    EXPECT_EQ(caseLock(300), "");
    EXPECT_EQ(cs->fromCaseId(), 0);
}

TEST_P(CaseStructureTest, SourceBoxRefusalsAreSilent)
{
    makeCases();
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'ZZ' WHERE PatientID = 200");
    for (const QString& typed : {QString(), QString("   ")}) {
        cs->setText(Box::BadCase, typed);
        cs->enterSourceCase();
        EXPECT_EQ(cs->fromCaseId(), 0);
    }
    open(200);
    EXPECT_EQ(cs->fromCaseId(), 0);
    EXPECT_TRUE(cs->fromOutline().empty());
    EXPECT_EQ(caseLock(200), "ZZ");
    EXPECT_TRUE(shown().isEmpty());

    struct Key {
        QChar c;
        bool taken;
    } keys[] = {{u'0', true}, {u'9', true}, {QChar(8), true}, {u'a', false}, {u'-', false}, {u' ', false}};
    for (const auto& k : keys)
        EXPECT_EQ(CaseStructure::AcceptsCaseKey(k.c), k.taken) << int(k.c.unicode());
}

TEST_P(CaseStructureTest, NodeClicksChooseTheOptionGroup)
{
    addPatient(100, "HUNDRED", "ANN", {3});
    addTumor(1001, 100, "01");
    addAbstract(10011, 100, 1001, "01");
    open(100);
    struct Click {
        int tag;
        qint64 record;
        bool patient, tumor, abstract;
    } clicks[] = {
        {OutlineTag::Patient, 100, true, false, false},
        {OutlineTag::Tumor, 1001, false, true, false},
        {OutlineTag::Abstract, 10011, false, false, true},
        {OutlineTag::Project, 3, false, false, false},
    };
    for (const auto& c : clicks) {
        pick(c.tag, c.record);
        EXPECT_EQ(cs->patientGroupEnabled(), c.patient) << c.tag;
        EXPECT_EQ(cs->tumorGroupEnabled(), c.tumor) << c.tag;
        EXPECT_EQ(cs->abstractGroupEnabled(), c.abstract) << c.tag;
        EXPECT_EQ(cs->text(Box::BadCase), "100");
    }
    // A click with no node selected changes nothing.
    pick(OutlineTag::Tumor, 1001);
    cs->clickSource(-1);
    EXPECT_TRUE(cs->tumorGroupEnabled());

    // Switching the tumour group off empties its target boxes, not the new number.
    pick(OutlineTag::Tumor, 1001);
    cs->chooseTumorOption(3);
    cs->setText(Box::MedSumCase, "77");
    cs->setText(Box::MedSumTumSeq, "02");
    cs->setText(Box::ChgTumSeq, "03");
    pick(OutlineTag::Abstract, 10011);
    EXPECT_EQ(cs->tumorOption(), -1);
    EXPECT_EQ(cs->text(Box::MedSumCase), "");
    EXPECT_EQ(cs->text(Box::MedSumTumSeq), "");
    EXPECT_EQ(cs->text(Box::ChgTumSeq), "03");
}

TEST_P(CaseStructureTest, TumourOptionsFocusAndSetProjects)
{
    makeCases();
    open(100);
    pick(OutlineTag::Tumor, 1001);
    cs->chooseTumorOption(1);
    EXPECT_TRUE(cs->setProjectsEnabled());
    KeyProjectFlags()[4] = -1;
    cs->setText(Box::ChgTumSeq, "09");
    // Focus in the number box chooses option 2, which empties the boxes and clears the choice of projects.
    cs->focusBox(Box::ChgTumSeq);
    EXPECT_EQ(cs->tumorOption(), 2);
    EXPECT_FALSE(cs->setProjectsEnabled());
    EXPECT_EQ(KeyProjectFlags()[4], 0);
    EXPECT_EQ(cs->text(Box::ChgTumSeq), "");
    EXPECT_EQ(cs->takeFocusRequest(), Box::ChgTumSeq);
    // Focus in the box of the option already chosen keeps what was typed.
    cs->setText(Box::ChgTumSeq, "09");
    cs->focusBox(Box::ChgTumSeq);
    EXPECT_EQ(cs->text(Box::ChgTumSeq), "09");
    cs->chooseTumorOption(3);
    EXPECT_EQ(cs->takeFocusRequest(), Box::MedSumCase);
    EXPECT_EQ(cs->takeFocusRequest(), Box::None);

    pick(OutlineTag::Abstract, 10011);
    cs->focusBox(Box::AbstCase);
    EXPECT_EQ(cs->abstractOption(), 2);
    EXPECT_EQ(cs->takeFocusRequest(), Box::AbstCase);
}

TEST_P(CaseStructureTest, TargetCaseLocks)
{
    makeCases();
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'ZZ' WHERE PatientID = 300");
    open(100);
    pick(OutlineTag::Abstract, 10011);
    // The source case itself: no second lock, shown in both outlines.
    target(Box::AbstCase, 100, "");
    EXPECT_EQ(cs->toCaseId(), 100);
    EXPECT_EQ(cs->toOutline().size(), cs->fromOutline().size());
    target(Box::AbstCase, 200, "");
    EXPECT_EQ(caseLock(100), "AB");
    EXPECT_EQ(caseLock(200), "AB");
    const int shownRows = cs->toOutline().size();
    // Held elsewhere: the previous target comes back into the box, no target is set, and the
    // refusal names the holder, as every refusal of a case another user holds does.
    target(Box::AbstCase, 300, "");
    EXPECT_EQ(cs->toCaseId(), 0);
    EXPECT_EQ(cs->text(Box::AbstCase), "200");
    EXPECT_EQ(caseLock(200), "");
    EXPECT_EQ(cs->toOutline().size(), shownRows);
    EXPECT_EQ(shown(), QStringList{"Quendle|" + core::testing::inUseText("Case ID 300")});
    // A case that does not exist: reported by the outline, which is emptied.
    target(Box::AbstCase, 999, "");
    EXPECT_EQ(shown(), QStringList{"Load Case|Case number 999 not found."});
    EXPECT_TRUE(cs->toOutline().empty());
    target(Box::AbstCase, 200, "");
    cs->close();
    EXPECT_EQ(caseLock(100), "");
    EXPECT_EQ(caseLock(200), "");
    EXPECT_EQ(caseLock(300), "ZZ");
}

TEST_P(CaseStructureTest, ActivationClosesOtherWindows)
{
    struct Run {
        QStringList others;
        std::optional<Answer> answer;
        QStringList left;
        bool closing;
    } runs[] = {
        {{}, std::nullopt, {"frmQuendle", "frmReKey"}, false},
        {{"frmUpdateCase", "FRMPSITES", "frmhistologyicdo3"},
         Answer::Yes,
         {"frmQuendle", "frmReKey", "FRMPSITES", "frmhistologyicdo3"},
         false},
        {{"frmUpdateCase"}, Answer::No, {"frmQuendle", "frmReKey", "frmUpdateCase"}, true},
    };
    for (const auto& r : runs) {
        ui::WindowRegistry registry;
        std::vector<std::unique_ptr<QWidget>> windows;
        for (const QString& name : QStringList{"frmQuendle", "frmReKey"} + r.others) {
            windows.push_back(std::make_unique<QWidget>());
            registry.add(windows.back().get(), name);
        }
        if (r.answer)
            prompts->answer(*r.answer);
        CaseStructure window(factory);
        window.activate(registry, "frmReKey");
        EXPECT_EQ(registry.names(), r.left);
        EXPECT_EQ(window.closeRequested(), r.closing);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        if (r.answer) {
            EXPECT_EQ(prompts->lastMessage().text(),
                      "All other forms and operations must be closed before you could use the case structuring "
                      "utility.\n\nClose all other forms and operations now?");
        }
    }
}

TEST_P(CaseStructureTest, ApplyWithoutAnActionDoesNothing)
{
    addPatient(100, "HUNDRED", "ANN", {3});
    addTumor(1001, 100, "01");
    addTumor(1002, 100, "02");
    addAbstract(10011, 100, 1001, "01");
    addAbstract(10021, 100, 1002, "02");
    open(100);
    const QString before = snapshot();
    struct Choice {
        int tag;
        qint64 record;
        int option;
    } choices[] = {
        {OutlineTag::Patient, 100, -1},
        {OutlineTag::Project, 3, -1},
        {OutlineTag::Tumor, 1001, -1},
        {OutlineTag::Tumor, 1001, 1},
        {OutlineTag::Abstract, 10011, -1},
    };
    cs->apply(); // nothing selected
    for (const auto& c : choices) {
        pick(c.tag, c.record);
        if (c.option >= 0)
            cs->chooseTumorOption(c.option);
        cs->apply();
    }
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(rekey().isEmpty());
}

// A. Deleting the case.
TEST_P(CaseStructureTest, DeleteCase)
{
    struct Run {
        Answer transfer;
        QString abstractState;
        QStringList messages;
    } runs[] = {
        {Answer::Yes,
         "0 01 99",
         {"Delete Case|Are you sure you want to delete Case ID 100.",
          "Delete Case|Do you wish to transfer abstracts associated with this case to the Pending System for further "
          "review.?\n[Note:  Abstracts not transfered for further review are considered voids.]\n[Note: Abstracts "
          "transfered to Pending system will only retain original project assignments.]",
          "Delete Case|Case ID 100 is deleted, and all associated abstracts have been transfered to the Pending "
          "system successfully."}},
        {Answer::No, "0 01 97", {}},
    };
    for (const auto& r : runs) {
        makeCases();
        open(100);
        // A target taken before: the reset releases it too.
        pick(OutlineTag::Tumor, 1002);
        cs->chooseTumorOption(3);
        target(Box::MedSumCase, 200, "");
        pick(OutlineTag::Patient, 100);
        cs->chooseDeletePatient();
        queue({Answer::Yes, r.transfer});
        cs->apply();
        const QStringList messages = shown();
        if (r.transfer == Answer::Yes)
            EXPECT_EQ(messages, r.messages);
        else
            EXPECT_EQ(messages.size(), 2); // the two questions only
        EXPECT_EQ(abs(10011), r.abstractState);
        EXPECT_EQ(caseLock(100), "<gone>");
        EXPECT_EQ(rekey(), QStringList{"1 100 0 0 0"});
        // The window is reset and holds no lock.
        EXPECT_EQ(cs->fromCaseId(), 0);
        EXPECT_EQ(cs->toCaseId(), 0);
        EXPECT_TRUE(cs->fromOutline().empty());
        EXPECT_EQ(cs->text(Box::BadCase), "");
        EXPECT_EQ(caseLock(200), "");
        EXPECT_EQ(heldTableLocks(), 0);
        cs->close();
        for (const char* t : {"PATIENTS", "MEDICALSUM", "ABSTRACTS", "REKEYLOG", "LOCKMANAGER"})
            conn().execute(QString("DELETE FROM ") + t);
    }
}

TEST_P(CaseStructureTest, DeleteCaseAnsweredNoChangesNothing)
{
    makeCases();
    open(100);
    pick(OutlineTag::Patient, 100);
    cs->chooseDeletePatient();
    const QString before = snapshot();
    queue({Answer::No});
    cs->apply();
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(cs->fromCaseId(), 100);
    EXPECT_EQ(caseLock(100), "AB");
    EXPECT_EQ(heldTableLocks(), 0);
}

// B. Deleting a tumour summary.
TEST_P(CaseStructureTest, DeleteTumour)
{
    makeCases();
    open(200);
    pick(OutlineTag::Tumor, 2001);
    cs->chooseTumorOption(0);
    const QString before = snapshot();
    cs->apply();
    EXPECT_EQ(shown(), QStringList{"Delete Tumor Summary|There is only one Tumor Summary associated with case ID 200.  "
                                   "You may only delete the entire case.  Tumor Summary deletion request denied."});
    EXPECT_EQ(snapshot(), before);

    open(100);
    pick(OutlineTag::Tumor, 1002);
    cs->chooseTumorOption(0);
    queue({Answer::Yes, Answer::No});
    cs->apply();
    const QStringList messages = shown();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], "Delete Tumor Summary|Are you sure you want to delete Tumor Summary for sequence of tumor 02.");
    EXPECT_TRUE(messages[1].startsWith("Delete Tumor Summary|Do you wish to transfer the abstracts with this sequence "
                                       "of tumor to the Pending System for further review?\n[Note:  Abstracts not"));
    // A deletion that went through is reported as such, with no failed project reset.
    EXPECT_EQ(messages[2],
              "Delete Tumor Summary|Tumor Summary for sequence of tumor 02 has been successfully deleted, "
              "and all associated abstracts have been declared voids.");
    EXPECT_EQ(abs(10021), "0 02 97");
    EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = 100"), 1);
    EXPECT_EQ(rekey(), QStringList{"2 100 02 1002 0"});
    EXPECT_EQ(cs->fromOutline().size(), 4); // reloaded without the tumour and its abstract
    EXPECT_EQ(caseLock(100), "AB");
    EXPECT_EQ(heldTableLocks(), 0);
}

// The program ends on a termination signal while a deletion asks whether to transfer the abstracts
// to pending: nobody answers (the box closes with No, which would void them), so the deletion stops
// there. Nothing is written, not even with the window still holding its case as it showed it.
TEST_P(CaseStructureTest, ADeletionWhoseTransferQuestionNobodyAnsweredWritesNothing)
{
    struct Deletion {
        const char* name;
        int tag;
        qint64 record;
        std::function<void()> choose;
    };
    const Deletion deletions[] = {
        {"Delete Case", OutlineTag::Patient, 100, [this] { cs->chooseDeletePatient(); }},
        {"Delete Tumor Summary", OutlineTag::Tumor, 1002, [this] { cs->chooseTumorOption(0); }},
    };
    makeCases();
    for (const Deletion& d : deletions) {
        SCOPED_TRACE(d.name);
        open(100);
        pick(d.tag, d.record);
        d.choose();
        const QString before = snapshot();
        // The clerk answers "Are you sure ...?"; the signal comes while the transfer question is up.
        auto nobody = std::make_shared<core::testkit::NobodyLeftPrompter>(2);
        prompts = nobody;
        ui::setPrompter(nobody);
        queue({Answer::Yes});
        cs->apply();
        nobody->personBack();
        EXPECT_TRUE(nobody->left());
        const QStringList messages = shown();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[1].startsWith(QString(d.name) + "|Do you wish to transfer")) << messages[1].toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(rekey().isEmpty());
        EXPECT_EQ(heldTableLocks(), 0);
        EXPECT_EQ(cs->fromCaseId(), 100);
        EXPECT_EQ(caseLock(100), "AB");
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
    cs->close();
    EXPECT_EQ(caseLock(100), "");
}

// C. Changing a sequence number: the rules look at the case's other tumour summaries only.
TEST_P(CaseStructureTest, ChangeSequenceRefusals)
{
    struct Run {
        QStringList others;
        QString selected;
        QString newSeq;
        QString message;
    } runs[] = {
        {{"03"}, "01", "03", "Change Sequence of Tumor|Case ID 1 already has a Tumor Summary for sequence of tumor 03.  Request denied."},
        {{"05"}, "61", "00", "Change Sequence of Tumor|Sequence No = 00 is not allowed if tumors with sequence nos 01-35 exist in the database."},
        {{"62"}, "01", "60", "Change Sequence of Tumor|Sequence No = 60 is not allowed if tumors with sequence nos 61-88 exist in the database."},
        {{"60"}, "01", "62", "Change Sequence of Tumor|Cannot change sequence to 61-88 when there is already a tumor with sequence = 60 in the database"},
        {{"00"}, "61", "99", "Change Sequence of Tumor|Sequence No = 99 is not allowed if a tumor with sequence no 00 exists in the database."},
    };
    qint64 caseId = 0;
    for (const auto& r : runs) {
        ++caseId;
        addPatient(caseId, "CASE", "C");
        addTumor(caseId * 10, caseId, r.selected);
        addAbstract(caseId * 100, caseId, caseId * 10, r.selected);
        for (int i = 0; i < r.others.size(); ++i) {
            addTumor(caseId * 10 + 1 + i, caseId, r.others[i]);
            addAbstract(caseId * 100 + 1 + i, caseId, caseId * 10 + 1 + i, r.others[i]);
        }
        open(caseId);
        pick(OutlineTag::Tumor, caseId * 10);
        cs->chooseTumorOption(2);
        cs->setText(Box::ChgTumSeq, r.newSeq);
        const QString before = snapshot();
        cs->apply();
        EXPECT_EQ(shown(), QStringList{r.message});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(heldTableLocks(), 0);
    }
    EXPECT_TRUE(rekey().isEmpty());
}

TEST_P(CaseStructureTest, ChangeSequenceAsksNothing)
{
    makeCases();
    open(200);
    pick(OutlineTag::Tumor, 2001);
    cs->chooseTumorOption(2);
    cs->setText(Box::ChgTumSeq, "00");
    cs->apply();
    EXPECT_EQ(shown(), QStringList{"Change Sequence of Tumor|Sequence of tumor 01 has been successfully changed to "
                                   "sequence of tumor 00."});
    EXPECT_EQ(abs(20011), "200 00 103");
    EXPECT_EQ(rekey(), QStringList{"4 200 00 2001 0"});
    EXPECT_EQ(cs->text(Box::ChgTumSeq), "");
    // The renumbered tumour stays selected, its group and option with it.
    ASSERT_GE(cs->selectedNode(), 0);
    EXPECT_EQ(cs->fromOutline().node(cs->selectedNode()).text.left(2), "00");
    EXPECT_EQ(cs->tumorOption(), 2);
    EXPECT_EQ(heldTableLocks(), 0);
}

// D. Moving a tumour summary to another case.
TEST_P(CaseStructureTest, MoveTheOnlyTumourDeletesTheCase)
{
    makeCases();
    open(200);
    pick(OutlineTag::Tumor, 2001);
    cs->chooseTumorOption(3);
    cs->apply();
    EXPECT_EQ(shown(), QStringList{"Re-assign Tumor Summary|You must enter both case ID and tumor sequence to proceed "
                                   "with re-assignment."});
    target(Box::MedSumCase, 300, "05");
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(),
              (QStringList{"Re-assign Tumor Summary|There is only one Tumor Summary associated with case ID 200.  If "
                           "you proceed with re-assignment, this case will be deleted after Tumor Summary is assigned "
                           "to a different case.\n\nDo you wish to proceed?",
                           "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 300"}));
    EXPECT_EQ(caseLock(200), "<gone>");
    EXPECT_EQ(abs(20011), "300 05 102");
    EXPECT_EQ(rekey(), QStringList{"5 300 05 2001 0"});
    // The former target is the source now, shown in both outlines, locked once.
    EXPECT_EQ(cs->fromCaseId(), 300);
    EXPECT_EQ(cs->toCaseId(), 300);
    EXPECT_EQ(cs->text(Box::BadCase), "300");
    EXPECT_EQ(cs->fromOutline().node(cs->selectedNode()).recordId, 2001);
    EXPECT_EQ(cs->toOutline().size(), cs->fromOutline().size());
    EXPECT_EQ(caseLock(300), "AB");
    EXPECT_EQ(heldTableLocks(), 0);
    cs->close();
    EXPECT_EQ(caseLock(300), "");
}

TEST_P(CaseStructureTest, MoveATumourOfSeveral)
{
    makeCases();
    open(100);
    pick(OutlineTag::Tumor, 1002);
    cs->chooseTumorOption(3);
    target(Box::MedSumCase, 300, "06");
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(),
              (QStringList{"Re-assign Tumor Summary|Are you sure you want to re-assign Tumor Summary for sequence of "
                           "tumor 02 to a different case.",
                           "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 300"}));
    EXPECT_EQ(abs(10021), "300 06 102");
    EXPECT_EQ(rekey(), QStringList{"5 300 06 1002 0"});
    EXPECT_EQ(cs->fromCaseId(), 100);
    // The target outline is shown again with the moved tumour; both cases stay locked.
    EXPECT_EQ(cs->text(Box::MedSumCase), "300");
    EXPECT_EQ(cs->toOutline().size(), 5);
    EXPECT_EQ(caseLock(100), "AB");
    EXPECT_EQ(caseLock(300), "AB");
    EXPECT_EQ(heldTableLocks(), 0);
}

// E and F. Voiding counts only the abstracts waiting for nothing; sending to pending counts all
// filed ones when the selected abstract waits for review (Status2 10).
TEST_P(CaseStructureTest, VoidAndSendToPending)
{
    core::coreState().gblnViewUnconsolidatedAbstracts = true; // the outline shows abstracts waiting for review
    addPatient(500, "FIVE", "HUNDRED");
    addTumor(5001, 500, "01");
    addTumor(5002, 500, "02");
    addAbstract(50011, 500, 5001, "01", 103, 0);
    addAbstract(50012, 500, 5001, "01", 103, 10);
    addAbstract(50021, 500, 5002, "02", 103, 0);
    addAbstract(50022, 500, 5002, "02", 103, 0);
    open(500);
    pick(OutlineTag::Abstract, 50012);
    cs->chooseAbstractOption(0);
    const QString before = snapshot();
    cs->apply();
    EXPECT_EQ(shown(), QStringList{"Void Abstract|There is only one abstract associated with tumor sequence 01.  You "
                                   "may only delete the Tumor Summary.  Request denied."});
    EXPECT_EQ(snapshot(), before);

    pick(OutlineTag::Abstract, 50012);
    cs->chooseAbstractOption(1);
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(), (QStringList{"Send Abstract to Pending System|Are you sure you want to send Abstract ID 50012 to "
                                    "Pending System.",
                                    "Send Abstract to Pending System|Abstract ID 50012 is successfully sent to Pending "
                                    "System."}));
    EXPECT_EQ(abs(50012), "0 01 99");

    pick(OutlineTag::Abstract, 50022);
    cs->chooseAbstractOption(0);
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(), (QStringList{"Void Abstract|Are you sure you want to void Abstract ID 50022.",
                                    "Void Abstract|Abstract ID 50022 is successfully voided."}));
    EXPECT_EQ(abs(50022), "0 02 97");
    EXPECT_EQ(rekey(), (QStringList{"7 0 0 0 50012", "6 0 0 0 50022"}));
    EXPECT_EQ(cs->selectedNode(), -1); // the abstract left the outline
    EXPECT_EQ(cs->fromOutline().size(), 5);
    EXPECT_EQ(heldTableLocks(), 0);
    EXPECT_EQ(caseLock(500), "AB");
}

// G. Moving an abstract to another case and tumour.
TEST_P(CaseStructureTest, MoveAbstract)
{
    makeCases();
    open(200);
    pick(OutlineTag::Abstract, 20011);
    cs->chooseAbstractOption(2);
    target(Box::AbstCase, 100, "07");
    cs->apply();
    EXPECT_EQ(shown(), QStringList{"Assign Abstract|Case ID 100 does not have a Tumor Summary for sequence of tumor 07. "
                                   " Request denied."});

    cs->setText(Box::AbstTumSeq, "02");
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(), (QStringList{
                           "Re-assign Abstract|There is Only one abstract associated with this case.   If you proceed "
                           "with the abstract re-assignment, the whole case will be deleted.\n\nDo you wish to proceed "
                           "with the abstract re-assignment and case deletion?",
                           "Assign Abstract|Abstract ID 20011 has been successfully re-assigned."}));
    EXPECT_EQ(abs(20011), "100 02 103");
    EXPECT_EQ(caseLock(200), "<gone>");
    EXPECT_EQ(rekey(), (QStringList{"1 200 0 0 0", "8 100 02 1002 20011"}));
    // The source case is gone: the window has none.
    EXPECT_EQ(cs->fromCaseId(), 0);
    EXPECT_TRUE(cs->fromOutline().empty());
    EXPECT_EQ(cs->text(Box::AbstCase), "");
    EXPECT_EQ(heldTableLocks(), 0);
    cs->close();
    EXPECT_EQ(caseLock(100), "");
}

TEST_P(CaseStructureTest, MoveAbstractQuestions)
{
    makeCases();
    addTumor(1003, 100, "03");
    addAbstract(10031, 100, 1003, "03");
    struct Run {
        qint64 absRefId;
        QString question;
        QString result;
    } runs[] = {
        {10031,
         "There is Only one abstract associated with the tumor sequence 03.  If you proceed with the abstract "
         "re-assignment, the Tumor Summary for tumor sequence 03 will be Deleted.\n\nDo you wish to proceed with the "
         "abstract re-assignment and Tumor Summary deletion?",
         "8 300 01 3001 10031"},
        {10012, "Are you sure you want to re-assign Abstract ID 10012.", "8 300 01 3001 10012"},
    };
    open(100);
    for (const auto& r : runs) {
        pick(OutlineTag::Abstract, r.absRefId);
        cs->chooseAbstractOption(2);
        target(Box::AbstCase, 300, "01");
        queue({Answer::Yes});
        cs->apply();
        EXPECT_EQ(shown(), (QStringList{"Re-assign Abstract|" + r.question,
                                        "Assign Abstract|Abstract ID " + QString::number(r.absRefId) +
                                            " has been successfully re-assigned."}));
        EXPECT_EQ(rekey().last(), r.result);
        EXPECT_EQ(abs(r.absRefId), "300 01 103");
        // The source stays; the target outline shows the case again, locked.
        EXPECT_EQ(cs->fromCaseId(), 100);
        EXPECT_EQ(cs->text(Box::AbstCase), "300");
        EXPECT_FALSE(cs->toOutline().empty());
        EXPECT_EQ(caseLock(300), "AB");
        EXPECT_EQ(heldTableLocks(), 0);
    }
    EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = 100"), 2);
}

// The question counts the tumour's abstracts that wait for nothing; the move keeps a tumour (or a
// case) that has any other abstract. When the question said it would be deleted and another
// abstract kept it, the clerk is told so, with the abstracts that kept it and who holds them.
TEST_P(CaseStructureTest, AMoveThatKeepsTheTumourItWasToDeleteSaysSo)
{
    makeCases();
    addTumor(1003, 100, "03");
    addAbstract(10031, 100, 1003, "03");
    addAbstract(10032, 100, 1003, "03", 103, 8); // waiting for consolidation
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 10032");
    addAbstract(20012, 200, 2001, "01", 103, 8);
    const struct {
        qint64 from;
        qint64 moved;
        QString question;
        QString told;
    } runs[] = {
        {100, 10031,
         "There is Only one abstract associated with the tumor sequence 03.  If you proceed with the abstract "
         "re-assignment, the Tumor Summary for tumor sequence 03 will be Deleted.\n\nDo you wish to proceed with the "
         "abstract re-assignment and Tumor Summary deletion?",
         "Abstract ID 10031 has been successfully re-assigned.\nThe Tumor Summary for tumor sequence 03 was not "
         "deleted: Abstract ID 10032 (in use by user ZZ) is still filed with it."},
        {200, 20011,
         "There is Only one abstract associated with this case.   If you proceed with the abstract re-assignment, the "
         "whole case will be deleted.\n\nDo you wish to proceed with the abstract re-assignment and case deletion?",
         "Abstract ID 20011 has been successfully re-assigned.\nCase ID 200 was not deleted: Abstract ID 20012 is "
         "still filed with it."},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.moved);
        open(r.from);
        pick(OutlineTag::Abstract, r.moved);
        cs->chooseAbstractOption(2);
        target(Box::AbstCase, 300, "01");
        queue({Answer::Yes});
        cs->apply();
        EXPECT_EQ(shown(), (QStringList{"Re-assign Abstract|" + r.question, "Assign Abstract|" + r.told}));
        EXPECT_EQ(abs(r.moved), "300 01 103");
        cs->close();
    }
    EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE MedRefID IN (1003, 2001)"), 2);
    EXPECT_EQ(count("SELECT PatientID FROM PATIENTS WHERE PatientID = 200"), 1);
}

// A move that empties the only tumour of its case deletes the tumour; the case stays while an abstract
// in pending is still assigned to it, whoever holds that abstract, and the clerk, told the case would
// go, is told which abstracts kept it. That abstract is left as it was.
TEST_P(CaseStructureTest, AMoveThatEmptiesTheCaseKeepsItForAnAbstractAssignedToIt)
{
    makeCases();
    addAbstract(20012, 200, 0, "00", 99, 4); // back in pending for review, case 200 assigned
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 20012");
    const QString before = abs(20012);
    open(200);
    pick(OutlineTag::Abstract, 20011);
    cs->chooseAbstractOption(2);
    target(Box::AbstCase, 300, "01");
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(),
              (QStringList{"Re-assign Abstract|There is Only one abstract associated with this case.   If you proceed "
                           "with the abstract re-assignment, the whole case will be deleted.\n\nDo you wish to proceed "
                           "with the abstract re-assignment and case deletion?",
                           "Assign Abstract|Abstract ID 20011 has been successfully re-assigned.\nCase ID 200 was not "
                           "deleted: Abstract ID 20012 (in use by user ZZ) is still assigned to it."}));
    EXPECT_EQ(abs(20011), "300 01 103");
    EXPECT_EQ(abs(20012), before);
    EXPECT_EQ(count("SELECT PatientID FROM PATIENTS WHERE PatientID = 200"), 1);
    EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = 200"), 0);
    EXPECT_EQ(rekey(), (QStringList{"2 200 01 2001 0", "8 300 01 3001 20011"}));
    // Nothing is left in the case to restructure: the window lets it go.
    EXPECT_EQ(cs->fromCaseId(), 0);
    EXPECT_EQ(caseLock(200), "");
    EXPECT_EQ(caseLock(300), "");
    cs->close();
}

// The same for a move of the case's only tumour: the case stays while an abstract in pending is still
// assigned to it, back for review with the "00" the pending roads leave or waiting with no number,
// whoever holds it; the clerk, told the case would go, is told which abstracts kept it. The window,
// with nothing of the case left to restructure, lets both cases go and shows nothing of them, so
// that nothing it showed of the case can be written from it.
TEST_P(CaseStructureTest, AMoveOfTheOnlyTumourKeepsTheCaseForAnAbstractAssignedToIt)
{
    const struct {
        const char* form;
        int status2;
        QVariant seq;
        QString holder;
    } forms[] = {
        {"for review, 00", 4, QString("00"), "ZZ"},
        {"no number", 12, QVariant(QMetaType(QMetaType::QString)), ""},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        for (const char* table : {"ABSTRACTS", "MEDICALSUM", "PATIENTS", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
        makeCases();
        addAbstract(20012, 200, 0, f.seq, 99, f.status2);
        if (!f.holder.isEmpty())
            conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = ? WHERE AbsRefID = 20012", {f.holder});
        const QString pending = core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS WHERE AbsRefID = 20012"});
        open(200);
        const int patientNode = node(OutlineTag::Patient, 200);
        const int tumorNode = node(OutlineTag::Tumor, 2001);
        const int abstractNode = node(OutlineTag::Abstract, 20011);
        pick(OutlineTag::Tumor, 2001);
        cs->chooseTumorOption(3);
        target(Box::MedSumCase, 300, "05");
        queue({Answer::Yes});
        cs->apply();
        const QString holder = f.holder.isEmpty() ? QString() : " (in use by user " + f.holder + ")";
        EXPECT_EQ(shown(),
                  (QStringList{"Re-assign Tumor Summary|There is only one Tumor Summary associated with case ID 200.  "
                               "If you proceed with re-assignment, this case will be deleted after Tumor Summary is "
                               "assigned to a different case.\n\nDo you wish to proceed?",
                               "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 300"
                               "\nCase ID 200 was not deleted: Abstract ID 20012" +
                                   holder + " is still assigned to it."}));
        EXPECT_EQ(value("SELECT PatientID FROM MEDICALSUM WHERE MedRefID = 2001").toLongLong(), 300);
        EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 2001").toString(), "05");
        EXPECT_EQ(abs(20011), "300 05 102");
        EXPECT_EQ(count("SELECT PatientID FROM PATIENTS WHERE PatientID = 200"), 1);
        EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = 200"), 0);
        EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS WHERE AbsRefID = 20012"}), pending);
        EXPECT_EQ(rekey(), QStringList{"5 300 05 2001 0"});
        // The window shows neither case, and holds neither.
        EXPECT_EQ(cs->fromCaseId(), 0);
        EXPECT_EQ(cs->toCaseId(), 0);
        EXPECT_TRUE(cs->fromOutline().empty());
        EXPECT_TRUE(cs->toOutline().empty());
        EXPECT_EQ(cs->selectedNode(), -1);
        EXPECT_EQ(cs->text(Box::BadCase), "");
        EXPECT_EQ(cs->text(Box::MedSumCase), "");
        EXPECT_FALSE(cs->patientGroupEnabled());
        EXPECT_FALSE(cs->tumorGroupEnabled());
        EXPECT_FALSE(cs->abstractGroupEnabled());
        EXPECT_EQ(cs->tumorOption(), -1);
        EXPECT_EQ(caseLock(200), "");
        EXPECT_EQ(caseLock(300), "");
        EXPECT_EQ(heldTableLocks(), 0);

        // Clicks where the case's records were shown choose nothing to apply.
        const QString stored = snapshot();
        const struct {
            int node;
            std::function<void()> choose;
        } actions[] = {
            {abstractNode, [&] { cs->chooseAbstractOption(0); }},
            {abstractNode, [&] { cs->chooseAbstractOption(1); }},
            {tumorNode, [&] { cs->chooseTumorOption(0); }},
            {patientNode, [&] { cs->chooseDeletePatient(); }},
        };
        for (const auto& a : actions) {
            cs->clickSource(a.node);
            a.choose();
            queue({Answer::Yes, Answer::Yes});
            cs->apply();
        }
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_EQ(snapshot(), stored);
        EXPECT_EQ(rekey(), QStringList{"5 300 05 2001 0"});
        cs->close();
    }
}

TEST_P(CaseStructureTest, MoveAbstractWithinTheCaseKeepsTheCaseLocked)
{
    makeCases();
    open(100);
    pick(OutlineTag::Abstract, 10012);
    cs->chooseAbstractOption(2);
    target(Box::AbstCase, 100, "02");
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown().last(), "Assign Abstract|Abstract ID 10012 has been successfully re-assigned.");
    EXPECT_EQ(abs(10012), "100 02 103");
    EXPECT_EQ(caseLock(100), "AB");
    EXPECT_EQ(cs->toOutline().size(), cs->fromOutline().size());
    cs->close();
    EXPECT_EQ(caseLock(100), "");
}

// A table group another workstation holds past the wait ends the action after its questions in the
// lock service's one box, naming the groups held and their holder; nothing is written.
TEST_P(CaseStructureTest, TableGroupHeldElsewhere)
{
    makeCases();
    holdTablesElsewhere({"ABS", "MED", "DEM"});
    open(100);
    const QString before = snapshot();
    applyEveryActionOfCase100([&](int questions) {
        // The deletions take ABS, DEM and MED; the change of sequence ABS and MED; the others ABS.
        const QStringList groups = questions == 2   ? QStringList{"ABS", "DEM", "MED"}
                                   : questions == 0 ? QStringList{"ABS", "MED"}
                                                    : QStringList{"ABS"};
        const QStringList said = shown();
        EXPECT_EQ(int(said.size()), questions + 1);
        EXPECT_EQ(said.isEmpty() ? QString() : said.last(), "Quendle|" + core::testing::groupsInUseText(groups));
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        EXPECT_EQ(cs->fromCaseId(), 100);
    });
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(rekey().isEmpty());
    EXPECT_EQ(count("SELECT TABLENAME FROM LOCKMANAGER WHERE USERID = 'ZZ' AND LOCKSTATUS = 'L'"), 3);
}

// A move refused for its table groups leaves the outlines showing both cases as they are stored now
// (another user changed them meanwhile, while an administrator had given them back), the choices
// kept: Apply, once the groups are free, moves the tumour of the case as shown now.
TEST_P(CaseStructureTest, AMoveRefusedForItsTableGroupsShowsTheCasesAsStored)
{
    makeCases();
    open(100);
    chooseTumourMove();
    caseChangedByAnotherUser(100, {"UPDATE MEDICALSUM SET SeqNumCentr = '07' WHERE MedRefID = 1001",
                                   "UPDATE ABSTRACTS SET SeqNumCentr = '07' WHERE MedRefID = 1001"});
    caseChangedByAnotherUser(300, {"UPDATE MEDICALSUM SET PSite = 'C341' WHERE MedRefID = 3001"});
    const QStringList fromBefore = lines(cs->fromOutline());
    holdTablesElsewhere({"MED"});
    const QString stored = snapshot();
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(), (QStringList{"Re-assign Tumor Summary|Are you sure you want to re-assign Tumor Summary for "
                                    "sequence of tumor 02 to a different case.",
                                    "Quendle|" + core::testing::groupInUseText("MED")}));
    EXPECT_EQ(snapshot(), stored);
    EXPECT_TRUE(rekey().isEmpty());
    // The outline read again: tumour 1001 is 07 now; tumour 1002 stays chosen, and so does the move.
    EXPECT_NE(lines(cs->fromOutline()), fromBefore);
    EXPECT_TRUE(cs->fromOutline().node(node(OutlineTag::Tumor, 1001)).text.startsWith("07"));
    EXPECT_EQ(cs->fromOutline().node(cs->selectedNode()).recordId, 1002);
    EXPECT_EQ(cs->tumorOption(), 3);
    EXPECT_EQ(cs->text(Box::MedSumCase), "300");
    EXPECT_EQ(caseLock(100), "AB");
    EXPECT_EQ(caseLock(300), "AB");

    core::testing::freeTableGroup(conn(), "MED");
    queue({Answer::Yes});
    cs->apply();
    const QStringList said = shown();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said.last(), "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 300");
    EXPECT_EQ(abs(10021), "300 06 102");
    EXPECT_EQ(heldTableLocks(), 0);
}

// Another workstation holding the groups a move needs for the moment of its own write: the move waits
// for it, in pauses that hold nothing, and lands with nothing said but its own words.
TEST_P(CaseStructureTest, AMoveWaitsForTheTableGroupsHeldForAMoment)
{
    makeCases();
    open(100);
    chooseTumourMove();
    int pauses = 0;
    core::testing::holdTableGroupForAMoment(conn(), "DEM", "ZZ", &pauses);
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(pauses, 1);
    const QStringList said = shown();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said.last(), "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 300");
    EXPECT_EQ(abs(10021), "300 06 102");
    EXPECT_EQ(heldTableLocks(), 0);
}

// Another workstation writing under the same groups at the same moment, on a thread of its own: the
// window's move waits until that write has let the groups go, and both land.
TEST_P(CaseStructureTest, AMoveAndAnotherWorkstationsWriteAtTheSameMomentBothLand)
{
    makeCases();
    open(100);
    chooseTumourMove();
    std::promise<void> held;
    std::future<void> heldNow = held.get_future();
    QString otherFailure;
    std::thread other([&, where = db().connectionString()] {
        try {
            auto c = db::Connection::connect(where);
            dataservices::DataServices ds;
            ds.setMainConnection(c);
            ds.setUserID("ZZ");
            if (!ds.lockTables("MEDABS"))
                otherFailure = "not taken";
            held.set_value();
            c->execute("UPDATE PATIENTS SET NameX = 'WRITTEN,ELSEWHERE' WHERE PatientID = 200");
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the write's moment
            ds.unlockTables("MEDABS");
        } catch (const AppError& e) {
            otherFailure = e.description();
        }
    });
    heldNow.wait();
    // However slow the machine, the other write ends well within this.
    core::DataServices().setTableGroupWait(std::chrono::minutes(2));
    queue({Answer::Yes});
    cs->apply();
    other.join();
    EXPECT_EQ(otherFailure, "");
    const QStringList said = shown();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said.last(), "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 300");
    EXPECT_EQ(abs(10021), "300 06 102");
    EXPECT_EQ(value("SELECT NameX FROM PATIENTS WHERE PatientID = 200").toString(), "WRITTEN,ELSEWHERE");
    EXPECT_EQ(heldTableLocks(), 0);
}

// The window's source case given back by an administrator and taken by another user since: every
// action is refused after its questions, in one plain box, and nothing is written; the other
// user's lock stays. Only given back, the case is taken again and the action goes through.
TEST_P(CaseStructureTest, ACaseAnotherUserTookRefusesEveryActionPlainly)
{
    makeCases();
    open(100);
    caseGivenBack(100);
    const QString refusal = "Quendle|" + core::testing::inUseText("Case ID 100");
    const QString before = snapshot();
    applyEveryActionOfCase100([&](int questions) {
        const QStringList said = shown();
        EXPECT_EQ(int(said.size()), questions + 1);
        EXPECT_EQ(said.isEmpty() ? QString() : said.last(), refusal);
        EXPECT_EQ(cs->fromCaseId(), 100);
    });
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(rekey().isEmpty());
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 100").toString(), "ZZ");
    EXPECT_EQ(heldTableLocks(), 0);

    // Given back again and nobody took it: the change of sequence goes through, the case the
    // window's again.
    anotherUser().unlockCase("100");
    pick(OutlineTag::Tumor, 1002);
    cs->chooseTumorOption(2);
    cs->setText(Box::ChgTumSeq, "04");
    cs->apply();
    EXPECT_EQ(rekey().size(), 1);
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 100").toString(), "AB");
}

// A move's target case, taken by the window when its number was entered, given back by an
// administrator since: taken by another user, the move of a tumour or an abstract to it is refused
// after its question in one plain box, nothing written and the other user's lock kept; only given
// back, the window takes it again and the move goes through.
TEST_P(CaseStructureTest, AMovesTargetCaseIsWrittenOnlyWhileTheWindowHoldsIt)
{
    struct Move {
        const char* name;
        int tag;
        qint64 record;
        Box box;
        QString seq;
        QString question;
        QString moved; // the moved record's abstract, as abs() shows it afterwards
        qint64 absRefId;
    } moves[] = {
        {"a tumour", OutlineTag::Tumor, 1002, Box::MedSumCase, "06",
         "Re-assign Tumor Summary|Are you sure you want to re-assign Tumor Summary for sequence of tumor 02 to a "
         "different case.",
         "300 06 102", 10021},
        {"an abstract", OutlineTag::Abstract, 10012, Box::AbstCase, "01",
         "Re-assign Abstract|Are you sure you want to re-assign Abstract ID 10012.", "300 01 103", 10012},
    };
    for (const Move& move : moves) {
        for (const bool taken : {true, false}) {
            SCOPED_TRACE(std::string(move.name) + (taken ? ", the target taken by another user" : ", only given back"));
            conn().execute("DELETE FROM PATIENTS");
            conn().execute("DELETE FROM MEDICALSUM");
            conn().execute("DELETE FROM ABSTRACTS");
            conn().execute("DELETE FROM REKEYLOG");
            makeCases();
            cs = std::make_unique<CaseStructure>(factory);
            open(100);
            pick(move.tag, move.record);
            if (move.tag == OutlineTag::Tumor)
                cs->chooseTumorOption(3);
            else
                cs->chooseAbstractOption(2);
            target(move.box, 300, move.seq);
            ASSERT_EQ(caseLock(300), "AB");
            caseGivenBack(300, taken);
            const QString before = snapshot();
            shown();
            queue({Answer::Yes});
            cs->apply();
            const QStringList said = shown();
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.front(), move.question);
            if (taken) {
                EXPECT_EQ(said, (QStringList{move.question, "Quendle|" + core::testing::inUseText("Case ID 300")}));
                EXPECT_EQ(snapshot(), before);
                EXPECT_TRUE(rekey().isEmpty());
                EXPECT_EQ(caseLock(300), "ZZ");
                anotherUser().unlockCase("300");
            } else {
                EXPECT_EQ(abs(move.absRefId), move.moved);
                EXPECT_EQ(rekey().size(), 1);
                EXPECT_EQ(caseLock(300), "AB");
            }
            EXPECT_EQ(heldTableLocks(), 0);
            cs->close();
        }
    }
}

// While a deletion asks, an administrator gives the window's case back and another user takes a
// pending abstract the deletion would detach (as the pending window holds one). The deletion of the
// case, of the tumour, or of the case a move of its last filed abstract empties, is refused after
// its questions in one plain box naming the holder: nothing written, the other user's lock kept,
// the case the window's again. Only given back, the case is taken again and the deletion goes
// through, detaching the abstract.
TEST_P(CaseStructureTest, ADeletionRefusesToDetachAnAbstractAnotherUserHolds)
{
    struct Deletion {
        const char* name;
        qint64 source;
        int tag;
        qint64 record;
        std::function<void()> choose;
        int questions;
        qint64 held;      // the pending abstract another user takes
        QString rekey;    // the deletion's log row when it goes through
        QString detached; // the abstract afterwards, as abs() shows it
    };
    const Deletion deletions[] = {
        {"the case", 100, OutlineTag::Patient, 100, [this] { cs->chooseDeletePatient(); }, 2, 10013, "1 100 0 0 0",
         "0 02 99"},
        {"the tumour", 100, OutlineTag::Tumor, 1002, [this] { cs->chooseTumorOption(0); }, 2, 10013, "2 100 02 1002 0",
         "0 02 99"},
    };
    for (const Deletion& d : deletions) {
        for (const bool taken : {true, false}) {
            SCOPED_TRACE(std::string(d.name) + (taken ? ", an abstract taken by another user" : ", only given back"));
            for (const char* t : {"PATIENTS", "MEDICALSUM", "ABSTRACTS", "REKEYLOG"})
                conn().execute(QString("DELETE FROM ") + t);
            makeCases();
            addAbstract(10013, 100, 1002, "02", 99, 8);
            cs = std::make_unique<CaseStructure>(factory);
            open(d.source);
            pick(d.tag, d.record);
            d.choose();
            shown();
            QString afterOther;
            prompts->whenAsked([&] {
                if (!afterOther.isNull())
                    return;
                caseGivenBack(d.source, false);
                if (taken) {
                    ASSERT_TRUE(anotherUser().lockAbstract(QString::number(d.held)));
                }
                afterOther = snapshot();
            });
            for (int q = 0; q < d.questions; ++q)
                queue({Answer::Yes});
            cs->apply();
            prompts->whenAsked({});
            const QStringList said = shown();
            ASSERT_FALSE(afterOther.isNull()) << "nothing was asked";
            const QString heldBy =
                value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {d.held}).toString().trimmed();
            if (taken) {
                EXPECT_EQ(said.size(), d.questions + 1);
                EXPECT_EQ(said.last(), "Quendle|" + core::testing::inUseText("Abstract ID " + QString::number(d.held)));
                EXPECT_EQ(snapshot(), afterOther);
                EXPECT_TRUE(rekey().isEmpty());
                EXPECT_EQ(heldBy, "ZZ");
                EXPECT_EQ(cs->fromCaseId(), d.source);
                EXPECT_EQ(caseLock(d.source), "AB");
                anotherUser().unlockAbstract(QString::number(d.held));
            } else {
                EXPECT_FALSE(said.join("|").contains("in use")) << said.join("|").toStdString();
                EXPECT_EQ(rekey().value(0), d.rekey);
                EXPECT_EQ(abs(d.held), d.detached);
                EXPECT_EQ(heldBy, "");
            }
            EXPECT_EQ(heldTableLocks(), 0);
            cs->close();
        }
    }
}

// While the void or the sending to pending of abstract 10012 asks, another user acts: with the
// window's case given back by an administrator, voids or moves the tumour's other complete abstract
// (10011), which the window's count relied on; or takes abstract 10012's lock. Each is refused after
// the question in one plain box, nothing written. With nobody acting, the abstract goes as before.
TEST_P(CaseStructureTest, AVoidOrSendingToPendingGoesOnlyOverTheCaseAsShownAndAnAbstractNobodyElseHolds)
{
    const QString changed = "Quendle|" + core::testing::changedText("Case ID 100", "case", "Nothing was changed.");
    const QString inUse = "Quendle|" + core::testing::inUseText("Abstract ID 10012");
    const struct {
        const char* name;
        std::function<void()> act; // another user's, while the question is up
        QString refusal;           // empty: the abstract goes
    } meanwhile[] = {
        {"nobody acting", [] {}, {}},
        {"the other abstract voided",
         [this] {
             caseChangedByAnotherUser(
                 100, {"UPDATE ABSTRACTS SET PatientID = 0, MedRefID = 0, Status1 = 97 WHERE AbsRefID = 10011"});
         },
         changed},
        {"the other abstract moved",
         [this] {
             caseChangedByAnotherUser(
                 100, {"UPDATE ABSTRACTS SET PatientID = 300, MedRefID = 3001 WHERE AbsRefID = 10011"});
         },
         changed},
        {"the abstract taken", [this] { ASSERT_TRUE(anotherUser().lockAbstract("10012")); }, inUse},
    };
    const struct {
        const char* name;
        int option;
        QString question;
        QString done;
        QString rekey;
        QString detached;
    } actions[] = {
        {"void", 0, "Void Abstract|Are you sure you want to void Abstract ID 10012.",
         "Void Abstract|Abstract ID 10012 is successfully voided.", "6 0 0 0 10012", "0 01 97"},
        {"to pending", 1, "Send Abstract to Pending System|Are you sure you want to send Abstract ID 10012 to Pending "
                          "System.",
         "Send Abstract to Pending System|Abstract ID 10012 is successfully sent to Pending System.", "7 0 0 0 10012",
         "0 01 99"},
    };
    for (const auto& a : actions) {
        for (const auto& m : meanwhile) {
            SCOPED_TRACE(std::string(a.name) + ", " + m.name);
            for (const char* t : {"PATIENTS", "MEDICALSUM", "ABSTRACTS", "REKEYLOG"})
                conn().execute(QString("DELETE FROM ") + t);
            makeCases();
            cs = std::make_unique<CaseStructure>(factory);
            open(100);
            pick(OutlineTag::Abstract, 10012);
            cs->chooseAbstractOption(a.option);
            shown();
            QString afterOther;
            prompts->whenAsked([&] {
                if (!afterOther.isNull())
                    return;
                m.act();
                afterOther = snapshot();
            });
            queue({Answer::Yes});
            cs->apply();
            prompts->whenAsked({});
            const QStringList said = shown();
            if (m.refusal.isEmpty()) {
                EXPECT_EQ(said, (QStringList{a.question, a.done}));
                EXPECT_EQ(rekey(), QStringList{a.rekey});
                EXPECT_EQ(abs(10012), a.detached);
            } else {
                EXPECT_EQ(said, (QStringList{a.question, m.refusal}));
                EXPECT_EQ(snapshot(), afterOther);
                EXPECT_TRUE(rekey().isEmpty());
                EXPECT_EQ(abs(10012), "100 01 103");
            }
            EXPECT_EQ(heldTableLocks(), 0);
            EXPECT_EQ(cs->fromCaseId(), 100);
            cs->close();
            if (m.refusal == inUse)
                anotherUser().unlockAbstract("10012");
        }
    }
}

// Another user changed the structure of a case the window shows (an administrator had given the
// window's case back meanwhile, and the case is free again): a tumour's number, or the state of an
// abstract of the move's target case. Every action on it is refused after its questions in one
// plain box, nothing written, until the case is entered again; a change of another item (a site)
// is no such change.
TEST_P(CaseStructureTest, ACaseChangedByAnotherUserSinceItWasShownRefusesEveryActionPlainly)
{
    makeCases();
    open(100);
    caseChangedByAnotherUser(100,
                             {"UPDATE MEDICALSUM SET SeqNumCentr = '05' WHERE MedRefID = 1002",
                              "UPDATE ABSTRACTS SET SeqNumCentr = '05' WHERE AbsRefID = 10021"});
    const QString refusal = "Quendle|" + core::testing::changedText("Case ID 100", "case", "Nothing was changed.");
    const QString before = snapshot();
    applyEveryActionOfCase100([&](int questions) {
        const QStringList said = shown();
        EXPECT_EQ(int(said.size()), questions + 1);
        EXPECT_EQ(said.isEmpty() ? QString() : said.last(), refusal);
        EXPECT_EQ(cs->fromCaseId(), 100);
    });
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(rekey().isEmpty());
    EXPECT_EQ(heldTableLocks(), 0);
    EXPECT_EQ(caseLock(100), "AB");

    // Entered again, the case shows the stored numbers; another user's change of a site since is no
    // change of what the actions rely on: the change of sequence goes through.
    open(100);
    caseChangedByAnotherUser(100, {"UPDATE MEDICALSUM SET PSite = 'C341' WHERE MedRefID = 1001"});
    pick(OutlineTag::Tumor, 1002);
    cs->chooseTumorOption(2);
    cs->setText(Box::ChgTumSeq, "04");
    cs->apply();
    EXPECT_EQ(rekey(), QStringList{"4 100 04 1002 0"});
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 1002").toString(), "04");

    // The move's target case changed since its number was entered: refused likewise.
    pick(OutlineTag::Abstract, 10012);
    cs->chooseAbstractOption(2);
    target(Box::AbstCase, 300, "01");
    caseChangedByAnotherUser(300, {"UPDATE ABSTRACTS SET Status2 = 9 WHERE AbsRefID = 30011"});
    const QString moveBefore = snapshot();
    shown();
    queue({Answer::Yes});
    cs->apply();
    EXPECT_EQ(shown(),
              (QStringList{"Re-assign Abstract|Are you sure you want to re-assign Abstract ID 10012.",
                           "Quendle|" + core::testing::changedText("Case ID 300", "case", "Nothing was changed.")}));
    EXPECT_EQ(snapshot(), moveBefore);
}

// An error inside Apply is reported and leaves no table lock and no change.
TEST_P(CaseStructureTest, ErrorsReleaseTheLock)
{
    makeCases();
    open(100);
    pick(OutlineTag::Abstract, 10012);
    cs->chooseAbstractOption(0);
    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'RekeyLog'");
    const QString before = snapshot();
    queue({Answer::Yes});
    cs->apply();
    QStringList messages = shown();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], "Quendle|Error occurred in cmdApply_Click event. Error: No key could be taken from counter "
                           "RekeyLog; nothing was saved.(1011)");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(heldTableLocks(), 0);

    // The abstract was removed behind the window's back.
    conn().execute("DELETE FROM ABSTRACTS WHERE AbsRefID = 10012");
    cs->apply();
    EXPECT_EQ(shown(), QStringList{"Quendle|Error occurred in cmdApply_Click event. Error: Either BOF or EOF is True, or "
                                   "the current record has been deleted. Requested operation requires a current "
                                   "record.(3021)"});
    EXPECT_EQ(heldTableLocks(), 0);
}

QUENDLE_DB_TEST(CaseStructureTest);

} // namespace

// A tumour stored without a number (Null or blank) is deleted, renumbered and, when blank, moved
// like any other: the routines get the number as stored, not the "00" the outline shows.
TEST_P(CaseStructureTest, TumourWithoutANumber)
{
    const struct {
        const char* name;
        QVariant stored;
    } numbers[] = {{"null", QVariant(QMetaType(QMetaType::QString))}, {"blank", QVariant(QString("  "))}};
    const QString numberless = "Tumor Summary for sequence of tumor 00 ";
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.name);
        for (const char* table : {"ABSTRACTS", "MEDICALSUM", "PATIENTS", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
        addPatient(400, "FOUR", "F");
        addTumor(4001, 400, "01");
        addAbstract(40011, 400, 4001, "01");
        addTumor(4002, 400, n.stored);
        addAbstract(40021, 400, 4002, n.stored);
        addPatient(500, "FIVE", "G");
        addTumor(5001, 500, "01");
        addAbstract(50011, 500, 5001, "01");

        // Renumbered: the tumour and its abstract take the new number.
        open(400);
        pick(OutlineTag::Tumor, 4002);
        cs->chooseTumorOption(2);
        cs->setText(Box::ChgTumSeq, "02");
        cs->apply();
        EXPECT_EQ(shown(), QStringList{"Change Sequence of Tumor|Sequence of tumor 00 has been successfully changed "
                                       "to sequence of tumor 02."});
        EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 4002").toString(), "02");
        EXPECT_EQ(abs(40021), "400 02 103");

        // Deleted, without touching the numbered tumour.
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = ? WHERE MedRefID = 4002", {n.stored});
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = ? WHERE AbsRefID = 40021", {n.stored});
        open(400);
        pick(OutlineTag::Tumor, 4002);
        cs->chooseTumorOption(0);
        queue({Answer::Yes, Answer::No});
        cs->apply();
        const QStringList deleted = shown();
        ASSERT_EQ(deleted.size(), 3);
        EXPECT_EQ(deleted[0], "Delete Tumor Summary|Are you sure you want to delete " + numberless.trimmed() + ".");
        EXPECT_TRUE(deleted[2].startsWith("Delete Tumor Summary|" + numberless + "has been successfully deleted"))
            << deleted[2].toStdString();
        EXPECT_EQ(count("SELECT MedRefID FROM MEDICALSUM WHERE PatientID = 400"), 1);
        EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 40021").toInt(), 97);
        EXPECT_EQ(abs(40011), "400 01 103");

        // Moved to another case: a blank number is found as stored; a tumour with no number at all
        // cannot be named to the move, which reports its own error and changes nothing.
        addTumor(4002, 400, n.stored);
        conn().execute("UPDATE ABSTRACTS SET PatientID = 400, MedRefID = 4002, Status1 = 103 WHERE AbsRefID = 40021");
        open(400);
        pick(OutlineTag::Tumor, 4002);
        cs->chooseTumorOption(3);
        target(Box::MedSumCase, 500, "02");
        queue({Answer::Yes});
        const QString before = snapshot();
        cs->apply();
        const QStringList moved = shown();
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(moved[0], "Re-assign Tumor Summary|Are you sure you want to re-assign " + numberless +
                                "to a different case.");
        if (n.stored.isNull()) {
            EXPECT_EQ(moved.back(), "Assign Tumor Summary|Error in Tumor Summary transfer to Case ID: 500.");
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_TRUE(moved.back().startsWith(
                "Assign Tumor Summary|Tumor Summary has been successfully transfered to Case ID: 500"))
                << moved.back().toStdString();
            EXPECT_EQ(value("SELECT PatientID FROM MEDICALSUM WHERE MedRefID = 4002").toLongLong(), 500);
            EXPECT_EQ(abs(40021), "500 02 102");
        }
        EXPECT_EQ(heldTableLocks(), 0);
        cs->close();
    }
}
