#include "main/pending/frmPending.h"

#include "EngineRoadFixture.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/frmCompare.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/linkage/LinkageRun.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingDisposition.h"
#include "main/pending/PendingList.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/testkit/HeldWriteLock.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/WhenModal.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace quendle;
using namespace quendle::pending;
using ui::Answer;

namespace {

// Runs action on the modal dialog once it is shown.
void whenModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] {
        QWidget* w = QApplication::activeModalWidget();
        if (w)
            action(w);
    });
}

TEST(AddUpdateVoidTest, ClosingOrEscapeIsNoAnswerAndEachButtonGivesItsIndex)
{
    const struct {
        int button;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        frmAddUpdateVoid box;
        box.setMessage("Duplicate?");
        int closeAttempts = 0;
        whenModal([&](QWidget* w) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &esc);
            w->close();
            closeAttempts = w->isVisible() ? 2 : -1;
            box.cmdButton[c.button]->click();
        });
        EXPECT_EQ(box.mShow(), c.expected);
        EXPECT_EQ(closeAttempts, 2); // still open after Escape and close
    }
    EXPECT_EQ(frmAddUpdateVoid().windowFlags() & Qt::WindowCloseButtonHint, 0);
}

TEST(AddUpdateVoidTest, EnterAnswersUpdateAndCaptionsLastOneShowing)
{
    whenModal([](QWidget* w) {
        auto* box = static_cast<frmAddUpdateVoid*>(w);
        EXPECT_EQ(box->cmdButton[0]->text(), "Cancel");
        EXPECT_EQ(box->lblMessage->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        box->cmdButton[1]->animateClick(); // the default button, as Enter presses it
    });
    EXPECT_EQ(AskAddUpdateVoid("3 EDIT errors were found in the consolidated data items.", "Cancel", true), 1);
    whenModal([](QWidget* w) {
        auto* box = static_cast<frmAddUpdateVoid*>(w);
        EXPECT_EQ(box->cmdButton[0]->text(), "&Void");
        EXPECT_TRUE(box->cmdButton[1]->isDefault());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    EXPECT_EQ(AskAddUpdateVoid("Duplicate?"), 1);
}

class PendingWindowsTest : public testkit::PendingDb {
protected:
    void SetUp() override
    {
        PendingDb::SetUp();
        pendingFilter() = {};
        conn().execute("INSERT INTO USERS (USERID, NAME) VALUES ('AB', 'Ann Bell'), ('CD', 'Carl Dunn')");
        addFiledCase(300, "OLD", 3001, 31);
        addAbstract(21, 99, 2, "NEW,NED", "20050612", {1});
        addAbstract(22, 103, 6, "OLD,LINKED", "20050612", {1}, 300, "00", 3001);
        addAbstract(23, 99, 9, "ZED,DUP", "20050612", {1});
        linkage::setMatcherFactory([](const std::vector<linkage::MatchingParameter>&) {
            return std::make_unique<testkit::FixedMatcher>(",300:95");
        });
    }
    void TearDown() override
    {
        linkage::setMatcherFactory({});
        PendingDb::TearDown();
    }
    // Pending for its tumour's linkage, naming case 300 but filed in none: the manual disposition
    // is offered for it.
    void linkedNotFiled(qint64 abs)
    {
        conn().execute("UPDATE ABSTRACTS SET Status1 = 99, Status2 = 4, MedRefID = 0 WHERE AbsRefID = ?", {abs});
    }
    QString lockOf(qint64 abs) { return value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {abs}).toString(); }
    // The slot's notes opened by the window's Text button; in the Notes window the clerk does what
    // clerk says (and ends with Save or Close). The text the window opened on; none when it did not
    // open.
    static std::optional<QString> notesWindow(frmPending& w, const std::function<void(case_editor::frmNotes&)>& clerk)
    {
        std::optional<QString> shown;
        testsupport::WhenModal<case_editor::frmNotes> notes([&](case_editor::frmNotes& n) {
            shown = n.txtNotes->toPlainText();
            clerk(n);
        });
        w.cmdAbsText->click();
        return shown;
    }
    // The notes on file of every patient and tumour.
    QString allNotes()
    {
        return core::testing::rowsText(conn(),
                                       {"SELECT PatientID, REMARKS FROM PATIENTS ORDER BY PatientID",
                                        "SELECT MedRefID, REMARKS FROM MEDICALSUM ORDER BY MedRefID"});
    }
    static void saveTyped(case_editor::frmNotes& n, const QString& typed)
    {
        n.txtNotes->setPlainText(typed);
        n.cmdSave->click();
    }
    static void uninstallPendingWindows()
    {
        linkage::pendingWindowLink() = {};
        for (const char* command : {"cmdPend", "cmdHoldAbstract"})
            core::MainCommands::setHandler(command, {});
    }
};

TEST_P(PendingWindowsTest, TakingARowLocksItOpensItsOwnCaseAndAssignsIt)
{
    linkedNotFiled(22);
    frmPending w(*prompts);
    ASSERT_EQ(w.loadProject(1), 3);
    const int row = w.listModel()->rowOf(22);
    w.ShowNextPending(row);
    EXPECT_EQ(lockOf(22), "AB");
    EXPECT_EQ(w.session().matchedCaseId, 300);
    EXPECT_EQ(w.session().assignedPatientId, 300);
    EXPECT_EQ(w.fraPending->title(), "Case ID Transfered: 300");
    EXPECT_EQ(w.lblMatchcount->text(), "1 match(es)");
    EXPECT_TRUE(w.lstMatch->item(0)->text().endsWith("\t\t\t1"));
    EXPECT_EQ(w.fraGrid[1]->title(), "G1-Patient Summary");
    EXPECT_EQ(w.fraGrid[3]->title(), "G3-Abs#: 31, H:1234, TumSeq:00");
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "AB");
    EXPECT_TRUE(w.cmdSave->isEnabled());
    // A duplicate: the manual disposition is switched off.
    w.ShowNextPending(w.listModel()->rowOf(23));
    EXPECT_EQ(lockOf(22), "");
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "");
    EXPECT_FALSE(w.cmdSave->isEnabled());
    EXPECT_TRUE(w.cmdFennick->isEnabled());
    w.InitializeForm();
    EXPECT_EQ(lockOf(23), "");
}

