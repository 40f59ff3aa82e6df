#include "main/linkage/tests/ReviewFixture.h"

#include "main/core/LogonState.h"
#include "main/core/testkit/NobodyLeft.h"
#include "main/records/WriteHold.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "testsupport/ExpectAppError.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <utility>

namespace quendle::linkage {
namespace {

using ui::Answer;

class Review : public testing::ReviewDb {};

QStringList fieldNames(const ConsolidationReview& r)
{
    QStringList out;
    for (const auto& row : r.rows())
        out << row.fieldName + "=" + row.newValue + "/" + row.disposition;
    return out;
}

TEST_P(Review, TheAuditedFieldsInNameOrderWithoutUnknownFields)
{
    auto r = review();
    EXPECT_EQ(fieldNames(*r), QStringList({"FirstName=JOANNA/0", "Laterality=<<Review>>/2", "PSite=C500/1"}));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastMessage().text(), "Error in LoadFieldsinGrid.\nTemp501 not found.");
    EXPECT_FALSE(r->isComplete());
    EXPECT_EQ(r->directives(0), "KnownOverUnknown;MostRecent");

    // A new tumour's review lists the patient's fields only.
    EXPECT_EQ(fieldNames(*review("New")), QStringList({"FirstName=JOANNA/0"}));
}

TEST_P(Review, StepRowsNameTheirRecordsAndMarkOtherTumours)
{
    auto r = review();
    const StepsGrid first = r->steps(0);
    EXPECT_EQ(first.titles, QStringList({"Abstract", "Chosen", "FirstName", "Comment", "Click for Help"}));
    ASSERT_EQ(first.rows.size(), 4u);
    EXPECT_EQ(first.rows[0][0], "note a; note b");
    EXPECT_EQ(first.rows[1][0], "Existing PatientID=55");
    EXPECT_EQ(first.rows[2][0], "Incoming AbsrefID=7002, Tumor=00");
    EXPECT_EQ(first.rows[3][0], "AbsRefID=7001, Tumor=00");
    EXPECT_EQ(first.helpColumn, 4);
    EXPECT_EQ(first.commentColumn, 3);

    const StepsGrid laterality = r->steps(1);
    EXPECT_EQ(laterality.rows[1][0], "Existing MedRefID=501");
    EXPECT_EQ(laterality.rows[4][0], "AbsRefID=7003, Tumor=01");
    EXPECT_EQ(laterality.otherTumour, std::vector<bool>({false, false, false, false, true}));

    // A log without its title row.
    logDb->execute("DELETE FROM tblAuditConsolidationGrid WHERE intRow = 1");
    const AppError e = testsupport::caughtAppError([&] { r->steps(0); });
    EXPECT_EQ(e.number() + 2147221504, 205);
    EXPECT_EQ(e.description(), "Title Row not found.");
}

TEST_P(Review, PickingAndTypingValues)
{
    auto r = review();
    r->pick(1, 2);
    EXPECT_EQ(r->rows()[1].newValue, "2");
    EXPECT_EQ(r->rows()[1].disposition, "-1");
    EXPECT_TRUE(r->isComplete());
    EXPECT_FALSE(r->csItemChanged());

    EXPECT_TRUE(r->type(0, "jo"));
    EXPECT_EQ(r->rows()[0].newValue, "JO");
    EXPECT_FALSE(r->type(1, "<<review>>"));
    EXPECT_EQ(r->rows()[1].newValue, "2");

    // The same value confirmed keeps the engine's code, and a staging input marks the review.
    EXPECT_TRUE(r->type(2, "C500"));
    EXPECT_EQ(r->rows()[2].disposition, "1");
    EXPECT_TRUE(r->csItemChanged());
    EXPECT_TRUE(IsCSTriggerItem(2930, ""));
    EXPECT_FALSE(IsCSTriggerItem(2935, ""));
    EXPECT_TRUE(IsCSTriggerItem(390, "01012004"));
    EXPECT_FALSE(IsCSTriggerItem(390, "01012003"));
}

TEST_P(Review, AnIncompleteReviewSavesWhatIsSetAndWaits)
{
    auto r = review();
    queue({Answer::Cancel});
    EXPECT_FALSE(r->accept());

    // The values set so far are stored, with their audit rows.
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JOANNA");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ICULOG WHERE DBTABLE = 'P' AND fieldname = 'FirstName'").toInt(), 1);
    EXPECT_EQ(value("SELECT NAMEX FROM PATIENTS WHERE PatientID = 55").toString(), "DOE,JOANNA,Q");

    queue({Answer::OK});
    EXPECT_TRUE(r->accept());
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(window, QStringList({"paint 3 8"}));
    // Nothing differs any more: no further audit rows (FirstName and PSite were logged once).
    EXPECT_EQ(value("SELECT COUNT(*) FROM ICULOG").toInt(), 2);
}

