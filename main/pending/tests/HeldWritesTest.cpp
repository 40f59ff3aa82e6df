// Two users on one project: the pending window, its engine button, the consolidation review and a
// disposition write an abstract, a case or a tumour only while they hold it and it is still what
// the window shows. What the other user does runs on a connection of its own, between the window's
// steps, with the other user's data services.
#include "EngineRoadFixture.h"
#include "main/core/Configuration.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingDisposition.h"
#include "main/projects/frmMissing.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "main/shell/testkit/EndingRoads.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <utility>

namespace quendle::pending {
namespace {

using testkit::inUseText;
using ui::Answer;

const QString kDisposed = "Selected abstract has already been disposed by another user.";

class HeldWrites;

// What another user does between the window's steps, and the window's refusal of it.
struct Act {
    const char* name;
    std::function<void(HeldWrites&)> act;
    QString said;
    QString title;
};

// Another user's act on case 300 while a question of the window is up, and whether that user still
// holds the case when the window writes.
struct CaseRoad {
    Act act;
    bool otherHolds;
};

class HeldWrites : public testkit::EngineRoadDb {
protected:
    void SetUp() override
    {
        EngineRoadDb::SetUp();
        // A second candidate, case 301, with a filed abstract of its own.
        addFiledCase(301, "OTHER", 3011, 41);
        matches = ",300:95,301:90";
    }
    // Abstract 21 as the tests left it put back, no lock left anywhere, case 300 on file.
    void reset()
    {
        window.reset();
        if (other)
            conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL");
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 99, Status2 = 2, PatientID = 0, MedRefID = 0, "
                       "SeqNumCentr = '00' WHERE AbsRefID = 21");
        if (value("SELECT COUNT(*) FROM PATIENTS WHERE PatientID = 300").toInt() == 0)
            addPatient(300, "OLD");
        conn().execute("DELETE FROM REKEYLOG");
        prompts->clear();
    }
    // Everything a refused write must leave as it was: the case rows, the audit trail, the
    // tumour's reviewed field.
    QString written()
    {
        return snapshot() +
            core::testing::rowsText(
                   conn(), {"SELECT COUNT(*) FROM ICULOG", "SELECT Laterality FROM MEDICALSUM_2 ORDER BY MedRefID"});
    }

public:
    // What the other user does, between the window's steps.
    using EngineRoadDb::caseChangedByAnotherUser;
    using EngineRoadDb::otherUser;
    void voidByOtherUser(qint64 absRefId)
    {
        ASSERT_TRUE(otherUser().lockAbstract(QString::number(absRefId)));
        otherConn->execute("UPDATE ABSTRACTS SET Status1 = 97, Status2 = 0, PatientID = 0, MedRefID = 0 "
                           "WHERE AbsRefID = ?",
                           {absRefId});
        otherUser().unlockAbstract(QString::number(absRefId));
    }
    void deleteCaseByOtherUser(qint64 patientId)
    {
        otherUser();
        otherConn->execute("DELETE FROM PATIENTS WHERE PatientID = ?", {patientId});
        otherConn->execute("DELETE FROM Patients_2 WHERE PatientID = ?", {patientId});
    }
    // While a question of the window is up, an administrator gives this program's lock on case 300
    // back and another user opens the case.
    void caseTakenByOtherUser()
    {
        otherUser();
        otherConn->execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL WHERE PatientID = 300");
        ASSERT_TRUE(otherUser().lockCase("300"));
    }
    // ... and adds tumour 3002 numbered seq to it, keeping the case open or closing it.
    void tumorAddedByOtherUser(const QString& seq, bool keepsCase)
    {
        caseTakenByOtherUser();
        otherConn->execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (3002, 300, ?)", {seq});
        otherConn->execute("INSERT INTO MEDICALSUM_2 (MedRefID) VALUES (3002)");
        if (!keepsCase)
            otherUser().unlockCase("300");
    }
    // ... or deletes tumour 3001 and closes the case.
    void tumorDeletedByOtherUser()
    {
        caseTakenByOtherUser();
        for (const char* table : {"MEDICALSUM", "MEDICALSUM_2"})
            otherConn->execute(QString("DELETE FROM %1 WHERE MedRefID = 3001").arg(table));
        otherUser().unlockCase("300");
    }
    // ... or deletes the case.
    void caseDeletedByOtherUser()
    {
        caseTakenByOtherUser();
        deleteCaseByOtherUser(300);
    }
    // An administrator gives this program's locks on case 300 and abstract 21 back; another user puts
    // the abstract in pending for edits.
    void abstractHeldForEditsByOtherUser()
    {
        otherUser();
        otherConn->execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL WHERE PatientID = 300");
        otherConn->execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL, Status2 = 10 "
                           "WHERE AbsRefID = 21");
    }
    // An administrator gives this program's lock on abstract 21 back; another user voids it.
    void abstractVoidedByOtherUser()
    {
        otherUser();
        otherConn->execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 21");
        voidByOtherUser(21);
    }

protected:
    // Case 300's tumours as on file: 3001 numbered 00, nothing the tests added.
    void resetTumors()
    {
        for (const char* table : {"MEDICALSUM", "MEDICALSUM_2"})
            conn().execute(QString("DELETE FROM %1 WHERE MedRefID NOT IN (3011)").arg(table));
        addTumor(3001, 300, "00");
        conn().execute("UPDATE MEDICALSUM_2 SET Laterality = '1' WHERE MedRefID = 3001");
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = '00' WHERE AbsRefID = 31");
    }
    // Abstract 21 taken and case 300 assigned: the window holds both.
    void takeAbstract21For300()
    {
        reset();
        resetTumors();
        openWindow();
        clickRow(21);
        assign(300);
        ASSERT_EQ(abstractLock(21), "AB");
        ASSERT_EQ(caseLock(300), "AB");
    }
    // For whom abstract 21 is held, as stored.
    QString heldFor() { return value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 21").toString(); }
    // Abstract 21, put back and held for CD, taken in the window the program's command opens, its
    // row showing CD; heldColumn: the list's HeldFor column.
    void openOn21HeldForCD(QPointer<frmPending>& w, int& heldColumn)
    {
        reset();
        resetTumors();
        conn().execute("UPDATE ABSTRACTS SET HeldFor = 'CD' WHERE AbsRefID = 21");
        w = testkit::openByCommandOn(21);
        ASSERT_FALSE(w.isNull());
        heldColumn = w->listModel()->columnHeaded("HeldFor");
        ASSERT_GT(heldColumn, 0);
        ASSERT_EQ(w->listModel()->cell(w->listModel()->rowOf(21), heldColumn), "CD");
    }
    // The window closed by its Close button, and gone once its deferred delete has run.
    static void closeByItsButton(QPointer<frmPending>& w)
    {
        w->cmdClose1->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
    // The other user acts while the window's first question is up; afterOther: the registry as that
    // user left it.
    void actWhileAsked(const Act& act, QString& afterOther)
    {
        prompts->whenAsked([this, &act, &afterOther] {
            if (!afterOther.isEmpty())
                return;
            act.act(*this);
            afterOther = written();
        });
    }
    // The window's write after the other user acted: refused plainly in the last box, nothing of it
    // written, no number given twice, the other user's lock kept.
    void expectRefused(const Act& act, const QString& afterOther, bool otherHolds)
    {
        EXPECT_EQ(prompts->lastMessage().text(), act.said);
        EXPECT_EQ(prompts->lastMessage().title(), act.title);
        EXPECT_EQ(written(), afterOther);
        EXPECT_EQ(value("SELECT COUNT(*) FROM MEDICALSUM a JOIN MEDICALSUM b ON a.PatientID = b.PatientID AND "
                        "a.SeqNumCentr = b.SeqNumCentr AND a.MedRefID < b.MedRefID")
                      .toInt(),
                  0);
        EXPECT_EQ(caseLock(300), otherHolds ? "ZZ" : "");
    }

    // Abstract 21 taken, case 300 assigned and case 301 opened after it (so the window's case lock
    // is 301's), and the engine run once on it: the engine found no tumour (Manual Review), so the
    // abstract stays shown without the window's lock.
    void runEngineOnce()
    {
        openWindow();
        clickRow(21);
        assign(300);
        clickMatch(301);
        ASSERT_EQ(window->session().matchedCaseId, 301);
        script->disposition = "Review";
        window->cmdFennick->click();
        ASSERT_EQ(state(21), "99/4 P300") << texts().join(" | ").toStdString();
        ASSERT_EQ(abstractLock(21), "");
        ASSERT_EQ(caseLock(300), "");
        ASSERT_EQ(window->session().selectedPAbstract, 21);
    }
};

// The engine button again, after another user acted on what the window shows without its lock:
// refused in one plain box, nothing written, the engine not asked; the row leaves the list when
// the abstract was disposed of, the window is cleared when another user holds it.
TEST_P(HeldWrites, TheEngineButtonRunsOnlyOnAnAbstractAndACaseItHolds)
{
    const struct Road {
        Act act;
        bool rowLeaves;
        bool windowCleared;
    } roads[] = {
        {{"abstract voided", [](HeldWrites& t) { t.voidByOtherUser(21); }, kDisposed, "Abstract Not Pending"},
         true,
         true},
        {{"abstract held", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockAbstract("21")); },
          inUseText("Abstract ID 21"), "Quendle"},
         false,
         true},
        {{"case held", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockCase("300")); }, inUseText("Case ID 300"),
          "Quendle"},
         false,
         false},
        {{"case deleted", [](HeldWrites& t) { t.deleteCaseByOtherUser(300); }, "Case ID 300 no longer exists.",
          "Quendle"},
         false,
         false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.act.name);
        reset();
        runEngineOnce();
        road.act.act(*this);
        const QString before = written();
        const int asked = script->linkCalls;
        prompts->clear();
        window->cmdFennick->click();
        EXPECT_EQ(texts(), QStringList{road.act.said});
        if (!prompts->messages().empty()) {
            EXPECT_EQ(prompts->lastMessage().title(), road.act.title);
        }
        EXPECT_EQ(written(), before);
        EXPECT_EQ(script->linkCalls, asked);
        EXPECT_EQ(window->listModel()->rowOf(21) < 0, road.rowLeaves);
        EXPECT_EQ(window->session().selectedPAbstract, road.windowCleared ? 0 : 21);
        EXPECT_EQ(window->fraDisposeOptions->isEnabled(), !road.windowCleared);
        EXPECT_EQ(window->lstPAbs->selectionModel()->hasSelection(), !road.windowCleared);
        // Nothing of this user's is left locked; the other user's lock stays theirs.
        EXPECT_EQ(abstractLock(21), QString(road.act.name) == QLatin1String("abstract held") ? "ZZ" : "");
        EXPECT_EQ(caseLock(300), QString(road.act.name) == QLatin1String("case held") ? "ZZ" : "");
    }
}