// The potential-match cut-off the pending list matches with is the program's: an import replaces
// the one read from the registry's settings at start.
TEST_P(PendingWindowsTest, MatchingUsesTheCutOffTheLastImportSet)
{
    std::vector<qint16> cutOffs;
    class Recording : public testkit::FixedMatcher {
    public:
        explicit Recording(std::vector<qint16>& seen) : testkit::FixedMatcher(",300:95"), m_seen(seen) {}
        void setPotentialMatchScore(qint16 score) override { m_seen.push_back(score); }

    private:
        std::vector<qint16>& m_seen;
    };
    linkage::setMatcherFactory(
        [&](const std::vector<linkage::MatchingParameter>&) { return std::make_unique<Recording>(cutOffs); });
    const qint16 stored = qint16(value("SELECT PotentialPatientMatch FROM tblFnkParameters").toInt());
    const qint16 imported = stored == 37 ? 38 : 37;
    linkage::linkageSettings().giPotentialPatientMatch = imported;
    struct Reset {
        ~Reset() { linkage::linkageSettings() = {}; }
    } reset;
    frmPending w(*prompts);
    ASSERT_EQ(w.loadProject(1), 3);
    w.ShowNextPending(w.listModel()->rowOf(21));
    EXPECT_EQ(cutOffs, std::vector<qint16>{imported});
}

TEST_P(PendingWindowsTest, TheEngineButtonRunsThroughTheHookAndFollowsTheResult)
{
    frmPending w(*prompts);
    w.loadProject(1);
    auto settings = w.settings();
    settings.gblnManualLinkInPending = false;
    w.setSettings(settings);
    w.ShowNextPending(w.listModel()->rowOf(21));
    w.cmdFennick_Click();
    EXPECT_EQ(prompts->lastMessage().text(), "Fennick has not been enabled in the Pending window. ");
    settings.gblnManualLinkInPending = true;
    w.setSettings(settings);
    w.cmdFennick_Click();
    EXPECT_EQ(prompts->lastMessage().text(), "You must assign a PatientID before Fennick can run.");

    // Left pending for consolidation: repainted, manual disposition off, the lock given back.
    std::vector<InteractiveLinkageRequest> runs;
    setInteractiveLinkage([&](const InteractiveLinkageRequest& r) {
        runs.push_back(r);
        conn().execute("UPDATE ABSTRACTS SET Status1 = 102, Status2 = 8 WHERE AbsRefID = ?", {qlonglong(r.absRefId)});
        return true;
    });
    w.session().matchedCaseId = 0;
    w.lstMatch_Click(0);
    w.cmdTransfer_Click();
    w.cmdFennick_Click();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].absRefId, 21);
    EXPECT_EQ(runs[0].patientId, 300);
    EXPECT_EQ(runs[0].linkageResult, "");
    EXPECT_EQ(w.listModel()->cell(w.listModel()->rowOf(21), 1), "8");
    EXPECT_FALSE(w.cmdSave->isEnabled());
    EXPECT_EQ(lockOf(21), "");

    // Filed by the run: the row leaves the list and the window is reset.
    setInteractiveLinkage([&](const InteractiveLinkageRequest& r) {
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0 WHERE AbsRefID = ?", {qlonglong(r.absRefId)});
        return true;
    });
    w.cmdFennick_Click();
    EXPECT_EQ(w.listModel()->rowOf(21), -1);
    EXPECT_EQ(w.session().selectedPAbstract, 0);
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "");
}

// The consolidation review outlives the engine run: settled later, it reaches the list of the
// pending window open then, through the link the window's installation sets.
TEST_P(PendingWindowsTest, AReviewSettledAfterTheRunReachesTheOpenWindowsList)
{
    installPendingWindows();
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(22));
    auto& link = linkage::pendingWindowLink();
    ASSERT_TRUE(link.SelectedIndex && link.AbsRefIdAt && link.PaintPending && link.RemovePending &&
                link.InitializeForm && link.DisableManualDisposition);
    const int row = link.SelectedIndex();
    ASSERT_EQ(row, w.listModel()->rowOf(22));
    EXPECT_EQ(link.AbsRefIdAt(row), 22);
    link.PaintPending(row, 10);
    EXPECT_EQ(w.listModel()->cell(row, 1), "10");
    // Accepted and filed: the row leaves and the window lets the abstract and its case go.
    link.RemovePending(row);
    link.InitializeForm(2);
    EXPECT_EQ(w.listModel()->rowOf(22), -1);
    EXPECT_EQ(w.session().selectedPAbstract, 0);
    EXPECT_EQ(link.SelectedIndex(), -1);
    EXPECT_EQ(lockOf(22), "");
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "");
    // The last rows leave: nothing is left to run the engine on or to compare.
    while (w.listModel()->rowCount() > 0)
        link.RemovePending(0);
    EXPECT_FALSE(w.cmdFennick->isEnabled());
    EXPECT_FALSE(w.cmdCompare->isEnabled());
    uninstallPendingWindows();
}

// The program's end may close the connection before the window goes: the failed release is
// reported, and the program is not ended by it.
TEST_P(PendingWindowsTest, ClosingAfterTheConnectionWentReportsTheFailedRelease)
{
    auto services = db().connect();
    core::DataServices().setMainConnection(services);
    {
        frmPending w(*prompts);
        w.loadProject(1);
        w.ShowNextPending(w.listModel()->rowOf(22));
        ASSERT_EQ(lockOf(22), "AB");
        services->close();
    }
    core::DataServices().setMainConnection(sharedConn());
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error occurred in Form_Unload"))
        << prompts->lastMessage().text().toStdString();
}

TEST_P(PendingWindowsTest, SavingADispositionDropsTheRowAndReleasesTheLocks)
{
    frmPending w(*prompts);
    EXPECT_EQ(w.Label2->text(), "Assign Sequence Number--Central: (02 to 25)");
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(21));
    EXPECT_EQ(lockOf(21), "AB");
    w.optDispose[kVoid]->setChecked(true);
    w.cmdSave_Click();
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 21").toInt(), 97);
    EXPECT_EQ(w.listModel()->rowOf(21), -1);
    EXPECT_EQ(lockOf(21), "");
    EXPECT_FALSE(w.fraDisposeOptions->isEnabled());
}

