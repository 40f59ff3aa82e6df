/*
 * Checks DisposeAbstract, the manual disposition of a pending abstract, against a real database
 * through the PendingDb fixture, as a parameterized suite whose engine() tells which database is
 * in use. SetUp leaves pending abstract 21 locked beside filed case 300, whose tumour 3001 carries
 * sequence 00 and abstract 31. Each test builds a DisposeInput with input(), queues answers on
 * prompts, calls DisposeAbstract and reads back the outcome flags, the rows (through abstractRow,
 * rekey, firstRow, value) and the message boxes. A refusal is proven by comparing snapshot()
 * before and after. The callbacks in the input write to the fixture's counters leftPending and
 * missingShown, and they read ignoreMissing.
 */
#include "main/pending/PendingDisposition.h"

#include "PendingFixture.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "main/core/DataServices.h"
#include "main/core/RecordLayout.h"
#include "main/core/testkit/NobodyLeft.h"
#include "main/projects/frmMissing.h"

#include <QApplication>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

using namespace quendle;
using namespace quendle::pending;
using ui::Answer;

namespace {

// Fixture shared by every test below. Its input() callbacks tie each DisposeInput to the three
// counters at the end of the class, so those counters are reset where a loop needs a fresh
// reading.
class PendingDispositionTest : public testkit::PendingDb {
protected:
    void SetUp() override
    {
        // The base setup runs first: the rows added here depend on the schema and counters it
        // provides.
        PendingDb::SetUp();
        // Pending abstract 21, flagged for project 1 only; later tests flag or clear further
        // projects on top of this.
        addAbstract(21, 99, 2, "NEW,NED", "20050612", {1});
        // HeldFor is set so a disposition can be seen to clear it: every disposed row in
        // abstractRow ends in an empty HeldFor column, not "<null>".
        conn().execute("UPDATE ABSTRACTS SET HeldFor = 'XY', PSite = 'C500' WHERE AbsRefID = 21");
        addFiledCase(300, "OLD", 3001, 31);
        // The disposition runs against an abstract this session already holds; if the lock cannot
        // be taken the whole test stops here.
        ASSERT_TRUE(core::DataServices().lockAbstract("21"));
    }
    // Defaults: abstract 21, no sequence text and no assigned case. Callers override absRefId,
    // matchEntries, abstractAsShown or missingFields after the call where a test needs them.
    DisposeInput input(int option, const QString& seq = {}, qint64 assigned = 0)
    {
        DisposeInput in;
        in.option = option;
        in.absRefId = 21;
        in.seqText = seq;
        in.assignedPatientId = assigned;
        // Counts the calls, so a test can check whether the window was told to follow up on a
        // still-pending abstract.
        in.leftPending = [this] { ++leftPending; };
        in.missingFields = [this](const std::vector<records::MissingFieldEntry>& m) {
            // Stores one less than the entries passed. A single missing PSite arrives as two
            // entries, with the field itself at index 1, so missingShown reads 1. The value -1
            // means the callback was never reached.
            missingShown = int(m.size()) - 1;
            // Returning true is the Ignore answer, which lets the disposition continue past
            // missing critical fields.
            return ignoreMissing;
        };
        return in;
    }
    // Returns the abstract's key, sequence, status, date and holder columns as one "|"-joined
    // string, so a whole row is checked in one comparison. SQL nulls print as "<null>" so that
    // they differ from empty text.
    QString abstractRow(qint64 id)
    {
        auto rs = db::Recordset::open(conn(), "SELECT PatientID, MedRefID, SeqNumCentr, Status1, Status2, StatusDate1, "
                                              "DateFacUpdated, HeldFor FROM ABSTRACTS WHERE AbsRefID = ?", {id});
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i)
            out << (rs.value(i).isNull() ? QString("<null>") : rs.value(i).toString());
        return out.join('|');
    }
    // Returns every REKEYLOG row with the given action code, its values trimmed and joined by "|",
    // one row per line. With no rows the result is an empty string, which is how the test left
    // without an answer checks that code 10 was never logged.
    QString rekey(int code)
    {
        auto rs = db::Recordset::open(conn(), "SELECT CaseID, TumSeq, AbstractID, medrefid, ActionDescription, UserID "
                                              "FROM REKEYLOG WHERE ActionCode = ?", {code});
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i).toString().trimmed();
            out << row.join('|');
        }
        return out.join('\n');
    }
    // The columns of the query's first row, joined by "|".
    QString firstRow(const QString& sql)
    {
        auto rs = db::Recordset::open(conn(), sql);
        QStringList out;
        // The eof test makes an empty result return "", rather than reading fields of a row that
        // is not there.
        for (int i = 0; !rs.eof() && i < rs.fieldCount(); ++i)
            out << rs.value(i).toString();
        return out.join('|');
    }
    // Builds the text of a refused save as the boxes show it. For example, refusal("X") gives
    // "Error occurred while saving disposition.\r\nX(109)". Expected texts that begin with a space
    // keep it right after the line break.
    QString refusal(const QString& text) { return "Error occurred while saving disposition.\r\n" + text + "(109)"; }

    // Calls of the leftPending callback, summed over a test unless a loop resets it.
    int leftPending = 0;
    // Set by the missingFields callback. The value -1 means no list of missing fields was handed
    // over.
    int missingShown = -1;
    // The answer the missingFields callback gives. Setting it true turns a missing-field refusal
    // into a disposition that goes on.
    bool ignoreMissing = false;
};