TEST_P(Review, ACompleteReviewIsStagedEditedAndFiled)
{
    auto r = review();
    r->pick(1, 2);
    queue({Answer::Yes});
    EXPECT_TRUE(r->accept());
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(window, QStringList({"remove 3", "init 2"}));
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
    EXPECT_EQ(value("SELECT EDITORINIT FROM MEDICALSUM WHERE MedRefID = 501").toString(), "AB ");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ICULOG WHERE DBTABLE = 'M' AND fieldname = 'Laterality' AND SEQTUM = '00'")
                  .toInt(),
              1);
    EXPECT_EQ(editsCalls, 1);
    EXPECT_TRUE(editsWithIncoming);
    EXPECT_EQ(stagingCalls, 1);
}

// The audit names only what the accept stored: a reviewed value that staging writes back is no
// change, nor is a blank that stays blank.
TEST_P(Review, TheAuditRowsOfAnAcceptNameTheValuesStored)
{
    {
        auto t = factory().GetTumors(501, -1);
        t->SetDisplayValues(false);
        t->SetField("DxConf", "7");        // staged by the run before the review; staging writes it again
        t->SetField("BehaviorICDO3", " "); // a blank as the record text leaves it
        t->Update();
        auto p = factory().GetPatient(55);
        p->SetDisplayValues(false);
        p->SetField("VITALSTATUS", " ");
        p->Update();
    }
    addField(15, "DxConf", "", "", "", "1", "MostFrequent");
    addField(16, "BehaviorICDO3", "", "", "", "1", "MostFrequent");
    addField(17, "VITALSTATUS", "", "", "", "1", "MostFrequent");
    addField(18, "SOCSEC", "", "", "", "1", "MostFrequent"); // Null on file
    auto r = review();
    for (int row = 0; row < int(r->rows().size()); ++row)
        if (r->rows()[std::size_t(row)].fieldName == "Laterality")
            r->pick(row, 2);
    queue({Answer::Yes});
    ASSERT_TRUE(r->accept()) << prompts->lastMessage().text().toStdString();
    EXPECT_EQ(value("SELECT DxConf FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "7");
    QStringList logged;
    auto rs = db::Recordset::open(conn(), "SELECT DBTABLE, fieldname, NewValue FROM ICULOG ORDER BY ZURLogID");
    for (; !rs.eof(); rs.moveNext())
        logged << rs.text("DBTABLE") + " " + rs.text("fieldname") + "=" + rs.text("NewValue");
    EXPECT_EQ(logged, QStringList({"P FirstName=JOANNA", "M Laterality=2", "M PSite=C500"}));
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JOANNA");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
}

TEST_P(Review, EditErrorsAnsweredUpdateOpenTheCase)
{
    auto r = review();
    r->pick(1, 1);
    editMessages = 4;
    boxAnswer = 1;
    EXPECT_TRUE(r->accept());
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(window.last(), "case editor P55 A7002 M501");
    EXPECT_TRUE(window.first().startsWith("box Cancel: 4 EDIT errors"));
}

// A program without the add, update or void box cannot ask: the abstract is neither voided nor
// filed, and the failure is told.
TEST_P(Review, WithoutTheBoxTheAbstractIsLeftAsItWas)
{
    pendingWindowLink().AddUpdateVoid = {};
    for (bool duplicate : {true, false}) {
        conn().execute("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = 7002",
                       {duplicate ? "0000000042" : "0000000043"});
        editMessages = duplicate ? 0 : 3;
        auto r = review();
        r->pick(1, 2);
        EXPECT_FALSE(r->accept()) << duplicate;
        // The case's values were committed before the question: the box says they stay saved.
        EXPECT_EQ(prompts->lastMessage().text(),
                  "The consolidated values of Case ID 55 were saved.\nThe add, update or void question cannot be "
                  "asked: the abstract is left as it was.(91)")
            << duplicate;
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00") << duplicate;
        EXPECT_EQ(value("SELECT COUNT(*) FROM REKEYLOG").toInt(), 0) << duplicate;
        EXPECT_TRUE(window.isEmpty()) << duplicate;
    }
}

TEST_P(Review, AStagingFailureKeepsNothingButTheAbstractsReason)
{
    auto r = review();
    r->pick(1, 2);
    stagingFails = true;
    queue({Answer::OK});
    EXPECT_FALSE(r->accept()); // the window stays open for corrections
    EXPECT_EQ(prompts->lastMessage().text(), "Error Message: \nCS error text");
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");

    queue({Answer::Cancel});
    EXPECT_TRUE(r->accept());
    EXPECT_EQ(abstractState(7002), "103/11 M501 S00");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANE");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ICULOG").toInt(), 0);
    EXPECT_EQ(window, QStringList({"paint 3 11"}));
}

