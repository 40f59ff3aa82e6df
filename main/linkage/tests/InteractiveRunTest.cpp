#include "main/core/testkit/NobodyLeft.h"
#include "main/edits/EditState.h"
#include "main/linkage/ConsolidationReview.h"
#include "main/linkage/tests/LinkageRunFixture.h"
#include "main/records/WriteHold.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/LockOrderBreaks.h"
#include "platform/db/testkit/QuestionsInTransactions.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace quendle::linkage {
namespace {

using ui::Answer;

class InteractiveRun : public testing::LinkageRunDb {
protected:
    void SetUp() override
    {
        LinkageRunDb::SetUp();
        auto& link = pendingWindowLink();
        link = {};
        link.SelectedIndex = [] { return 3; };
        link.AbsRefIdAt = [](int row) { return row == 3 ? 7002 : 0; };
        link.PaintPending = [this](int row, int status2) { window << QString("paint %1 %2").arg(row).arg(status2); };
        link.RemovePending = [this](int row) { window << QString("remove %1").arg(row); };
        link.DisableManualDisposition = [this] { window << "disable"; };
        link.InitializeForm = [this](int type) { window << QString("init %1").arg(type); };
        link.AddUpdateVoid = [this](const QString& message, const QString& first) {
            window << "box " + first + ": " + message;
            return boxAnswer;
        };
        setReviewCall([this](std::int64_t logId, std::int64_t patientId, std::int64_t medRefId, std::int64_t absRefId,
                             int mode, const CaseItems& caseAsRead) {
            window << QString("review %1 P%2 M%3 A%4 mode %5").arg(logId).arg(patientId).arg(medRefId).arg(absRefId).arg(mode);
            reviewedCase = caseAsRead;
        });
        setCaseEditorCall([this](std::int64_t patientId, std::int64_t absRefId, std::int64_t medRefId) {
            window << QString("case editor P%1 A%2 M%3").arg(patientId).arg(absRefId).arg(medRefId);
        });
        edits::editState().gstrConsolidatedConfig = "Consolidated checks";
    }
    void TearDown() override
    {
        pendingWindowLink() = {};
        setReviewCall({});
        edits::editState().gstrConsolidatedConfig.clear();
        LinkageRunDb::TearDown();
    }

    void run(std::int64_t medRefId = 0, const QString& disposition = {}, const RunHold& caller = {})
    {
        auto a = incoming();
        outputs = {medRefId, disposition, {}};
        ExecuteFennickInteractive(*a, outputs, caller);
        for (const auto& m : prompts->messages())
            EXPECT_FALSE(m.text().startsWith("Error in ExecuteFennickInteractive")) << m.text().toStdString();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
    void queue(std::initializer_list<Answer> answers)
    {
        for (Answer a : answers)
            prompts->answer(a);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : prompts->messages())
            out << m.text();
        return out;
    }
    qint64 rekeyRows(int code) { return conn().count("SELECT * FROM REKEYLOG WHERE ActionCode = ?", {code}); }
    // The REKEYLOG rows' action codes in the order written.
    QString logCodes()
    {
        QStringList codes;
        for (auto rs = db::Recordset::open(conn(), "SELECT ActionCode FROM REKEYLOG ORDER BY RekeyID"); !rs.eof();
             rs.moveNext())
            codes << rs.value(0).toString();
        return codes.join('|');
    }
    // What the run may write: the case, its tumours, the abstracts and the log.
    QString writtenRows()
    {
        return core::testing::rowsText(
            conn(),
            {"SELECT PatientID, FirstName FROM PATIENTS ORDER BY PatientID",
             "SELECT MedRefID, PatientID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID",
             "SELECT MedRefID, Laterality, DxConf FROM MEDICALSUM_2 ORDER BY MedRefID",
             "SELECT AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, STATUSDATE2, HeldFor FROM "
             "ABSTRACTS ORDER BY AbsRefID",
             "SELECT ActionCode FROM REKEYLOG ORDER BY RekeyID"});
    }
    // No case at all, and the next tumour numbered 901 again.
    void emptyTables()
    {
        for (const char* table : {"ABSTRACTS", "Abstracts_2", "Abstracts_3", "MEDICALSUM", "MEDICALSUM_2", "PATIENTS",
                                  "PATIENTS_2", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
        conn().execute("UPDATE BaseIDs SET BaseID = 900 WHERE BaseIDName = 'MedicalSum'");
    }
    // Case 55 as makeCase leaves it, and case 66 whose only tumour 601 ("00") holds abstract 7002,
    // linked at import and not consolidated.
    void filedInCase66()
    {
        emptyTables();
        makeCase();
        addPatient(66);
        addTumor(601, 66, "00");
        conn().execute("UPDATE ABSTRACTS SET PatientID = 66, Status1 = 103, Status2 = 6, MedRefID = 601 WHERE AbsRefID "
                       "= 7002");
        prompts->clear();
    }
    // Fennick's run on abstract 7002 with the case the clerk assigned.
    void runAssigned(qint64 patientId)
    {
        auto a = incoming();
        a->SetDisplayValues(false);
        a->SetField("PatientID", QString::number(patientId));
        outputs = {};
        ExecuteFennickInteractive(*a, outputs);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
    // Case 55 with tumour 501 as stored.
    CaseItems storedCase()
    {
        auto p = factory().GetPatient(55);
        auto t = factory().GetTumors(501, -1);
        return ReadCaseItems(*p, *t);
    }

    LinkageOutputs outputs;
    QStringList window;
    CaseItems reviewedCase; // the case the review was opened over
    int boxAnswer = 1;
};

TEST_P(InteractiveRun, ConsolidatedAndTheLogViewed)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    queue({Answer::Yes, Answer::OK});
    run();
    EXPECT_EQ(texts(), QStringList({"Fennick linked the Abstract to tumor 00 (MedRefID = 501)\nDo you want to proceed "
                                    "with consolidation?",
                                    "Consolidation completed successfully and database was updated.\nClick Ok to view "
                                    "consolidation log."}));
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(rekeyRows(22), 1);
    EXPECT_EQ(rekeyText(), "Automated Tumor Linkage disposition was: Consolidate with MedRefID = 501");
    EXPECT_EQ(window, QStringList({"review 4242 P55 M501 A7002 mode 1"}));
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JOANNA");
    EXPECT_EQ(outputs.Disposition, "0=Update Database");
    // The review reads the case as the run left it: the engine's values and staging's saved.
    EXPECT_EQ(reviewedCase, storedCase());
}

// The run holds the abstract, its case and the main connection across its questions: the idle
// log-out waits while the person has not answered.
TEST_P(InteractiveRun, ItsQuestionsHoldOffTheIdleLogOut)
{
    auto idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
    prompts = idle;
    ui::setPrompter(idle);
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    queue({Answer::Yes, Answer::OK});
    run();
    ASSERT_EQ(idle->waits().size(), 2u);
    EXPECT_FALSE(idle->waits()[0].logoutDue);
    EXPECT_FALSE(idle->waits()[1].logoutDue);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

TEST_P(InteractiveRun, ConsolidationDeclinedLeavesTheAbstractLinked)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    queue({Answer::No});
    run();
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(rekeyRows(22), 1);
    EXPECT_EQ(script->consolidateCalls, 0);
}

// Another user changed and saved the patient's first name while the run asked whether to
// consolidate: the engine's value of it, worked out from the name as the run read it, is refused by
// the record layer. Nothing of the consolidation reaches the case (neither the patient nor the
// tumour staging wrote), one plain box says so, no review opens, and the abstract waits in pending
// for consolidation.
TEST_P(InteractiveRun, AConsolidationOverAnotherUsersChangeWritesNothing)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    bool changed = false;
    prompts->whenAsked([&] {
        if (!std::exchange(changed, true))
            caseChangedByAnotherUser(55, {"UPDATE PATIENTS SET FirstName = 'JANET' WHERE PatientID = 55"});
    });
    queue({Answer::Yes});
    run();
    prompts->whenAsked({});
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1],
              "Case ID 55 has been changed by another user since Fennick read it.\nNothing of the "
              "consolidation was saved. Run Fennick on the abstract again to consolidate it with the "
              "stored case.");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANET");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "1");
    EXPECT_TRUE(value("SELECT DxConf FROM MEDICALSUM_2 WHERE MedRefID = 501").toString().trimmed().isEmpty());
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(rekeyRows(23), 0);
    EXPECT_TRUE(window.isEmpty()) << window.join("\n").toStdString(); // no review, no filing
}

