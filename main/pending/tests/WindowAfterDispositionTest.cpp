// The pending window after a disposition, worked as a person works it (clicks on the list, the
// match list and the buttons) with the hooks the program installs at its start: the window is
// set for the next abstract and shows nothing of the one that left.
#include "EngineRoadFixture.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/linkage/testkit/ScriptedEngine.h"
#include "main/pending/PendingDisposition.h"
#include "main/pending/PendingLinkage.h"
#include "main/pending/PendingList.h"
#include "main/pending/frmPending.h"
#include "main/shell/Commands.h"
#include "testsupport/QtPrinters.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace quendle::pending {
namespace {

using ui::Answer;

// Case 300 with tumour 3001 ("00") and its filed abstract 31; five pending abstracts of project 1,
// listed by name: 21 "A", 22 "B", 23 "C", 24 "D", 25 "E". Every one matches case 300.
class WindowAfterDisposition : public testkit::PendingDb {
protected:
    void SetUp() override
    {
        PendingDb::SetUp();
        addFiledCase(300, "OLD", 3001, 31);
        const char* names[] = {"A,ONE", "B,TWO", "C,THREE", "D,FOUR", "E,FIVE"};
        for (int i = 0; i < 5; ++i)
            addAbstract(21 + i, 99, 2, names[i], "20050612", {1});
        // Every abstract of its own facility: none is a duplicate of another.
        for (qint64 id : {31, 21, 22, 23, 24, 25})
            conn().execute("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = ?", {QString::number(9000 + id), id});

        // As the program's start-up plugs them in.
        installPendingWindows();
        installInteractiveLinkage();
        linkage::setMatcherFactory([](const std::vector<linkage::MatchingParameter>&) {
            return std::make_unique<testkit::FixedMatcher>(",300:95");
        });
        script = linkage::testkit::useScriptedEngine();
        linkage::setStagingCall([](QString&, dataobjects::Tumor&) { return linkage::StagingResult{false, {}}; });
        linkage::setEditsCall([](const linkage::EditsSubject&) { return std::optional<std::int32_t>(0); });
        edits::editState().gstrConsolidatedConfig = "Consolidated checks";

        window = std::make_unique<frmPending>(*prompts);
        ASSERT_EQ(window->loadProject(1), 5);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        testkit::uninstallPendingHooks();
        PendingDb::TearDown();
    }