// Once the abstract and the case are free again, the engine runs as before, and the locks it took
// for the run are given back after it: the abstract stays shown without the window's lock.
TEST_P(HeldWrites, TheEngineButtonTakesTheLocksAgainForARunAndGivesThemBack)
{
    reset();
    runEngineOnce();
    ASSERT_TRUE(otherUser().lockCase("300"));
    otherUser().unlockCase("300");
    script->disposition = "Review";
    window->cmdFennick->click();
    EXPECT_EQ(script->linkCalls, 2);
    EXPECT_EQ(state(21), "99/4 P300");
    EXPECT_EQ(abstractLock(21), "");
    EXPECT_EQ(caseLock(300), "");
    EXPECT_EQ(caseLock(301), "AB"); // the case the window shows keeps its lock
    EXPECT_EQ(window->session().selectedPAbstract, 21);
}

// The locks the engine button took for a run, given back by an administrator while the run's
// question was up and taken by nobody: the run's write takes them again, and the button gives them
// back after the run.
TEST_P(HeldWrites, LocksTheEngineButtonTookAndTheRunTookAgainAreGivenBack)
{
    reset();
    runEngineOnce();
    conn().execute("UPDATE ABSTRACTS SET BehaviorICDO3 = '3' WHERE AbsRefID = 21");
    conn().execute("UPDATE Abstracts_2 SET SeqNumHosp = '02' WHERE AbsRefID = 21");
    script->disposition = "New";
    bool givenBack = false;
    prompts->whenAsked([&] {
        if (std::exchange(givenBack, true))
            return;
        EXPECT_EQ(caseLock(300), "AB");
        otherUser();
        otherConn->execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL WHERE PatientID = 300");
        otherConn->execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 21");
    });
    prompts->clear();
    prompts->answer(Answer::Yes).answer(Answer::No); // a new tumour; no consolidation
    window->cmdFennick->click();
    prompts->whenAsked({});
    EXPECT_EQ(state(21), "102/8 P300") << texts().join(" | ").toStdString();
    EXPECT_EQ(caseLock(300), "");
    EXPECT_EQ(abstractLock(21), "");
    EXPECT_EQ(caseLock(301), "AB"); // the case the window shows keeps its lock
}

// A disposition into the assigned case after another case was opened (the window's case lock
// moved to it), and a disposition of an abstract shown without the window's lock: refused
// plainly, nothing written, no new tumour or abstract left in a case that is gone.
TEST_P(HeldWrites, ADispositionFilesOnlyIntoACaseItHoldsAndAnAbstractItHolds)
{
    const struct Road {
        Act act;
        int option;
        QString seq;
        bool engineFirst; // the abstract is shown without the window's lock
        bool windowCleared;
    } roads[] = {
        {{"New Tumor, case deleted", [](HeldWrites& t) { t.deleteCaseByOtherUser(300); },
          "Case ID 300 no longer exists.", "Quendle"},
         kNewTumor,
         "02",
         false,
         false},
        {{"New Tumor, case held", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockCase("300")); },
          inUseText("Case ID 300"), "Quendle"},
         kNewTumor,
         "02",
         false,
         false},
        {{"New Facility, case deleted", [](HeldWrites& t) { t.deleteCaseByOtherUser(300); },
          "Case ID 300 no longer exists.", "Quendle"},
         kNewFacility,
         "00",
         false,
         false},
        {{"New Facility, case held", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockCase("300")); },
          inUseText("Case ID 300"), "Quendle"},
         kNewFacility,
         "00",
         false,
         false},
        {{"Void, abstract held", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockAbstract("21")); },
          inUseText("Abstract ID 21"), "Quendle"},
         kVoid,
         "",
         true,
         true},
        {{"New Tumor, abstract voided", [](HeldWrites& t) { t.voidByOtherUser(21); }, kDisposed,
          "Abstract Not Pending"},
         kNewTumor,
         "02",
         true,
         true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.act.name);
        reset();
        if (road.engineFirst) {
            runEngineOnce();
        } else {
            openWindow();
            clickRow(21);
            assign(300);
            clickMatch(301);
            ASSERT_EQ(caseLock(300), "");
            ASSERT_EQ(abstractLock(21), "AB");
        }
        road.act.act(*this);
        const QString before = written();
        prompts->clear();
        window->optDispose[road.option]->click();
        if (!road.seq.isEmpty())
            QTest::keyClicks(window->txtTumSeq, road.seq);
        window->cmdSave->click();
        EXPECT_EQ(texts(), QStringList{road.act.said});
        EXPECT_EQ(prompts->lastMessage().title(), road.act.title);
        EXPECT_EQ(written(), before);
        EXPECT_EQ(window->session().selectedPAbstract, road.windowCleared ? 0 : 21);
        EXPECT_EQ(window->lstPAbs->selectionModel()->hasSelection(), !road.windowCleared);
        EXPECT_EQ(window->listModel()->rowOf(21) < 0, QString(road.act.name).contains("voided"));
        EXPECT_EQ(caseLock(300), QString(road.act.name).contains("case held") ? "ZZ" : "");
        EXPECT_EQ(abstractLock(21),
                  QString(road.act.name).contains("abstract held") ? "ZZ"
                      : road.windowCleared                         ? ""
                                                                   : "AB");
    }
}