// Each write of the run after one of its questions holds the abstract and the case again and finds
// them as the run read or last stored them, with the tumour it joins: another user's take, change or
// deletion while the question was up (after an administrator gave the run's lock back) refuses that
// write in one plain box, nothing of it written; the run ends there, the other user's lock stays and
// the run's own are given back.
TEST_P(InteractiveRun, AWriteAfterAQuestionFindsItsRecordsAsRead)
{
    const auto abstractTaken = [this] {
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 7002");
        ASSERT_TRUE(anotherUser().lockAbstract("7002"));
    };
    // Case Structure's "Change Sequence of Tumor": the tumour and its filed abstract numbered 01.
    const auto tumourRenumbered = [this] {
        caseChangedByAnotherUser(55,
                                 {"UPDATE MEDICALSUM SET SeqNumCentr = '01' WHERE MedRefID = 501",
                                  "UPDATE ABSTRACTS SET SeqNumCentr = '01' WHERE AbsRefID = 7001"});
    };
    const QString kLinkRefused = "Case ID 55 has been changed by another user since Fennick read it.\nNothing was "
                                 "saved. Run Fennick on the abstract again to link it with the stored case.";
    const struct Road {
        const char* name;
        QString disposition;
        std::vector<Answer> answers; // to the questions, a notice's OK aside
        std::size_t asked;           // the other user acts while this question (1 first) is up
        std::function<void()> act;
        QString said;
        QString state; // of 7002 afterwards
        QString caseHolder = {};
        QString abstractHolder = {};
    } roads[] = {
        {.name = "the linked tumour deleted while consolidation is offered",
         .disposition = "Consolidate",
         .answers = {Answer::Yes},
         .asked = 1,
         .act =
             [this] {
                 caseChangedByAnotherUser(
                     55,
                     {"DELETE FROM MEDICALSUM WHERE MedRefID = 501", "DELETE FROM MEDICALSUM_2 WHERE MedRefID = 501"});
             },
         .said = "The tumor (MedRefID 501) of case ID 55 no longer exists.",
         .state = "99/0 M0 S00"},
        {.name = "the linked tumour renumbered while consolidation is offered (Yes)",
         .disposition = "Consolidate",
         .answers = {Answer::Yes},
         .asked = 1,
         .act = tumourRenumbered,
         .said = kLinkRefused,
         .state = "99/0 M0 S00"},
        {.name = "the linked tumour renumbered while consolidation is offered (No)",
         .disposition = "Consolidate",
         .answers = {Answer::No},
         .asked = 1,
         .act = tumourRenumbered,
         .said = kLinkRefused,
         .state = "99/0 M0 S00"},
        {.name = "the abstract taken while the manual review is said",
         .disposition = "Review",
         .answers = {},
         .asked = 1,
         .act = abstractTaken,
         .said = core::testing::inUseText("Abstract ID 7002"),
         .state = "99/0 M0 S00",
         .abstractHolder = "ZZ"},
        {.name = "the case taken while the new tumour's consolidation is offered",
         .disposition = "New",
         .answers = {Answer::Yes, Answer::Yes},
         .asked = 2,
         .act = [this] { caseGivenBack(55); },
         // The new tumour was saved before the question: the refusal says so.
         .said = "The abstract was filed to new tumor 02 (MedRefID 901), but Abstract ID 7002 was not "
                 "consolidated.\n" +
             core::testing::inUseText("Case ID 55"),
         .state = "102/8 M901 S02",
         .caseHolder = "ZZ"},
        {.name = "the abstract voided while its removal from pending is asked",
         .disposition = "Consolidate",
         .answers = {Answer::Yes, Answer::Cancel, Answer::Yes},
         .asked = 3,
         .act =
             [this] {
                 abstractChangedByAnotherUser(7002,
                                              {"UPDATE ABSTRACTS SET Status1 = 97, Status2 = 0, PatientID = 0, "
                                               "MedRefID = 0 WHERE AbsRefID = 7002"});
             },
         // The link and the consolidation were saved before the question: the refusal says so.
         .said = "The abstract was linked to tumor 00 (MedRefID 501) and the consolidation of Case ID 55 was "
                 "saved, but Abstract ID 7002 was not removed from pending.\n"
                 "Selected abstract has already been disposed by another user.",
         .state = "97/0 M0 S00"},
    };
    const auto rows = [this] {
        return core::testing::rowsText(
            conn(),
            {"SELECT PatientID, FirstName FROM PATIENTS ORDER BY PatientID",
             "SELECT MedRefID, PatientID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID",
             "SELECT MedRefID, Laterality, DxConf FROM MEDICALSUM_2 ORDER BY MedRefID",
             "SELECT AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2 FROM ABSTRACTS ORDER BY "
             "AbsRefID",
             "SELECT ActionCode FROM REKEYLOG ORDER BY RekeyID"});
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        makeCase({{"SeqNumHosp", "02"}});
        script->disposition = road.disposition;
        script->medRefId = 501;
        prompts->clear();
        for (Answer a : road.answers)
            prompts->answer(a);
        std::size_t asked = 0;
        QString afterOther;
        prompts->whenAsked([&] {
            if (++asked == road.asked) {
                road.act();
                afterOther = rows();
            }
        });
        run();
        prompts->whenAsked({});
        EXPECT_EQ(texts().size(), road.asked + 1) << texts().join(" | ").toStdString();
        EXPECT_EQ(texts().value(road.asked), road.said);
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(rows(), afterOther);
        EXPECT_EQ(abstractState(7002), road.state);
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), road.caseHolder);
        EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 7002").toString(),
                  road.abstractHolder);
        EXPECT_TRUE(window.isEmpty() || window == QStringList({"paint 3 8", "disable"}))
            << window.join("\n").toStdString(); // no review opened, nothing filed
        window.clear();
        for (const char* table : {"ABSTRACTS", "Abstracts_2", "Abstracts_3", "MEDICALSUM", "MEDICALSUM_2", "PATIENTS",
                                  "PATIENTS_2", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
    }
}