TEST_P(PendingDispositionTest, NewPatientAddsTheCaseAndItsLogInOneGo)
{
    // Projects 7 and 15 join project 1 from SetUp. Project 2 stays clear, so the copied flags read
    // -1, 0, -1, -1 below.
    core::testing::flagProjects(conn(), "ABSTRACTS", "AbsRefID", 21, {7, 15});
    prompts->answer(Answer::Yes).answer(Answer::No); // "00"? yes; update the case now? no
    // New Patient with no sequence text: the first queued Yes accepts the offered "00" and the No
    // declines opening the case. That is why openCaseId stays 0 at the end.
    const auto out = DisposeAbstract(input(kNewPatient), *prompts);
    ASSERT_TRUE(out.disposed) << texts().join("\n").toStdString();
    EXPECT_EQ(out.patientId, 501);
    EXPECT_EQ(out.medRefId, 901);
    EXPECT_EQ(abstractRow(21).toStdString(), std::string("501|901|00|101|0|20260304|20260304|"));
    EXPECT_EQ(value("SELECT LastName FROM PATIENTS WHERE PatientID = 501").toString(), "NEW");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 901").toString(), "00");
    // The new case belongs to every project of the abstract.
    for (const char* table : {"PATIENTS WHERE PatientID = 501", "MEDICALSUM WHERE MedRefID = 901"})
        EXPECT_EQ(firstRow("SELECT Project1, Project2, Project7, Project15 FROM " + QString(table)), "-1|0|-1|-1")
            << table;
    // Code 10 is the New Patient log entry: new case 501, tumour sequence 0, abstract 21, tumour
    // 901, user AB.
    EXPECT_EQ(rekey(10), "501|0|21|901|Manually disposed as New Patient.|AB");
    EXPECT_EQ(leftPending, 1);
    EXPECT_EQ(texts().last(), "Abstract ID 21 has been disposed of as a new case [Case ID: 501].\n\n"
                              "Do you want to update the current case now?");
    EXPECT_EQ(out.openCaseId, 0);
}

TEST_P(PendingDispositionTest, NewPatientWithAnUnviewedMatchAsksFirst)
{
    auto in = input(kNewPatient, "00");
    // Only the trailing field of the match entry changes between the two attempts. With 0, the
    // queued Yes answers a question that stops the disposition before anything is written.
    in.matchEntries = {"00000300                  087\t\t\t0"};
    const QString before = snapshot();
    prompts->answer(Answer::Yes);
    EXPECT_FALSE(DisposeAbstract(in, *prompts).disposed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(prompts->messages().size(), 1u);
    in.matchEntries = {"00000300                  087\t\t\t1"};
    // With trailing field 1 that question is not asked, so this Yes answers the update-now
    // question, and openCaseId comes back as the new case.
    prompts->answer(Answer::Yes); // update now: yes
    const auto out = DisposeAbstract(in, *prompts);
    EXPECT_TRUE(out.disposed);
    EXPECT_EQ(out.openCaseId, out.patientId);
}

// The program ends on a termination signal while the question about the matches not looked at is
// up: nobody answers, and the No that would dispose of the abstract as a new case disposes of
// nothing.
TEST_P(PendingDispositionTest, NewPatientWhoseMatchQuestionNobodyAnsweredDisposesOfNothing)
{
    auto in = input(kNewPatient, "00");
    in.matchEntries = {"00000300                  087\t\t\t0"};
    const QString before = snapshot();
    // A prompter whose question goes unanswered. The check is that the question's default outcome
    // disposes of nothing: no rows change, no code 10 log entry is written and the window is not
    // told to follow up.
    auto nobody = std::make_shared<core::testkit::NobodyLeftPrompter>(1);
    const auto out = DisposeAbstract(in, *nobody);
    // Brought back only after DisposeAbstract has returned, so the whole call ran with nobody
    // answering.
    nobody->personBack();
    ASSERT_TRUE(nobody->left());
    EXPECT_FALSE(out.disposed);
    EXPECT_EQ(nobody->messages().size(), 1u);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rekey(10), "");
    EXPECT_EQ(leftPending, 0);
}