// The engine button's new tumour is numbered from the case's tumours as the run read them before
// its question. While "... dispose of this abstract as new tumor?" is up another user (after an
// administrator gave the window's lock on the case back) adds a tumour and keeps the case open or
// closes it, or deletes the case: Yes is refused in one plain box; no tumour added or renumbered, no
// number given twice, nothing written, the abstract still pending and listed, the other user's lock
// kept.
TEST_P(HeldWrites, TheEngineButtonsNewTumourIsRefusedOverWhatAnotherUserDidWhileItAsked)
{
    const CaseRoad roads[] = {
        {{"tumour added, case kept open", [](HeldWrites& t) { t.tumorAddedByOtherUser("02", true); },
          inUseText("Case ID 300"), "Quendle"},
         true},
        {{"tumour added, case closed", [](HeldWrites& t) { t.tumorAddedByOtherUser("02", false); },
          "Case ID 300 has been changed by another user since Fennick read it.\nNothing was saved. Run Fennick on "
          "the abstract again to link it with the stored case.",
          "Quendle"},
         false},
        {{"case deleted", [](HeldWrites& t) { t.caseDeletedByOtherUser(); }, "Case ID 300 no longer exists.",
          "Quendle"},
         false},
    };
    // Numbered 02 against the 00 on file, which would become 01.
    conn().execute("UPDATE ABSTRACTS SET BehaviorICDO3 = '3' WHERE AbsRefID = 21");
    conn().execute("UPDATE Abstracts_2 SET SeqNumHosp = '02' WHERE AbsRefID = 21");
    for (const CaseRoad& road : roads) {
        SCOPED_TRACE(road.act.name);
        takeAbstract21For300();
        script->disposition = "New";
        QString afterOther;
        actWhileAsked(road.act, afterOther);
        prompts->answer(Answer::Yes);
        window->cmdFennick->click();
        prompts->whenAsked({});
        EXPECT_EQ(texts(),
                  QStringList({"Fennick Linkage disposition was: NEW TUMOR.\nDo you want to dispose of "
                               "this abstract as new tumor?",
                               road.act.said}));
        expectRefused(road.act, afterOther, road.otherHolds);
        EXPECT_EQ(state(21), "99/2 P0");
        EXPECT_GE(window->listModel()->rowOf(21), 0);
    }
}

// The engine button's link to a tumour of the assigned case carries the tumour's number the clerk
// was shown in "... Do you want to proceed with consolidation?". While that is up another user
// (after an administrator gave the window's lock on the case back) renumbers the tumour with its
// abstract (Change Sequence of Tumor) and closes the case: Yes and No alike are refused in one plain
// box; no link and no log row written, the abstract still pending and listed.
TEST_P(HeldWrites, TheEngineButtonsLinkIsRefusedOverATumourRenumberedWhileItAsked)
{
    const Act renumbered{"tumour renumbered",
                         [this](HeldWrites&) {
                             caseTakenByOtherUser();
                             otherConn->execute("UPDATE MEDICALSUM SET SeqNumCentr = '01' WHERE MedRefID = 3001");
                             otherConn->execute("UPDATE ABSTRACTS SET SeqNumCentr = '01' WHERE AbsRefID = 31");
                             otherUser().unlockCase("300");
                         },
                         "Case ID 300 has been changed by another user since Fennick read it.\nNothing was saved. "
                         "Run Fennick on the abstract again to link it with the stored case.",
                         "Quendle"};
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        takeAbstract21For300();
        script->disposition = "Consolidate";
        script->medRefId = 3001;
        QString afterOther;
        actWhileAsked(renumbered, afterOther);
        prompts->answer(answer);
        window->cmdFennick->click();
        prompts->whenAsked({});
        EXPECT_EQ(texts(),
                  QStringList({"Fennick linked the Abstract to tumor 00 (MedRefID = 3001)\nDo you want to "
                               "proceed with consolidation?",
                               renumbered.said}));
        expectRefused(renumbered, afterOther, false);
        EXPECT_EQ(rekeyCodes(), QList<int>());
        EXPECT_EQ(state(21), "99/2 P0");
        EXPECT_GE(window->listModel()->rowOf(21), 0);
    }
}

// The engine button's filing of abstract 22, or the consolidation a New Facility disposition of 21
// offers, finds abstract 31, of the same facility, filed under tumour 3001, and asks whether to add,
// update or void it. While that box is up another user (after an administrator gave the run's lock
// on the case back) voids 31 and closes the case: Void stood on 31 being filed there, so it is
// refused in one plain box, and nothing said it was voided; no void and no log row written. The box
// says what the abstract is as stored: 22 still pending for consolidation and listed, 21 filed by the
// disposition, its row gone.
TEST_P(HeldWrites, TheVoidOfADuplicateIsRefusedOnceAnotherUserVoidedTheDuplicate)
{
    const struct Road {
        const char* name;
        qint64 absRefId;
        QString stays;
        QString state;
    } roads[] = {
        {"the engine button on 22", 22, "It stays pending. The consolidation of Case ID 300 was saved.", "103/8 P300"},
        {"the New Facility disposition of 21", 21,
         "It stays filed. The abstract was filed to the tumor of MedRefID 3001 in Case ID 300 and the "
         "consolidation of Case ID 300 was saved.",
         "103/0 P300"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE ABSTRACTS SET Status1 = 102, PatientID = 300, MedRefID = 3001 WHERE AbsRefID = 31");
        QString afterOther;
        whenShown("frmAddUpdateVoid", [this, &afterOther](QWidget* box) {
            caseTakenByOtherUser();
            otherConn->execute("UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0 WHERE AbsRefID = 31");
            otherUser().unlockCase("300");
            afterOther = written();
            static_cast<frmAddUpdateVoid*>(box)->cmdButton[0]->click(); // Void
        });
        if (road.absRefId == 22) {
            reset();
            openWindow();
            clickRow(22);
            prompts->answer(Answer::Cancel); // the log
            window->cmdFennick->click();
        } else {
            takeAbstract21For300();
            prompts->answer(Answer::OK).answer(Answer::Cancel); // run tumor consolidation? the log
            window->optDispose[kNewFacility]->click();
            QTest::keyClicks(window->txtTumSeq, "00");
            window->cmdSave->click();
        }
        ASSERT_FALSE(afterOther.isEmpty()) << texts().join(" | ").toStdString();
        EXPECT_EQ(texts().mid(texts().size() - 2),
                  QStringList({"Consolidation completed successfully and database was updated.\nClick Ok to view "
                               "consolidation log.",
                               QString("The existing abstract (AbsRefID = 31) has been changed by another user since "
                                       "AbsRefID = %1 was found to be its duplicate.\nAbsRefID = %1 was not voided. ")
                                       .arg(road.absRefId) +
                                   road.stays}));
        EXPECT_EQ(written(), afterOther);
        EXPECT_EQ(rekeyCodes(), road.absRefId == 22 ? QList<int>() : QList<int>({12}));
        EXPECT_EQ(state(road.absRefId), road.state);
        EXPECT_EQ(window->listModel()->rowOf(road.absRefId) >= 0, road.absRefId == 22);
        EXPECT_EQ(caseLock(300), "");
    }
}

// A New Tumor disposition into the assigned case. While its missing fields are shown another user
// (after an administrator gave the window's lock on the case back) adds a tumour and keeps the case
// open or closes it, or deletes the case: Ignore files nothing into a case another user holds or has
// deleted, and the number typed is checked against the tumours on file; refused in one plain box, no
// tumour added, no number given twice, nothing written, the abstract still pending, the other user's
// lock kept.
TEST_P(HeldWrites, ANewTumorDispositionIsRefusedOverWhatAnotherUserDidWhileItAsked)
{
    const CaseRoad roads[] = {
        {{"tumour added, case kept open", [](HeldWrites& t) { t.tumorAddedByOtherUser("03", true); },
          inUseText("Case ID 300"), "Quendle"},
         true},
        {{"tumour added, case closed", [](HeldWrites& t) { t.tumorAddedByOtherUser("02", false); },
          "Error occurred while saving disposition.\r\n There is already a tumor with Sequence Number--Central = "
          "02 for this Patient.(109)",
          "Quendle"},
         false},
        {{"case deleted", [](HeldWrites& t) { t.caseDeletedByOtherUser(); }, "Case ID 300 no longer exists.",
          "Quendle"},
         false},
    };
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (1, 400)"); // PSite, which 21 lacks
    for (const CaseRoad& road : roads) {
        SCOPED_TRACE(road.act.name);
        takeAbstract21For300();
        QString afterOther;
        whenShown("frmMissing", [&](QWidget* missing) {
            road.act.act(*this);
            afterOther = written();
            static_cast<projects::frmMissing*>(missing)->cmdIgnore->click();
        });
        window->optDispose[kNewTumor]->click();
        QTest::keyClicks(window->txtTumSeq, "02");
        window->cmdSave->click();
        ASSERT_FALSE(afterOther.isEmpty()) << "the missing fields were not shown";
        EXPECT_EQ(texts().size(), 1);
        expectRefused(road.act, afterOther, road.otherHolds);
        EXPECT_EQ(state(21), "99/2 P0");
        EXPECT_EQ(window->session().selectedPAbstract, 21);
    }
}

// The numbers of a new case and tumour are taken in the write, after its checks. While "Do you want to
// assign SeqNumCentr = 00 to this case?" is up another user (after an administrator gave the window's
// lock back) voids the abstract, or a New Tumor's number breaks the rules of the case's tumours: the
// refusal uses no number, the counters stand as they were. A New Patient that goes through then numbers
// the case and its tumour next, as before.
TEST_P(HeldWrites, ARefusedDispositionUsesNoNumber)
{
    const auto counters = [this] {
        return core::testing::rowsText(
            conn(), {"SELECT BaseIDName, BaseID FROM BaseIDs WHERE BaseIDName IN ('Patients', 'MedicalSum') "
                     "ORDER BY BaseIDName"});
    };
    const QString asStarted = counters();
    const QString zeroQuestion = "Do you want to assign SeqNumCentr = 00 to this case?";
    const struct Road {
        Act act;
        int option;
        QString seq;
        std::vector<Answer> answers; // "review the remaining potential matches first?" No, then "00?"
        int actAt;                   // the question the other user acts under (0: none)
    } roads[] = {
        {{"New Patient, abstract voided", [](HeldWrites& t) { t.abstractVoidedByOtherUser(); }, kDisposed,
          "Abstract Not Pending"},
         kNewPatient,
         "",
         {Answer::No, Answer::Yes},
         2},
        {{"New Tumor numbered against the case's tumours", {},
          "Error occurred while saving disposition.\r\nSequence number must be 02 or greater since there is a "
          "tumor with sequence number = 00 in the database.(109)",
          "Quendle"},
         kNewTumor,
         "01",
         {},
         0},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.act.name);
        takeAbstract21For300();
        QString afterOther = written();
        int asked = 0;
        prompts->whenAsked([&] {
            if (++asked == road.actAt) {
                road.act.act(*this);
                afterOther = written();
            }
        });
        for (Answer a : road.answers)
            prompts->answer(a);
        window->optDispose[road.option]->click();
        QTest::keyClicks(window->txtTumSeq, road.seq);
        window->cmdSave->click();
        prompts->whenAsked({});
        if (road.actAt > 0) {
            EXPECT_EQ(texts().value(road.actAt - 1), zeroQuestion);
        }
        EXPECT_EQ(prompts->lastMessage().text(), road.act.said);
        EXPECT_EQ(prompts->lastMessage().title(), road.act.title);
        EXPECT_EQ(written(), afterOther);
        EXPECT_EQ(counters(), asStarted);
    }

    takeAbstract21For300();
    prompts->answer(Answer::No).answer(Answer::Yes).answer(Answer::No); // the matches; "00"; update the case now?
    window->optDispose[kNewPatient]->click();
    window->cmdSave->click();
    EXPECT_EQ(texts().value(2), "Abstract ID 21 has been disposed of as a new case [Case ID: 501].\n\n"
                                "Do you want to update the current case now?");
    EXPECT_EQ(state(21), "101/0 P501");
    EXPECT_EQ(value("SELECT MedRefID FROM ABSTRACTS WHERE AbsRefID = 21").toLongLong(), 901);
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 901 AND PatientID = 501").toString(), "00");
    EXPECT_EQ(value("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'Patients'").toLongLong(), 501);
    EXPECT_EQ(value("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'MedicalSum'").toLongLong(), 901);
}