// The filing's add, update or void box found abstract 7001, of the same facility, filed under the
// tumour. While the box is up another user voids 7001 or moves it to another tumour (after an
// administrator gave the run's lock on the case back): Void stood on 7001 being filed there, so its
// write is refused plainly, nothing of it written (no void, no log row), and the abstract waits in
// pending as the run last stored it. The link and the consolidation, saved before the box, stay, and
// the refusal says so. With nobody in between it is voided.
TEST_P(InteractiveRun, AVoidIsWrittenOnlyWhileTheDuplicateIsFiledWhereTheBoxFoundIt)
{
    const struct {
        const char* name;
        QStringList anotherUsersChange; // of case 55, on that user's connection
    } cases[] = {
        {"nobody in between", {}},
        {"the duplicate voided",
         {"UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0, SeqNumCentr = '00' WHERE AbsRefID = 7001"}},
        {"the duplicate moved to another tumour",
         {"UPDATE ABSTRACTS SET MedRefID = 502, SeqNumCentr = '01' WHERE AbsRefID = 7001"}},
    };
    const auto rows = [this] {
        return core::testing::rowsText(conn(),
                                       {"SELECT AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2 "
                                        "FROM ABSTRACTS ORDER BY AbsRefID",
                                        "SELECT ActionCode FROM REKEYLOG ORDER BY RekeyID"});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeCase({{"RepHosp", "0000000042"}}); // the facility of 7001
        addTumor(502, 55, "01");
        script->disposition = "Consolidate";
        script->medRefId = 501;
        prompts->clear();
        window.clear();
        QString afterOther;
        pendingWindowLink().AddUpdateVoid = [&](const QString& message, const QString& first) {
            window << "box " + first + ": " + message;
            if (!c.anotherUsersChange.isEmpty())
                caseChangedByAnotherUser(55, c.anotherUsersChange);
            afterOther = rows();
            return 0; // Void
        };
        queue({Answer::Yes, Answer::Cancel});
        run();
        ASSERT_FALSE(afterOther.isEmpty()) << texts().join(" | ").toStdString();
        if (c.anotherUsersChange.isEmpty()) {
            EXPECT_EQ(texts().value(2), "AbsRefID = 7002 has been voided.");
            EXPECT_EQ(abstractState(7002), "97/0 M0 S00");
            EXPECT_EQ(rekeyRows(7), 1);
            EXPECT_EQ(window.mid(1), QStringList({"remove 3", "init 2"}));
        } else {
            // Nothing says it was voided before the void is refused.
            EXPECT_EQ(texts().size(), 3);
            EXPECT_EQ(texts().value(2),
                      "The existing abstract (AbsRefID = 7001) has been changed by another user "
                      "since AbsRefID = 7002 was found to be its duplicate.\nAbsRefID = 7002 was "
                      "not voided. It stays pending. The abstract was linked to tumor 00 (MedRefID 501) and the "
                      "consolidation of Case ID 55 was saved.");
            EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
            EXPECT_EQ(rows(), afterOther);
            EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
            EXPECT_EQ(window.size(), 1); // the box alone: not removed from the list
        }
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "");
        EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 7002").toString(), "");
        for (const char* table : {"ABSTRACTS", "Abstracts_2", "Abstracts_3", "MEDICALSUM", "MEDICALSUM_2", "PATIENTS",
                                  "PATIENTS_2", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
    }
}

// While "... Do you want to remove this abstract from pending?" is up another user holds the abstract
// for a colleague (Hold Abstract, after an administrator gave the run's lock back). The filing would
// write over that change: the record layer refuses it, and the clerk reads the plain refusal, not
// the database's words and number. Nothing more is written; the abstract waits in pending, held. The
// link and the consolidation were saved before the question ("... database was updated."): the
// refusal says they stay saved.
TEST_P(InteractiveRun, AFilingOverAnotherUsersChangeOfTheAbstractIsRefusedPlainly)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    prompts->whenAsked([&] {
        if (prompts->messages().size() == 2) // the third question, removing from pending
            abstractChangedByAnotherUser(7002, {"UPDATE ABSTRACTS SET HeldFor = 'ZZ' WHERE AbsRefID = 7002"});
    });
    queue({Answer::Yes, Answer::Cancel, Answer::Yes});
    run();
    prompts->whenAsked({});
    ASSERT_EQ(texts().size(), 4);
    EXPECT_EQ(texts()[2], "Consolidated record passed all edits. Do you want to remove this abstract from pending?");
    EXPECT_EQ(texts()[3],
              "Abstract ID 7002 has been changed by another user since it was opened.\nIt was not "
              "removed from pending; it stays pending as the other user left it. The abstract was linked to "
              "tumor 00 (MedRefID 501) and the consolidation of Case ID 55 was saved. Open the abstract again "
              "to see the change.");
    EXPECT_FALSE(texts()[3].contains("2147217864"));
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(value("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = 7002").toString(), "ZZ");
    EXPECT_EQ(rekeyRows(23), 0);
    EXPECT_TRUE(window.isEmpty()) << window.join("\n").toStdString(); // still listed
}