// A filed abstract listed for its consolidation, edits or staging offers no manual disposition,
// also when its own case cannot be opened because another user holds it; a pending one offers it
// either way. Saved all the same, the disposition refuses it in one plain box, nothing written, and
// the abstract stays listed and worked.
TEST_P(PendingWindowsTest, AFiledAbstractOffersNoManualDispositionWhetherOrNotItsCaseOpens)
{
    frmPending w(*prompts);
    w.loadProject(1);
    const auto dispositionOffered = [&] {
        QStringList on;
        for (int i : {kNewPatient, kNewTumor, kNewFacility, kVoid})
            if (w.optDispose[std::size_t(i)]->isEnabled())
                on << w.optDispose[std::size_t(i)]->text();
        const std::pair<const char*, QWidget*> controls[] = {
            {"sequence", w.txtTumSeq}, {"save", w.cmdSave}, {"assign", w.cmdTransfer}};
        for (const auto& [name, control] : controls)
            if (control->isEnabled())
                on << name;
        return on.size() == 7 ? QString("all") : on.isEmpty() ? QString("none") : on.join(',');
    };
    for (const bool caseHeld : {false, true}) {
        SCOPED_TRACE(caseHeld ? "its case held by another user" : "its case opened");
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = ? WHERE PatientID = 300",
                       {caseHeld ? QVariant("CD") : QVariant(QMetaType::fromType<QString>())});
        w.ShowNextPending(w.listModel()->rowOf(22));
        ASSERT_EQ(w.session().selectedPAbstract, 22);
        EXPECT_EQ(w.session().matchedCaseId, caseHeld ? 0 : 300);
        EXPECT_EQ(dispositionOffered(), "none");
        EXPECT_TRUE(w.cmdFennick->isEnabled());
        w.ShowNextPending(w.listModel()->rowOf(21));
        ASSERT_EQ(w.session().selectedPAbstract, 21);
        EXPECT_EQ(dispositionOffered(), "all");
    }
    w.ShowNextPending(w.listModel()->rowOf(22));
    w.optDispose[kVoid]->setChecked(true);
    const QString before = snapshot();
    prompts->clear();
    w.cmdSave_Click();
    EXPECT_EQ(texts(),
              QStringList{"Abstract ID 22 is already filed in case ID 300 and cannot be disposed of again. "
                          "Nothing was saved.\nUse the 'Fennick' button to complete its consolidation, or "
                          "Case Structure to move it to another tumor or case."});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(w.session().selectedPAbstract, 22);
    EXPECT_GE(w.listModel()->rowOf(22), 0);
    EXPECT_EQ(dispositionOffered(), "none");
    EXPECT_EQ(lockOf(22), "AB");
}

// The window writes over the abstract only as it shows it: another user who took it once the
// window's engine run had let it go, and filed it (kept pending for edits), is not filed over; the
// window lets it go, and taken again it shows it as stored, offering no manual disposition.
TEST_P(PendingWindowsTest, AFilingOverAnotherUsersFilingSinceTheWindowShowedItIsRefused)
{
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(21));
    ASSERT_EQ(w.session().selectedPAbstract, 21);
    EXPECT_EQ(w.session().shown, (records::AbstractState{99, 2, 0, 0}));
    w.session().releaseAbstractLock(); // as after the engine button's run
    conn().execute("UPDATE ABSTRACTS SET Status1 = 102, Status2 = 10, PatientID = 300, MedRefID = 3001 WHERE "
                   "AbsRefID = 21");
    w.optDispose[kVoid]->setChecked(true);
    const QString before = snapshot();
    prompts->clear();
    w.cmdSave_Click();
    EXPECT_EQ(texts(),
              QStringList{"Abstract ID 21 has been changed by another user since it was opened.\nNothing was "
                          "saved. Open the abstract again to see the change."});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(w.session().selectedPAbstract, 0);
    w.ShowNextPending(w.listModel()->rowOf(21));
    ASSERT_EQ(w.session().selectedPAbstract, 21);
    EXPECT_FALSE(w.cmdSave->isEnabled());
}

TEST_P(PendingWindowsTest, UpdatingTheCaseNowOpensTheCaseEditorOnIt)
{
    conn().execute("UPDATE USERS SET EDITOR = -1 WHERE USERID = 'AB'");
    addAbstract(24, 99, 2, "NEW,TWO", "20050612", {1});
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        frmPending w(*prompts);
        w.loadProject(1);
        const qint64 absRefId = answer == Answer::Yes ? 21 : 24;
        w.ShowNextPending(w.listModel()->rowOf(absRefId));
        w.optDispose[kNewPatient]->setChecked(true);
        prompts->clear();
        // Review the matches first? no; "00"? yes; update the case now?
        prompts->answer(Answer::No).answer(Answer::Yes).answer(answer);
        w.cmdSave_Click();
        QStringList shown;
        for (const auto& m : prompts->messages())
            shown << m.text();
        ASSERT_TRUE(shown.last().endsWith("Do you want to update the current case now?")) << shown.join("\n").toStdString();
        auto* editor = qobject_cast<case_editor::frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
        if (answer == Answer::No) {
            EXPECT_EQ(editor, nullptr);
            continue;
        }
        ASSERT_NE(editor, nullptr);
        const qint64 caseId = case_editor::caseEditorState().glngCaseID;
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = ?", {absRefId}).toLongLong(), caseId);
        EXPECT_EQ(editor->controller().slotKey(1), QString::number(caseId));
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {caseId}).toString(), "AB");
        EXPECT_TRUE(editor->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {caseId}).toString(), "");
    }
}

TEST_P(PendingWindowsTest, HoldingWritesTheHolderAndItsListColumn)
{
    frmPending w(*prompts);
    w.loadProject(1);
    const int row = w.listModel()->rowOf(21);
    w.ShowNextPending(row);
    const int heldColumn = w.listModel()->columnHeaded("HeldFor");
    ASSERT_GT(heldColumn, 0);
    whenModal([](QWidget* d) {
        auto* hold = static_cast<frmHoldAbstract*>(d);
        EXPECT_EQ(hold->lstUsers->count(), 2);
        hold->lstUsers->setCurrentRow(1);
        hold->cmdOk->click();
    });
    w.holdAbstract();
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "CD");
    EXPECT_EQ(w.listModel()->cell(row, heldColumn), "CD");
    whenModal([](QWidget* d) { static_cast<frmHoldAbstract*>(d)->cmdCancel->click(); });
    w.holdAbstract();
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "CD");
    // Un-hold: a disposition empties the holder.
    w.optDispose[kVoid]->setChecked(true);
    w.cmdSave_Click();
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "");
}

TEST_P(PendingWindowsTest, TheChooserListsCountsAndKeepsOpenWithoutAbstracts)
{
    int opened = 0;
    frmPendingProjects chooser(conn(), [&](int project) {
        opened = project;
        return 0;
    });
    ASSERT_EQ(chooser.lstPendingProjects->count(), 3);
    EXPECT_EQ(chooser.lstPendingProjects->item(0)->text(), "Breast\t3 Abstract(s)");
    chooser.cmdSelect_Click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prompts->lastMessage().text(), "No pending abstracts found for project Breast.");
    EXPECT_EQ(prompts->lastMessage().title(), "Search Pending Abstracts");
    pendingFilter() = {"X", "2000", "2001"};
    chooser.cmdClear_Click();
    EXPECT_EQ(prompts->lastMessage().text(), "Filter is cleared.");
    EXPECT_TRUE(pendingFilter().name.isEmpty());
}