// The consolidation a New Facility disposition offers runs on the abstract as the disposition filed
// it, into the case and tumour it gave. While "... Click Ok to run tumor consolidation." is up
// another user (after an administrator gave the window's lock back) opens the case, voids the
// abstract, puts it in pending for edits, or deletes the tumour: OK is refused in one plain box
// before the engine is asked, nothing written, the other user's lock kept. The box says that the
// filing stays, never that nothing was saved.
TEST_P(HeldWrites, TheConsolidationADispositionOffersRunsOnlyOnWhatItFiled)
{
    const QString filed = "The abstract was filed to the tumor of MedRefID 3001 in Case ID 300.\n";
    const struct Road {
        Act act;
        QString state;
        bool otherHolds;
    } roads[] = {
        {{"case opened", [](HeldWrites& t) { t.caseTakenByOtherUser(); }, filed + inUseText("Case ID 300"), "Quendle"},
         "103/0 P300",
         true},
        {{"abstract voided", [](HeldWrites& t) { t.abstractVoidedByOtherUser(); }, filed + kDisposed,
          "Abstract Not Pending"},
         "97/0 P0",
         false},
        {{"abstract put in pending for edits", [](HeldWrites& t) { t.abstractHeldForEditsByOtherUser(); },
          "Abstract ID 21 has been changed by another user since it was opened.\nIt stays pending as the other user "
          "left it. The abstract was filed to the tumor of MedRefID 3001 in Case ID 300. Open the abstract again to "
          "see the change.",
          "Quendle"},
         "103/10 P300",
         false},
        {{"tumour deleted", [](HeldWrites& t) { t.tumorDeletedByOtherUser(); },
          filed + "The tumor (MedRefID 3001) of case ID 300 no longer exists.", "Quendle"},
         "103/0 P300",
         false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.act.name);
        takeAbstract21For300();
        const int consolidations = script->consolidateCalls;
        QString afterOther;
        actWhileAsked(road.act, afterOther);
        prompts->answer(Answer::OK);
        window->optDispose[kNewFacility]->click();
        QTest::keyClicks(window->txtTumSeq, "00");
        window->cmdSave->click();
        prompts->whenAsked({});
        EXPECT_EQ(texts().size(), 2) << texts().join(" | ").toStdString();
        EXPECT_TRUE(texts().value(0).endsWith("Click Ok to run tumor consolidation."));
        expectRefused(road.act, afterOther, road.otherHolds);
        EXPECT_EQ(script->consolidateCalls, consolidations);
        EXPECT_EQ(state(21), road.state);
    }
}

// Abstract 21, held for CD when it is taken, is filed as a New Facility or a New Tumor of case 300
// in the window opened by the program's command; the consolidation offered fails in the engine and
// leaves it pending and shown. The filing stored it held for nobody, and the list shows that. The main
// window's Suspend Abstract then writes over the window's own filing with no refusal, the holder
// written and shown; another user's holder stored while the user was chosen is still refused, kept
// and shown.
TEST_P(HeldWrites, SuspendAfterTheWindowsOwnFilingWritesOverIt)
{
    conn().execute("INSERT INTO USERS (USERID, NAME) VALUES ('AB', 'Ann Bell'), ('CD', 'Carl Dunn')");
    script->consolidateFails = true;
    const struct Road {
        const char* name;
        int option;
        const char* seq;
        QString state;
        QString theirs; // the holder another user stores while the hold dialog is up; empty: nobody acts
    } roads[] = {
        {"New Facility", kNewFacility, "00", "103/8 P300", ""},
        {"New Tumor", kNewTumor, "02", "102/8 P300", ""},
        {"New Facility, another user holds it for ZZ meanwhile", kNewFacility, "00", "103/8 P300", "ZZ"},
        {"New Tumor, another user holds it for ZZ meanwhile", kNewTumor, "02", "102/8 P300", "ZZ"},
    };
    core::frmQuendle main(*prompts);
    main.show();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        QPointer<frmPending> w;
        int heldColumn = 0;
        ASSERT_NO_FATAL_FAILURE(openOn21HeldForCD(w, heldColumn));
        testkit::assignIn(*w, 300);
        prompts->answer(Answer::OK); // "... Click Ok to run (tumor) consolidation."
        w->optDispose[road.option]->click();
        QTest::keyClicks(w->txtTumSeq, road.seq);
        w->cmdSave->click();
        ASSERT_EQ(state(21), road.state) << texts().join(" | ").toStdString();
        ASSERT_EQ(w->session().selectedPAbstract, 21);
        const int row = w->listModel()->rowOf(21);
        EXPECT_EQ(heldFor(), "");
        EXPECT_EQ(w->listModel()->cell(row, heldColumn), "");

        prompts->clear();
        QString before;
        testkit::suspendFor(main, "AB", [&] {
            if (!road.theirs.isEmpty())
                abstractChangedByAnotherUser(
                    21, {"UPDATE ABSTRACTS SET HeldFor = '" + road.theirs + "' WHERE AbsRefID = 21"});
            before = written();
        });
        if (road.theirs.isEmpty()) {
            EXPECT_EQ(texts(), QStringList{});
            EXPECT_EQ(heldFor(), "AB");
        } else {
            EXPECT_EQ(texts(),
                      QStringList{"Another user has changed for whom abstract ID 21 is held since it was "
                                  "shown: it is now held for ZZ.\nIt was not held for AB. Choose Suspend "
                                  "Abstract again to hold it for AB all the same."});
            EXPECT_EQ(written(), before);
        }
        EXPECT_EQ(w->listModel()->cell(row, heldColumn), heldFor());
        EXPECT_EQ(w->session().selectedPAbstract, 21);
        closeByItsButton(w);
    }
}