// The run commits part of its work before its last question: the link to the tumour, the new tumour,
// the consolidation of the case (also of an abstract its caller filed just before). While that
// question is up another user puts the abstract in pending for edits, takes it, disposes of it, takes
// the case or deletes the tumour (after an administrator gave the run's lock back): the closing
// write of the abstract is refused in one plain box that says what stays saved and what was not done
// to the abstract, never that nothing was saved. Nothing more is written, the list row is not
// repainted and no review opens. With nobody acting the run ends as before.
TEST_P(InteractiveRun, AClosingWriteRefusedAfterACommitSaysWhatStaysSaved)
{
    const QString kReview = "review 4242 P55 M501 A7002 mode 1";
    const struct Road {
        const char* name;
        QString disposition;                              // the engine's linkage
        QString before = {};                              // the abstract as the run finds it
        std::optional<records::AbstractState> filed = {}; // as its caller filed it before the run
        bool stagingFails = false;
        std::vector<Answer> answers;
        std::size_t asked; // the other user acts while this box (1 first) is up
        QString question;  // how that box begins
        std::function<void()> act;
        QString said;
        QString state; // of 7002 after the refusal
        QString caseHolder = {};
        QString abstractHolder = {};
        QString stateUnhindered; // with nobody acting
        QStringList windowUnhindered = {};
    } roads[] = {
        {.name = "linked and consolidated, the abstract put in pending for edits while the log is offered",
         .disposition = "Consolidate",
         .answers = {Answer::Yes, Answer::OK},
         .asked = 2,
         .question = "Consolidation completed successfully and database was updated.",
         .act =
             [this] {
                 abstractChangedByAnotherUser(7002, {"UPDATE ABSTRACTS SET Status2 = 10 WHERE AbsRefID = 7002"});
             },
         .said = "Abstract ID 7002 has been changed by another user since it was opened.\nIt stays pending as the "
                 "other user left it. The abstract was linked to tumor 00 (MedRefID 501) and the consolidation of "
                 "Case ID 55 was saved. Open the abstract again to see the change.",
         .state = "103/10 M501 S00",
         .stateUnhindered = "103/8 M501 S00",
         .windowUnhindered = {kReview}},
        {.name = "a new tumour, the abstract taken while consolidation is offered (No)",
         .disposition = "New",
         .answers = {Answer::Yes, Answer::No},
         .asked = 2,
         .question = "Fennick disposed the Abstract as new tumor 02",
         .act =
             [this] {
                 conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE "
                                "AbsRefID = 7002");
                 ASSERT_TRUE(anotherUser().lockAbstract("7002"));
             },
         .said =
             "The abstract was filed to new tumor 02 (MedRefID 901).\n" + core::testing::inUseText("Abstract ID 7002"),
         .state = "102/8 M901 S02",
         .abstractHolder = "ZZ",
         .stateUnhindered = "102/8 M901 S02"},
        {.name = "linked, staging failed, the abstract disposed of while the log is offered",
         .disposition = "Consolidate",
         .stagingFails = true,
         .answers = {Answer::Yes, Answer::OK, Answer::OK},
         .asked = 4,
         .question = "Click Ok to view consolidation log and correct CS values.",
         .act =
             [this] { abstractChangedByAnotherUser(7002, {"UPDATE ABSTRACTS SET Status2 = 0 WHERE AbsRefID = 7002"}); },
         .said = "The abstract was linked to tumor 00 (MedRefID 501), but Abstract ID 7002 was not put in pending "
                 "for CS calculation.\nSelected abstract has already been disposed by another user.",
         .state = "103/0 M501 S00",
         .stateUnhindered = "103/11 M501 S00",
         .windowUnhindered = {"paint 3 11", "disable", kReview}},
        {.name = "straight to consolidation, the case taken while the log is offered",
         .disposition = "Consolidate",
         .before = "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 9, MedRefID = 501 WHERE AbsRefID = 7002",
         .answers = {Answer::OK},
         .asked = 1,
         .question = "Consolidation completed successfully and database was updated.",
         .act = [this] { caseGivenBack(55); },
         .said = "The consolidation of Case ID 55 was saved, but Abstract ID 7002 was not put in pending for "
                 "consolidation.\n" +
             core::testing::inUseText("Case ID 55"),
         .state = "103/9 M501 S00",
         .caseHolder = "ZZ",
         .stateUnhindered = "103/8 M501 S00",
         .windowUnhindered = {kReview}},
        {.name = "filed by the caller, the tumour deleted while the log is offered",
         .disposition = "Consolidate",
         .before = "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0, MedRefID = 501 WHERE AbsRefID = 7002",
         .filed = records::AbstractState{103, 0, 55, 501},
         .answers = {Answer::OK},
         .asked = 1,
         .question = "Consolidation completed successfully and database was updated.",
         .act =
             [this] {
                 caseChangedByAnotherUser(
                     55,
                     {"DELETE FROM MEDICALSUM WHERE MedRefID = 501", "DELETE FROM MEDICALSUM_2 WHERE MedRefID = 501"});
             },
         .said = "The abstract was filed to the tumor of MedRefID 501 in Case ID 55 and the consolidation of Case "
                 "ID 55 was saved, but Abstract ID 7002 was not put in pending for consolidation.\nThe tumor "
                 "(MedRefID 501) of case ID 55 no longer exists.",
         .state = "103/0 M501 S00",
         .stateUnhindered = "103/8 M501 S00",
         .windowUnhindered = {kReview}},
    };
    for (const Road& road : roads) {
        for (const bool anotherUserActs : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (anotherUserActs ? "" : ", nobody acting"));
            makeCase({{"SeqNumHosp", "02"}});
            if (!road.before.isEmpty())
                conn().execute(road.before);
            script->disposition = road.disposition;
            script->medRefId = 501;
            stagingFails = road.stagingFails;
            prompts->clear();
            window.clear();
            for (Answer a : road.answers)
                prompts->answer(a);
            std::size_t asked = 0;
            QString afterOther;
            prompts->whenAsked([&] {
                if (++asked == road.asked && anotherUserActs) {
                    road.act();
                    afterOther = writtenRows();
                }
            });
            run(road.filed ? 501 : 0, road.filed ? "CONSOLIDATE" : QString(), {nullptr, road.filed});
            prompts->whenAsked({});
            EXPECT_TRUE(texts().value(road.asked - 1).startsWith(road.question)) << texts().join(" | ").toStdString();
            if (anotherUserActs) {
                EXPECT_EQ(texts().size(), road.asked + 1) << texts().join(" | ").toStdString();
                EXPECT_EQ(texts().value(road.asked), road.said);
                EXPECT_FALSE(texts().value(road.asked).contains("Nothing was saved"));
                EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
                EXPECT_EQ(writtenRows(), afterOther);
                EXPECT_EQ(abstractState(7002), road.state);
                EXPECT_TRUE(window.isEmpty()) << window.join("\n").toStdString();
            } else {
                EXPECT_EQ(texts().size(), road.asked) << texts().join(" | ").toStdString();
                EXPECT_EQ(abstractState(7002), road.stateUnhindered);
                EXPECT_EQ(window, road.windowUnhindered);
            }
            EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(),
                      anotherUserActs ? road.caseHolder : QString());
            EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 7002").toString(),
                      anotherUserActs ? road.abstractHolder : QString());
            emptyTables();
        }
    }
}

// While "... database was updated. Click Ok to view consolidation log." is up another workstation
// writes the abstract and keeps its transaction open past the program's wait (on SQLite it holds the
// registry's write lock, on PostgreSQL the abstract's row). The closing write fails in one plain box
// that says the link and the consolidation stay saved (the busy registry's own words would say that
// nothing was saved); nothing more is written and no review opens. Once that workstation is done, the
// abstract goes straight to the engine in the next run.
TEST_P(InteractiveRun, AClosingWriteHeldUpByAnotherWorkstationSaysWhatStaysSaved)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    conn().setBusyTimeout(200);
    if (engine() == db::Engine::PostgreSQL)
        conn().execute("SET lock_timeout = '200ms'");
    std::shared_ptr<db::Connection> other;
    QString afterOther;
    prompts->whenAsked([&] {
        if (prompts->messages().size() != 1 || other)
            return; // the second box: "Consolidation completed successfully ..."
        other = db::testkit::connectAsAnotherProgram(db().connectionString());
        other->beginTrans();
        other->execute("UPDATE ABSTRACTS SET HeldFor = HeldFor WHERE AbsRefID = 7002");
        afterOther = writtenRows();
    });
    queue({Answer::Yes, Answer::OK});
    run();
    prompts->whenAsked({});
    ASSERT_TRUE(other);
    other->rollbackTrans();
    ASSERT_EQ(texts().size(), 3) << texts().join(" | ").toStdString();
    EXPECT_EQ(texts()[2],
              "The abstract was linked to tumor 00 (MedRefID 501) and the consolidation of Case ID 55 "
              "was saved.\nThe registry database is busy with another workstation's work and did not "
              "answer in time. Try again in a moment.");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(writtenRows(), afterOther);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JOANNA");
    EXPECT_TRUE(window.isEmpty()) << window.join("\n").toStdString();

    prompts->clear();
    queue({Answer::OK});
    run();
    EXPECT_EQ(texts(),
              QStringList({"Consolidation completed successfully and database was updated.\nClick Ok to "
                           "view consolidation log."}));
    EXPECT_EQ(script->linkCalls, 1);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(window, QStringList({"review 4242 P55 M501 A7002 mode 1"}));
}