    // A click on the abstract's row of the pending list.
    void clickRow(qint64 absRefId)
    {
        testkit::clickListRow(*window, absRefId);
        ASSERT_EQ(window->session().selectedPAbstract, absRefId) << texts().join(" | ").toStdString();
        ASSERT_EQ(window->lblMatchcount->text(), "1 match(es)");
    }
    // The match entry of case 300 viewed, and the case assigned.
    void assignCase300()
    {
        const QRect entry = window->lstMatch->visualItemRect(window->lstMatch->item(0));
        QTest::mouseClick(window->lstMatch->viewport(), Qt::LeftButton, {}, entry.center());
        ASSERT_EQ(window->session().matchedCaseId, 300);
        window->cmdTransfer->click();
        ASSERT_EQ(window->session().assignedPatientId, 300);
        // The case's captions in their colours: patient blue, abstract red.
        ASSERT_EQ(window->fraGrid[1]->palette().color(QPalette::WindowText), QColor(Qt::blue));
        ASSERT_EQ(window->fraGrid[3]->palette().color(QPalette::WindowText), QColor(Qt::red));
    }
    // A click on a grid of the matched case selects it.
    void selectGrid(int n)
    {
        QTest::mouseClick(window->GridNum[n]->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(window->selectedGrid, n);
        ASSERT_NE(window->GridNum[n]->grid().backColor(), core::FieldGrid::kWhite);
    }
    void dispose(int option, const QString& seq)
    {
        window->optDispose[option]->click();
        if (!seq.isEmpty())
            QTest::keyClicks(window->txtTumSeq, seq);
        window->cmdSave->click();
    }
    QString state(qint64 absRefId)
    {
        auto q = conn().exec("SELECT Status1, Status2 FROM ABSTRACTS WHERE AbsRefID = ?", {absRefId});
        return q.next() ? QString("%1/%2").arg(q.value(0).toInt()).arg(q.value(1).toInt()) : QString("gone");
    }
    // What the window shows of a taken abstract: nothing once it has left.
    void expectNothingShown(qint64 gone)
    {
        EXPECT_EQ(window->listModel()->rowOf(gone), -1);
        EXPECT_EQ(window->session().selectedPAbstract, 0);
        EXPECT_EQ(window->session().matchedCaseId, 0);
        EXPECT_EQ(window->session().assignedPatientId, 0);
        EXPECT_FALSE(window->lstPAbs->selectionModel()->hasSelection());
        EXPECT_FALSE(window->lstPAbs->currentIndex().isValid());
        EXPECT_EQ(window->lstMatch->count(), 0);
        EXPECT_EQ(window->lblMatchcount->text(), "0 matches");
        EXPECT_EQ(window->txtTumSeq->text(), "");
        EXPECT_LE(window->grdPending->grid().rows(), 1);
        EXPECT_EQ(window->fraPending->title(), "Pending Abstract");
        EXPECT_EQ(window->fraPending->styleSheet(), "");
        EXPECT_EQ(window->outlinecase->topLevelItemCount(), 0);
        // The captions in their neutral colour, no grid selected.
        for (int n = 1; n <= 3; ++n) {
            EXPECT_LE(window->GridNum[n]->grid().rows(), 1) << n;
            EXPECT_EQ(window->fraGrid[n]->title(), QString("G%1").arg(n));
            EXPECT_EQ(window->fraGrid[n]->styleSheet(), "") << n;
            EXPECT_EQ(window->fraGrid[n]->palette().color(QPalette::WindowText),
                      QApplication::palette(window->fraGrid[n]).color(QPalette::WindowText))
                << n;
            EXPECT_EQ(window->GridNum[n]->grid().backColor(), core::FieldGrid::kWhite) << n;
            EXPECT_EQ(window->gridType[n], "") << n;
        }
        EXPECT_EQ(window->selectedGrid, 0);
        EXPECT_EQ(window->grdPending->grid().backColor(), core::FieldGrid::kWhite);
        for (auto* option : window->optDispose)
            EXPECT_FALSE(option->isChecked()) << option->text().toStdString();
        EXPECT_FALSE(window->fraDisposeOptions->isEnabled());
        EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {gone}).toString(), "");
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 300").toString(), "");
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        for (const QString& t : texts())
            EXPECT_FALSE(t.startsWith("Error")) << t.toStdString();
    }

    std::shared_ptr<linkage::testkit::EngineScript> script;
    std::unique_ptr<frmPending> window;
};

// A day's work down the list: each road leaves the window set for the next abstract, which the
// user then takes with a click as before.
TEST_P(WindowAfterDisposition, EachRoadLeavesNothingOfTheAbstractShown)
{
    {
        SCOPED_TRACE("New Patient");
        clickRow(21);
        prompts->answer(Answer::No).answer(Answer::No); // review the matches first? update the case now?
        dispose(kNewPatient, "02");
        EXPECT_EQ(state(21), "101/0");
        expectNothingShown(21);
    }
    {
        SCOPED_TRACE("New Tumor");
        clickRow(22);
        assignCase300();
        selectGrid(3);
        prompts->answer(Answer::Cancel).answer(Answer::No); // run consolidation? update the case now?
        dispose(kNewTumor, "02");
        EXPECT_EQ(state(22), "102/0");
        expectNothingShown(22);
    }
    {
        SCOPED_TRACE("New Facility");
        clickRow(23);
        assignCase300();
        prompts->answer(Answer::Cancel).answer(Answer::No);
        dispose(kNewFacility, "01");
        EXPECT_EQ(state(23), "103/0");
        expectNothingShown(23);
    }
    {
        SCOPED_TRACE("New Facility, consolidated and filed by the run");
        clickRow(24);
        assignCase300();
        // Run consolidation? The log? Passed all edits: remove from pending?
        prompts->answer(Answer::OK).answer(Answer::Cancel).answer(Answer::Yes);
        dispose(kNewFacility, "01");
        EXPECT_EQ(state(24), "103/0");
        EXPECT_EQ(script->consolidateCalls, 1);
        expectNothingShown(24);
    }
    {
        SCOPED_TRACE("Void");
        clickRow(25);
        assignCase300();
        dispose(kVoid, "");
        EXPECT_EQ(state(25), "97/0");
        expectNothingShown(25);
        EXPECT_EQ(window->listModel()->rowCount(), 0);
    }
}