// Abstract 21, held for CD when it is taken, is filed on each road of the window opened by the
// program's command. Where it stays listed, its row shows the holder the filing stored: nobody. Where
// the consolidation the filing offers keeps it in pending for edits, the window lets it go: no row
// stands highlighted, and Suspend Abstract is refused in one plain box before a user is chosen,
// nothing written; taken again, Suspend writes the holder chosen and the row shows it.
TEST_P(HeldWrites, TheListShowsTheHolderStoredAfterEachOfTheWindowsOwnFilings)
{
    conn().execute("INSERT INTO USERS (USERID, NAME) VALUES ('AB', 'Ann Bell'), ('CD', 'Carl Dunn')");
    // Of a facility of its own: never a duplicate of the case's abstract 31.
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '0009021' WHERE AbsRefID = 21");
    // The consolidation the filing offers, and what the row does after the filing.
    enum Run { kNotRun, kPasses, kEditErrors, kEngineFails };
    enum After { kGone, kLetGo, kWorked };
    using enum Answer;
    // The answers: review the other matches first? or run consolidation? Then update the case now?
    // or view the log? and remove from pending? The box of edit errors is answered Cancel.
    const struct Road {
        const char* name;
        int option;
        const char* seq;
        Run run;
        std::vector<Answer> answers;
        QString state; // as stored after, its start
        After after;
    } roads[] = {
        {"New Patient", kNewPatient, "00", kNotRun, {No, No}, "101/0 P", kGone},
        {"New Tumor, not consolidated", kNewTumor, "02", kNotRun, {Cancel, No}, "102/0 P300", kGone},
        {"New Tumor, consolidated, filed", kNewTumor, "02", kPasses, {OK, Cancel, Yes}, "102/0 P300", kGone},
        {"New Tumor, consolidated, kept", kNewTumor, "02", kPasses, {OK, Cancel, No}, "102/10 P300", kLetGo},
        {"New Facility, consolidated, kept", kNewFacility, "00", kPasses, {OK, Cancel, No}, "103/10 P300", kLetGo},
        {"New Facility, edit errors", kNewFacility, "00", kEditErrors, {OK, Cancel}, "103/10 P300", kLetGo},
        {"New Tumor, the engine fails", kNewTumor, "02", kEngineFails, {OK}, "102/8 P300", kWorked},
        {"Void", kVoid, "", kNotRun, {}, "97/0 P0", kGone},
    };
    core::frmQuendle main(*prompts);
    main.show();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        editMessages = road.run == kEditErrors ? 2 : 0;
        script->consolidateFails = road.run == kEngineFails;
        QPointer<frmPending> w;
        int heldColumn = 0;
        ASSERT_NO_FATAL_FAILURE(openOn21HeldForCD(w, heldColumn));
        testkit::clickListRow(*w, 21); // highlighted, as a click leaves the row taken
        ASSERT_EQ(w->listModel()->absRefId(w->lstPAbs->currentIndex().row()), 21);
        testkit::assignIn(*w, 300);
        for (Answer a : road.answers)
            prompts->answer(a);
        if (road.run == kEditErrors)
            whenShown("frmAddUpdateVoid",
                      [](QWidget* box) { static_cast<frmAddUpdateVoid*>(box)->cmdButton[0]->click(); });
        w->optDispose[road.option]->click();
        QTest::keyClicks(w->txtTumSeq, road.seq);
        w->cmdSave->click();
        ASSERT_TRUE(state(21).startsWith(road.state))
            << state(21).toStdString() << ": " << texts().join(" | ").toStdString();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        EXPECT_EQ(heldFor(), "");
        const int row = w->listModel()->rowOf(21);
        EXPECT_EQ(row >= 0, road.after != kGone);
        if (road.after != kGone) {
            EXPECT_EQ(w->listModel()->cell(row, heldColumn), "");
            EXPECT_EQ(w->session().selectedPAbstract, road.after == kWorked ? 21 : 0);
            if (road.after == kLetGo) {
                EXPECT_FALSE(w->lstPAbs->selectionModel()->hasSelection());
                EXPECT_FALSE(w->lstPAbs->currentIndex().isValid());
                prompts->clear();
                const QString before = written();
                {
                    testsupport::WhenModal<frmHoldAbstract> chooser([](frmHoldAbstract& d) { d.cmdCancel->click(); });
                    main.toolButton("cmdHoldAbstract")->click();
                    EXPECT_FALSE(chooser.ran());
                }
                EXPECT_EQ(texts(), QStringList{"Please select a pending abstract from selection list."});
                EXPECT_EQ(written(), before);
                testkit::clickListRow(*w, 21);
                ASSERT_EQ(w->session().selectedPAbstract, 21) << texts().join(" | ").toStdString();
                EXPECT_EQ(w->listModel()->absRefId(w->lstPAbs->currentIndex().row()), 21);
            }
            prompts->clear();
            testkit::suspendFor(main, "AB", [] {});
            EXPECT_EQ(texts(), QStringList{});
            EXPECT_EQ(heldFor(), "AB");
            EXPECT_EQ(w->listModel()->cell(row, heldColumn), "AB");
        }
        closeByItsButton(w);
    }
    editMessages = 0;
}