TEST_P(PendingDispositionTest, NewTumorRenumbersTheOldTumourInTheSameTransaction)
{
    // Project 20 flagged besides 1, so both flags must reach the new tumour 901.
    core::testing::flagProjects(conn(), "ABSTRACTS", "AbsRefID", 21, {20});
    // Cancel answers the consolidation offer, which the outcome reports as consolidationDeclined.
    // No answers the update-now question.
    prompts->answer(Answer::Cancel).answer(Answer::No); // no consolidation; no update
    const auto out = DisposeAbstract(input(kNewTumor, "02", 300), *prompts);
    ASSERT_TRUE(out.disposed) << texts().join("\n").toStdString();
    EXPECT_EQ(abstractRow(21).toStdString(), std::string("300|901|02|102|0|20260304|20260304|"));
    // Filing sequence 02 moves the case's old tumour from 00 to 01, in MEDICALSUM and in its filed
    // abstract 31 alike. The single code 4 log row below records that renumbering.
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 3001").toString(), "01");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 31").toString(), "01");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 901").toString(), "02");
    EXPECT_EQ(firstRow("SELECT Project1, Project20 FROM MEDICALSUM WHERE MedRefID = 901"), "-1|-1");
    EXPECT_EQ(rekey(11), "300|2|21|901|Manually disposed as New Tumor.|AB");
    EXPECT_EQ(count("SELECT * FROM REKEYLOG WHERE ActionCode = 4"), 1);
    EXPECT_TRUE(out.consolidationDeclined);
    EXPECT_EQ(leftPending, 1);
    EXPECT_EQ(prompts->messages()[0].text(),
              "Abstract ID 21 has been disposed of as a new tumor for case ID 300.\n\nClick Ok to run consolidation.");
}

TEST_P(PendingDispositionTest, NewFacilityFilesUnderTheTumourAndOffersConsolidation)
{
    std::vector<InteractiveLinkageRequest> runs;
    // Replaces the linkage hook so the test records each request instead of running linkage.
    // Returning true makes the outcome report consolidationRun.
    setInteractiveLinkage([&](const InteractiveLinkageRequest& r) {
        runs.push_back(r);
        return true;
    });
    // OK accepts the offer to run tumour consolidation, which sends one linkage request for
    // abstract 21 filed under tumour 3001.
    prompts->answer(Answer::OK);
    const auto out = DisposeAbstract(input(kNewFacility, "00", 300), *prompts);
    ASSERT_TRUE(out.disposed) << texts().join("\n").toStdString();
    EXPECT_EQ(abstractRow(21).toStdString(), std::string("300|3001|00|103|0|20260304|20260304|"));
    EXPECT_EQ(rekey(12), "300|0|21|3001|Manually disposed as New Facility.|AB");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].absRefId, 21);
    EXPECT_EQ(runs[0].medRefId, 3001);
    EXPECT_EQ(runs[0].linkageResult, "CONSOLIDATE");
    EXPECT_TRUE(out.consolidationRun);
    // Once the run is started no follow-up call is made, unlike the New Patient and New Tumor
    // paths, which each count one.
    EXPECT_EQ(leftPending, 0); // the run follows up
    EXPECT_EQ(prompts->messages()[0].text(), "Abstract ID 21 has been disposed of as a new facility for case ID 300, "
                                             "tumor sequence 00.\n\nClick Ok to run tumor consolidation.");
}

TEST_P(PendingDispositionTest, TheDefaultLinkageHookSaysItIsNotAvailable)
{
    // The hook is left at its default here. Accepting consolidation still leaves the abstract
    // disposed; the only effect is the closing notice.
    prompts->answer(Answer::OK);
    const auto out = DisposeAbstract(input(kNewFacility, "00", 300), *prompts);
    EXPECT_TRUE(out.disposed);
    EXPECT_EQ(prompts->lastMessage().text(), "The interactive linkage run is not available.");
}

TEST_P(PendingDispositionTest, VoidEmptiesTheHolderAndLogsInOneTransaction)
{
    // Void asks no question, so no answers are queued.
    const auto out = DisposeAbstract(input(kVoid), *prompts);
    ASSERT_TRUE(out.disposed);
    // Voiding zeroes PatientID and MedRefID, resets the sequence to 00, sets Status1 to 97 and
    // clears the holder.
    EXPECT_EQ(abstractRow(21).toStdString(), std::string("0|0|00|97|0|20260304|20260304|"));
    EXPECT_EQ(rekey(6), "0|0|21|0|Manually voided from the Pending window.|AB");
    EXPECT_EQ(prompts->lastMessage().text(), "Abstract ID 21 has been voided.");
    EXPECT_EQ(prompts->lastMessage().title(), "Dispose Abstract");
    EXPECT_EQ(leftPending, 1);
}