// Another workstation files the abstract while it is shown here (ignoring its lock): Save is
// refused with the program's text and nothing written, and the window lets the abstract go as
// after a disposition of its own, on every road; the next abstract is taken as before.
TEST_P(WindowAfterDisposition, AnAbstractFiledByAnotherUserLeavesTheWindow)
{
    const auto other = db().connect();
    struct Road {
        const char* name;
        qint64 absRefId;
        int option;
        bool assign;
        std::vector<Answer> answers;
    } roads[] = {
        {"New Patient", 21, kNewPatient, false, {Answer::No}}, // review the matches first?
        {"New Tumor", 22, kNewTumor, true, {}},
        {"New Facility", 23, kNewFacility, true, {}},
        {"Void", 24, kVoid, true, {}},
    };
    int listed = 5;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        clickRow(road.absRefId);
        if (road.assign)
            assignCase300();
        other->execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0, PatientID = 300, MedRefID = 3001 "
                       "WHERE AbsRefID = ?",
                       {road.absRefId});
        const QString before = snapshot();
        prompts->clear();
        for (Answer a : road.answers)
            prompts->answer(a);
        dispose(road.option, "02");
        EXPECT_EQ(prompts->lastMessage().text(), "Selected abstract has already been disposed by another user.");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(window->listModel()->rowCount(), --listed);
        EXPECT_FALSE(window->cmdSave->isEnabled());
        prompts->clear();
        expectNothingShown(road.absRefId);
    }
    clickRow(25);
    EXPECT_TRUE(window->cmdSave->isEnabled());
}

// A consolidation the engine fails after a New Facility: the abstract stays in the list, pending
// for consolidation, with the manual disposition switched off; nothing reached the case.
TEST_P(WindowAfterDisposition, AConsolidationTheEngineFailsKeepsTheAbstractPending)
{
    script->consolidateFails = true;
    clickRow(23);
    assignCase300();
    prompts->answer(Answer::OK); // run consolidation?
    dispose(kNewFacility, "00");
    EXPECT_EQ(script->consolidateCalls, 1);
    EXPECT_EQ(state(23), "103/8");
    const int row = window->listModel()->rowOf(23);
    ASSERT_GE(row, 0);
    EXPECT_EQ(window->listModel()->cell(row, 1), "8");
    EXPECT_FALSE(window->cmdSave->isEnabled());
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 300").toString(), "");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 3001").toString(), "");
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
    for (const QString& t : texts())
        EXPECT_FALSE(t.contains("update the current case now")) << t.toStdString();
}

// The engine button on an abstract filed in case 300 under a tumour of its own (linked at import, not
// consolidated), sent back for review: its tumour goes, and the outline shows the case as stored at
// once, without the tumour deleted.
TEST_P(WindowAfterDisposition, TheOutlineShowsTheCaseAsStoredAfterAnEngineRun)
{
    addTumor(3002, 300, "01");
    addAbstract(26, 103, 6, "F,SIX", "20050612", {1}, 300, "01", 3002);
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '9026' WHERE AbsRefID = 26");
    ASSERT_EQ(window->loadProject(1), 6);
    auto settings = window->settings();
    settings.gblnManualLinkInPending = true;
    window->setSettings(settings);
    const auto tumorsShown = [this] {
        QStringList out;
        if (window->outlinecase->topLevelItemCount() == 1)
            for (int i = 0; i < window->outlinecase->topLevelItem(0)->childCount(); ++i)
                out << window->outlinecase->topLevelItem(0)->child(i)->text(0).section('-', 0, 0);
        return out.join('|');
    };
    clickRow(26);
    ASSERT_EQ(window->session().assignedPatientId, 300); // its own case
    EXPECT_EQ(tumorsShown(), "00|01");

    script->disposition = "Review";
    window->cmdFennick->click();
    EXPECT_EQ(state(26), "99/4");
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 3002"), 0);
    EXPECT_EQ(window->listModel()->cell(window->listModel()->rowOf(26), 1), "4");
    EXPECT_EQ(tumorsShown(), "00");
    EXPECT_EQ(window->fraGrid[2]->title(), "G2-Tumor Summary, TumSeq:00");
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
    for (const QString& t : texts())
        EXPECT_FALSE(t.startsWith("Error")) << t.toStdString();
}