// The program ends on a termination signal while a question of the Accept is up: nobody answers
// (Cancel or No), and the Accept stops there. The answer would have held the abstract for staging
// or for edits: the abstract stays pending for consolidation, the window stays (the ending closes
// it), and what the Accept stored before the question stays as stored.
TEST_P(Review, AnAcceptsQuestionNobodyAnsweredHoldsNothing)
{
    struct Road {
        const char* name;
        bool stagingFails;
        QString question;  // how it begins
        QString firstName; // as stored after the Accept
    };
    const Road roads[] = {
        {"a staging failure", true, "Collaborative Stage Calculation failed after consolidation", "JANE"},
        {"removing from pending", false, "Consolidated record passed all the edits", "JOANNA"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto r = review();
        r->pick(1, 2);
        stagingFails = road.stagingFails;
        auto nobody = std::make_shared<core::testkit::NobodyLeftPrompter>(1);
        prompts = nobody;
        ui::setPrompter(nobody);
        EXPECT_FALSE(r->accept());
        nobody->personBack();
        ASSERT_TRUE(nobody->left());
        EXPECT_TRUE(prompts->lastMessage().text().startsWith(road.question))
            << prompts->lastMessage().text().toStdString();
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), road.firstName);
        EXPECT_EQ(value("SELECT COUNT(*) FROM REKEYLOG").toInt(), 0);
        EXPECT_TRUE(window.isEmpty()) << window.join(" | ").toStdString();
    }
}

TEST_P(Review, NoEditConfigurationHoldsTheAbstractForEdits)
{
    edits::editState().gstrConsolidatedConfig.clear();
    auto r = review();
    r->pick(1, 2);
    EXPECT_FALSE(r->accept());
    EXPECT_EQ(prompts->lastMessage().text(),
              "Cannot run EDITS as no EDITS configuration has been selected for consolidated cases.");
    EXPECT_EQ(abstractState(7002), "103/10 M501 S00");
    EXPECT_TRUE(window.isEmpty());
}

// Everything Accept may write: the case's rows, the abstract under review, the audit trail and the
// re-key log.
QString acceptWrites(db::Connection& conn)
{
    return core::testing::rowsText(
        conn,
        {"SELECT * FROM PATIENTS ORDER BY PatientID", "SELECT * FROM Patients_2 ORDER BY PatientID",
         "SELECT * FROM MEDICALSUM ORDER BY MedRefID", "SELECT * FROM MEDICALSUM_2 ORDER BY MedRefID",
         "SELECT * FROM ABSTRACTS WHERE AbsRefID = 7002", "SELECT COUNT(*) FROM ICULOG",
         "SELECT COUNT(*) FROM REKEYLOG"});
}

const QString kReviewedCaseChanged = "Case ID 55 has been changed by another user since the review was opened.\n"
                                     "Nothing was saved. Run Fennick on the abstract again to review it against the "
                                     "stored case.";