// PostgreSQL: the new tumour's number is given from the case's tumours as read inside the
// transaction that writes it, and they stay locked as read until it is written, so that another
// user's change of one waits for the write. Seen from another user's connection while the run's
// write waits for the tumour counter that user holds for the moment.
TEST_P(InteractiveRun, TheTumoursANewNumberStandsOnStayLockedUntilItIsWritten)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole file from its start";
    makeCase({{"SeqNumHosp", "02"}});
    // Numbered 02 after the 01 on file, which stays as it is.
    conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '01' WHERE MedRefID = 501");
    conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = '01' WHERE AbsRefID = 7001");
    script->disposition = "New";
    const qint64 runsSession = value("SELECT pg_backend_pid()").toLongLong();
    const QString connectionString = db().connectionString();
    std::optional<bool> tumourLocked;
    QString failure;
    std::thread anotherUser;
    prompts->whenAsked([&] {
        if (anotherUser.joinable())
            return;
        std::promise<void> counterHeld;
        std::future<void> held = counterHeld.get_future();
        anotherUser = std::thread([&, counterHeld = std::move(counterHeld)]() mutable {
            bool told = false;
            try {
                auto other = db::testkit::connectAsAnotherProgram(connectionString);
                other->beginTrans();
                other->scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'MedicalSum' FOR UPDATE");
                counterHeld.set_value();
                told = true;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (other->scalar("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?", {runsSession})
                           .toString() != "Lock") {
                    if (std::chrono::steady_clock::now() > deadline)
                        throw std::runtime_error("the run's write did not wait for the counter");
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                try {
                    other->scalar("SELECT MedRefID FROM MEDICALSUM WHERE MedRefID = 501 FOR UPDATE NOWAIT");
                    tumourLocked = false;
                } catch (const AppError&) {
                    tumourLocked = true;
                }
                other->rollbackTrans();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
                if (!told)
                    counterHeld.set_value();
            }
        });
        held.wait();
    });
    queue({Answer::Yes, Answer::No});
    run();
    prompts->whenAsked({});
    if (anotherUser.joinable())
        anotherUser.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(tumourLocked, std::optional<bool>(true));
    EXPECT_EQ(abstractState(7002), "102/8 M901 S02");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "01");
}

TEST_P(InteractiveRun, ReviewAndErrorAreShownWithTheRuleName)
{
    struct Case {
        QString disposition, rule, state, text;
    };
    const Case cases[] = {
        {"Review", "Rule 7:", "99/4 M0 S00",
         "Fennick could not link the Abstract to any tumor. Fennick disposition was Manual Review, Rule Name: Rule 7:"},
        {"Review", "", "99/4 M0 S00",
         "Fennick could not link the Abstract to any tumor. Fennick disposition was Manual Review."},
        {"Error", ":", "99/3 M0 S00", "Fennick could not link the Abstract to any tumor becuase of linkage ERROR.."},
        {"Error", "R:", "99/3 M0 S00",
         "Fennick could not link the Abstract to any tumor becuase of linkage ERROR., Rule Name: R:"},
    };
    makeCase();
    for (const Case& c : cases) {
        prompts->clear();
        script->disposition = c.disposition;
        script->ruleName = c.rule;
        run();
        EXPECT_EQ(abstractState(7002), c.state);
        EXPECT_EQ(texts(), QStringList{c.text});
    }
    EXPECT_EQ(rekeyRows(7), 0); // pending before the run: no return to pending
}

TEST_P(InteractiveRun, ANewTumourIsAddedInOneUnitAndConsolidationOffered)
{
    makeCase({{"SeqNumHosp", "02"}, {"PROJECT9", "-1"}});
    script->disposition = "New";
    queue({Answer::Yes, Answer::No});
    run();
    EXPECT_EQ(abstractState(7002), "102/8 M901 S02");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "01");
    // The new tumour belongs to the abstract's project.
    EXPECT_EQ(value("SELECT PROJECT9 FROM MEDICALSUM WHERE MedRefID = 901").toInt(), -1);
    EXPECT_EQ(rekeyRows(21), 1);
    EXPECT_EQ(texts().last(), "Fennick disposed the Abstract as new tumor 02(MedRefID: 901)\nDo you want to proceed "
                              "with consolidation?");
    EXPECT_EQ(outputs.MedRefID, 901);
    EXPECT_EQ(outputs.SeqNumCentr, "02");
    EXPECT_EQ(script->consolidateCalls, 0);
}

TEST_P(InteractiveRun, ANewTumourRefusedOrWithoutANumber)
{
    makeCase({{"SeqNumHosp", "05"}});
    script->disposition = "New";
    queue({Answer::No});
    run();
    EXPECT_EQ(abstractState(7002), "99/0 M0 S00");

    queue({Answer::Yes});
    run();
    EXPECT_EQ(abstractState(7002), "99/12 M0 S00");
    EXPECT_EQ(texts().last(), "Could not compute Sequence Number for the new tumor. Please dispose manually.");
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDICALSUM").toInt(), 1);
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 501").toString(), "00");
    EXPECT_EQ(rekeyRows(21), 0);
}

TEST_P(InteractiveRun, LogDeclinedFilesTheAbstractOutOfPending)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    queue({Answer::Yes, Answer::Cancel, Answer::Yes});
    run();
    EXPECT_EQ(texts().last(), "Consolidated record passed all edits. Do you want to remove this abstract from pending?");
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(rekeyRows(23), 1);
    EXPECT_EQ(window, QStringList({"remove 3", "init 2"}));
    EXPECT_EQ(editsCalls, 1);
    EXPECT_TRUE(editsOnConsolidated);
    EXPECT_TRUE(editsWithIncoming);
}

TEST_P(InteractiveRun, EditErrorsAnsweredUpdateOpenTheCaseEditor)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    editMessages = 2;
    boxAnswer = 1;
    queue({Answer::Yes, Answer::Cancel});
    run();
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(window, QStringList({"box Cancel: 2 EDIT errors were found in the consolidated data items.\nHow do you "
                                   "want to dispose this abstract?",
                                   "remove 3", "init 2", "case editor P55 A7002 M501"}));
}