// The case the window shows, deleted by the run (its last abstract filed elsewhere): the outline and
// grids show nothing of it, and the window no longer holds it; the case assigned stays.
TEST_P(WindowAfterDisposition, TheOutlineShowsNothingOfACaseTheEngineRunDeleted)
{
    addPatient(400, "LEFT");
    addAbstract(27, 99, 4, "LEFT,NED", "20050612", {1}, 400, "00", 0); // as a review left it, case 400 emptied
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '9027' WHERE AbsRefID = 27");
    ASSERT_EQ(window->loadProject(1), 6);
    auto settings = window->settings();
    settings.gblnManualLinkInPending = true;
    window->setSettings(settings);
    linkage::setMatcherFactory([](const std::vector<linkage::MatchingParameter>&) {
        return std::make_unique<testkit::FixedMatcher>(",300:95,400:90");
    });
    testkit::clickListRow(*window, 27);
    ASSERT_EQ(window->session().assignedPatientId, 400); // its own case
    testkit::assignIn(*window, 300);
    testkit::clickMatchIn(*window, 400); // shown, case 300 assigned
    ASSERT_EQ(window->session().matchedCaseId, 400);
    ASSERT_EQ(window->outlinecase->topLevelItemCount(), 1);

    script->disposition = "Consolidate";
    script->medRefId = 3001;
    prompts->clear();
    prompts->answer(Answer::No); // proceed with consolidation?
    window->cmdFennick->click();
    EXPECT_EQ(state(27), "103/8");
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 400"), 0);
    EXPECT_EQ(window->outlinecase->topLevelItemCount(), 0);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_LE(window->GridNum[n]->grid().rows(), 1) << n;
        EXPECT_EQ(window->fraGrid[n]->title(), QString("G%1").arg(n));
    }
    EXPECT_EQ(window->session().matchedCaseId, 0);
    EXPECT_EQ(window->session().assignedPatientId, 300);
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
    for (const QString& t : texts())
        EXPECT_FALSE(t.startsWith("Error") || t.contains("not found")) << t.toStdString();
}

// A case left with no tumour (its only tumour emptied by an engine run that sent its abstract back
// to pending) stays while that abstract is assigned to it: every disposition that takes the
// abstract elsewhere deletes the case with its log row, and no case is left with nothing in it.
TEST_P(WindowAfterDisposition, ADispositionTakesTheCaseItsLastAbstractLeftWithIt)
{
    const struct {
        const char* name;
        qint64 absRefId; // pending for review, assigned to case absRefId + 360 that has no tumour
        int option;
        bool assign;
        std::vector<Answer> answers;
        QString seq;
        const char* state;
    } roads[] = {
        {"New Patient", 41, kNewPatient, false, {Answer::No, Answer::No}, "00", "101/0"},
        {"New Tumor", 42, kNewTumor, true, {Answer::Cancel, Answer::No}, "02", "102/0"},
        {"New Facility", 43, kNewFacility, true, {Answer::Cancel, Answer::No}, "01", "103/0"},
        {"Void", 44, kVoid, false, {}, "", "97/0"},
    };
    for (const auto& road : roads) {
        addPatient(road.absRefId + 360, "LEFT");
        addAbstract(road.absRefId, 99, 4, "LEFT,NED", "20050612", {1}, road.absRefId + 360, "00", 0);
        conn().execute("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = ?",
                       {QString::number(9000 + road.absRefId), road.absRefId});
    }
    ASSERT_EQ(window->loadProject(1), 9);
    const auto emptyCases = [this] {
        return count("SELECT PatientID FROM PATIENTS WHERE PatientID NOT IN (SELECT PatientID FROM MEDICALSUM) AND "
                     "PatientID NOT IN (SELECT PatientID FROM ABSTRACTS)");
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const qint64 left = road.absRefId + 360;
        clickRow(road.absRefId);
        if (road.assign)
            assignCase300();
        prompts->clear();
        for (Answer a : road.answers)
            prompts->answer(a);
        dispose(road.option, road.seq);
        EXPECT_EQ(state(road.absRefId), road.state);
        EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = ?", {left}), 0);
        EXPECT_EQ(count("SELECT * FROM PATIENTS_2 WHERE PatientID = ?", {left}), 0);
        EXPECT_EQ(count("SELECT * FROM REKEYLOG WHERE ActionCode = 1 AND CaseID = ?", {left}), 1);
        EXPECT_EQ(emptyCases(), 0);
        expectNothingShown(road.absRefId);
    }
}

QUENDLE_DB_TEST(WindowAfterDisposition);

} // namespace
} // namespace quendle::pending