// While the review is open another user opens the case, changes an item the review covers and
// saves it with the stamps a save writes: an item the engine sets, one the reviewer set, one the
// review keeps as it was. Accept is refused in one plain box and ends the review; nothing of the
// case, the abstract or the audit is written, the other user's value stays and the abstract stays
// pending for consolidation.
TEST_P(Review, AcceptWritesNothingOverAnotherUsersChangeOfAnItemItCovers)
{
    const struct Item {
        const char* name;
        QStringList anotherUsersSave;
        const char* stored;
        const char* anotherUsersValue;
    } items[] = {
        {"the first name, which the engine sets",
         {"UPDATE PATIENTS SET FirstName = 'JANET' WHERE PatientID = 55",
          "UPDATE Patients_2 SET DatePtUpdated = '20260304' WHERE PatientID = 55"},
         "SELECT FirstName FROM PATIENTS WHERE PatientID = 55",
         "JANET"},
        {"the laterality, which the reviewer set",
         {"UPDATE MEDICALSUM_2 SET Laterality = '3' WHERE MedRefID = 501",
          "UPDATE MEDICALSUM SET EDITORINIT = 'ZZ', DateTumUpdated = '20260304' WHERE MedRefID = 501"},
         "SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501",
         "3"},
        {"the primary site, which the review keeps",
         {"UPDATE MEDICALSUM SET PSite = 'C341', EDITORINIT = 'ZZ', DateTumUpdated = '20260304' WHERE MedRefID = 501"},
         "SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501",
         "C341"},
        {"the primary site, emptied",
         {"UPDATE MEDICALSUM SET PSite = NULL WHERE MedRefID = 501"},
         "SELECT COALESCE(PSite, '<null>') FROM MEDICALSUM WHERE MedRefID = 501",
         "<null>"},
    };
    conn().execute("UPDATE MEDICALSUM SET PSite = 'C500' WHERE MedRefID = 501");
    const QString asMade = acceptWrites(conn());
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        conn().execute("DELETE FROM ICULOG");
        auto r = review();
        r->pick(1, 2);
        caseChangedByAnotherUser(55, item.anotherUsersSave);
        const QString before = acceptWrites(conn());
        prompts->clear();
        window.clear();
        EXPECT_TRUE(r->accept()); // the review ends
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{kReviewedCaseChanged});
        if (!prompts->messages().empty()) {
            EXPECT_EQ(prompts->lastMessage().buttons(), ui::Buttons::OK);
            EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
            EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
        }
        EXPECT_EQ(acceptWrites(conn()), before);
        EXPECT_EQ(value(item.stored).toString().trimmed(), item.anotherUsersValue);
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        EXPECT_TRUE(window.isEmpty()) << window.join(" | ").toStdString();
        EXPECT_EQ(stagingCalls, 0);
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "");
        EXPECT_EQ(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 7002").toString(), "");
        // The case as it was for the next item.
        conn().execute("UPDATE PATIENTS SET FirstName = 'JANE' WHERE PatientID = 55");
        conn().execute("UPDATE Patients_2 SET DatePtUpdated = NULL WHERE PatientID = 55");
        conn().execute("UPDATE MEDICALSUM SET PSite = 'C500', EDITORINIT = NULL, DateTumUpdated = NULL WHERE "
                       "MedRefID = 501");
        conn().execute("UPDATE MEDICALSUM_2 SET Laterality = '1' WHERE MedRefID = 501");
        EXPECT_EQ(acceptWrites(conn()), asMade);
    }
}

// Another user's saved change of items the review does not cover (the date of last contact, the
// middle name) is no conflict: Accept writes the reviewed values and files the abstract, and the
// other user's values stay.
TEST_P(Review, AnotherUsersChangeOfAnItemTheReviewDoesNotCoverStays)
{
    auto r = review();
    r->pick(1, 2);
    caseChangedByAnotherUser(55,
                             {"UPDATE PATIENTS SET DateLastContact = '20260301', MiddleName = 'R' WHERE "
                              "PatientID = 55",
                              "UPDATE Patients_2 SET DatePtUpdated = '20260304' WHERE PatientID = 55"});
    queue({Answer::Yes});
    ASSERT_TRUE(r->accept()) << prompts->lastMessage().text().toStdString();
    EXPECT_FALSE(core::testing::messageTexts(*prompts).contains(kReviewedCaseChanged));
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JOANNA");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
    EXPECT_EQ(value("SELECT DateLastContact FROM PATIENTS WHERE PatientID = 55").toString(), "20260301");
    EXPECT_EQ(value("SELECT MiddleName FROM PATIENTS WHERE PatientID = 55").toString(), "R");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ICULOG WHERE fieldname IN ('DateLastContact', 'MiddleName')").toInt(), 0);
}

// The review's values were worked out from the case as the engine's run read it and left it: a
// change another user saved before the review opened (while the run waited on a question) is
// found too, though the review was opened over the case as changed.
TEST_P(Review, AcceptWritesOnlyOverTheCaseAsTheRunLeftIt)
{
    CaseItems asTheRunLeftIt;
    {
        auto p = factory().GetPatient(55);
        auto t = factory().GetTumors(501, -1);
        asTheRunLeftIt = ReadCaseItems(*p, *t);
    }
    caseChangedByAnotherUser(55, {"UPDATE PATIENTS SET FirstName = 'JANET' WHERE PatientID = 55"});
    ConsolidationReview r(logDb, ConsolidationReview::Run{4242, 55, 501, 7002, "CONSOLIDATE", asTheRunLeftIt});
    r.load();
    r.pick(1, 2);
    const QString before = acceptWrites(conn());
    prompts->clear();
    EXPECT_TRUE(r.accept());
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{kReviewedCaseChanged});
    EXPECT_EQ(acceptWrites(conn()), before);
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANET");
}

// While Accept's own first box was up an administrator gave its hold back and another program saved
// a change of an item it writes: the record layer finds it as the case is written, and Accept is
// refused the same way, nothing of it kept.
TEST_P(Review, AChangeSavedWhileAcceptAsksIsRefusedTheSameWay)
{
    auto r = review();
    r->pick(1, 2);
    auto other = db().connect();
    bool changed = false;
    prompts->whenAsked([&] {
        if (std::exchange(changed, true))
            return;
        other->execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL WHERE PatientID = 55");
        other->execute("UPDATE PATIENTS SET FirstName = 'JANET' WHERE PatientID = 55");
    });
    prompts->clear();
    EXPECT_TRUE(r->accept());
    prompts->whenAsked({});
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              QStringList({"Consolidation completed successfully. Consolidated record will now be checked for "
                           "Collaborative Stage Calculation",
                           kReviewedCaseChanged}));
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString(), "JANET");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "1");
    EXPECT_TRUE(value("SELECT DxConf FROM MEDICALSUM_2 WHERE MedRefID = 501").toString().trimmed().isEmpty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM ICULOG").toInt(), 0);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
}