// Suspend Abstract with the abstract worked never ends in silence: Ok with no user chosen says that
// it was not held, nothing written; Cancel says nothing and writes nothing.
TEST_P(HeldWrites, SuspendWithNoUserChosenSaysSo)
{
    conn().execute("INSERT INTO USERS (USERID, NAME) VALUES ('AB', 'Ann Bell'), ('CD', 'Carl Dunn')");
    conn().execute("UPDATE ABSTRACTS SET HeldFor = 'CD' WHERE AbsRefID = 21");
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmPending> w = testkit::openByCommandOn(21);
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(w->session().selectedPAbstract, 21);
    const struct {
        const char* name;
        std::function<void(frmHoldAbstract&)> answer;
        QStringList said;
    } answers[] = {
        {"Ok, nobody chosen",
         [](frmHoldAbstract& d) { d.cmdOk->click(); },
         {"No user was chosen. Abstract ID 21 was not held."}},
        {"Cancel, a user chosen",
         [](frmHoldAbstract& d) {
             d.lstUsers->setCurrentRow(0);
             d.cmdCancel->click();
         },
         {}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        prompts->clear();
        const QString before = written();
        {
            testsupport::WhenModal<frmHoldAbstract> chooser(a.answer);
            main.toolButton("cmdHoldAbstract")->click();
            EXPECT_TRUE(chooser.ran());
        }
        EXPECT_EQ(texts(), a.said);
        EXPECT_EQ(written(), before);
        EXPECT_EQ(w->listModel()->cell(w->listModel()->rowOf(21), w->listModel()->columnHeaded("HeldFor")), "CD");
    }
    closeByItsButton(w);
}

// A click on a row whose abstract another user holds takes nothing, without a message, and gives back
// the abstract the window worked: no row stands highlighted as if it were taken.
TEST_P(HeldWrites, ARowAnotherUserHoldsIsNotLeftHighlighted)
{
    openWindow();
    clickRow(22);
    ASSERT_EQ(window->session().selectedPAbstract, 22);
    ASSERT_TRUE(otherUser().lockAbstract("21"));
    prompts->clear();
    clickRow(21);
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(window->session().selectedPAbstract, 0);
    EXPECT_EQ(abstractLock(21), "ZZ");
    EXPECT_EQ(abstractLock(22), "");
    EXPECT_FALSE(window->lstPAbs->selectionModel()->hasSelection());
    EXPECT_FALSE(window->lstPAbs->currentIndex().isValid());
    EXPECT_FALSE(window->fraDisposeOptions->isEnabled());
}

// The consolidation review stays open beside the pending window and takes no lock while it waits.
// Accept and Reject write only while they hold the abstract, which still awaits the review, its
// case and its tumour: a record another user disposed of ends the review with nothing written
// and its row gone; one another user holds is named and the review stays open for a later try.
TEST_P(HeldWrites, TheReviewWritesOnlyWhatItHoldsAndWhatStillAwaitsIt)
{
    const struct Road {
        Act act;
        bool accept; // else Reject
        bool reviewCloses;
        bool rowLeaves;
    } roads[] = {
        {{"abstract voided, Accept", [](HeldWrites& t) { t.voidByOtherUser(22); }, kDisposed, "Abstract Not Pending"},
         true,
         true,
         true},
        {{"abstract voided, Reject", [](HeldWrites& t) { t.voidByOtherUser(22); }, kDisposed, "Abstract Not Pending"},
         false,
         true,
         true},
        {{"abstract held, Reject", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockAbstract("22")); },
          inUseText("Abstract ID 22"), "Quendle"},
         false,
         false,
         false},
        {{"case held, Accept", [](HeldWrites& t) { ASSERT_TRUE(t.otherUser().lockCase("300")); },
          inUseText("Case ID 300"), "Quendle"},
         true,
         false,
         false},
        {{"case deleted, Accept", [](HeldWrites& t) { t.deleteCaseByOtherUser(300); }, "Case ID 300 no longer exists.",
          "Quendle"},
         true,
         true,
         false},
        // The item reviewed, changed and saved by another user: the review's values were worked out
        // from the case as it was. The abstract stays pending for the engine to run again.
        {{"reviewed item changed, Accept",
          [](HeldWrites& t) {
              t.caseChangedByAnotherUser(300,
                                         {"UPDATE MEDICALSUM_2 SET Laterality = '3' WHERE MedRefID = 3001",
                                          "UPDATE MEDICALSUM SET EDITORINIT = 'ZZ', DateTumUpdated = "
                                          "'20260304' WHERE MedRefID = 3001"});
          },
          "Case ID 300 has been changed by another user since the review was opened.\nNothing was saved. Run "
          "Fennick on the abstract again to review it against the stored case.",
          "Quendle"},
         true,
         true,
         false},
    };
    // No duplicate of 22 on file: an Accept that went through would end at a question, not a window.
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '0009999' WHERE AbsRefID = 31");
    for (const Road& road : roads) {
        SCOPED_TRACE(road.act.name);
        reset();
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, PatientID = 300, MedRefID = 3001 "
                       "WHERE AbsRefID = 22");
        conn().execute("UPDATE MEDICALSUM_2 SET Laterality = '1' WHERE MedRefID = 3001");
        conn().execute("DELETE FROM ICULOG");
        openWindow();
        clickRow(22);
        QPointer<linkage::frmLogGrid> review = openReview();
        ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
        // The clerk moves on: the list sorted again, the window gives its locks back.
        emit window->lstPAbs->horizontalHeader()->sectionClicked(2);
        ASSERT_EQ(window->session().selectedPAbstract, 0);
        ASSERT_EQ(caseLock(300), "");
        ASSERT_EQ(abstractLock(22), "");
        road.act.act(*this);
        const QString before = written();
        prompts->clear();
        (road.accept ? review->cmdUpdate() : review->cmdCancel())->click();
        QApplication::processEvents();
        EXPECT_EQ(texts(), QStringList{road.act.said});
        EXPECT_EQ(prompts->lastMessage().title(), road.act.title);
        EXPECT_EQ(written(), before);
        EXPECT_EQ(review.isNull() || !review->isVisible(), road.reviewCloses);
        EXPECT_EQ(window->listModel()->rowOf(22) < 0, road.rowLeaves);
        EXPECT_EQ(abstractLock(22), QString(road.act.name).contains("abstract held") ? "ZZ" : "");
        EXPECT_EQ(caseLock(300), QString(road.act.name).contains("case held") ? "ZZ" : "");
        if (review)
            delete review.data();
    }
}

// Reject writes the abstract alone: a colleague who has the case open (its lock) does not stop it,
// and the case, its tumour and the audit trail stay as they were.
TEST_P(HeldWrites, RejectHoldsOnlyTheAbstractItWrites)
{
    openWindow();
    clickRow(22);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    emit window->lstPAbs->horizontalHeader()->sectionClicked(2); // the clerk moves on
    ASSERT_EQ(caseLock(300), "");
    ASSERT_TRUE(otherUser().lockCase("300"));
    conn().execute("UPDATE ABSTRACTS SET StatusDate2 = '01012001' WHERE AbsRefID = 22");
    const auto caseRows = [this] {
        return core::testing::rowsText(conn(),
                                       {"SELECT COUNT(*) FROM ICULOG",
                                        "SELECT Laterality FROM MEDICALSUM_2 ORDER BY MedRefID",
                                        "SELECT PatientID, NameX FROM PATIENTS ORDER BY PatientID"});
    };
    const QString caseBefore = caseRows();
    prompts->clear();
    review->cmdCancel()->click();
    QApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(state(22), "103/8 P300");
    EXPECT_EQ(value("SELECT StatusDate2 FROM ABSTRACTS WHERE AbsRefID = 22").toString(), records::todayStored());
    EXPECT_TRUE(review.isNull() || !review->isVisible());
    EXPECT_EQ(caseLock(300), "ZZ");
    EXPECT_EQ(abstractLock(22), "");
    EXPECT_EQ(caseRows(), caseBefore);
}

// The review acts on the abstract it was opened for: after the list was sorted again its Accept
// files abstract 22 out of pending and takes 22's row out of the list, whichever row now stands
// where 22 stood; the other rows stay as they were.
TEST_P(HeldWrites, TheReviewActsOnItsOwnAbstractNotOnTheRowSelectedSince)
{
    // Listed by name: 23, 21, 22, 24; by diagnosis date, latest first: 23, 22, 21, 24.
    addAbstract(23, 99, 2, "AARON,A", "20070101", {1});
    addAbstract(24, 99, 10, "ZULU,Z", "20010101", {1});
    conn().execute("UPDATE ABSTRACTS SET DxDate = '20040101' WHERE AbsRefID = 21");
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '0009999' WHERE AbsRefID = 31"); // no duplicate
    openWindow();
    clickRow(22);
    ASSERT_EQ(window->listModel()->rowOf(22), 2);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    emit window->lstPAbs->horizontalHeader()->sectionClicked(4);
    ASSERT_EQ(window->listModel()->rowOf(22), 1);
    ASSERT_EQ(window->listModel()->absRefId(2), 21);
    const auto status2Cells = [this] {
        QStringList cells;
        for (int r = 0; r < window->listModel()->rowCount(); ++r)
            if (window->listModel()->absRefId(r) != 22)
                cells << QString::number(window->listModel()->absRefId(r)) + ":" + window->listModel()->cell(r, 1);
        return cells;
    };
    const QStringList othersBefore = status2Cells();
    prompts->clear();
    prompts->answer(Answer::Yes); // "Consolidated record passed all the edits. Do you want to remove ..."
    review->cmdUpdate()->click();
    QApplication::processEvents();
    EXPECT_EQ(state(22), "103/0 P300") << texts().join(" | ").toStdString();
    EXPECT_EQ(window->listModel()->rowOf(22), -1);
    EXPECT_EQ(status2Cells(), othersBefore);
    EXPECT_EQ(state(21), "99/2 P0");
    EXPECT_TRUE(review.isNull() || !review->isVisible());
}