TEST_P(InteractiveRun, EditErrorsCancelledOrNoConfigurationStayPendingForEdits)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    editMessages = 2;
    boxAnswer = 0;
    queue({Answer::Yes, Answer::Cancel});
    run();
    EXPECT_EQ(abstractState(7002), "103/10 M501 S00");
    EXPECT_EQ(rekeyRows(23), 0);
    EXPECT_EQ(window.mid(1), QStringList({"paint 3 10", "init 2"}));

    edits::editState().gstrConsolidatedConfig.clear();
    window.clear();
    prompts->clear();
    queue({Answer::Cancel}); // straight to consolidation: pending for edits with its tumour
    run();
    EXPECT_EQ(texts().last(), "Cannot run EDITS as no EDITS configuration has been selected for consolidated cases.");
    EXPECT_EQ(abstractState(7002), "103/10 M501 S00");
    EXPECT_EQ(window, QStringList({"paint 3 10", "init 2"}));
}

TEST_P(InteractiveRun, ManualReviewCancelsTheEnginesChangesAndOffersTheLog)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    script->patientDisposition = "2=Manual Review";
    queue({Answer::Yes, Answer::OK});
    run();
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANE");
    EXPECT_EQ(window, QStringList({"paint 3 8", "disable", "review 4242 P55 M501 A7002 mode 1"}));
    EXPECT_EQ(stagingCalls, 0);
    EXPECT_EQ(reviewedCase, storedCase()); // without the engine's changes
}

// A consolidation the engine fails did not happen: nothing of it reaches the case, and the
// abstract stays pending for consolidation, also on the direct road of a disposition that had
// filed it just before.
TEST_P(InteractiveRun, AFailedConsolidationLeavesTheAbstractPendingForConsolidation)
{
    makeCase();
    script->consolidateFails = true;
    script->disposition = "Consolidate";
    script->medRefId = 501;
    queue({Answer::Yes});
    run();
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");

    conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0 WHERE AbsRefID = 7002");
    run(501, "CONSOLIDATE");
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(script->consolidateCalls, 2);
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANE");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "1");
    EXPECT_EQ(stagingCalls, 0);
    EXPECT_EQ(rekeyRows(23), 0);
    EXPECT_TRUE(window.isEmpty()) << window.join("\n").toStdString(); // no filing, no review
}

TEST_P(InteractiveRun, AStagingFailureShowsItsErrorsAndWaits)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 501;
    stagingFails = true;
    queue({Answer::Yes, Answer::OK, Answer::Cancel});
    run();
    EXPECT_EQ(abstractState(7002), "103/11 M501 S00");
    EXPECT_TRUE(texts().contains("Error Message: \nCS error text"));
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANE");
    EXPECT_EQ(window, QStringList({"paint 3 11", "disable"}));
}