const QString kAcceptsNotice = "Consolidation completed successfully. Consolidated record will now be checked for "
                               "Collaborative Stage Calculation";
// What a refusal after the last question says first: the case's values stay, the abstract's filing
// was not done.
const QString kSavedNotRemoved =
    "The consolidated values of Case ID 55 were saved, but Abstract ID 7002 was not removed from pending.\n";

// The review's window holds the abstract and its case. While Accept's first box is up an administrator gives that
// hold back and another user takes the case, and may save a change of an item the review keeps
// (which Accept does not write) with the case still open. Accept looks again inside the transaction
// that writes and is refused in one plain box: nothing is written, the abstract stays pending for
// consolidation and the other user's hold stays.
TEST_P(Review, AcceptIsRefusedACaseAnotherUserTookWhileItsFirstBoxWasUp)
{
    const struct {
        const char* name;
        QStringList anotherUsersSave;
    } cases[] = {
        {"the case taken", {}},
        {"an item the review keeps changed, the case kept open",
         {"UPDATE MEDICALSUM SET PSite = 'C341', EDITORINIT = 'ZZ', DateTumUpdated = '20260304' WHERE MedRefID = "
          "501"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL, CaseLockedTime = NULL WHERE PatientID = 55");
        conn().execute("UPDATE MEDICALSUM SET PSite = 'C500', EDITORINIT = NULL, DateTumUpdated = NULL WHERE "
                       "MedRefID = 501");
        ASSERT_TRUE(core::DataServices().lockAbstract("7002"));
        ASSERT_TRUE(core::DataServices().lockCase("55"));
        auto r = review();
        r->pick(1, 2);
        auto other = db().connect();
        QString before;
        prompts->whenAsked([&] {
            if (!before.isEmpty())
                return;
            caseGivenBack(55);
            for (const QString& sql : c.anotherUsersSave)
                other->execute(sql);
            before = acceptWrites(conn());
        });
        prompts->clear();
        window.clear();
        EXPECT_FALSE(r->accept()); // the review stays open
        prompts->whenAsked({});
        EXPECT_EQ(core::testing::messageTexts(*prompts),
                  QStringList({kAcceptsNotice, records::CaseInUse(55, "ZZ").description()}));
        EXPECT_EQ(acceptWrites(conn()), before);
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "ZZ");
        EXPECT_TRUE(window.isEmpty()) << window.join(" | ").toStdString();
        EXPECT_EQ(stagingCalls, 0);
    }
}

// While Accept's first box is up another user saves a change of an item the review keeps, which
// Accept does not write (so the record layer's guard cannot find it), and closes the case. Accept
// takes the case again inside its transaction, finds the item changed since the review read it and
// is refused the same way as before the box: nothing written, the abstract left pending.
TEST_P(Review, AcceptIsRefusedAnItemItKeepsChangedWhileItsFirstBoxWasUp)
{
    ASSERT_TRUE(core::DataServices().lockAbstract("7002"));
    ASSERT_TRUE(core::DataServices().lockCase("55"));
    conn().execute("UPDATE MEDICALSUM SET PSite = 'C500' WHERE MedRefID = 501");
    auto r = review();
    r->pick(1, 2);
    QString before;
    prompts->whenAsked([&] {
        if (!before.isEmpty())
            return;
        caseChangedByAnotherUser(55,
                                 {"UPDATE MEDICALSUM SET PSite = 'C341', EDITORINIT = 'ZZ', DateTumUpdated = "
                                  "'20260304' WHERE MedRefID = 501"});
        before = acceptWrites(conn());
    });
    prompts->clear();
    EXPECT_TRUE(r->accept()); // the review ends
    prompts->whenAsked({});
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList({kAcceptsNotice, kReviewedCaseChanged}));
    EXPECT_EQ(acceptWrites(conn()), before);
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C341");
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(stagingCalls, 0);
}