TEST_P(PendingDispositionTest, RefusalsWriteNothing)
{
    // Case 310 already has tumours 00 and 02, and abstract 41 is filed against it. That is why
    // sequence 02 for 310 is refused as a duplicate.
    addPatient(310, "TWO");
    addTumor(3101, 310, "00");
    addTumor(3102, 310, "02");
    addAbstract(41, 102, 0, "TWO,,", "20000101", {1}, 310, "00", 3101);
    // Case 400 has tumour 01 and a tumour 4001 whose sequence the loop sets to 60 or 61 for each
    // case. This drives the sequence-range rules.
    addPatient(400, "SIX");
    addTumor(4001, 400, "61");
    addTumor(4002, 400, "01");
    // Abstracts 22 and 23 differ only in project: per the expected texts, project 3 and project 12
    // each fail a different project rule. Abstract 24 is locked by another user, XY.
    addAbstract(22, 99, 2, "SKIN,,", "20050612", {3});
    addAbstract(23, 99, 2, "COLON,,", "20050612", {12});
    addAbstract(24, 99, 2, "LOCKED,,", "20050612", {1});
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'XY' WHERE AbsRefID = 24");
    const struct {
        int option;
        qint64 abs;
        QString seq;
        qint64 patient;
        QString text;
    } cases[] = {
        {kVoid, 0, "", 0, "No Abstract selected."},
        {kNewTumor, 21, "02", 0, "You must assign an existing case ID to the pending abstract first."},
        {kNewFacility, 21, "00", 0, "You must assign an existing case ID to the pending abstract first."},
        {kNewTumor, 22, "02", 300, "Pending abstract can NOT be assigned to a non-analytical project for a new tumor."},
        {kNewPatient, 22, "00", 0, "Pending abstract can NOT be assigned to a non-analytical project for a new case."},
        {kNewPatient, 23, "00", 0, "Pending abstract must be assigned to at least one analytical project."},
        {kNewTumor, 23, "02", 300, "Pending abstract must be assigned to at least one project."},
        {kNewTumor, 21, "01", 300,
         "Sequence number must be 02 or greater since there is a tumor with sequence number = 00 in the database."},
        {kNewTumor, 21, "02", 310, " There is already a tumor with Sequence Number--Central = 02 for this Patient."},
        {kNewTumor, 21, "", 400, " There is already a tumor with Sequence Number--Central = -1 for this Patient."},
        {kNewTumor, 21, "40", 400,
         " If there is an existing tumor with Sequence Number = 60 assigned Sequence Number must be 00-35 or >=62"},
        {kNewTumor, 21, "88", 400, " 88 is not allowed if Sequence Number = 60-87 already in the database"},
        {kNewTumor, 21, "99", 400, " 99 is not allowed if Sequence Number = 00-35 already in the database"},
        {kNewTumor, 21, "00", 400, " 00 is not allowed if Sequence Number = 01-35, 99 are in the database"},
        {kNewTumor, 21, "60", 400, "60 is not allowed if Sequence Numbers = 61-88 are in the database."},
        {kNewFacility, 21, "05", 300, "Case ID 300 does not have tumor sequence 05.  New facility assignment denied."},
        // Said plainly, without place or number: the abstract another user filed, and the one
        // another user holds (a killed workstation is the likely holder: the remedy is named).
        {kVoid, 31, "", 0, "Selected abstract has already been disposed by another user."},
        {kVoid, 24, "", 0,
         "Abstract ID 24 is in use by user XY.\nIf that user's program is no longer "
         "running, an administrator can release the lock with: QuendleSetup --clear-marks "
         "--sign-ons XY"},
    };
    // Said plainly under these titles, without place or number.
    const QHash<qint64, QString> plainTitles{{31, "Abstract Not Pending"}, {24, "Quendle"}};
    conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '60' WHERE MedRefID = 4001 AND ? = 1", {0});
    // Each case is checked on its own: one refusal box, rows unchanged from the snapshot, and no
    // transaction left open. Abstract 0 is the case with no abstract selected.
    for (const auto& c : cases) {
        // Rule c needs a tumour 60; the others a 61.
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = ? WHERE MedRefID = 4001", {c.seq == "40" ? "60" : "61"});
        // The snapshot is taken after the sequence update, so the update itself is never counted
        // as a change.
        const QString before = snapshot();
        prompts->clear();
        auto in = input(c.option, c.seq, c.patient);
        in.absRefId = c.abs;
        const auto out = DisposeAbstract(in, *prompts);
        EXPECT_FALSE(out.disposed) << c.text.toStdString();
        // Only the abstract another user filed is let go by the window.
        EXPECT_EQ(out.noLongerPending, c.abs == 31) << c.text.toStdString();
        EXPECT_EQ(snapshot(), before) << c.text.toStdString();
        ASSERT_FALSE(prompts->messages().empty()) << c.text.toStdString();
        // Abstracts 31 and 24 get their text bare, under their own titles. Every other refusal is
        // wrapped by refusal() under the title "Quendle".
        const bool plain = plainTitles.contains(c.abs);
        EXPECT_EQ(prompts->lastMessage().text(), plain ? c.text : refusal(c.text));
        EXPECT_EQ(prompts->lastMessage().title(), plain ? plainTitles.value(c.abs) : "Quendle");
        EXPECT_FALSE(conn().inTransaction());
    }
    // Over all eighteen cases the follow-up callback runs exactly once.
    EXPECT_EQ(leftPending, 1);
}