TEST_P(PendingWindowsTest, ARowDisposedMeanwhileLeavesTheListAndTheLastOneClosesTheWindow)
{
    frmPending w(*prompts);
    w.loadProject(1);
    conn().execute("UPDATE ABSTRACTS SET Status1 = 101, Status2 = 0 WHERE AbsRefID IN (21, 23)");
    w.ShowNextPending(w.listModel()->rowOf(21));
    EXPECT_EQ(prompts->lastMessage().text(), "Selected abstract has already been disposed by another user.");
    EXPECT_EQ(w.listModel()->rowOf(21), -1);
    EXPECT_EQ(w.session().selectedPAbstract, 0);
    EXPECT_EQ(lockOf(21), "");
    w.ShowNextPending(w.listModel()->rowOf(23));
    conn().execute("UPDATE ABSTRACTS SET Status1 = 101, Status2 = 0 WHERE AbsRefID = 22");
    w.show();
    w.ShowNextPending(w.listModel()->rowOf(22));
    EXPECT_EQ(prompts->lastMessage().text(), "All pending abstracts have been processed.");
    EXPECT_FALSE(w.isVisible());
}

TEST_P(PendingWindowsTest, AnAbstractAwaitingConsolidationWithoutItsCaseIsReturnedToPending)
{
    addAbstract(24, 102, 8, "LOST,,", "20050612", {1});
    addAbstract(25, 102, 8, "ELSE,,", "20050612", {1}, 777, "00", 0);
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(24));
    EXPECT_EQ(prompts->lastMessage().text(), "This abstract is not attached to any Patient.\n"
                                             "Please reassign a Patient from the potential match list.");
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 24").toInt(), 99);
    EXPECT_EQ(value("SELECT Status2 FROM ABSTRACTS WHERE AbsRefID = 24").toInt(), 0);
    EXPECT_EQ(w.listModel()->cell(w.listModel()->rowOf(24), 1), "0"); // shown as stored
    EXPECT_TRUE(w.cmdSave->isEnabled());
    w.ShowNextPending(w.listModel()->rowOf(25));
    EXPECT_EQ(prompts->lastMessage().text(), "This abstract has invalid PatientID assignment (PatientID = 777).\n"
                                             "Please use 'Case Restructure' dialog to detach it from this Patient.");
    EXPECT_EQ(value("SELECT Status2 FROM ABSTRACTS WHERE AbsRefID = 25").toInt(), 8);
}

TEST_P(PendingWindowsTest, NotesAreWrittenToTheRecordTheSlotShows)
{
    addPatient(301, "OTHER");
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(22));
    // Slot 1 shows another patient than the open case: the notes go to that patient.
    w.gridKey[1] = "301";
    w.GridMouseDown(1);
    // The Notes window, scripted: the text typed, then Save or Close.
    std::optional<QString> typed;
    QString shown;
    case_editor::SetNotesWindowRunner([&](case_editor::NotesWindowModel& notes) {
        shown = notes.initialText();
        if (typed)
            notes.save(*typed);
    });
    typed = "  moved away  ";
    w.cmdAbsText_Click();
    EXPECT_EQ(value("SELECT REMARKS FROM PATIENTS WHERE PatientID = 301").toString(), "moved away");
    EXPECT_TRUE(value("SELECT REMARKS FROM PATIENTS WHERE PatientID = 300").isNull());
    // The tumour slot: the case's tumour of that number, matched as text.
    w.GridMouseDown(2);
    typed = "second look";
    w.cmdAbsText_Click();
    EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001").toString(), "second look");
    // Cancelled: nothing written.
    typed.reset();
    w.cmdAbsText_Click();
    EXPECT_EQ(shown, "second look");
    EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001").toString(), "second look");
    case_editor::SetNotesWindowRunner({});
}

// Notes go to a case only while this window holds it: one another user took after an
// administrator gave it back is refused in one plain box and nothing is written.
TEST_P(PendingWindowsTest, NotesGoOnlyToACaseTheWindowHolds)
{
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(22));
    ASSERT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "AB");
    caseGivenBack(300);
    w.GridMouseDown(2);
    case_editor::SetNotesWindowRunner([](case_editor::NotesWindowModel& notes) { notes.save("second look"); });
    const QVariant before = value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001");
    prompts->clear();
    w.cmdAbsText_Click();
    case_editor::SetNotesWindowRunner({});
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              QStringList{core::testing::inUseText("Case ID 300")});
    EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001"), before);
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "ZZ");
}

// The notes of a case another user holds, or of a record no longer on file, are refused in one plain
// box before the Notes window opens: nothing is typed in vain, nothing is written.
TEST_P(PendingWindowsTest, NotesAreRefusedBeforeTheNotesWindowOpens)
{
    addPatient(301, "OTHER");
    const struct {
        const char* name;
        int slot;
        std::function<void(frmPending&)> meanwhile;
        QString said;
    } roads[] = {
        {"case held", 2, [this](frmPending&) { caseGivenBack(300); }, core::testing::inUseText("Case ID 300")},
        {"case gone", 1,
         [this](frmPending& w) {
             w.gridKey[1] = "301"; // the slot shows another patient than the open case
             conn().execute("DELETE FROM PATIENTS WHERE PatientID = 301");
         },
         "Case ID 301 no longer exists."},
        {"tumour gone", 2, [this](frmPending&) { conn().execute("DELETE FROM MEDICALSUM WHERE MedRefID = 3001"); },
         "The tumor (sequence 00) of case ID 300 no longer exists."},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL");
        frmPending w(*prompts);
        w.loadProject(1);
        w.ShowNextPending(w.listModel()->rowOf(22));
        ASSERT_EQ(w.session().matchedCaseId, 300);
        w.GridMouseDown(road.slot);
        road.meanwhile(w);
        const QString before = allNotes();
        prompts->clear();
        EXPECT_EQ(notesWindow(w, [](case_editor::frmNotes& n) { saveTyped(n, "second look"); }), std::nullopt);
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{road.said});
        for (const auto& shown : prompts->messages())
            EXPECT_EQ(shown.icon(), ui::Icon::Critical);
        EXPECT_EQ(allNotes(), before);
        w.InitializeForm();
    }
}