// The case is saved before the edits' last question; the abstract is filed only once it is
// answered. While that question is up an administrator gives the abstract's hold back and another
// user takes the abstract, disposes of it, files it into another case where it waits for
// consolidation, or holds it for a colleague (which the filing would write over: the record layer
// refuses it, and the clerk reads the plain refusal, not the database's words and number): the
// abstract's write looks again inside its transaction and is refused in one plain box, the abstract
// left as the other user left it. The box says that the case's consolidated values stay saved and
// the abstract was not removed from pending, never that nothing was saved, and what the abstract is
// as stored then: disposed of (its row leaves the pending list), or still pending (its row stays).
TEST_P(Review, TheAbstractIsFiledOnlyWhileAcceptHoldsItAfterTheLastQuestion)
{
    const QString staysPending =
        "Abstract ID 7002 has been changed by another user since it was opened.\nIt was not removed from "
        "pending; it stays pending as the other user left it. The consolidated values of Case ID 55 were saved. "
        "Open the abstract again to see the change.";
    const struct {
        const char* name;
        QStringList anotherUsersWork;
        QString refusal;
        QString state;
        bool rowLeaves;
    } cases[] = {
        {"the abstract taken",
         {"UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 7002"},
         kSavedNotRemoved + "Abstract ID 7002 is in use by user ZZ.\n" +
             core::ClearMarksRemedy(core::MarkKind::Lock, "ZZ"),
         "103/8 M501 S00",
         false},
        {"the abstract disposed of",
         {"UPDATE ABSTRACTS SET Status2 = 0, STATUSDATE2 = '20260304' WHERE AbsRefID = 7002"},
         kSavedNotRemoved + "Selected abstract has already been disposed by another user.",
         "103/0 M501 S00",
         true},
        {"the abstract filed into another case, waiting for consolidation there",
         {"UPDATE ABSTRACTS SET PatientID = 56, MedRefID = 561, STATUSDATE2 = '20260304' WHERE AbsRefID = 7002"},
         staysPending,
         "103/8 M561 S00",
         false},
        {"the abstract held for a colleague",
         {"UPDATE ABSTRACTS SET HeldFor = 'ZZ' WHERE AbsRefID = 7002"},
         staysPending,
         "103/8 M501 S00",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, PatientID = 55, MedRefID = 501, HeldFor = "
                       "NULL, AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 7002");
        ASSERT_TRUE(core::DataServices().lockAbstract("7002"));
        auto r = review();
        r->pick(1, 2);
        auto other = db().connect();
        QString before;
        // The third box: "Consolidated record passed all the edits. Do you want to remove this abstract
        // from pending?"
        prompts->whenAsked([&] {
            if (prompts->messages().size() != 2)
                return;
            other->execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = "
                           "7002");
            for (const QString& sql : c.anotherUsersWork)
                other->execute(sql);
            before = core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS WHERE AbsRefID = 7002"});
        });
        prompts->clear();
        window.clear();
        queue({Answer::Yes});
        r->accept();
        prompts->whenAsked({});
        ASSERT_FALSE(before.isEmpty()) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
        // One box after the question, the refusal.
        ASSERT_EQ(prompts->messages().size(), 4u) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
        EXPECT_EQ(prompts->lastMessage().text(), c.refusal);
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT * FROM ABSTRACTS WHERE AbsRefID = 7002"}), before);
        EXPECT_EQ(abstractState(7002), c.state);
        EXPECT_EQ(window.contains("remove 3"), c.rowLeaves) << window.join(" | ").toStdString();
        EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
        EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 0);
    }
}

// An abstract voided as a duplicate of one filed under its tumour gets its REKEYLOG row with its
// write, and "has been voided." once it is written: when another user takes the abstract while the
// add, update or void box is up, the refused write leaves no row of a void that did not happen, and
// nothing says it was voided.
TEST_P(Review, ADuplicateVoidIsLoggedWithItsWrite)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the abstract taken meanwhile" : "nobody in between");
        conn().execute("DELETE FROM REKEYLOG");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, MedRefID = 501, PatientID = 55, RepHosp = "
                       "'0000000042', AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 7002");
        ASSERT_TRUE(core::DataServices().lockAbstract("7002"));
        auto r = review();
        r->pick(1, 2);
        auto other = db().connect();
        pendingWindowLink().AddUpdateVoid = [&](const QString&, const QString&) {
            if (taken)
                other->execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 7002");
            return 0; // Void
        };
        prompts->clear();
        window.clear();
        r->accept();
        const qint64 voidRows = count("SELECT * FROM REKEYLOG WHERE ActionCode = 7 AND AbstractID = 7002");
        if (taken) {
            EXPECT_EQ(core::testing::messageTexts(*prompts),
                      QStringList({kAcceptsNotice,
                                   "The consolidated values of Case ID 55 were saved, but Abstract ID "
                                   "7002 was not voided.\nAbstract ID 7002 is in use by user ZZ.\n" +
                                       core::ClearMarksRemedy(core::MarkKind::Lock, "ZZ")}));
            EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
            EXPECT_EQ(voidRows, 0);
            EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        } else {
            EXPECT_EQ(core::testing::messageTexts(*prompts),
                      QStringList({kAcceptsNotice, "AbsRefID = 7002 has been voided."}));
            EXPECT_EQ(voidRows, 1);
            EXPECT_EQ(abstractState(7002), "97/0 M0 S00");
        }
    }
}