// Another user's saved change of an item the review does not cover (the patient's name) is no
// conflict: Accept files the abstract with the value reviewed, and the other user's change stays.
TEST_P(HeldWrites, TheReviewAcceptsOverAnotherUsersChangeOfAnItemItDoesNotCover)
{
    conn().execute("UPDATE ABSTRACTS SET RepHosp = '0009999' WHERE AbsRefID = 31"); // no duplicate
    openWindow();
    clickRow(22);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    emit window->lstPAbs->horizontalHeader()->sectionClicked(2); // the clerk moves on
    caseChangedByAnotherUser(300,
                             {"UPDATE PATIENTS SET FirstName = 'ANNE', DateLastContact = '20260301' WHERE "
                              "PatientID = 300",
                              "UPDATE Patients_2 SET DatePtUpdated = '20260304' WHERE PatientID = 300"});
    prompts->clear();
    prompts->answer(Answer::Yes); // "Consolidated record passed all the edits. Do you want to remove ..."
    review->cmdUpdate()->click();
    QApplication::processEvents();
    EXPECT_EQ(state(22), "103/0 P300") << texts().join(" | ").toStdString();
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 3001").toString(), "2");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 300").toString(), "ANNE");
    EXPECT_EQ(value("SELECT DateLastContact FROM PATIENTS WHERE PatientID = 300").toString(), "20260301");
    EXPECT_TRUE(review.isNull() || !review->isVisible());
}

// The pending list's SelChange: a key that moves the current row, or a drag that ends on another
// row, takes that row's abstract as a click does, the previous one given back; the program's own
// moves of the current row take none.
TEST_P(HeldWrites, TheListsKeysTakeTheRowTheyMoveTo)
{
    addAbstract(23, 99, 2, "AARON,A", "20050612", {1});
    addAbstract(24, 99, 2, "ZULU,Z", "20050612", {1});
    openWindow(); // listed by name: 23, 21, 22, 24
    clickRow(23);
    ASSERT_EQ(window->session().selectedPAbstract, 23);
    const auto highlighted = [this] { return window->listModel()->absRefId(window->lstPAbs->currentIndex().row()); };
    const struct {
        Qt::Key key;
        qint64 taken;
    } moves[] = {{Qt::Key_Down, 21},
                 {Qt::Key_End, 24},
                 {Qt::Key_Up, 22},
                 {Qt::Key_Home, 23},
                 {Qt::Key_PageDown, 0}}; // 0: the row a page further down, as the view's height makes it
    qint64 before = 23;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.taken);
        prompts->clear();
        QTest::keyClick(window->lstPAbs, move.key);
        const qint64 taken = move.taken ? move.taken : highlighted();
        EXPECT_NE(taken, before);
        EXPECT_EQ(window->session().selectedPAbstract, taken) << texts().join(" | ").toStdString();
        EXPECT_EQ(highlighted(), taken);
        EXPECT_EQ(abstractLock(taken), "AB");
        EXPECT_EQ(abstractLock(before), "");
        before = taken;
    }
    // A drag from one row to another takes the row it ends on, once.
    const auto rowCentre = [this](qint64 absRefId) { return testkit::listRowCentre(*window, absRefId); };
    const qint64 dragFrom = before == 21 ? 22 : 21;
    const qint64 dragTo = before == 23 ? 24 : 23;
    QTest::mousePress(window->lstPAbs->viewport(), Qt::LeftButton, {}, rowCentre(dragFrom));
    QTest::mouseMove(window->lstPAbs->viewport(), rowCentre(dragTo));
    QTest::mouseRelease(window->lstPAbs->viewport(), Qt::LeftButton, {}, rowCentre(dragTo));
    EXPECT_EQ(window->session().selectedPAbstract, dragTo);
    EXPECT_EQ(abstractLock(dragTo), "AB");
    EXPECT_EQ(abstractLock(dragFrom), "");
    before = dragTo;

    // The program's own changes of the list take nothing.
    window->PaintPending(window->listModel()->rowOf(21), 10);
    window->removePendingRow(window->listModel()->rowOf(23 == before ? 24 : 23));
    EXPECT_EQ(window->session().selectedPAbstract, before);
    emit window->lstPAbs->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(window->session().selectedPAbstract, 0);
    EXPECT_EQ(abstractLock(before), "");
}

// While the consolidation review the engine button opened is open, the pending list takes no other
// abstract, by a click, a key or a drag: each is refused in one box, the review gets the focus,
// the highlight goes back to the abstract reviewed and the window keeps it, no lock taken. Once
// the review is closed the list takes rows again.
TEST_P(HeldWrites, TheOpenReviewHoldsTheListToItsAbstract)
{
    addAbstract(23, 99, 2, "AARON,A", "20050612", {1});
    openWindow(); // listed by name: 23, 21, 22
    clickRow(22);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    ASSERT_TRUE(ui::WindowRegistry::instance().IsFormLoaded("frmLogGrid"));
    ASSERT_EQ(window->session().selectedPAbstract, 22);
    const QString reviewedLock = abstractLock(22); // none: the review waits without locks
    const auto highlighted = [this] { return window->listModel()->absRefId(window->lstPAbs->currentIndex().row()); };
    const auto rowCentre = [this](qint64 absRefId) { return testkit::listRowCentre(*window, absRefId); };
    const struct {
        const char* name;
        std::function<void()> move;
    } moves[] = {
        {"click", [&] { clickRow(21); }},
        {"key", [&] { QTest::keyClick(window->lstPAbs, Qt::Key_Home); }},
        {"drag",
         [&] {
             QTest::mousePress(window->lstPAbs->viewport(), Qt::LeftButton, {}, rowCentre(22));
             QTest::mouseMove(window->lstPAbs->viewport(), rowCentre(21));
             QTest::mouseRelease(window->lstPAbs->viewport(), Qt::LeftButton, {}, rowCentre(21));
         }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        prompts->clear();
        m.move();
        EXPECT_EQ(texts(), QStringList{"Please close Consolidation Review before selecting another abstract."});
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Information);
        EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
        EXPECT_TRUE(QTest::qWaitForWindowActive(review.data())) << "the review has the focus";
        EXPECT_EQ(window->session().selectedPAbstract, 22);
        EXPECT_EQ(highlighted(), 22);
        EXPECT_EQ(abstractLock(22), reviewedLock);
        EXPECT_EQ(abstractLock(21), "");
        EXPECT_EQ(abstractLock(23), "");
        EXPECT_FALSE(review.isNull());
    }
    // A click on another row's number moves nothing.
    prompts->clear();
    QHeaderView* rowNumbers = window->lstPAbs->verticalHeader();
    const int otherRow = window->listModel()->rowOf(21);
    QTest::mouseClick(rowNumbers->viewport(), Qt::LeftButton, {},
                      QPoint(rowNumbers->width() / 2, rowNumbers->sectionViewportPosition(otherRow) + 5));
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(highlighted(), 22);
    EXPECT_EQ(window->session().selectedPAbstract, 22);

    // Its close box closes it: no longer loaded, and the list takes the row clicked.
    review->close();
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmLogGrid"));
    prompts->clear();
    clickRow(21);
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(window->session().selectedPAbstract, 21);
    EXPECT_EQ(abstractLock(21), "AB");
    EXPECT_EQ(abstractLock(22), "");
}

// After the list refused another abstract the review has the focus on its result grid, whether the
// clerk had just opened it or had printed from it: Enter there presses none of the review's buttons
// (no printout written again, nothing accepted), with Enter and Escape as the program installs them.
TEST_P(HeldWrites, AfterARefusalTheReviewsGridHasTheFocusAndEnterPressesNothing)
{
    ui::installWindowKeys();
    QTemporaryDir programFolder;
    core::coreState().gstrAppPath = programFolder.path();
    ASSERT_TRUE(core::CreateProgramFolders(programFolder.path()));
    int printouts = 0;
    linkage::setPrintoutViewer([&](const QString&) {
        ++printouts;
        return true;
    });
    struct ViewerBack {
        ~ViewerBack() { linkage::setPrintoutViewer({}); }
    } viewerBack;
    const QString printout = linkage::frmLogGrid::printoutPath();

    openWindow();
    clickRow(22);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    const QString before = state(22);
    const struct {
        const char* name;
        bool printFirst;
    } roads[] = {{"the review just opened", false}, {"a printout made from the review", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        if (road.printFirst) {
            review->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(review.data()));
            QTest::mouseClick(review->cmdPrint(), Qt::LeftButton);
            ASSERT_EQ(printouts, 1);
            ASSERT_EQ(QApplication::focusWidget(), review->cmdPrint());
            ASSERT_TRUE(QFile::remove(printout));
        }
        const int printed = printouts;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        prompts->clear();
        clickRow(21);
        EXPECT_EQ(texts(), QStringList{"Please close Consolidation Review before selecting another abstract."});
        ASSERT_TRUE(QTest::qWaitForWindowActive(review.data()));
        EXPECT_EQ(QApplication::focusWidget(), review->grdCompare());
        prompts->clear();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            if (QWidget* focused = QApplication::focusWidget())
                QTest::keyClick(focused, key);
        EXPECT_EQ(printouts, printed);
        EXPECT_FALSE(QFile::exists(printout));
        EXPECT_EQ(texts(), QStringList{});
        EXPECT_EQ(state(22), before);
        ASSERT_FALSE(review.isNull());
        EXPECT_TRUE(review->isVisible());
        EXPECT_EQ(window->session().selectedPAbstract, 22);
    }
}