// Notes typed and saved that cannot be written (another user took the case meanwhile, saved other
// notes meanwhile, or the connection was lost) are not lost: the refusal says so, nothing is written,
// and the next opening of those notes shows them again, to be saved then. Another user's notes are
// never written over unseen: the refusal shows them, and only a save after it replaces them.
TEST_P(PendingWindowsTest, TypedNotesARefusedSaveLeavesAreShownAtTheNextOpening)
{
    const QString notSaved = "The notes were not saved; they are shown again when these notes are next opened.\n";
    std::optional<db::testkit::ServerOutOfReach> down;
    const struct {
        const char* name;
        int slot;
        std::function<void()> meanwhile; // while the Notes window is open
        QString said;
        QString stored; // the notes on file after the refusal
        bool serverOnly = false;
    } roads[] = {
        {"case taken", 1, [this] { caseGivenBack(300); }, notSaved + core::testing::inUseText("Case ID 300"), ""},
        {"notes saved by another user", 2,
         [this] {
             caseGivenBack(300);
             anotherUser().mainConnection()->execute(
                 "UPDATE MEDICALSUM SET REMARKS = 'their look' WHERE MedRefID = 3001");
             anotherUser().unlockCase("300");
         },
         "Another user saved these notes after they were opened. Your notes were not saved; they are shown again "
         "when these notes are next opened, and saved then they replace the notes on file now:\n\ntheir look",
         "their look"},
        {"connection lost", 2, [&] { down.emplace(conn()); }, notSaved + db::connectionLostText(), "", true},
    };
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(22));
    ASSERT_EQ(w.session().matchedCaseId, 300);
    const auto notesOnFile = [this](int slot) {
        return value(slot == 1 ? "SELECT REMARKS FROM PATIENTS WHERE PatientID = 300"
                               : "SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001")
            .toString();
    };
    for (const auto& road : roads) {
        if (road.serverOnly && engine() != db::Engine::PostgreSQL)
            continue;
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE PATIENTS SET REMARKS = NULL WHERE PatientID = 300");
        conn().execute("UPDATE MEDICALSUM SET REMARKS = NULL WHERE MedRefID = 3001");
        w.GridMouseDown(road.slot);
        prompts->clear();
        EXPECT_EQ(notesWindow(w,
                              [&](case_editor::frmNotes& n) {
                                  road.meanwhile();
                                  saveTyped(n, "  second look ");
                              }),
                  "");
        down.reset();
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{road.said});
        EXPECT_EQ(notesOnFile(road.slot), road.stored);
        // The other user gone, the clerk opens the notes again: there is what was typed, and it is saved.
        if (value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString() == "ZZ")
            anotherUser().unlockCase("300");
        prompts->clear();
        EXPECT_EQ(notesWindow(w, [](case_editor::frmNotes& n) { n.cmdSave->click(); }), "second look");
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
        EXPECT_EQ(notesOnFile(road.slot), "second look");
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "AB");
    }

    // Kept notes the clerk closes the Notes window on unsaved are let go: the next opening shows the
    // notes on file.
    w.GridMouseDown(2);
    prompts->clear();
    EXPECT_EQ(notesWindow(w,
                          [this](case_editor::frmNotes& n) {
                              caseGivenBack(300);
                              saveTyped(n, "third look");
                          }),
              "second look");
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{notSaved + core::testing::inUseText("Case ID 300")});
    anotherUser().unlockCase("300");
    EXPECT_EQ(notesWindow(w, [](case_editor::frmNotes& n) { n.cmdClose->click(); }), "third look");
    EXPECT_EQ(notesWindow(w, [](case_editor::frmNotes& n) { n.cmdClose->click(); }), "second look");
    EXPECT_EQ(notesOnFile(2), "second look");
}

TEST_P(PendingWindowsTest, CompareAndOutlineAskForAGridFirst)
{
    frmPending w(*prompts);
    w.loadProject(1);
    w.cmdCompare_Click();
    EXPECT_EQ(prompts->lastMessage().text(), "Comparison inapplicable.");
    w.ShowNextPending(w.listModel()->rowOf(22));
    w.cmdCompare_Click();
    EXPECT_EQ(prompts->lastMessage().text(), "Please select a grid from case outline for comparison first.");
    auto* root = w.outlinecase->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    w.outlinecase_Click(root);
    EXPECT_EQ(prompts->lastMessage().text(), "Patient Summary is already displayed in Grid 1.");
    auto* tumour = root->child(0);
    w.outlinecase_Click(tumour);
    EXPECT_EQ(prompts->lastMessage().text(), "Tumor Summary is already displayed in Grid 2.");
    auto* filed = tumour->child(0);
    w.outlinecase_Click(filed);
    EXPECT_EQ(prompts->lastMessage().text(), "Hospital Abstract is already displayed in Grid 3.");
    auto* other = tumour->child(1);
    w.outlinecase_Click(other);
    EXPECT_EQ(prompts->lastMessage().text(), "Please select a grid for display first.");
    w.rbgrids[0]->setChecked(true);
    w.outlinecase_Click(other);
    EXPECT_EQ(w.fraGrid[1]->title(), "G1-Abs#:22, H:1234, TumSeq:00");
    EXPECT_EQ(w.gridType[1], "A");

    // With a grid chosen, the comparison window opens once over the pending abstract and that grid.
    w.cmdCompare_Click();
    auto* compare = w.findChild<case_editor::frmCompare*>();
    ASSERT_NE(compare, nullptr);
    compare->compareOnce();
    EXPECT_EQ(compare->result().unmatched.text(0, 1), " [ Pending Grid ] ");
    EXPECT_EQ(compare->result().unmatched.text(0, 2), " G1 - [Field Value]");
    EXPECT_TRUE(compare->lblTitle->text().startsWith("Comparison between "));
    EXPECT_GT(compare->result().matched.rows() + compare->result().unmatched.rows(), 2);
    w.cmdCompare_Click();
    EXPECT_EQ(w.findChildren<case_editor::frmCompare*>().size(), 1);
    // A double-click brings the field up in the pending abstract's grid, which ends selected.
    const auto& rows = compare->result().matched.rows() > 1 ? compare->result().matched : compare->result().unmatched;
    compare->gridDoubleClicked(&rows == &compare->result().unmatched, 1);
    EXPECT_EQ(w.grdPending->grid().text(w.grdPending->grid().row(), 2), rows.text(1, 4));
    delete compare;
}

TEST_P(PendingWindowsTest, AnOpenNonAnalyticUpdateWindowMustCloseFirst)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        QWidget spsicu;
        ui::WindowRegistry::instance().add(&spsicu, "frmSPSICU");
        spsicu.show();
        frmPending w(*prompts);
        w.show();
        prompts->answer(answer);
        w.firstActivation();
        EXPECT_TRUE(prompts->lastMessage().text().startsWith("Non-analytic Abstract Update operations must be closed"));
        EXPECT_EQ(spsicu.isVisible(), answer == Answer::No);
        EXPECT_EQ(w.isVisible(), answer == Answer::Yes);
        ui::WindowRegistry::instance().remove(&spsicu);
    }
}