// The program ends on a termination signal while one of the run's questions is up: nobody answers
// (the box closes with No or Cancel), and the run stops there. The No or Cancel would have written
// (the abstract linked to the tumour, held for review, for staging or for edits): the abstract
// stays as the run last stored it, no log row is written and the pending list is not touched.
TEST_P(InteractiveRun, AQuestionNobodyAnsweredStopsTheRunThere)
{
    struct Road {
        const char* name;
        QString question;                  // how the question nobody answers begins
        std::vector<Answer> clerk = {};    // the answers before it
        bool awaitingConsolidation = true; // the abstract goes straight to the engine
        QString patientDisposition = "0=Update Database";
        bool stagingFails = false;
        QString state = "103/9 M501 S00";
    };
    const Road roads[] = {
        {.name = "the linked tumour",
         .question = "Fennick linked the Abstract to tumor 00",
         .awaitingConsolidation = false,
         .state = "99/0 M0 S00"},
        {.name = "a manual review",
         .question = "Fennick could not consolidate one or more fields",
         .patientDisposition = "2=Manual Review"},
        {.name = "a staging failure",
         .question = "Collaborative Stage Calculation failed after Consolidation",
         .stagingFails = true},
        {.name = "a staging failure's log",
         .question = "Click Ok to view consolidation log and correct CS values",
         .clerk = {Answer::OK},
         .stagingFails = true},
        {.name = "the log of an update", .question = "Consolidation completed successfully and database was updated"},
        {.name = "removing from pending",
         .question = "Consolidated record passed all edits",
         .clerk = {Answer::Cancel}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        makeCase();
        script->disposition = "Consolidate";
        script->medRefId = 501;
        script->patientDisposition = road.patientDisposition;
        stagingFails = road.stagingFails;
        if (road.awaitingConsolidation)
            conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 9, MedRefID = 501 WHERE AbsRefID = 7002");
        auto nobody = std::make_shared<core::testkit::NobodyLeftPrompter>(int(road.clerk.size()) + 1);
        prompts = nobody;
        ui::setPrompter(nobody);
        for (Answer a : road.clerk)
            prompts->answer(a);
        window.clear();
        run();
        nobody->personBack();
        ASSERT_TRUE(nobody->left());
        EXPECT_TRUE(texts().last().startsWith(road.question)) << texts().last().toStdString();
        EXPECT_EQ(abstractState(7002), road.state);
        EXPECT_EQ(value("SELECT COUNT(*) FROM REKEYLOG").toInt(), 0);
        EXPECT_EQ(window, QStringList());
        for (const char* table : {"ABSTRACTS", "Abstracts_2", "Abstracts_3", "MEDICALSUM", "MEDICALSUM_2", "PATIENTS",
                                  "PATIENTS_2", "REKEYLOG"})
            conn().execute(QString("DELETE FROM ") + table);
    }
}

TEST_P(InteractiveRun, APendingConsolidationGoesStraightToTheEngine)
{
    makeCase();
    conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 9, MedRefID = 501 WHERE AbsRefID = 7002");
    queue({Answer::OK});
    run();
    EXPECT_EQ(script->linkCalls, 0);
    EXPECT_EQ(script->consolidateCalls, 1);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
}

// An abstract linked at import and not consolidated is filed under its tumour; linked again, it may
// leave it. The clerk is told first when no other abstract names that tumour; the tumour it leaves
// so is deleted in the write that moves it, and its case with it when nothing else is left there, as
// the reassignment settles it. An abstract names its tumour by its MedRefID or by its case and number:
// either keeps the tumour. A tumour the abstract stays in stays, and so does one the linkage failed
// to take it from: the abstract stays filed there as it was.
TEST_P(InteractiveRun, AFiledAbstractLinkedAgainTakesTheTumourItLeavesEmptyWithIt)
{
    const QString notice = "Abstract ID 7002 is the only abstract of tumor 60 (MedRefID = 502) of case ID 55. Should "
                           "Fennick's run take it out of that tumor, the tumor will be deleted, and the case with it "
                           "when nothing else is left in it.";
    // Another abstract of tumour 502 besides 7002, and how it names it.
    enum class Keeper { None, Both, NumberOnly, MedRefIdOnly };
    const auto filedUnder502 = [this](Keeper keeper) {
        emptyTables();
        makeCase({{"SeqNumHosp", "02"}});
        addTumor(502, 55, "60");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 6, MedRefID = 502, SeqNumCentr = '60' WHERE "
                       "AbsRefID = 7002");
        if (keeper == Keeper::Both)
            addAbstract(7003, 55, 502, "60", 103, 0);
        else if (keeper == Keeper::NumberOnly)
            addAbstract(7003, 55, 0, "60", 103, 0);
        else if (keeper == Keeper::MedRefIdOnly)
            addAbstract(7003, 55, 502, "05", 99, 8);
        prompts->clear();
    };
    const auto tumors = [this] {
        QStringList ids;
        for (auto rs = db::Recordset::open(conn(), "SELECT MedRefID FROM MEDICALSUM ORDER BY MedRefID"); !rs.eof();
             rs.moveNext())
            ids << rs.value(0).toString();
        return ids.join('|');
    };
    const struct {
        const char* name;
        Keeper keeper;
        const char* disposition;
        std::optional<qint64> medRefId;
        std::initializer_list<Answer> answers;
        const char* abstract;
        const char* tumors;
    } cases[] = {
        {"linked to the case's other tumour", Keeper::None, "Consolidate", 501, {Answer::No}, "103/8 M501 S00", "501"},
        {"filed under a new tumour", Keeper::None, "New", std::nullopt, {Answer::Yes, Answer::No}, "102/8 M901 S02",
         "501|901"},
        {"sent back for review", Keeper::None, "Review", std::nullopt, {}, "99/4 M0 S00", "501"},
        {"the tumour keeps another abstract", Keeper::Both, "Consolidate", 501, {Answer::No}, "103/8 M501 S00",
         "501|502"},
        {"another abstract names it by its number alone", Keeper::NumberOnly, "Consolidate", 501, {Answer::No},
         "103/8 M501 S00", "501|502"},
        {"another abstract names it by its MedRefID alone", Keeper::MedRefIdOnly, "Review", std::nullopt, {},
         "99/4 M0 S00", "501|502"},
        {"linked to the tumour it is filed under", Keeper::None, "Consolidate", 502, {Answer::No}, "103/8 M502 S60",
         "501|502"},
        {"a linkage error", Keeper::None, "Error", std::nullopt, {}, "103/6 M502 S60", "501|502"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filedUnder502(c.keeper);
        script->disposition = c.disposition;
        script->medRefId = c.medRefId;
        queue(c.answers);
        run();
        EXPECT_EQ(texts().first() == notice, c.keeper == Keeper::None) << texts().join('|').toStdString();
        EXPECT_EQ(abstractState(7002), c.abstract);
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7002").toLongLong(), 55);
        EXPECT_EQ(tumors(), c.tumors);
        const bool deleted = !QString(c.tumors).contains("502");
        EXPECT_EQ(conn().count("SELECT 1 FROM MEDICALSUM_2 WHERE MedRefID = 502"), deleted ? 0 : 1);
        EXPECT_EQ(rekeyRows(2), deleted ? 1 : 0);
        // Back in pending, it is logged as every return to pending is.
        EXPECT_EQ(rekeyRows(7), QString(c.abstract).startsWith("99/") ? 1 : 0);
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 55"), 1);
        if (c.keeper != Keeper::None) { // the abstract that keeps the tumour is left as it was
            EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 7003").toInt(),
                      c.keeper == Keeper::MedRefIdOnly ? 99 : 103);
        }
    }
    {
        SCOPED_TRACE("a linkage error says the abstract stays where it was filed");
        filedUnder502(Keeper::None);
        script->disposition = "Error";
        script->ruleName = ":";
        run();
        EXPECT_EQ(texts().last(), "Fennick could not link the Abstract to any tumor becuase of linkage ERROR..\nAbstract "
                                  "ID 7002 stays filed under tumor 60 (MedRefID = 502) of case ID 55, as it was.");
        EXPECT_EQ(rekeyRows(21) + rekeyRows(22), 0);
    }
    {
        SCOPED_TRACE("filed in another case, linked into case 55");
        filedInCase66();
        script->medRefId = 501;
        script->disposition = "Consolidate";
        queue({Answer::No});
        runAssigned(55);
        EXPECT_TRUE(texts().first().startsWith("Abstract ID 7002 is the only abstract of tumor 00 (MedRefID = 601) of "
                                               "case ID 66."))
            << texts().join('|').toStdString();
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 66"), 0);
        EXPECT_EQ(tumors(), "501");
        EXPECT_EQ(rekeyRows(1), 1);
        EXPECT_TRUE(core::DataServices().caseLockedBy("66").isEmpty());
    }
    {
        SCOPED_TRACE("sent back for review from its case's only tumour, the case assigned");
        emptyTables();
        addPatient(66);
        addTumor(601, 66, "00");
        addAbstract(7002, 66, 601, "00", 103, 6);
        prompts->clear();
        script->disposition = "Review";
        run();
        EXPECT_EQ(abstractState(7002), "99/4 M0 S00");
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7002").toLongLong(), 66);
        EXPECT_EQ(tumors(), "");
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 66"), 1); // the abstract still names it
        EXPECT_EQ(rekeyRows(2), 1);
        EXPECT_EQ(rekeyRows(7), 1);
    }
    {
        SCOPED_TRACE("filed in another case, a linkage error leaves it filed there");
        filedInCase66();
        script->disposition = "Error";
        runAssigned(55);
        EXPECT_EQ(abstractState(7002), "103/6 M601 S00");
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7002").toLongLong(), 66);
        EXPECT_EQ(tumors(), "501|601");
        EXPECT_EQ(conn().count("SELECT 1 FROM REKEYLOG"), 0);
        for (const auto& m : prompts->messages())
            EXPECT_FALSE(m.text().startsWith("Error in ExecuteFennickInteractive")) << m.text().toStdString();
    }
}

// Linked again as a new tumour, an abstract filed under the case's tumour 00 leaves it while that
// tumour is renumbered 01 for the new one: the abstract is numbered by its own write, another abstract
// of the tumour goes to 01 with it, and the tumour it leaves with no abstract is deleted. A tumour left
// in another case goes with its case. Every row is locked before the write takes a counter (the lock
// order every test watches).
// Beside it, an abstract of the case pending for review keeps its case and the number "00" but names
// no tumour: the renumbering and the deletion of the tumour left agree, and that abstract stays as it
// was, with no tumour "00" beside the new one.
TEST_P(InteractiveRun, AFiledAbstractLinkedAgainAsANewTumourFromTumour00)
{
    enum class Other { None, Filed, PendingForReview }; // abstract 7001 of case 55
    const struct {
        const char* name;
        Other other;
        bool fromOtherCase;  // 7002 is filed in case 66 under its tumour 601
        const char* tumors;  // MedRefID and number
        const char* logCodes;
        const char* other7001;
    } cases[] = {
        {"with a second abstract", Other::Filed, false, "501:01|901:02", "4|21", "101/0 M501 S01"},
        {"the tumour's only abstract", Other::None, false, "901:02", "2|21", nullptr},
        {"beside an abstract of the case pending for review", Other::PendingForReview, false, "901:02", "2|21",
         "99/4 M0 S00"},
        {"from another case", Other::Filed, true, "501:01|901:02", "4|1|21", "101/0 M501 S01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fromOtherCase) {
            filedInCase66();
        } else {
            emptyTables();
            makeCase();
            if (c.other == Other::None)
                conn().execute("DELETE FROM ABSTRACTS WHERE AbsRefID = 7001");
            else if (c.other == Other::PendingForReview)
                conn().execute("UPDATE ABSTRACTS SET Status1 = 99, Status2 = 4, MedRefID = 0 WHERE AbsRefID = 7001");
            conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 6, MedRefID = 501 WHERE AbsRefID = 7002");
            prompts->clear();
        }
        script->disposition = "New";
        script->medRefId.reset();
        queue({Answer::Yes, Answer::No});
        runAssigned(55);
        for (const auto& m : prompts->messages())
            EXPECT_FALSE(m.text().contains("another user") || m.text().startsWith("Error")) << m.text().toStdString();
        // Told first when the abstract leaves its tumour with no other.
        EXPECT_EQ(texts().first().startsWith("Abstract ID 7002 is the only abstract of tumor 00"),
                  c.other != Other::Filed || c.fromOtherCase)
            << texts().join('|').toStdString();
        EXPECT_EQ(abstractState(7002), "102/8 M901 S02");
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7002").toLongLong(), 55);
        QStringList tumorRows;
        for (auto rs = db::Recordset::open(conn(), "SELECT MedRefID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID");
             !rs.eof(); rs.moveNext())
            tumorRows << rs.value(0).toString() + ":" + rs.value(1).toString();
        EXPECT_EQ(tumorRows.join('|'), c.tumors);
        if (c.other7001) {
            EXPECT_EQ(abstractState(7001), c.other7001);
            EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7001").toLongLong(), 55);
        }
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 66"), 0);
        EXPECT_EQ(logCodes(), c.logCodes);
    }
}