// An abstract filed in a case already, pending still for its consolidation, edits or staging (as a
// filing whose consolidation the clerk kept in pending leaves it), is not disposed of by hand again:
// every road is refused in one plain box, nothing written and no number taken, so that its tumour
// never loses the abstract that supports it. The window keeps it listed.
TEST_P(PendingDispositionTest, AnAbstractFiledAlreadyIsNotDisposedOfAgain)
{
    // Case 600 has tumours 00 and 01. Abstract 51 is filed under the 01 tumour and abstract 52
    // under the 00 tumour, each still carrying a pending-type status.
    addPatient(600, "FILED");
    addTumor(6001, 600, "00");
    addTumor(6002, 600, "01");
    addAbstract(51, 102, 10, "FILED,,", "20050612", {1}, 600, "01", 6002);
    addAbstract(52, 103, 6, "FILED,,", "20050612", {1}, 600, "00", 6001);
    // The BaseIDs counters are added to the snapshot, so that a number drawn and not given back
    // would also fail the comparison.
    const char* counters = "SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName";
    const struct {
        int option;
        qint64 abs;
        QString seq;
        qint64 patient;
    } cases[] = {
        {kNewPatient, 51, "00", 0}, {kNewTumor, 51, "02", 600}, {kNewFacility, 51, "00", 600},
        {kVoid, 51, "", 0},         {kNewTumor, 52, "02", 300}, {kVoid, 52, "", 0},
    };
    // All four options are tried on 51 and two on 52. Each must be refused as already filed, with
    // the one fixed box, and must leave no lock and no open transaction behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("abstract %1, option %2").arg(c.abs).arg(c.option).toStdString());
        const QString before = snapshot() + core::testing::rowsText(conn(), {counters});
        prompts->clear();
        // Reset for each case, because every road must leave the window without a follow-up call.
        leftPending = 0;
        auto in = input(c.option, c.seq, c.patient);
        in.absRefId = c.abs;
        // The same match entry is used for every road, its trailing field 1, as in the attempt
        // that went through without the match question.
        in.matchEntries = {"00000600                  090\t\t\t1"};
        const auto out = DisposeAbstract(in, *prompts);
        EXPECT_FALSE(out.disposed);
        EXPECT_TRUE(out.alreadyFiled);
        EXPECT_FALSE(out.noLongerPending);
        EXPECT_EQ(leftPending, 0);
        EXPECT_EQ(snapshot() + core::testing::rowsText(conn(), {counters}), before);
        ASSERT_EQ(texts().size(), 1) << texts().join('|').toStdString();
        EXPECT_EQ(texts().front(),
                  QString("Abstract ID %1 is already filed in case ID 600 and cannot be disposed of "
                          "again. Nothing was saved.\nUse the 'Fennick' button to complete its "
                          "consolidation, or Case Structure to move it to another tumor or case.")
                      .arg(c.abs));
        EXPECT_EQ(prompts->lastMessage().title(), "Dispose Abstract");
        EXPECT_FALSE(conn().inTransaction());
        // The lock the disposition took for itself is given back.
        EXPECT_TRUE(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {c.abs}).isNull());
    }
}