TEST_P(PendingWindowsTest, ThePendingAbstractsTextNeedsItsGridClickedFirst)
{
    conn().execute("UPDATE ABSTRACTS SET REMARKS = 'pending text' WHERE AbsRefID = 21");
    frmPending w(*prompts);
    w.loadProject(1);
    w.ShowNextPending(w.listModel()->rowOf(21));
    const auto shown = prompts->messages().size();
    w.cmdTextPending_Click();
    EXPECT_EQ(prompts->messages().size(), shown);
    w.GridMouseDown(4);
    w.cmdTextPending_Click();
    // The Text window opens beside the pending window, for reading.
    auto* text = w.findChild<case_editor::frmText*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(ui::WindowRegistry::instance().IsFormLoaded("frmText"));
    EXPECT_EQ(text->model().mode(), case_editor::TextMode::Pending);
    EXPECT_TRUE(text->model().tabCaptions()[2].startsWith("*"));
    text->model().showTab(2);
    EXPECT_EQ(text->model().boxText(), "pending text");
    EXPECT_TRUE(text->model().boxLocked());
    delete text;
}

TEST_P(PendingWindowsTest, LocksHeldElsewhereLeaveTheWindowQuiet)
{
    linkedNotFiled(22);
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'CD' WHERE PatientID = 300");
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'CD' WHERE AbsRefID = 23");
    frmPending w(*prompts);
    w.loadProject(1);
    // Its own case is locked elsewhere: selected, not opened, nothing assigned.
    w.ShowNextPending(w.listModel()->rowOf(22));
    EXPECT_EQ(w.lstMatch->currentRow(), 0);
    EXPECT_EQ(w.session().matchedCaseId, 0);
    EXPECT_EQ(w.session().assignedPatientId, 0);
    EXPECT_TRUE(w.cmdSave->isEnabled());
    EXPECT_EQ(w.lblMatchcount->text(), "0 matches");
    EXPECT_TRUE(w.lstMatch->item(0)->text().endsWith("\t\t\t0"));
    // The abstract is locked elsewhere: the window is cleared without a message, and with nothing
    // loaded nothing is offered.
    const auto shown = prompts->messages().size();
    w.ShowNextPending(w.listModel()->rowOf(23));
    EXPECT_EQ(w.session().selectedPAbstract, 0);
    EXPECT_EQ(lockOf(22), "");
    EXPECT_EQ(lockOf(23), "CD");
    EXPECT_EQ(prompts->messages().size(), shown);
    EXPECT_FALSE(w.cmdSave->isEnabled());
    EXPECT_FALSE(w.cmdFennick->isEnabled());
}

// Another user files an abstract while this window lists it. Taken from the list (while another
// abstract was worked), it is refused and let go; filed by Save Disposition, likewise after the
// refusal. Either way the window is reset: no row of the list is left highlighted, and with
// nothing loaded no disposition, save or engine run is offered.
TEST_P(PendingWindowsTest, AnAbstractFiledMeanwhileLeavesNoRowHighlighted)
{
    linkedNotFiled(22);
    const auto other = db().connect();
    struct Road {
        const char* name;
        bool takenFirst;     // the row was taken before the other user filed it
        qint64 workedBefore; // the abstract worked when the other user filed it
        QString refusal;
    } roads[] = {
        {"taken", false, 22, "Selected abstract has already been disposed by another user."},
        {"saved", true, 21, "Selected abstract has already been disposed by another user."},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        frmPending w(*prompts);
        ASSERT_EQ(w.loadProject(1), 3);
        w.show();
        QApplication::processEvents();
        const auto click = [&](QWidget* on, const QPoint& at) { QTest::mouseClick(on, Qt::LeftButton, {}, at); };
        const auto clickRow = [&](qint64 absRefId) {
            int column = 0;
            while (w.lstPAbs->isColumnHidden(column))
                ++column;
            click(w.lstPAbs->viewport(),
                  w.lstPAbs->visualRect(w.listModel()->index(w.listModel()->rowOf(absRefId), column)).center());
        };
        clickRow(road.workedBefore);
        ASSERT_EQ(w.session().selectedPAbstract, road.workedBefore);
        ASSERT_TRUE(w.cmdSave->isEnabled());
        other->execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0 WHERE AbsRefID = 21");
        prompts->clear();
        if (road.takenFirst) {
            click(w.optDispose[kVoid], QPoint(5, w.optDispose[kVoid]->height() / 2));
            click(w.cmdSave, w.cmdSave->rect().center());
        } else {
            clickRow(21);
        }
        EXPECT_EQ(prompts->lastMessage().text(), road.refusal);
        EXPECT_EQ(w.listModel()->rowOf(21), -1);
        EXPECT_EQ(w.listModel()->rowCount(), 2);
        EXPECT_EQ(w.session().selectedPAbstract, 0);
        EXPECT_EQ(lockOf(21), "");
        EXPECT_FALSE(w.lstPAbs->selectionModel()->hasSelection());
        EXPECT_FALSE(w.lstPAbs->currentIndex().isValid());
        EXPECT_EQ(w.selectedRow(), -1);
        for (QWidget* offered : {static_cast<QWidget*>(w.optDispose[kVoid]), static_cast<QWidget*>(w.cmdSave),
                                 static_cast<QWidget*>(w.cmdFennick)})
            EXPECT_FALSE(offered->isEnabled()) << offered->objectName().toStdString();
        // Void, then Save: nothing is offered, so nothing is said.
        const auto shown = prompts->messages().size();
        click(w.optDispose[kVoid], QPoint(5, w.optDispose[kVoid]->height() / 2));
        click(w.cmdSave, w.cmdSave->rect().center());
        EXPECT_EQ(prompts->messages().size(), shown);
        conn().execute("UPDATE ABSTRACTS SET Status1 = 99, Status2 = 2 WHERE AbsRefID = 21");
    }
}