// Linked into case 55, an abstract that was the only one of case 66's only tumour leaves that tumour,
// which goes; case 66 stays, as the notice said, while an abstract in pending is assigned to it, and
// that abstract is left as it was. Every row the move may write is locked before the write takes a
// counter.
TEST_P(InteractiveRun, AnAbstractLinkedIntoAnotherCaseLeavesItsCaseToAnAbstractAssignedThere)
{
    const struct {
        const char* disposition;
        std::optional<qint64> medRefId;
        std::initializer_list<Answer> answers;
        const char* abstract;
        const char* logCodes;
    } cases[] = {
        {"Consolidate", 501, {Answer::No}, "103/8 M501 S00", "2|22"},
        {"New", std::nullopt, {Answer::Yes, Answer::No}, "102/8 M901 S02", "4|2|21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition);
        filedInCase66();
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '01' WHERE MedRefID = 601");
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = '01' WHERE AbsRefID = 7002");
        addAbstract(7005, 66, 0, "00", 99, 4); // pending for review, case 66 assigned
        script->disposition = c.disposition;
        script->medRefId = c.medRefId;
        queue(c.answers);
        db::testkit::LockOrderBreaks breaks;
        runAssigned(55);
        EXPECT_EQ(breaks.seen(), QStringList());
        EXPECT_TRUE(texts().first().startsWith("Abstract ID 7002 is the only abstract of tumor 01 (MedRefID = 601) of "
                                               "case ID 66."))
            << texts().join('|').toStdString();
        for (const auto& m : prompts->messages())
            EXPECT_FALSE(m.text().startsWith("Error")) << m.text().toStdString();
        EXPECT_EQ(abstractState(7002), c.abstract);
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7002").toLongLong(), 55);
        EXPECT_EQ(conn().count("SELECT 1 FROM MEDICALSUM WHERE PatientID = 66"), 0);
        EXPECT_EQ(conn().count("SELECT 1 FROM MEDICALSUM_2 WHERE MedRefID = 601"), 0);
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 66"), 1);
        EXPECT_EQ(abstractState(7005), "99/4 M0 S00");
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7005").toLongLong(), 66);
        EXPECT_EQ(logCodes(), c.logCodes);
    }
}

// Sent back to pending from the only tumour of its case (a manual review, or a new tumour without a
// number), the abstract leaves the tumour, which goes, and keeps its case, which stays without a
// tumour while it is assigned to it; the return is logged as every return to pending is. Filed
// elsewhere later, the abstract takes the case with it: no case is left with no tumour and no
// abstract.
TEST_P(InteractiveRun, ACaseLeftWithNoTumourGoesWithItsLastAbstract)
{
    const struct {
        const char* disposition;
        std::initializer_list<Answer> answers;
        const char* pending;
    } cases[] = {
        {"Review", {}, "99/4 M0 S00"},
        {"New", {Answer::Yes}, "99/12 M0 S00"}, // tumour 00 in use, reported as 05: no number
    };
    // Cases on file with nothing in them.
    const auto emptyCases = [this] {
        return conn().count("SELECT PatientID FROM PATIENTS WHERE PatientID NOT IN (SELECT PatientID FROM MEDICALSUM) "
                            "AND PatientID NOT IN (SELECT PatientID FROM ABSTRACTS)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition);
        emptyTables();
        makeCase({{"SeqNumHosp", "05"}});
        addPatient(66);
        addTumor(601, 66, "00");
        conn().execute("UPDATE ABSTRACTS SET PatientID = 66, Status1 = 103, Status2 = 6, MedRefID = 601 WHERE AbsRefID "
                       "= 7002");
        prompts->clear();
        script->disposition = c.disposition;
        script->medRefId.reset();
        queue(c.answers);
        runAssigned(66);
        EXPECT_EQ(abstractState(7002), c.pending);
        EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 7002").toLongLong(), 66);
        EXPECT_EQ(conn().count("SELECT 1 FROM MEDICALSUM WHERE PatientID = 66"), 0);
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 66"), 1);
        EXPECT_EQ(logCodes(), "2|7");
        EXPECT_EQ(rekeyText(),
                  "AbstractID: 7002 - " + value("SELECT NameX FROM ABSTRACTS WHERE AbsRefID = 7002").toString() +
                      " is moved to pending system.");
        EXPECT_EQ(emptyCases(), 0);

        SCOPED_TRACE("then linked into case 55");
        prompts->clear();
        script->disposition = "Consolidate";
        script->medRefId = 501;
        queue({Answer::No});
        runAssigned(55);
        for (const auto& m : prompts->messages())
            EXPECT_FALSE(m.text().startsWith("Error")) << m.text().toStdString();
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 66"), 0);
        EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS_2 WHERE PatientID = 66"), 0);
        EXPECT_EQ(logCodes(), "2|7|1|22");
        EXPECT_EQ(emptyCases(), 0);
        EXPECT_TRUE(core::DataServices().caseLockedBy("66").isEmpty());
    }
}

TEST_P(InteractiveRun, AnUnknownTumourIsShownAndNothingSaved)
{
    makeCase();
    script->disposition = "Consolidate";
    script->medRefId = 999;
    auto a = incoming();
    LinkageOutputs out;
    ExecuteFennickInteractive(*a, out);
    ASSERT_EQ(texts().size(), 2);
    EXPECT_EQ(texts()[0], "MedRefID = 999 not found in medicalsum table");
    EXPECT_TRUE(texts()[1].startsWith("Error in ExecuteFennickInteractive.\n"));
    EXPECT_EQ(abstractState(7002), "99/0 M0 S00");
}

QUENDLE_DB_TEST(InteractiveRun);

} // namespace
} // namespace quendle::linkage