// The program's end closes its loaded windows before its connections: the review open beside the
// pending window closes with it, nothing asked or said, and no lock is left.
TEST_P(HeldWrites, TheProgramsEndingPassClosesTheOpenReview)
{
    openWindow();
    clickRow(22);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    prompts->clear();
    EXPECT_TRUE(ui::WindowRegistry::instance().closeAllExcept("frmQuendle"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(review.isNull());
    EXPECT_FALSE(window->isVisible());
    for (const char* name : {"frmLogGrid", "frmPending"})
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(name)) << name;
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(abstractLock(22), "");
    EXPECT_EQ(caseLock(300), "");
}

// After a refused take the highlight stands on the abstract worked, on its first shown cell and in
// view, so that the keys move from there: a refused End leaves the worked row in view, a click that
// reaches no row leaves the highlight where it was, and once the review is closed Down and Up take
// the rows they reach.
TEST_P(HeldWrites, AfterARefusalTheKeysMoveFromTheAbstractWorked)
{
    // Enough abstracts after the two to scroll the list: listed by name, 21, 22, then these.
    for (int i = 0; i < 60; ++i)
        addAbstract(100 + i, 99, 2, QString("ZZ%1,A").arg(i, 2, 10, QChar('0')), "20050612", {1});
    openWindow();
    window->resize(900, 500);
    QApplication::processEvents();
    clickRow(22);
    QPointer<linkage::frmLogGrid> review = openReview();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    ASSERT_EQ(window->session().selectedPAbstract, 22);
    QTableView* list = window->lstPAbs;
    const auto highlighted = [&] {
        const QModelIndexList rows = list->selectionModel()->selectedRows();
        return rows.size() == 1 ? window->listModel()->absRefId(rows.front().row()) : qint64(-1);
    };
    const auto workedRowInView = [&] {
        const QRect cell = list->visualRect(list->currentIndex());
        return list->viewport()->rect().contains(cell.center());
    };
    const int worked = window->listModel()->rowOf(22);

    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Down}) {
        SCOPED_TRACE(QTest::keyToAscii(key));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        prompts->clear();
        QTest::keyClick(list, key);
        EXPECT_EQ(texts(), QStringList{"Please close Consolidation Review before selecting another abstract."});
        EXPECT_EQ(window->session().selectedPAbstract, 22);
        EXPECT_EQ(highlighted(), 22);
        EXPECT_EQ(list->currentIndex().row(), worked);
        EXPECT_FALSE(list->isColumnHidden(list->currentIndex().column()));
        EXPECT_TRUE(workedRowInView());
    }
    // A click right of the columns reaches no row: nothing is said or moved.
    for (int c = 0; c < window->listModel()->columnCount(); ++c)
        if (!list->isColumnHidden(c))
            list->setColumnWidth(c, 30);
    prompts->clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(list->viewport()->width() - 4, list->visualRect(list->currentIndex()).center().y()));
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(highlighted(), 22);
    EXPECT_EQ(window->session().selectedPAbstract, 22);

    // The review closed, the keys take the rows they reach from the worked row.
    review->close();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    prompts->clear();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(window->session().selectedPAbstract, window->listModel()->absRefId(worked + 1));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(window->session().selectedPAbstract, window->listModel()->absRefId(worked + 1));
    EXPECT_EQ(highlighted(), window->listModel()->absRefId(worked + 1));
    EXPECT_EQ(texts(), QStringList{});
}

// Few abstracts leave room below the rows: a click there reaches no row and leaves the highlight on
// the abstract worked.
TEST_P(HeldWrites, AClickBelowTheRowsLeavesTheHighlightOnTheAbstractWorked)
{
    openWindow();
    window->resize(900, 700);
    QApplication::processEvents();
    clickRow(21);
    ASSERT_EQ(window->session().selectedPAbstract, 21);
    QTableView* list = window->lstPAbs;
    const int lastRow = window->listModel()->rowCount() - 1;
    const QModelIndex lastCell = window->listModel()->index(lastRow, list->currentIndex().column());
    const QPoint below(list->visualRect(list->currentIndex()).center().x(), list->visualRect(lastCell).bottom() + 10);
    ASSERT_LT(below.y(), list->viewport()->height());
    prompts->clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(texts(), QStringList{});
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(window->listModel()->absRefId(rows.front().row()), 21);
    EXPECT_EQ(window->session().selectedPAbstract, 21);
}

// The clerk walks away from Accept's "Consolidation is incomplete!" (on screen, in the program's
// own loop): the idle log-out does not strike while it waits, and the review and its question stay.
// Cancel takes the clerk back to the review; once nothing is up the log-out strikes: the review, the
// pending window and the program close, the abstract still pending, no lock or mark left.
TEST_P(HeldWrites, TheIdleLogoutWaitsForTheReviewsQuestion)
{
    useProgramsOwnMain();
    conn().execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID = 'AB'");
    core::frmQuendle main(*prompts);
    main.show();
    openWindow();
    clickRow(22);
    // The engine leaves Laterality to review; the reviewer takes nothing before Accept.
    script->tumorDisposition = "2=Manual Review";
    prompts->answer(ui::Answer::OK);
    window->cmdFennick->click();
    QPointer<linkage::frmLogGrid> review = linkage::openReviewWindow();
    ASSERT_FALSE(review.isNull()) << texts().join(" | ").toStdString();
    const QString before = state(22);
    prompts->clear();

    ui::setPrompter(std::make_shared<ui::QtPrompter>());
    core::testkit::IdleAtTheFirstQuestion clerk(main, "frmLogGrid", QMessageBox::Cancel);
    clerk.run([&] { review->cmdUpdate()->click(); });
    ui::setPrompter(prompts);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    SCOPED_TRACE(clerk.shown().join(" | ").toStdString());
    EXPECT_FALSE(clerk.timedOut());
    ASSERT_FALSE(clerk.shown().isEmpty());
    EXPECT_TRUE(clerk.shown().front().startsWith("Quendle: Consolidation is incomplete!"));
    ASSERT_TRUE(clerk.atTheQuestion());
    EXPECT_TRUE(clerk.atTheQuestion()->mainStayed);
    EXPECT_TRUE(clerk.atTheQuestion()->windowStayed);
    EXPECT_TRUE(clerk.atTheQuestion()->questionStayed);
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(review.isNull());
    for (const char* name : {"frmLogGrid", "frmPending"})
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded(name)) << name;
    EXPECT_EQ(state(22), before);
    EXPECT_EQ(abstractLock(22), "");
    EXPECT_EQ(caseLock(300), "");
    EXPECT_EQ(value("SELECT LogonStatus FROM USERS WHERE USERID = 'AB'").toInt(), 0);
    EXPECT_EQ(texts(), QStringList{});
}

// A loss told at Save Disposition belongs to that loss: once the server has answered again, a later
// loss that Close meets is said.
TEST_P(HeldWrites, ALossToldIsForgottenOnceTheServerAnswers)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    openWindow();
    clickRow(21);
    prompts->clear();
    {
        db::testkit::ServerOutOfReach down(conn());
        window->optDispose[kVoid]->click();
        window->cmdSave->click();
    }
    EXPECT_EQ(texts(), QStringList{"The disposition was not saved.\n" + db::connectionLostText()});
    EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 21").toInt(), 99); // the server answers
    prompts->clear();
    {
        db::testkit::ServerOutOfReach down(conn());
        window->cmdClose1->click();
        EXPECT_EQ(texts(), QStringList{db::connectionLostText()});
    }
    EXPECT_EQ(abstractLock(21), ""); // given back once the server answered
}

QUENDLE_DB_TEST(HeldWrites);

} // namespace
} // namespace quendle::pending