// The server out of reach while the window, opened by the program's command, works an abstract
// and its case. The loss is said once: by the first Close, or by Save Disposition, which says the
// disposition was not saved, after which Close says nothing more. Either way the first Close
// closes the window, nothing is written, and the locks it could not give back are left to the
// data services, which release them once the server answers.
TEST_P(PendingWindowsTest, WithTheServerOutOfReachTheLossIsSaidOnceAndTheFirstCloseClosesTheWindow)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    const struct {
        const char* name;
        bool saveFirst;
        QString said;
    } roads[] = {
        {"Close", false, db::connectionLostText()},
        {"Save Disposition, then Close", true, "The disposition was not saved.\n" + db::connectionLostText()},
    };
    linkedNotFiled(22);
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        core::frmQuendle main(*prompts);
        main.show();
        QPointer<frmPending> w = testkit::openByCommandOn(22);
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(lockOf(22), "AB");
        ASSERT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "AB");
        const QString before = snapshot();
        prompts->clear();
        {
            db::testkit::ServerOutOfReach down(conn());
            if (road.saveFirst) {
                w->optDispose[kVoid]->click();
                w->cmdSave->click();
                EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{road.said});
            }
            w->cmdClose1->click();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(w.isNull());
            EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmPending"));
            EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{road.said});
            EXPECT_EQ(core::DataServices().leftLocks(), 2);
        }
        EXPECT_EQ(db().connect()->scalar("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 22").toString(),
                  "AB");
        // The first statement that reaches the server gives both locks back.
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(lockOf(22), "");
        EXPECT_EQ(core::DataServices().leftLocks(), 0);
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "");
        uninstallPendingWindows();
    }
}

// Another program's write holds the embedded registry past the wait while Save Disposition voids
// the abstract taken: one box says so plainly, nothing is written and no lock stays, and the
// abstract stays taken. Saved again while a shorter write holds it up, it is voided with nothing
// more said than the voiding.
TEST_P(PendingWindowsTest, ADispositionHeldUpByAnotherProgramsWriteIsNamedPlainlyAndCanBeSavedAgain)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server's lock waits follow its lock_timeout";
    frmPending w(*prompts);
    ASSERT_EQ(w.loadProject(1), 3);
    w.show();
    w.ShowNextPending(w.listModel()->rowOf(21));
    ASSERT_EQ(lockOf(21), "AB");
    w.optDispose[kVoid]->setChecked(true);
    const QString before = snapshot();
    conn().setBusyTimeout(50);
    {
        db::testkit::HeldWriteLock other(db().connectionString());
        prompts->clear();
        w.cmdSave->click();
        EXPECT_EQ(texts(), QStringList{db::databaseBusyText()});
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(w.session().selectedPAbstract, 21);
    EXPECT_EQ(lockOf(21), "AB");
    EXPECT_TRUE(db::testkit::writeLockFree(db().connectionString()));

    conn().setBusyTimeout(db::kSqliteBusyTimeoutMs);
    prompts->clear();
    {
        db::testkit::BriefWriteLock other(db().connectionString(), std::chrono::milliseconds(300));
        w.cmdSave->click();
    }
    EXPECT_EQ(texts(), QStringList{"Abstract ID 21 has been voided."});
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 21").toInt(), 97);
}

// Suspend Abstract stands on the main window's toolbar whenever the pending window is the active
// window: Update Case opened over it hides it (and shows its edits buttons), and it comes back, the
// edits buttons going, when Update Case closes or the clerk turns back to the pending window; turned
// to again, Update Case hides it again. Back, it suspends the abstract worked.
TEST_P(PendingWindowsTest, SuspendAbstractComesBackWhenThePendingWindowIsActiveAgain)
{
    conn().execute("UPDATE USERS SET EDITOR = -1 WHERE USERID = 'AB'");
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmPending> w = testkit::openByCommandOn(21);
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(w->session().selectedPAbstract, 21);
    auto* pendingFrame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(pendingFrame, nullptr);
    const auto buttons = [&] {
        QStringList shown;
        for (const char* control : {"cmdHoldAbstract", "cmdEdits", "cmdActiveEdits"})
            if (main.action(control)->isVisible())
                shown << control;
        return shown.join(',');
    };
    EXPECT_EQ(buttons(), "cmdHoldAbstract");
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "Update Case closes" : "the clerk turns back to the pending window");
        QPointer<case_editor::frmUpdateCase> editor = case_editor::OpenUpdateCase(300);
        ASSERT_FALSE(editor.isNull());
        auto* editorFrame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
        ASSERT_NE(editorFrame, nullptr);
        EXPECT_EQ(buttons(), "cmdEdits,cmdActiveEdits");
        if (!closes) {
            main.mdiArea->setActiveSubWindow(pendingFrame);
            EXPECT_EQ(buttons(), "cmdHoldAbstract");
            main.mdiArea->setActiveSubWindow(editorFrame);
            EXPECT_EQ(buttons(), "cmdEdits,cmdActiveEdits");
        }
        ASSERT_TRUE(editor->close());
        // Its frame follows it out (a queued close), and goes.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull());
        EXPECT_EQ(main.mdiArea->activeSubWindow(), pendingFrame);
        EXPECT_EQ(buttons(), "cmdHoldAbstract");
    }
    prompts->clear();
    testkit::suspendFor(main, "CD", [] {});
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "CD");
}