// The disposition writes only over the abstract as the window shows it: another user's filing since
// (which keeps it "pending" for its edits) or another change of its state is refused plainly,
// nothing written; the holder another user set is no change of its state.
TEST_P(PendingDispositionTest, AFilingOverAnotherUsersChangeSinceTheAbstractWasShownIsRefused)
{
    // The state the window is taken to have displayed: status 99 and 2, with no case and no
    // tumour.
    const records::AbstractState shown{99, 2, 0, 0};
    const struct {
        const char* name;
        const char* change;
        bool refused;
    } cases[] = {
        {"filed by another user, kept pending for edits",
         "UPDATE ABSTRACTS SET Status1 = 102, Status2 = 10, PatientID = 300, MedRefID = 3001 WHERE AbsRefID = 21",
         true},
        {"linked by another user's run", "UPDATE ABSTRACTS SET Status2 = 3 WHERE AbsRefID = 21", true},
        {"held for another user", "UPDATE ABSTRACTS SET HeldFor = 'CD' WHERE AbsRefID = 21", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the shown state again, then applies one other user's change before
        // disposing.
        conn().execute(
            "UPDATE ABSTRACTS SET Status1 = 99, Status2 = 2, PatientID = 0, MedRefID = 0 WHERE AbsRefID = 21");
        conn().execute(c.change);
        const QString before = snapshot();
        prompts->clear();
        auto in = input(kVoid);
        in.abstractAsShown = shown;
        const auto out = DisposeAbstract(in, *prompts);
        // Only the change to HeldFor lets the void through, seen as Status1 97. The other two
        // changes must leave the snapshot unchanged and set abstractInUse, not alreadyFiled.
        EXPECT_EQ(out.disposed, !c.refused);
        if (!c.refused) {
            EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 21").toInt(), 97);
            continue;
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(texts(),
                  QStringList{"Abstract ID 21 has been changed by another user since it was opened.\nNothing "
                              "was saved. Open the abstract again to see the change."});
        EXPECT_TRUE(out.abstractInUse);
        EXPECT_FALSE(out.alreadyFiled);
    }
}

// A counter the disposition cannot take a number from refuses the write, which undoes everything,
// the numbers it took before and the renumbering of the case's tumour among it, and says so in one
// box once nothing was written: in the disposition's words when the counter fails or is missing, in
// the renumbering's when its own counter fails, and plainly when another workstation keeps the
// counters locked past the wait.
TEST_P(PendingDispositionTest, ACounterThatGivesNoNumberRefusesTheDispositionWithNothingWritten)
{
    const char* counters = "SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName";
    // PostgreSQL: another workstation's transaction keeps the counter rows locked (on SQLite a
    // program's write holds the whole registry, which the sign-on's tests show).
    std::shared_ptr<db::Connection> holder;
    // PostgreSQL only: a second connection takes a row lock on the MedicalSum counter and keeps
    // its transaction open. The 300ms lock_timeout makes this session give up quickly instead of
    // hanging.
    const auto holdCounters = [&] {
        holder = db::testkit::connectAsAnotherProgram(db().connectionString());
        holder->beginTrans();
        holder->execute("SELECT BaseIDName FROM BaseIDs WHERE BaseIDName = 'MedicalSum' FOR UPDATE");
        conn().execute("SET lock_timeout = '300ms'");
    };
    // Rolls back the holder's transaction, releasing the row lock, and restores the longer lock
    // timeout for the rest of the test.
    const auto letGo = [&] {
        holder->rollbackTrans();
        holder.reset();
        conn().execute("SET lock_timeout = '20s'");
    };
    // One way to make a counter fail: the input to dispose with, how to break the counter, how to
    // undo that, and the start of the single box expected.
    struct Road {
        const char* name;
        DisposeInput in;
        std::function<void()> counterFails;
        std::function<void()> counterBack;
        QString said; // the one box, as it begins
    };
    std::vector<Road> roads = {
        {"New Patient, MedicalSum refuses", input(kNewPatient, "00"), [this] { blockCounterWrites("MedicalSum"); },
         [this] { unblockCounterWrites(conn()); },
         "Invalid MedRefID. Cannot dispose abstract with this MedRefID. Please try again."},
        {"New Tumor, MedicalSum refuses", input(kNewTumor, "02", 300), [this] { blockCounterWrites("MedicalSum"); },
         [this] { unblockCounterWrites(conn()); },
         "Invalid MedRefID. Cannot dispose this abstract as new tumor. Please try again."},
        {"New Tumor, the renumbering's RekeyLog refuses", input(kNewTumor, "02", 300),
         [this] { blockCounterWrites("RekeyLog"); }, [this] { unblockCounterWrites(conn()); },
         "Error occurred while resetting Sequence Number--Central\nNothing was saved.\nError: "},
        {"New Patient, no Patients counter", input(kNewPatient, "00"),
         [this] { conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'Patients'"); }, [] {},
         "Invalid PatientID. Cannot dispose abstract with this PatientID. Please try again."},
    };
    // Only PostgreSQL gets the held-counters road, and its expected box is the library's busy
    // text.
    if (engine() == db::Engine::PostgreSQL)
        roads.push_back({"New Tumor, the counters held by another workstation", input(kNewTumor, "02", 300),
                         holdCounters, letGo, db::databaseBusyText()});
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // The counter is broken before the snapshot. For the road that deletes the Patients row,
        // the missing row is therefore part of the baseline, and its empty undo step still
        // compares equal.
        road.counterFails();
        const QString before = snapshot() + core::testing::rowsText(conn(), {counters});
        prompts->clear();
        const auto out = DisposeAbstract(road.in, *prompts);
        EXPECT_FALSE(out.disposed);
        ASSERT_EQ(prompts->messages().size(), 1u) << texts().join(" | ").toStdString();
        EXPECT_TRUE(prompts->lastMessage().text().startsWith(road.said)) << prompts->lastMessage().text().toStdString();
        // The counter is restored before the comparison, so rows are compared once the counters
        // answer again.
        road.counterBack();
        // The counters are part of the comparison: numbers taken before the failing one, and the
        // renumbering of tumour 3001, must all have been undone.
        EXPECT_EQ(snapshot() + core::testing::rowsText(conn(), {counters}), before);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(leftPending, 0);
    }
    // The same disposition goes through once the counters answer again.
    prompts->clear();
    // Cancel and No answer the consolidation and update-now questions of a New Tumor disposition
    // that succeeds.
    prompts->answer(Answer::Cancel).answer(Answer::No);
    EXPECT_TRUE(DisposeAbstract(input(kNewTumor, "02", 300), *prompts).disposed) << texts().join(" | ").toStdString();
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 3001").toString(), "01");
}

TEST_P(PendingDispositionTest, MissingCriticalFieldsRefuseUnlessIgnored)
{
    // Project 1 requires fields 400 and 390, and project 12 requires field 410. Only project 1 is
    // flagged, so only PSite, now null, is reported.
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (1, 400), (1, 390), (12, 410)");
    conn().execute("UPDATE ABSTRACTS SET PSite = NULL WHERE AbsRefID = 21");
    const QString before = snapshot();
    EXPECT_FALSE(DisposeAbstract(input(kNewFacility, "00", 300), *prompts).disposed);
    EXPECT_EQ(missingShown, 1); // PSite; DxDate is given
    EXPECT_EQ(prompts->lastMessage().text(), refusal("Abstract contains missing values. Cannot dispose."));
    EXPECT_EQ(snapshot(), before);
    // The same input passes once the callback answers Ignore. The queued answers then cover the
    // consolidation and update questions.
    ignoreMissing = true;
    prompts->clear();
    prompts->answer(Answer::Cancel).answer(Answer::No);
    EXPECT_TRUE(DisposeAbstract(input(kNewFacility, "00", 300), *prompts).disposed);
}

// Every flagged project has its critical fields checked, 10 to 20 as well as 1 to 9.
TEST_P(PendingDispositionTest, CriticalFieldsOfEveryFlaggedProjectAreChecked)
{
    // Field 400 is made critical for projects 12, 20 and 9, but not for project 1.
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (12, 400), (20, 400), (9, 400)");
    conn().execute("UPDATE ABSTRACTS SET PSite = NULL WHERE AbsRefID = 21");
    const struct {
        QList<int> projects;
        int missingProject;
    } cases[] = {{{1, 12}, 12}, {{12}, 12}, {{20}, 20}, {{1, 9}, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missingProject);
        // Clears project 1 from SetUp, so only the case's projects are flagged.
        conn().execute("UPDATE ABSTRACTS SET PROJECT1 = 0 WHERE AbsRefID = 21");
        core::testing::flagProjects(conn(), "ABSTRACTS", "AbsRefID", 21, c.projects);
        const QString before = snapshot();
        prompts->clear();
        missingShown = -1;
        EXPECT_FALSE(DisposeAbstract(input(kNewFacility, "00", 300), *prompts).disposed);
        EXPECT_EQ(missingShown, 1);
        // Two entries: the field at index 1 carries field 400 and the project that required it.
        ASSERT_EQ(records::MissingField().size(), 2u);
        EXPECT_EQ(records::MissingField()[1].fieldId, 400);
        EXPECT_EQ(records::MissingField()[1].projectId, c.missingProject);
        EXPECT_EQ(prompts->lastMessage().text(), refusal("Abstract contains missing values. Cannot dispose."));
        EXPECT_EQ(snapshot(), before);
        // Clears this case's flags, so the next case starts with no project set.
        for (int k : c.projects)
            conn().execute(QString("UPDATE ABSTRACTS SET PROJECT%1 = 0 WHERE AbsRefID = 21").arg(k));
    }
}

TEST_P(PendingDispositionTest, TheMissingFieldsDialogListsTheFieldsAndOnlyIgnoreLetsTheDispositionGoOn)
{
    conn().execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (1, 400)");
    conn().execute("UPDATE ABSTRACTS SET PSite = NULL WHERE AbsRefID = 21");
    const QString before = snapshot();
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "Ignore" : "Close");
        QStringList lines;
        bool ignoreEnabled = false;
        // Queued with a zero delay, this runs once the modal dialog's event loop is spinning. It
        // reads the list and the Ignore button's state, then clicks Ignore or Close. A failed
        // ASSERT here leaves only this lambda.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<projects::frmMissing*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Fields Missing");
            for (int i = 0; i < dialog->lstFields->count(); ++i)
                lines << dialog->lstFields->item(i)->text();
            ignoreEnabled = dialog->cmdIgnore->isEnabled();
            (ignore ? dialog->cmdIgnore : dialog->cmdClose)->click();
        });
        prompts->clear();
        if (ignore)
            prompts->answer(Answer::Cancel).answer(Answer::No);
        DisposeInput in = input(kNewFacility, "00", 300);
        // With the callback emptied, the program's own missing-fields dialog is shown and
        // inspected by the timer above.
        in.missingFields = {}; // the program's own dialog
        EXPECT_EQ(DisposeAbstract(in, *prompts).disposed, ignore);
        // The list holds a project heading line followed by one "PSite" line.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("    *** Project: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("PSite\t")) << lines[1].toStdString();
        EXPECT_TRUE(ignoreEnabled);
        if (!ignore) {
            EXPECT_EQ(prompts->lastMessage().text(), refusal("Abstract contains missing values. Cannot dispose."));
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_P(PendingDispositionTest, ANewFacilityWithoutAnyProjectIsRefused)
{
    // With project 1 cleared, abstract 21 belongs to no project, and the first box carries the
    // "Critical Fields Missing" title.
    conn().execute("UPDATE ABSTRACTS SET PROJECT1 = 0 WHERE AbsRefID = 21");
    EXPECT_FALSE(DisposeAbstract(input(kNewFacility, "00", 300), *prompts).disposed);
    EXPECT_EQ(prompts->messages()[0].title(), "Critical Fields Missing");
    EXPECT_EQ(prompts->lastMessage().text(), refusal("Abstract has some missing values. Cannot dispose."));
}

TEST_P(PendingDispositionTest, DecliningTheZeroSequenceEndsWithoutWriting)
{
    const QString before = snapshot();
    // No declines the offered "00" for an empty sequence box, so the disposition stops with a
    // request for a number.
    prompts->answer(Answer::No);
    EXPECT_FALSE(DisposeAbstract(input(kNewPatient), *prompts).disposed);
    EXPECT_EQ(prompts->lastMessage().text(), "Please assign a valid SeqNumCentr value before saving it.");
    EXPECT_EQ(snapshot(), before);
}

// An empty box on New Facility: the abstract joins a tumour the case has, so "00" is offered only
// to a case with a tumour 00; any other case is asked for a number, and nothing is written.
TEST_P(PendingDispositionTest, ANewFacilityWithAnEmptyBoxIsOfferedZeroOnlyWhenTheCaseHasIt)
{
    // Case 400's tumours are 01 and 02, and case 500's only tumour is 60, so neither case has a 00
    // tumour to offer.
    addPatient(400, "TWO");
    addTumor(4001, 400, "01");
    addTumor(4002, 400, "02");
    addPatient(500, "SECOND");
    addTumor(5001, 500, "60");
    // Accepts any linkage request, so the successful filing at the end does not show the
    // not-available notice.
    setInteractiveLinkage([](const InteractiveLinkageRequest&) { return true; });
    const QString ask = "Please assign a valid SeqNumCentr value before saving it.";
    for (const qint64 caseId : {400, 500}) {
        SCOPED_TRACE(caseId);
        prompts->clear();
        const QString before = snapshot();
        // With no sequence text, each case gets only the request for a number; no question is
        // asked and nothing is written.
        EXPECT_FALSE(DisposeAbstract(input(kNewFacility, {}, caseId), *prompts).disposed);
        EXPECT_EQ(texts(), QStringList{ask});
        EXPECT_EQ(snapshot(), before);
    }
    prompts->clear();
    prompts->answer(Answer::Yes); // "Do you want to assign SeqNumCentr = 00 to this case?"
    prompts->answer(Answer::OK);  // "... Click Ok to run tumor consolidation."
    // Case 300 has tumour 3001 at sequence 00, so "00" is offered. The two queued answers accept
    // it and the consolidation run, and the abstract files under 3001.
    const auto out = DisposeAbstract(input(kNewFacility, {}, 300), *prompts);
    ASSERT_TRUE(out.disposed) << texts().join("\n").toStdString();
    EXPECT_EQ(texts().front(), "Do you want to assign SeqNumCentr = 00 to this case?");
    EXPECT_EQ(abstractRow(21).section('|', 0, 3), "300|3001|00|103");
}

// Instantiates the parameterized suite, so each test runs against every database the macro
// supplies.
QUENDLE_DB_TEST(PendingDispositionTest);

} // namespace