// Accept's duplicate check found abstract 7001, of the same facility, filed under the tumour. While
// the add, update or void box is up another user voids 7001, moves it to tumour 502 or holds it in
// pending for edits (after an administrator gave Accept's lock on the case back): the void stood on
// 7001 being filed there, so the abstract's write is refused in one plain box, with no void and no
// log row; the review ends and the abstract waits in pending for consolidation, still listed. The
// case's consolidated values were committed before the box: they stay, and the box says so.
TEST_P(Review, AVoidIsWrittenOnlyWhileTheDuplicateIsFiledWhereTheBoxFoundIt)
{
    const struct {
        const char* name;
        QString anotherUsersChange;
    } cases[] = {
        {"the duplicate voided",
         "UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0, SeqNumCentr = '00' WHERE AbsRefID = 7001"},
        {"the duplicate moved to another tumour",
         "UPDATE ABSTRACTS SET MedRefID = 502, SeqNumCentr = '01' WHERE AbsRefID = 7001"},
        {"the duplicate held in pending for edits",
         "UPDATE ABSTRACTS SET Status1 = 103, Status2 = 10 WHERE AbsRefID = 7001"},
    };
    const auto rows = [this] {
        return core::testing::rowsText(conn(),
                                       {"SELECT * FROM ABSTRACTS ORDER BY AbsRefID",
                                        "SELECT * FROM REKEYLOG ORDER BY RekeyID", "SELECT COUNT(*) FROM ICULOG"});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("DELETE FROM REKEYLOG");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 101, Status2 = 0, MedRefID = 501, PatientID = 55, SeqNumCentr = "
                       "'00' WHERE AbsRefID = 7001");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, MedRefID = 501, PatientID = 55, RepHosp = "
                       "'0000000042', AbstractLockedBy = NULL, AbstractLockedT = NULL WHERE AbsRefID = 7002");
        ASSERT_TRUE(core::DataServices().lockAbstract("7002"));
        auto r = review();
        r->pick(1, 2);
        QString afterOther;
        pendingWindowLink().AddUpdateVoid = [&](const QString&, const QString&) {
            caseChangedByAnotherUser(55, {c.anotherUsersChange});
            afterOther = rows();
            return 0; // Void
        };
        prompts->clear();
        window.clear();
        EXPECT_TRUE(r->accept()); // the review ends
        ASSERT_FALSE(afterOther.isEmpty()) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
        // Nothing says it was voided before the void is refused.
        EXPECT_EQ(core::testing::messageTexts(*prompts),
                  QStringList({kAcceptsNotice,
                               "The existing abstract (AbsRefID = 7001) has been changed by another user since "
                               "AbsRefID = 7002 was found to be its duplicate.\nAbsRefID = 7002 was not voided. "
                               "It stays pending. The consolidated values of Case ID 55 were saved."}));
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(rows(), afterOther);
        EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
        EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
        EXPECT_TRUE(window.isEmpty()) << window.join(" | ").toStdString();
    }
}

// While the last question is up another workstation writes the abstract and keeps its transaction
// open past the program's wait (on SQLite it holds the registry's write lock, on PostgreSQL the
// abstract's row). The filing is refused in one plain box that says the case's consolidated values
// stay saved and the abstract was not removed from pending (the busy registry's own words would say
// that nothing was saved); nothing more is written. Once that workstation is done, Accept again
// files the abstract and logs no value twice.
TEST_P(Review, AFilingHeldUpByAnotherWorkstationSaysWhatStaysSaved)
{
    // The pending window's own locks, kept after the Accept.
    ASSERT_TRUE(core::DataServices().lockAbstract("7002"));
    ASSERT_TRUE(core::DataServices().lockCase("55"));
    auto r = review();
    r->pick(1, 2);
    conn().setBusyTimeout(200);
    if (engine() == db::Engine::PostgreSQL)
        conn().execute("SET lock_timeout = '200ms'");
    std::shared_ptr<db::Connection> other;
    QString afterCase;
    prompts->whenAsked([&] {
        if (prompts->messages().size() != 2 || other)
            return; // the third box: "... Do you want to remove this abstract from pending?"
        afterCase = acceptWrites(conn());
        other = db::testkit::connectAsAnotherProgram(db().connectionString());
        other->beginTrans();
        other->execute("UPDATE ABSTRACTS SET HeldFor = HeldFor WHERE AbsRefID = 7002");
    });
    prompts->clear();
    queue({Answer::Yes});
    EXPECT_FALSE(r->accept()); // the window stays open
    prompts->whenAsked({});
    ASSERT_TRUE(other);
    other->rollbackTrans();
    ASSERT_EQ(prompts->messages().size(), 4u) << core::testing::messageTexts(*prompts).join(" | ").toStdString();
    EXPECT_EQ(prompts->lastMessage().text(),
              kSavedNotRemoved +
                  "The registry database is busy with another workstation's work and did not answer in "
                  "time. Try again in a moment.");
    EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(acceptWrites(conn()), afterCase);
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
    EXPECT_TRUE(window.isEmpty()) << window.join(" | ").toStdString();

    const qint64 logged = count("SELECT * FROM ICULOG");
    prompts->clear();
    queue({Answer::Yes});
    EXPECT_TRUE(r->accept());
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(count("SELECT * FROM ICULOG"), logged);
    EXPECT_EQ(window, QStringList({"remove 3", "init 2"}));
}