// Suspend Abstract, once the window's hold on the abstract is gone (an administrator's Unlock
// Abstract, the engine run that left it pending without its lock), writes the holder only over the
// holder the window shows: another clerk's holder stored while the user was chosen is refused in one
// plain box and kept, nothing written, and the list shows it; chosen again, the hold writes over the
// holder now shown. With nobody acting it holds as before, the lock staying the window's or let go as
// it was.
TEST_P(PendingWindowsTest, SuspendAbstractWritesOnlyOverTheHolderTheWindowShows)
{
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmPending> w = testkit::openByCommandOn(21);
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(lockOf(21), "AB");
    const int row = w->listModel()->rowOf(21);
    const int heldColumn = w->listModel()->columnHeaded("HeldFor");
    ASSERT_GT(heldColumn, 0);
    EXPECT_TRUE(main.action("cmdHoldAbstract")->isVisible());
    const auto suspend = [&](const QString& user, const std::function<void()>& meanwhile) {
        prompts->clear();
        testkit::suspendFor(main, user, meanwhile);
    };
    const auto heldFor = [this] { return value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 21").toString(); };
    const struct {
        const char* name;
        std::function<void()> holdGone;
        QString theirs; // the holder another clerk stores while the dialog is up
        QString lockAfter;
    } roads[] = {
        {"Unlock Abstract, another clerk holds it for CD", [this] { conn().execute(
             "UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 21"); },
         "CD", "AB"},
        {"the engine run let it go, another clerk holds it for nobody", [&] { w->session().releaseAbstractLock(); },
         "", ""},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        road.holdGone();
        QString before;
        suspend("AB", [&] {
            abstractChangedByAnotherUser(
                21, {road.theirs.isEmpty() ? QString("UPDATE ABSTRACTS SET HeldFor = NULL WHERE AbsRefID = 21")
                                           : "UPDATE ABSTRACTS SET HeldFor = '" + road.theirs + "' WHERE AbsRefID = 21"});
            before = snapshot();
        });
        EXPECT_EQ(texts(), QStringList{"Another user has changed for whom abstract ID 21 is held since it was shown: "
                                       "it is now held for " +
                                       (road.theirs.isEmpty() ? QString("nobody") : road.theirs) +
                                       ".\nIt was not held for AB. Choose Suspend Abstract again to hold it for AB "
                                       "all the same."});
        for (const auto& shown : prompts->messages())
            EXPECT_EQ(shown.icon(), ui::Icon::Critical);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(heldFor(), road.theirs);
        EXPECT_EQ(w->listModel()->cell(row, heldColumn), road.theirs);
        EXPECT_EQ(w->session().selectedPAbstract, 21);
        EXPECT_FALSE(conn().inTransaction());

        // Chosen again, nobody acting: written over the holder now shown.
        suspend("AB", [] {});
        EXPECT_EQ(texts(), QStringList{});
        EXPECT_EQ(heldFor(), "AB");
        EXPECT_EQ(w->listModel()->cell(row, heldColumn), "AB");
        EXPECT_EQ(lockOf(21), road.lockAfter);
    }

    w->cmdClose1->click();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    uninstallPendingWindows();
}

// A tumour's notes go to that tumour, by its MedRefID, and only while it has the number the window
// shows: another user's Case Structure that gives the number to another tumour while the Notes window
// is open, or before it opens, refuses the notes in one plain box, nothing written, the numbers kept
// as the other user set them, and the case is shown again as stored. What the clerk typed is kept for
// that tumour and saved once it is shown under its number now. With the window's hold on the case
// gone and nobody acting, the notes are written as before.
TEST_P(PendingWindowsTest, TumourNotesGoOnlyToTheTumourShownUnderItsNumber)
{
    addTumor(3002, 300, "01");
    core::frmQuendle main(*prompts);
    main.show();
    const QString notSaved = "The notes were not saved; they are shown again when these notes are next opened.\n";
    const QString renumbered = "The tumor shown with sequence 00 of case ID 300 has been given sequence 02 by another "
                               "user since it was shown.\nThe case is shown again as it is stored now.";
    // Case Structure by another user: tumour 3001 (00), with its abstract, becomes 02, and 3002 takes 00.
    const auto caseStructure = [this] {
        caseChangedByAnotherUser(300, {"UPDATE MEDICALSUM SET SeqNumCentr = '02' WHERE MedRefID = 3001",
                                       "UPDATE MEDICALSUM SET SeqNumCentr = '00' WHERE MedRefID = 3002",
                                       "UPDATE ABSTRACTS SET SeqNumCentr = '02' WHERE AbsRefID = 31"});
    };
    const auto numbers = [this] {
        return core::testing::rowsText(conn(), {"SELECT MedRefID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID"});
    };
    const struct {
        const char* name;
        std::function<void()> beforeOpening;
        std::function<void()> whileOpen;
        QStringList said;
    } roads[] = {
        {"Case Structure while the Notes window is open", [] {}, caseStructure, {notSaved + renumbered}},
        {"Case Structure before the Notes window opens", caseStructure, [] {}, {renumbered}},
        {"the case given back, nobody acting", [this] { caseGivenBack(300, false); }, [] {}, {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '00', REMARKS = NULL WHERE MedRefID = 3001");
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '01', REMARKS = NULL WHERE MedRefID = 3002");
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = '00' WHERE AbsRefID = 31");
        QPointer<frmPending> w = testkit::openByCommandOn(22);
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(w->session().matchedCaseId, 300);
        ASSERT_EQ(w->fraGrid[2]->title(), "G2-Tumor Summary, TumSeq:00");
        w->GridMouseDown(2);
        road.beforeOpening();
        const QString notesBefore = allNotes();
        prompts->clear();
        const auto shown = notesWindow(*w, [&](case_editor::frmNotes& n) {
            road.whileOpen();
            saveTyped(n, "  second look ");
        });
        EXPECT_EQ(texts(), road.said);
        for (const auto& box : prompts->messages())
            EXPECT_EQ(box.icon(), ui::Icon::Critical);
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "AB");
        if (road.said.isEmpty()) {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001").toString(), "second look");
            EXPECT_TRUE(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3002").isNull());
        } else {
            // Refused before it opens, the Notes window does not open: nothing is typed in vain.
            EXPECT_EQ(shown.has_value(), road.said.front().startsWith(notSaved));
            EXPECT_EQ(allNotes(), notesBefore);
            EXPECT_EQ(numbers(), "3001|02|\n3002|00|\n--\n");
            // The case as stored: its tumour of 00 now is 3002.
            EXPECT_EQ(w->fraGrid[2]->title(), "G2-Tumor Summary, TumSeq:00");
            EXPECT_EQ(w->gridMedRefId[2], 3002);
            EXPECT_EQ(w->selectedGrid, 0);
            EXPECT_EQ(w->GridNum[2]->grid().backColor(), core::FieldGrid::kWhite);
            // The tumour shown now under its number 02, from the outline: the notes typed for it come
            // back and are saved on it alone.
            QTreeWidgetItem* tumour = nullptr;
            auto* root = w->outlinecase->topLevelItem(0);
            for (int i = 0; root && i < root->childCount(); ++i)
                if (root->child(i)->text(0).endsWith("M:3001"))
                    tumour = root->child(i);
            ASSERT_NE(tumour, nullptr);
            EXPECT_TRUE(tumour->text(0).startsWith("02-"));
            w->rbgrids[0]->setChecked(true);
            w->outlinecase_Click(tumour);
            EXPECT_EQ(w->fraGrid[1]->title(), "G1-Tumor Summary, TumSeq:02");
            w->GridMouseDown(1);
            prompts->clear();
            const auto again = notesWindow(*w, [](case_editor::frmNotes& n) {
                if (n.txtNotes->toPlainText().isEmpty())
                    n.txtNotes->setPlainText("second look");
                n.cmdSave->click();
            });
            EXPECT_EQ(again, road.said.front().startsWith(notSaved) ? "second look" : "");
            EXPECT_EQ(texts(), QStringList{});
            EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001").toString(), "second look");
            EXPECT_TRUE(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3002").isNull());
            EXPECT_EQ(numbers(), "3001|02|\n3002|00|\n--\n");
        }
        EXPECT_FALSE(conn().inTransaction());
        w->cmdClose1->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
    uninstallPendingWindows();
}

QUENDLE_DB_TEST(PendingWindowsTest);

} // namespace