// Accept's first box waits on the clerk before its transaction begins: another workstation saves
// another case meanwhile at once (on SQLite a write transaction would hold the registry's write
// lock, and the save would wait and then be refused as busy), and Accept then files the abstract.
TEST_P(Review, AnotherWorkstationSavesWhileAcceptsFirstBoxWaits)
{
    auto r = review();
    r->pick(1, 2);
    prompts->clear();
    auto other = db().connect();
    other->setBusyTimeout(200);
    std::optional<QString> otherSave;
    prompts->whenAsked([&] {
        if (otherSave)
            return;
        EXPECT_EQ(db::testkit::programsWriteTransactions(), QStringList());
        try {
            other->execute("INSERT INTO PATIENTS (PatientID, LastName) VALUES (77, 'OTHER')");
            otherSave = "saved";
        } catch (const AppError& e) {
            otherSave = e.description();
        }
    });
    queue({Answer::Yes});
    EXPECT_TRUE(r->accept());
    prompts->whenAsked({});
    EXPECT_EQ(otherSave, std::optional<QString>("saved"));
    EXPECT_EQ(prompts->messages().front().text(),
              "Consolidation completed successfully. Consolidated record will now be checked for Collaborative Stage "
              "Calculation");
    EXPECT_EQ(value("SELECT LastName FROM PATIENTS WHERE PatientID = 77").toString(), "OTHER");
    EXPECT_EQ(abstractState(7002), "103/0 M501 S00");
    EXPECT_EQ(value("SELECT Laterality FROM MEDICALSUM_2 WHERE MedRefID = 501").toString(), "2");
}

TEST_P(Review, RejectSendsTheAbstractBackForConsolidation)
{
    conn().execute("UPDATE ABSTRACTS SET Status2 = 11, StatusDate2 = '20200101' WHERE AbsRefID = 7002");
    review()->reject();
    EXPECT_EQ(abstractState(7002), "103/8 M501 S00");
    EXPECT_EQ(value("SELECT StatusDate2 FROM ABSTRACTS WHERE AbsRefID = 7002").toString(), "20260304");
}

TEST_P(Review, ThePrintoutListsEveryFieldWithTheAbstractsValues)
{
    auto r = review();
    r->pick(1, 2);
    const QString path = appDir.filePath("Consolidation Results.txt");
    r->writePrintout(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split("\r\n");
    EXPECT_TRUE(lines[0].startsWith("Date: "));
    EXPECT_EQ(lines.mid(1, 7), QStringList({"", "Patient Name: DOE, JANE Q", "", "PatientID: 00000055",
                                            "SeqNumCentr: 00", "", "FIRSTNAME -->"}));
    EXPECT_EQ(lines[8], "New Value:\t   JOANNA                   ");
    EXPECT_EQ(lines[9], "Existing Value:\t   JANE                     ");
    // The abstract under review and the patient's filed abstracts, newest first.
    EXPECT_EQ(lines.mid(10, 3), QStringList({"Abstract-7003:\t   ", "Abstract-7002:\t   ", "Abstract-7001:\t   "}));
    EXPECT_EQ(lines[14], "LATERALITY -->");
    EXPECT_EQ(lines[15], "*New Value:\t   2                        ");
}

TEST_P(Review, AnEmptyReviewPrintsThatNothingChanged)
{
    logDb->execute("DELETE FROM tblAuditConsolidationFields");
    auto r = review();
    EXPECT_TRUE(r->isComplete());
    const QString path = appDir.filePath("empty.txt");
    r->writePrintout(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLocal8Bit(f.readAll()).endsWith("SeqNumCentr: 00\r\n\r\nNo values were modified.\r\n"));
}

QUENDLE_DB_TEST(Review);

} // namespace
} // namespace quendle::linkage
