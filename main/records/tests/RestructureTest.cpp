/*
 * Exercises the case-restructuring routines against a small case database that the fixture seeds
 * afresh for each test and engine: the log writers, tumour and case deletion, detaching and
 * reassigning abstracts, renumbering and moving tumours, and the sequence queries. Each test calls
 * a routine, then reads the rows back through absState, count, value, rekeyText and snapshot, and
 * checks the prompts it recorded. A failed call is judged by an unchanged snapshot and no open
 * transaction. A call inside a caller's db::Transaction must leave commit or rollback to that
 * caller. A second fixture runs the same routines on tables built from the delivered layout.
 */
#include "main/records/CaseLog.h"
#include "main/records/Restructure.h"
#include "main/records/WriteHold.h"
#include "main/records/testkit/CaseFixture.h"

#include "main/core/LockOrder.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/LockOrderBreaks.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "setup/lib/DeliveredData.h"

#include <functional>

using namespace quendle;
using namespace quendle::records;
using quendle::ui::Icon;

namespace {

// Fixture for every restructuring test: the seeded cases below, plus helpers that read one
// abstract's columns back and check the last recorded prompt.
class Restructure : public records::testkit::CaseDb {
protected:
    // Case 100 (projects 2, 14): tumour 01 (MedRefID 1001, projects 2 and 7) with abstracts 11 and
    // 12, tumour 02 (1002) with abstract 13; case 200: tumour 00 (2001) with abstract 21.
    void SetUp() override
    {
        // The base set-up runs first; the rows added below go into the database it prepares.
        CaseDb::SetUp();
        addPatient(100, "DOE,JANE,A", {2, 14});
        addTumor(1001, 100, "01", {2, 7});
        addTumor(1002, 100, "02");
        addAbstract(11, 100, 1001, "01");
        // The fifth argument is Status1. Here 99 makes abstract 12 pending, while the others keep
        // the filed 103 that absState shows for them.
        addAbstract(12, 100, 1001, "01", 99);
        addAbstract(13, 100, 1002, "02");
        addPatient(200, "ROE,RICHARD,");
        addTumor(2001, 200, "00");
        addAbstract(21, 200, 2001, "00", 103, "ROE,RICHARD,");
        // Their locks are this user's own, left from earlier work: a restructuring may write them.
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'AB'");
    }
    // ASSERT_FALSE returns from this helper only, so an empty prompt list fails the test without
    // lastMessage being read; the test body goes on.
    void expectMessage(const QString& text, const QString& title, Icon icon)
    {
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->lastMessage().text(), text);
        EXPECT_EQ(prompts->lastMessage().title(), title);
        EXPECT_EQ(prompts->lastMessage().icon(), icon);
    }
    // For error prompts whose fixed start is followed by a detail of the failure. Only the start
    // and the Critical icon are compared, and the full text is printed on a mismatch.
    void expectMessageStarts(const QString& start)
    {
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_TRUE(prompts->lastMessage().text().startsWith(start)) << prompts->lastMessage().text().toStdString();
        EXPECT_EQ(prompts->lastMessage().icon(), Icon::Critical);
    }
    // Reads one abstract's case, tumour, number, both statuses, both status dates and lock as one
    // space-joined line, so a single comparison checks them all. A null shows as <null> and an
    // empty string as nothing. So a line ending in a blank means an emptied lock, while "<null>"
    // in third place means a null number.
    QString absState(qint64 id)
    {
        auto rs = db::Recordset::open(conn(),
                                      "SELECT PatientID, MedRefID, SeqNumCentr, Status1, Status2, StatusDate1, "
                                      "StatusDate2, AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?",
                                      {id});
        QStringList parts;
        for (int i = 0; i < rs.fieldCount(); ++i)
            parts << (rs.value(i).isNull() ? QString("<null>") : rs.value(i).toString());
        return parts.join(' ');
    }
};

// ---- Log writers -----------------------------------------------------------------------------

TEST_P(Restructure, RekeyLogWritesRowsWithRisingKeysAndNumericTumSeq)
{
    // The third argument is the tumour number, stored as text ("1"), and the fourth is the
    // abstract; 0 is the result on success.
    EXPECT_EQ(RekeyLog(7, 0, 1, 21, 0, "AbstrefID = 21 voided because it was a duplicate of AbsRefID = 11"), 0);
    EXPECT_EQ(RekeyLog(11, 200, 0, 21, 2001, ""), 0);
    // Ordered by key, so the rows come back in writing order: the first write got key 1, the next
    // 2.
    auto rs = db::Recordset::open(conn(), "SELECT * FROM REKEYLOG ORDER BY RekeyID");
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.integer("RekeyID"), 1);
    EXPECT_EQ(rs.text("TumSeq"), "1");
    EXPECT_EQ(rs.integer("AbstractID"), 21);
    // The user column keeps the trailing blank of the user ID, so it is compared with "AB " rather
    // than "AB".
    EXPECT_EQ(rs.text("UserID"), "AB ");
    EXPECT_EQ(rs.value("ActionDate").toDate(), QDate(2026, 3, 4));
    rs.moveNext();
    EXPECT_EQ(rs.integer("RekeyID"), 2);
    EXPECT_EQ(rs.text("ActionDescription"), "");
    // An empty description is stored as an empty string, not as null.
    EXPECT_FALSE(rs.isNull("ActionDescription"));
}

TEST_P(Restructure, RefusedCountersWriteNothingAndShowNothing)
{
    // Without their key counters neither writer can draw a key: each returns -1, writes no row and
    // shows no prompt.
    dropCounter("RekeyLog");
    dropCounter("ZURLog");
    EXPECT_EQ(RekeyLog(7, 0, 0, 21, 0, "x"), -1);
    EXPECT_EQ(AddLog("P", 100, "", "LASTNAME", std::nullopt, "DOE"), -1);
    EXPECT_EQ(count("SELECT * FROM REKEYLOG") + count("SELECT * FROM ICULOG"), 0);
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(Restructure, AddLogWritesOneAuditRow)
{
    // AddLog returns the new ZURLogID, 1 then 2, and stores the field name " PSITE " trimmed to
    // "PSITE".
    EXPECT_EQ(AddLog("M", 100, "01", " PSITE ", QString("C500"), "C509"), 1);
    // A null old value stays null, while an empty new value and an empty tumour number are stored
    // as empty strings.
    EXPECT_EQ(AddLog("P", 100, "", "MIDDLENAME", std::nullopt, ""), 2);
    auto rs = db::Recordset::open(conn(), "SELECT * FROM ICULOG ORDER BY ZURLogID");
    EXPECT_EQ(rs.text("CaseID"), "100");
    EXPECT_EQ(rs.text("SEQTUM"), "01");
    EXPECT_EQ(rs.text("DBTABLE"), "M");
    EXPECT_EQ(rs.text("fieldname"), "PSITE");
    EXPECT_EQ(rs.text("OldValue"), "C500");
    EXPECT_EQ(rs.text("NewValue"), "C509");
    EXPECT_EQ(rs.value("DateModified").toDate(), QDate(2026, 3, 4));
    rs.moveNext();
    EXPECT_TRUE(rs.isNull("OldValue"));
    EXPECT_EQ(rs.text("SEQTUM"), "");
    EXPECT_FALSE(rs.isNull("NewValue"));
}

// ---- DeleteTumor -----------------------------------------------------------------------------

TEST_P(Restructure, DeleteTumorSendsItsAbstractsToPendingAndLogsItsProjects)
{
    // Abstract 14 carries number 01 but names tumour 1002 by MedRefID. The deletion picks
    // abstracts by the tumour's MedRefID, so 14 is left as it was, and its lock by another user is
    // no reason to refuse.
    addAbstract(14, 100, 1002, "01"); // carries the number but belongs to the other tumour
    // -1 marks success and 0 failure; answer 6 sends the tumour's abstracts to pending rather than
    // voiding them.
    EXPECT_EQ(DeleteTumor(100, "01", 6), -1);
    // A detached abstract loses its case and tumour (both 0), keeps its number, becomes pending
    // (99) with Status2 0, gets today's date in both status dates and has its lock emptied.
    // Abstract 12, already pending, is rewritten the same way.
    EXPECT_EQ(absState(11), "0 0 01 99 0 20260304 20260304 ");
    EXPECT_EQ(absState(12), "0 0 01 99 0 20260304 20260304 ");
    EXPECT_EQ(absState(14), "100 1002 01 103 5 20200101 20200101 XY");
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 1001"), 0);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM_2 WHERE MedRefID = 1001"), 0);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM_3 WHERE MedRefID = 1001"), 0);
    // The two MEDICALSUM_3 rows left belong to tumours 1002 and 2001.
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM_3"), 2);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 100"), 1);
    // The projects listed are the tumour's own, 2 and 7, not the case's 2 and 14.
    EXPECT_EQ(rekeyText(2), "CaseID: 100, TumSeq: 01 - DOE,JANE,A is deleted.  Projects Assigned: [2][7].  "
                            "All associated abstracts are moved to pending system.");
    auto rs = db::Recordset::open(conn(), "SELECT * FROM REKEYLOG");
    EXPECT_EQ(rs.text("TumSeq"), "01");
    EXPECT_EQ(rs.integer("medrefid"), 1001);
    EXPECT_EQ(rs.integer("CaseID"), 100);
    // The tumour's log row names its case and MedRefID but no abstract.
    EXPECT_EQ(rs.integer("AbstractID"), 0);
    // With no caller's transaction the routine opens and commits its own, so none is left open.
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(Restructure, DeleteTumorVoidsForAnyOtherAnswer)
{
    // Any answer but 6 voids: 7 and 0 both give Status1 97. Each round takes a different tumour,
    // since the first round deletes tumour 1002.
    for (long answer : {7L, 0L}) {
        const qint64 medRefId = answer == 7 ? 1002 : 2001;
        const qint64 caseId = answer == 7 ? 100 : 200;
        const QString seq = answer == 7 ? "02" : "00";
        EXPECT_EQ(DeleteTumor(caseId, seq, answer), -1);
        // The detached abstract is found by its emptied case and the number it keeps.
        EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE PatientID = 0 AND SeqNumCentr = ?", {seq}).toInt(), 97);
        EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = ?", {medRefId}), 0);
        // Tumours added without projects give an empty project list.
        EXPECT_TRUE(rekeyText(2).endsWith("Projects Assigned: .  All associated abstracts are voided."));
    }
    // Deleting the only tumour of case 200 leaves the case row in place.
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 200"), 1); // the case stays
}

TEST_P(Restructure, DeleteTumorWithoutANumberTakesTheTumourWithoutANumberOnBothEngines)
{
    // A tumour with a null number, which the empty number argument below reaches first.
    addTumor(1009, 100, QVariant());
    addAbstract(19, 100, 1009, QVariant());
    // Abstract 19 is added after SetUp's lock update, so it is given this user's lock here to be
    // writable.
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'AB' WHERE AbsRefID = 19");
    // The empty number takes the unnumbered tumour 1009. Abstract 19 is voided and keeps its null
    // number, and abstract 11 on tumour 01 is not touched.
    EXPECT_EQ(DeleteTumor(100, "", 7), -1);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 1009"), 0);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE PatientID = 100"), 2);
    EXPECT_EQ(absState(19), "0 0 <null> 97 0 20260304 20260304 ");
    EXPECT_EQ(absState(11), "100 1001 01 103 5 20200101 20200101 AB");
    EXPECT_EQ(value("SELECT medrefid FROM REKEYLOG").toLongLong(), 1009);

    // Without such a tumour, the one with the lowest number.
    EXPECT_EQ(DeleteTumor(100, "", 7), -1);
    // The second empty-number deletion found no unnumbered tumour and took 01, the lowest number,
    // leaving 1002.
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 1001"), 0);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 1002"), 1);
}

TEST_P(Restructure, DeleteTumorFailureLeavesTheDatabaseAsItWas)
{
    // Two ways to fail: a number no tumour of the case has, and an existing tumour whose log row
    // cannot get a key.
    struct Case {
        const char* seq;
        bool dropKey;
    };
    for (const Case& c : {Case{"07", false}, Case{"01", true}}) {
        if (c.dropKey)
            dropCounter("RekeyLog");
        // Taken after the counter is dropped, so the comparison sees only the deletion's own
        // writes.
        const QString before = snapshot();
        // Cleared so the checks below read this round's prompt, not one left from the round
        // before.
        prompts->clear();
        EXPECT_EQ(DeleteTumor(100, c.seq, 6), 0);
        expectMessageStarts("Error occurred while deleting tumor record. \nError: ");
        EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
        // A failure returns 0, shows an error titled "Quendle" and leaves every row as it was.
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_P(Restructure, DeleteTumorInsideCallersTransactionLeavesItToTheCaller)
{
    const QString before = snapshot();
    // The test's own transaction plays the caller.
    db::Transaction tx(conn());
    // A caller that writes the case more than once locks its rows first, before any counter.
    core::LockCaseRows(conn(), 100);
    // The caller locks the case rows before any counter. A success inside the caller's transaction
    // writes but does not commit.
    EXPECT_EQ(DeleteTumor(100, "01", 6), -1);
    EXPECT_TRUE(conn().inTransaction()); // not committed here
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 1001"), 0);

    // With the counter dropped, the second deletion fails at its log row.
    dropCounter("RekeyLog");
    const QString middle = snapshot();
    // The failure undoes only this call's writes: the snapshot matches the one taken after the
    // first deletion, and the outer transaction stays open.
    EXPECT_EQ(DeleteTumor(100, "02", 6), 0);
    EXPECT_TRUE(conn().inTransaction()); // the caller's transaction is still open and usable
    EXPECT_EQ(snapshot(), middle);
    // Rolling back the caller's transaction removes the first deletion too.
    tx.rollback();
    EXPECT_EQ(snapshot(), before);
}

// ---- DeleteCase ------------------------------------------------------------------------------

TEST_P(Restructure, DeleteCaseVoidsFiledAbstractsKeepsPendingOnesAndLogs)
{
    // Answer 7 voids the case's filed abstracts and deletes its tumour and case rows; DeleteCase
    // answers with a bool.
    EXPECT_TRUE(DeleteCase(100, 7));
    EXPECT_EQ(absState(11), "0 0 01 97 0 20260304 20260304 ");
    EXPECT_EQ(absState(12), "0 0 01 99 0 20200101 20260304 "); // already pending: stays pending
    EXPECT_EQ(absState(13), "0 0 02 97 0 20260304 20260304 ");
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE PatientID = 100"), 0);
    // The rows left in MEDICALSUM_2 and MEDICALSUM_3 together are case 200's.
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM_2") + count("SELECT * FROM MEDICALSUM_3"), 2);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 100"), 0);
    EXPECT_EQ(count("SELECT * FROM PATIENTS_2 WHERE PatientID = 100"), 0);
    // Action code 1 is the case deletion; here the projects listed are the case's own, 2 and 14.
    EXPECT_EQ(rekeyText(1), "100, DOE,JANE,A is deleted.  Projects Assigned: [2][14].  All associated abstracts are voided.");
    EXPECT_EQ(value("SELECT CaseID FROM REKEYLOG").toLongLong(), 100);
    // Abstract 21 belongs to case 200 and keeps its state and lock.
    EXPECT_EQ(absState(21), "200 2001 00 103 5 20200101 20200101 AB");
}

TEST_P(Restructure, DeleteCaseToPendingMakesEveryAbstractPending)
{
    // Abstract 13 is voided first, to show that answer 6 sends even a voided abstract to pending,
    // with both status dates renewed.
    conn().execute("UPDATE ABSTRACTS SET Status1 = 97 WHERE AbsRefID = 13");
    EXPECT_TRUE(DeleteCase(100, 6));
    EXPECT_EQ(absState(13), "0 0 02 99 0 20260304 20260304 ");
    EXPECT_TRUE(rekeyText(1).endsWith("All associated abstracts are moved to pending system."));
}

TEST_P(Restructure, DeleteCaseRefusalsAndFailures)
{
    // Case 0 is refused before any work, with its own prompt and title.
    EXPECT_FALSE(DeleteCase(0, 6));
    expectMessage("Case number 0 not found.", "Delete Case", Icon::Critical);

    const QString before = snapshot();
    // With no patient row the deletion fails, and nothing is kept.
    EXPECT_FALSE(DeleteCase(999, 6)); // no patient row
    expectMessageStarts("Error occurred while deleting case.\r\n");
    // The error text ends with the error's number in parentheses.
    EXPECT_TRUE(prompts->lastMessage().text().endsWith("(3021)"));
    EXPECT_EQ(snapshot(), before);

    dropCounter("RekeyLog");
    const QString before2 = snapshot();
    // It fails at the log row after its deletes; the whole deletion is undone, its transaction
    // closed and the hourglass hidden again.
    EXPECT_FALSE(DeleteCase(100, 6)); // fails at its last step
    EXPECT_EQ(snapshot(), before2);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(ui::IsHourglassShown());
}

TEST_P(Restructure, DeleteCaseInsideCallersTransactionAndWithOneTumourTable)
{
    const QString before = snapshot();
    db::Transaction tx(conn());
    // Inside a caller's transaction the deletion commits nothing, so the rollback restores every
    // row.
    EXPECT_TRUE(DeleteCase(100, 6));
    EXPECT_TRUE(conn().inTransaction()); // nothing committed here
    tx.rollback();
    EXPECT_EQ(snapshot(), before);

    // A layout with MEDICALSUM alone.
    conn().execute("DROP TABLE MEDICALSUM_2");
    conn().execute("DROP TABLE MEDICALSUM_3");
    EXPECT_TRUE(DeleteCase(200, 7));
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE PatientID = 200"), 0);
    // Case 200 has no projects, so the list is empty.
    EXPECT_EQ(rekeyText(1), "200, ROE,RICHARD, is deleted.  Projects Assigned: .  All associated abstracts are voided.");
}

// An abstract another user holds is not detached and its lock not emptied: the deletion of its
// tumour, of its case, or of the case a move of its last filed abstract empties, is refused with
// the holder named (RecordUnavailable), nothing written and nothing shown, that lock kept. Another
// user's abstract that the deletion does not write is no reason to refuse it.
TEST_P(Restructure, ADeletionRefusesToDetachAnAbstractAnotherUserHolds)
{
    addPatient(300, "POE,EDGAR,");
    addTumor(3001, 300, "00");
    addAbstract(31, 300, 3001, "00");
    addAbstract(32, 300, 0, "05", 99); // pending, on no tumour: it keeps the case the move of 31 empties
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'AB' WHERE AbsRefID = 31");
    // Another user, ZZ, holds abstracts 12, 13 and 32; abstract 31 stays this user's.
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID IN (12, 13, 32)");
    struct Deletion {
        const char* name;
        std::function<void()> run;
        qint64 held;
    };
    // The held field is the abstract each refusal must name. For case 100 both 12 and 13 are held,
    // and 12 is the one named.
    const Deletion deletions[] = {
        {"the tumour, to pending", [] { DeleteTumor(100, "01", 6); }, 12},
        {"the tumour, voided", [] { DeleteTumor(100, "02", 7); }, 13},
        {"the case, to pending", [] { DeleteCase(100, 6); }, 12},
        {"the case, voided", [] { DeleteCase(100, 7); }, 12},
    };
    // One snapshot serves every round, since each refusal must write nothing.
    const QString before = snapshot();
    for (const Deletion& d : deletions) {
        SCOPED_TRACE(d.name);
        prompts->clear();
        try {
            d.run();
            // Reached only when the deletion returns instead of throwing.
            ADD_FAILURE() << "not refused";
        } catch (const RecordUnavailable& e) {
            EXPECT_EQ(e.why(), RecordUnavailable::Why::InUse);
            EXPECT_EQ(e.description(), core::testing::inUseText("Abstract ID " + QString::number(d.held)));
        }
        EXPECT_TRUE(prompts->messages().empty());
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(conn().inTransaction());
    }
    // Abstract 12's row, lock included, is as the fixture set it.
    EXPECT_EQ(absState(12), "100 1001 01 99 5 20200101 20200101 ZZ");

    // A move detaches nothing: the case whose last tumour it empties stays with the abstract assigned
    // to it, whoever holds that abstract.
    const QString held32 = absState(32);
    // Result 2 means the tumour 31 left was deleted and case 300 kept, because pending abstract 32
    // is still assigned to it.
    EXPECT_EQ(ReassignAbstract(31, 200, "00"), 2);
    EXPECT_EQ(absState(32), held32);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 300"), 1);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE PatientID = 300"), 0);

    // Case 200's abstract is this user's, the other user's are elsewhere: its tumour goes.
    EXPECT_EQ(DeleteTumor(200, "00", 6), -1);
    EXPECT_EQ(absState(21), "0 0 00 99 0 20260304 20260304 ");
}

// ---- DetachAbstract / TransferToPending ------------------------------------------------------

TEST_P(Restructure, DetachAbstractVoidsOrReturnsToPendingAndLogs)
{
    // Mode 1 voids and logs action 6; mode 2 sends to pending and logs action 7.
    EXPECT_TRUE(DetachAbstract(11, 1));
    EXPECT_EQ(absState(11), "0 0 01 97 0 20260304 20260304 AB"); // lock columns are the caller's
    EXPECT_EQ(rekeyText(6), "AbstractID: 11 - DOE,JANE,A is voided.");
    EXPECT_EQ(value("SELECT AbstractID FROM REKEYLOG WHERE ActionCode = 6").toLongLong(), 11);
    EXPECT_TRUE(DetachAbstract(13, 2));
    EXPECT_EQ(absState(13), "0 0 02 99 0 20260304 20260304 AB");
    EXPECT_EQ(rekeyText(7), "AbstractID: 13 - DOE,JANE,A is moved to pending system.");

    // An unknown abstract returns false with a prompt.
    EXPECT_FALSE(DetachAbstract(77, 1));
    expectMessage("Abstract ID 77 not found.", "Assign Abstract", Icon::Critical);

    dropCounter("RekeyLog");
    const QString before = snapshot();
    // A failed log row throws AppError instead of returning false, and the status change is undone
    // with it.
    EXPECT_THROW(DetachAbstract(21, 1), AppError);
    EXPECT_EQ(snapshot(), before); // the change and its log row go together
}

// An abstract another user holds is neither voided nor sent to pending: refused with the holder
// named (RecordUnavailable), nothing written and nothing shown, that lock kept.
TEST_P(Restructure, DetachAbstractRefusesAnAbstractAnotherUserHolds)
{
    conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 11");
    const QString before = snapshot();
    // Both modes are refused the same way, round after round, against one snapshot.
    for (const long mode : {1L, 2L}) {
        SCOPED_TRACE(mode);
        prompts->clear();
        try {
            DetachAbstract(11, mode);
            ADD_FAILURE() << "not refused";
        } catch (const RecordUnavailable& e) {
            EXPECT_EQ(e.why(), RecordUnavailable::Why::InUse);
            EXPECT_EQ(e.description(), core::testing::inUseText("Abstract ID 11"));
        }
        EXPECT_TRUE(prompts->messages().empty());
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(conn().inTransaction());
    }
    EXPECT_EQ(absState(11), "100 1001 01 103 5 20200101 20200101 ZZ");
}

// A case's shape read inside a write's transaction keeps its rows locked until the write ends:
// another user's change of the case, a tumour or an abstract waits, so the case stays as checked.
TEST_P(Restructure, TheCaseShapesRowsStayLockedUntilTheWriteEnds)
{
    // A second user's connection, with waits cut short so a blocked write fails quickly instead of
    // hanging. SQLite takes a busy timeout; the other engine takes a lock_timeout setting.
    db::Connection& other = *anotherUser().mainConnection();
    if (engine() == db::Engine::SQLite)
        other.setBusyTimeout(100);
    else
        other.execute("SET lock_timeout = '200ms'");
    // One write each on case 100's patient row, one of its tumour rows and one of its abstract
    // rows.
    for (const char* othersWrite : {"UPDATE PATIENTS SET NameX = 'DOE,JAN,' WHERE PatientID = 100",
                                    "UPDATE MEDICALSUM SET SeqNumCentr = '05' WHERE MedRefID = 1002",
                                    "UPDATE ABSTRACTS SET Status1 = 97 WHERE AbsRefID = 11"}) {
        SCOPED_TRACE(othersWrite);
        {
            db::Transaction tx(conn());
            // Reading the shape inside the transaction takes the locks. The other user's write
            // then runs into its timeout and throws AppError.
            EXPECT_FALSE(CaseShape(100).isEmpty());
            EXPECT_THROW(other.execute(othersWrite), AppError);
            tx.commit();
        }
        // Once the transaction is committed the locks are gone, and the same write changes one
        // row.
        EXPECT_EQ(other.execute(othersWrite), 1);
    }
}

TEST_P(Restructure, TransferToPendingKeepsProjectsAndClearsTheLock)
{
    // A non-pending status and two project flags are set first, to show the flags survive the
    // transfer.
    conn().execute("UPDATE ABSTRACTS SET Status1 = 98, Project2 = -1, Project5 = -1 WHERE AbsRefID = 13");
    // TransferToPending makes the abstract pending, empties its case, tumour and lock, and writes
    // no log row.
    EXPECT_TRUE(TransferToPending(13));
    EXPECT_EQ(absState(13), "0 0 02 99 0 20260304 20260304 ");
    EXPECT_EQ(value("SELECT Project2 FROM ABSTRACTS WHERE AbsRefID = 13").toInt(), -1);
    EXPECT_EQ(value("SELECT Project5 FROM ABSTRACTS WHERE AbsRefID = 13").toInt(), -1);
    EXPECT_EQ(value("SELECT Project1 FROM ABSTRACTS WHERE AbsRefID = 13").toInt(), 0);
    EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 0);
    // An unknown abstract gives false and a prompt titled "UnLock Abstract".
    EXPECT_FALSE(TransferToPending(77));
    expectMessage("Unable to find Abstract ID 77.", "UnLock Abstract", Icon::Critical);
}

// ---- ReassignAbstract ------------------------------------------------------------------------

TEST_P(Restructure, ReassignAbstractToTheSameTumourIsRefused)
{
    // A move to the tumour the abstract is already on returns 0 with an Information prompt and
    // writes no log row.
    EXPECT_EQ(ReassignAbstract(11, 100, "01"), 0);
    expectMessage("New Sequence Number is the same as the existing one.", "Quendle", Icon::Information);
    EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 0);
}

TEST_P(Restructure, ReassignAbstractResults)
{
    // Abstract 13 is the only one of tumour 02 in a case of two tumours: the tumour goes.
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'AB' WHERE PatientID = 200");
    // Result 2 means the old tumour was deleted but its case kept, since tumour 01 remains.
    EXPECT_EQ(ReassignAbstract(13, 200, "00"), 2);
    // The moved abstract takes the target case, tumour and number. It gets a new StatusDate1 and
    // keeps its StatusDate2 and lock.
    EXPECT_EQ(absState(13), "200 2001 00 103 5 20260304 20200101 AB");
    EXPECT_EQ(value("SELECT DateFacUpdated FROM ABSTRACTS WHERE AbsRefID = 13").toString(), "20260304");
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE MedRefID = 1002"), 0);
    EXPECT_EQ(rekeyText(8), "Abstract ID: 13 is re-assigned to CaseID: 200, TumSeq: 00 - DOE,JANE,A.  "
                            "OldCaseID: 100, OldTumSeq: 02.  Old tumor sequence is deleted.");
    // The move's log row names the target tumour, 2001.
    EXPECT_EQ(value("SELECT medrefid FROM REKEYLOG WHERE ActionCode = 8").toLongLong(), 2001);
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 200").toString(), "");
    EXPECT_FALSE(conn().inTransaction());

    // Abstract 11 shares tumour 01 with abstract 12: nothing else goes.
    EXPECT_EQ(ReassignAbstract(11, 200, "00"), 3);
    EXPECT_TRUE(rekeyText(8).endsWith("OldCaseID: 100, OldTumSeq: 01."));

    // Abstract 21 is the only abstract of the only tumour of case 200... which now holds 11 and 13;
    // a fresh case 300 with one tumour and one abstract is deleted as a whole.
    addPatient(300, "POE,EDGAR,");
    addTumor(3001, 300, "00");
    addAbstract(31, 300, 3001, "00");
    // Result 1 means the old case went with its only tumour.
    EXPECT_EQ(ReassignAbstract(31, 100, "01"), 1);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 300"), 0);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM WHERE PatientID = 300"), 0);
    EXPECT_TRUE(rekeyText(8).endsWith("OldCaseID: 300, OldTumSeq: 00.  Old case is deleted."));
    // The case's own log row comes before the move's.
    EXPECT_LT(value("SELECT RekeyID FROM REKEYLOG WHERE ActionCode = 1").toLongLong(),
              value("SELECT MAX(RekeyID) FROM REKEYLOG WHERE ActionCode = 8").toLongLong());
}

// The tumour the abstract leaves goes only when no other abstract names it, by its MedRefID (whatever
// that abstract's state) or by its case and number (unless it is pending: the "00" the pending roads
// give it names no tumour): one that keeps it is left as it was, also when another user holds it. The
// case goes with its last tumour only when no abstract is assigned to it any more.
TEST_P(Restructure, ReassignAbstractKeepsATumourAnotherAbstractNames)
{
    // Results: 1 when the case was deleted, 2 when only the tumour was, 3 when nothing was.
    const struct {
        const char* name;
        std::function<void()> other; // beside abstract 31, the only one of tumour 3001
        int result;
        const char* tumors; // of case 300 after the move
        bool caseStays;
    } cases[] = {
        {"none", [] {}, 1, "", false},
        {"by its MedRefID alone", [this] { addAbstract(32, 300, 3001, "05", 99); }, 3, "3001", true},
        {"by its case and number alone", [this] { addAbstract(32, 300, 0, "00"); }, 3, "3001", true},
        {"a pending abstract assigned to the case, numbered 00", [this] { addAbstract(32, 300, 0, "00", 99); }, 2, "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round rebuilds case 300 from nothing, clearing its rows and the log first.
        for (const char* sql : {"DELETE FROM ABSTRACTS WHERE AbsRefID IN (31, 32)", "DELETE FROM REKEYLOG",
                                "DELETE FROM MEDICALSUM WHERE MedRefID = 3001",
                                "DELETE FROM MEDICALSUM_2 WHERE MedRefID = 3001",
                                "DELETE FROM MEDICALSUM_3 WHERE MedRefID = 3001",
                                "DELETE FROM PATIENTS WHERE PatientID = 300",
                                "DELETE FROM PATIENTS_2 WHERE PatientID = 300"})
            conn().execute(sql);
        addPatient(300, "POE,EDGAR,");
        addTumor(3001, 300, "00");
        addAbstract(31, 300, 3001, "00");
        c.other();
        // ZZ holds 32 in every round that has one; where there is none, the update changes
        // nothing.
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'ZZ' WHERE AbsRefID = 32");
        const auto state32 = [this] {
            return count("SELECT * FROM ABSTRACTS WHERE AbsRefID = 32") ? absState(32) : QString();
        };
        const QString other = state32();
        // In every round the moved abstract lands, filed, on tumour 1001 of case 100.
        EXPECT_EQ(ReassignAbstract(31, 100, "01"), c.result);
        EXPECT_TRUE(absState(31).startsWith("100 1001 01 103 ")) << absState(31).toStdString();
        QStringList tumors;
        for (auto rs = db::Recordset::open(conn(), "SELECT MedRefID FROM MEDICALSUM WHERE PatientID = 300"); !rs.eof();
             rs.moveNext())
            tumors << rs.value(0).toString();
        EXPECT_EQ(tumors.join('|'), c.tumors);
        EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 300"), c.caseStays ? 1 : 0);
        // Abstract 32 is never written, whoever holds it.
        EXPECT_EQ(state32(), other);
        // A deleted tumour or case leaves one log row of code 1 or 2; result 3 leaves none.
        EXPECT_EQ(count("SELECT * FROM REKEYLOG WHERE ActionCode IN (1, 2)"), c.result == 3 ? 0 : 1);
    }
}

TEST_P(Restructure, ReassignAbstractFailingCaseDeletionUndoesEverything)
{
    addPatient(300, "POE,EDGAR,");
    addTumor(3001, 300, "00");
    addAbstract(31, 300, 3001, "00");
    // The target case's lock is set, to check that it is released after the failure.
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'AB' WHERE PatientID = 100");
    dropCounter("RekeyLog"); // the case deletion fails at its log row, after deleting the rows
    const QString before = snapshot();
    // The case deletion shows its error, then the move shows its own; 0 is returned and every row
    // restored.
    EXPECT_EQ(ReassignAbstract(31, 100, "01"), 0);
    EXPECT_EQ(prompts->messages().size(), 2u);
    EXPECT_TRUE(prompts->messages()[0].text().startsWith("Error occurred while deleting case.\r\n"));
    EXPECT_EQ(prompts->lastMessage().text(), "Error occurred while reassigning abstract.\r\nError: (0)");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 100").toString(), ""); // released anyway
}

TEST_P(Restructure, ReassignAbstractToAMissingTumourWritesNothing)
{
    const QString before = snapshot();
    // Case 200 has no tumour 05, so the move returns 0 with an error prompt and writes nothing.
    EXPECT_EQ(ReassignAbstract(11, 200, "05"), 0);
    expectMessageStarts("Error occurred while reassigning abstract.\r\nError: ");
    EXPECT_EQ(snapshot(), before);
}

// ---- ResetTumorSequence ----------------------------------------------------------------------

TEST_P(Restructure, ResetTumorSequenceRenumbersTheTumourAndOnlyItsAbstracts)
{
    // Case 200 gets a second filed abstract numbered 00, plus abstracts that the reset must leave
    // alone.
    addAbstract(22, 200, 2001, "00");
    addAbstract(23, 200, 2001, QVariant(), 99); // the tumour's abstract without a number
    addTumor(2061, 200, "61");
    addAbstract(24, 200, 2061, QVariant(), 99); // another tumour's abstract without a number
    addAbstract(25, 200, 2001, "00", 99);       // not filed and numbered: left alone
    // Renumbering 00 to 01 changes the tumour, its numbered filed abstracts 21 and 22, and its
    // unnumbered abstract 23.
    EXPECT_TRUE(ResetTumorSequence(200, "00", "01"));
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 2001").toString(), "01");
    for (qint64 id : {21, 22, 23})
        EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = ?", {id}).toString(), "01") << id;
    // Abstract 24 sits on another tumour and 25 is pending with a number, so neither changes.
    EXPECT_TRUE(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 24").isNull());
    EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 25").toString(), "00");
    // Action code 4; the log row names the tumour by its new number and MedRefID.
    EXPECT_EQ(rekeyText(4), "CaseID: 200, TumSeq: 01 -  tumor sequence reset.Old tumor sequence: 00.");
    auto rs = db::Recordset::open(conn(), "SELECT * FROM REKEYLOG");
    EXPECT_EQ(rs.text("TumSeq"), "01");
    EXPECT_EQ(rs.integer("medrefid"), 2001);
    EXPECT_EQ(rs.integer("AbstractID"), 0);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(ui::IsHourglassShown());
}

// An abstract filed elsewhere in the same write keeps its number for its own write to give; when it was
// the old number's only filed abstract, nothing is renumbered.
TEST_P(Restructure, ResetTumorSequenceLeavesTheMovingAbstractsNumber)
{
    addAbstract(22, 200, 2001, "00");
    // The fourth argument names the abstract that the same write moves elsewhere. It keeps 00,
    // while the tumour and the other abstract get 01.
    EXPECT_TRUE(ResetTumorSequence(200, "00", "01", 21));
    EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "00");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 22").toString(), "01");
    EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 2001").toString(), "01");

    const QString before = snapshot();
    // With 13 left out, no filed abstract carries 02, so the call returns false and writes
    // nothing.
    EXPECT_FALSE(ResetTumorSequence(100, "02", "03", 13)); // tumour 02's only abstract
    EXPECT_EQ(snapshot(), before);
}

// The renumbering of the tumour an abstract is leaving counts the tumour's other abstracts as the move
// does when it settles that tumour: a pending abstract's "00" keeps nothing, so the tumour is left to
// go with the move; one that names it by its MedRefID keeps it, and it is renumbered.
TEST_P(Restructure, ResetTumorSequenceCountsTheTumourTheMoveLeavesAsTheMoveDoes)
{
    const struct {
        const char* name;
        std::function<void()> other; // beside abstract 21, the moving one, on tumour 2001 ("00")
        bool renumbered;
    } cases[] = {
        {"a pending abstract of the case numbered 00", [this] { addAbstract(22, 200, 0, "00", 99); }, false},
        {"a pending abstract naming it by its MedRefID", [this] { addAbstract(22, 200, 2001, "05", 99); }, true},
        {"a filed abstract of the number", [this] { addAbstract(22, 200, 0, "00", 101); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round puts tumour 2001 back to 00 and removes abstract 22 and the log rows.
        conn().execute("DELETE FROM ABSTRACTS WHERE AbsRefID = 22");
        conn().execute("DELETE FROM REKEYLOG");
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '00' WHERE MedRefID = 2001");
        c.other();
        // In each case, LeavingAbstract finds other abstracts on the tumour just when the reset
        // renumbers it.
        EXPECT_EQ(LeavingAbstract(21).othersOfTumor().empty(), !c.renumbered);
        const QString before = snapshot();
        EXPECT_EQ(ResetTumorSequence(200, "00", "01", 21), c.renumbered);
        EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 2001").toString(),
                  c.renumbered ? "01" : "00");
        EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "00");
        if (!c.renumbered) {
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// A case left with no tumour lives while an abstract is assigned to it: the write that takes its last
// abstract elsewhere deletes it with its log row, its rows locked before the write's counters, and a
// deletion that fails undoes the whole write.
TEST_P(Restructure, ACaseWithNoTumourGoesWithTheLastAbstractThatLeavesIt)
{
    // Each case adds one more reason for case 300 to stay, beside abstract 31: none, another
    // abstract or a tumour.
    const struct {
        const char* name;
        std::function<void()> other; // beside abstract 31, pending and assigned to case 300
        bool goes;
    } cases[] = {
        {"its last abstract", [] {}, true},
        {"another abstract assigned to it", [this] { addAbstract(32, 300, 0, "00", 99); }, false},
        {"a tumour left in it", [this] { addTumor(3001, 300, "00"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* sql :
             {"DELETE FROM ABSTRACTS WHERE AbsRefID IN (31, 32)", "DELETE FROM REKEYLOG",
              "DELETE FROM MEDICALSUM WHERE PatientID = 300", "DELETE FROM PATIENTS WHERE PatientID = 300",
              "DELETE FROM PATIENTS_2 WHERE PatientID = 300"})
            conn().execute(sql);
        addPatient(300, "POE,EDGAR,");
        addAbstract(31, 300, 0, "00", 99);
        c.other();
        // Records each lock taken out of order while it lives.
        db::testkit::LockOrderBreaks breaks;
        {
            db::Transaction tx(conn());
            // Made inside the transaction. lock(100) takes the old case's rows before the counters
            // and answers whether the case will go.
            LeavingAbstract leaving(31);
            EXPECT_EQ(leaving.caseId(), 300);
            EXPECT_FALSE(leaving.tumor());
            EXPECT_EQ(leaving.lock(100), c.goes);
            core::LockCounters(conn());
            // The test makes the move itself: abstract 31 leaves case 300 for tumour 1001 of case
            // 100.
            conn().execute("UPDATE ABSTRACTS SET PatientID = 100, MedRefID = 1001, SeqNumCentr = '01', Status1 = 103 "
                           "WHERE AbsRefID = 31");
            // settle deletes the case when 31 was its last reason to stay, returning 1; otherwise
            // it returns 3.
            EXPECT_EQ(leaving.settle(), c.goes ? 1 : 3);
            tx.commit();
        }
        // Locking before the counters keeps the single order, so no break is recorded.
        EXPECT_EQ(breaks.seen(), QStringList());
        EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 300"), c.goes ? 0 : 1);
        EXPECT_EQ(count("SELECT * FROM REKEYLOG"), c.goes ? 1 : 0); // the case's row; no return to pending
        if (c.goes) {
            EXPECT_TRUE(rekeyText(1).startsWith("300, POE,EDGAR, is deleted.")) << rekeyText(1).toStdString();
        }
    }
    {
        SCOPED_TRACE("the deletion fails: nothing of the write is kept");
        // Case 300 is left with no tumour and 31 back on it, and the counter is dropped so the
        // case deletion fails at its log row.
        conn().execute("DELETE FROM MEDICALSUM WHERE PatientID = 300");
        conn().execute("UPDATE ABSTRACTS SET PatientID = 300, MedRefID = 0, SeqNumCentr = '00', Status1 = 99 WHERE "
                       "AbsRefID = 31");
        dropCounter("RekeyLog");
        const QString before = snapshot();
        {
            db::Transaction tx(conn());
            LeavingAbstract leaving(31);
            // The move here is to case 0. lock answers true because 31 is all that keeps case 300.
            EXPECT_TRUE(leaving.lock(0));
            conn().execute("UPDATE ABSTRACTS SET PatientID = 0 WHERE AbsRefID = 31");
            // settle returns 0 after the case deletion shows its error. The transaction closes
            // uncommitted and the snapshot shows nothing kept.
            EXPECT_EQ(leaving.settle(), 0);
        }
        EXPECT_EQ(snapshot(), before);
        expectMessageStarts("Error occurred while deleting case.\r\n");
    }
}

// A filed abstract that the write leaving its tumour puts back in pending is logged as every return
// to pending is, after the tumour's deletion, once.
TEST_P(Restructure, AFiledAbstractBackInPendingIsLoggedAsEveryReturnToPending)
{
    db::Transaction tx(conn());
    LeavingAbstract leaving(13);
    ASSERT_TRUE(leaving.tumor());
    EXPECT_TRUE(leaving.lock(100));
    // The test sends filed abstract 13 to pending and off tumour 1002, the only tumour it named.
    conn().execute(
        "UPDATE ABSTRACTS SET Status1 = 99, Status2 = 4, MedRefID = 0, SeqNumCentr = '00' WHERE AbsRefID = 13");
    // The first settle deletes the tumour (2) and logs it and the return to pending; a second
    // settle returns 3 and adds no row.
    EXPECT_EQ(leaving.settle(), 2);
    EXPECT_EQ(leaving.settle(), 3);
    tx.commit();
    QStringList codes;
    for (auto rs = db::Recordset::open(conn(), "SELECT ActionCode FROM REKEYLOG ORDER BY RekeyID"); !rs.eof();
         rs.moveNext())
        codes << rs.value(0).toString();
    EXPECT_EQ(codes.join('|'), "2|7");
    EXPECT_EQ(rekeyText(7), "AbstractID: 13 - DOE,JANE,A is moved to pending system.");
    auto rs = db::Recordset::open(conn(), "SELECT CaseID, MedRefID, AbstractID FROM REKEYLOG WHERE ActionCode = 7");
    EXPECT_EQ(rs.integer("CaseID"), 0);
    EXPECT_EQ(rs.integer("MedRefID"), 0);
    EXPECT_EQ(rs.integer("AbstractID"), 13);
    // The case column stays 100 because the test's update left it alone.
    EXPECT_EQ(absState(13).left(12), "100 0 00 99 ");
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 100"), 1); // its tumour 01 stays
}

// A deletion locks the rows it writes, telling the lock-order watch: a write that took the counters
// before them is a break of the one order.
TEST_P(Restructure, DeletionsTellTheLockOrderWatch)
{
    const struct {
        const char* name;
        std::function<void()> run;
        const char* tumor;
        const char* abstract;
    } deletions[] = {
        {"a tumour", [] { DeleteTumor(100, "02", 6); }, "tumor 1002", "abstract 13"},
        {"a case", [] { DeleteCase(100, 6); }, "tumor 1001", "abstract 11"},
    };
    for (const auto& d : deletions) {
        SCOPED_TRACE(d.name);
        // Each deletion runs once with the counters taken after its own locks and once before
        // them.
        for (const bool countersFirst : {false, true}) {
            db::testkit::LockOrderBreaks breaks;
            {
                db::Transaction tx(conn());
                // Taking the counters first puts the deletion's row locks after them, which the
                // watch must report.
                if (countersFirst)
                    core::LockCounters(conn());
                d.run();
            }
            // Each break reads like "tumor 1002 locked after the counters", naming a row the
            // deletion writes.
            EXPECT_EQ(breaks.seen().contains(QString(d.tumor) + " locked after the counters"), countersFirst)
                << breaks.seen().join('|').toStdString();
            EXPECT_EQ(breaks.seen().contains(QString(d.abstract) + " locked after the counters"), countersFirst);
            if (!countersFirst) {
                EXPECT_EQ(breaks.seen(), QStringList());
            }
        }
    }
}

TEST_P(Restructure, ResetTumorSequenceFromZeroLeavesAnotherTumoursUnnumberedFiledAbstracts)
{
    addTumor(2061, 200, "61");
    addAbstract(26, 200, 2061, QVariant(), 103); // filed to the other tumour, without a number
    addAbstract(27, 200, 0, QVariant(), 103);    // filed to no tumour
    // An old number of 00 and an empty one both renumber tumour 2001.
    for (const char* old : {"00", ""}) {
        // Each round restores the numbers the previous one changed.
        conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '00' WHERE MedRefID = 2001");
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = '00' WHERE AbsRefID = 21");
        conn().execute("UPDATE ABSTRACTS SET SeqNumCentr = NULL WHERE AbsRefID = 27");
        EXPECT_TRUE(ResetTumorSequence(200, old, "01")) << old;
        EXPECT_EQ(value("SELECT SeqNumCentr FROM MEDICALSUM WHERE MedRefID = 2001").toString(), "01");
        EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 21").toString(), "01");
        // Abstract 27, filed with no number and no tumour, is renumbered with the tumour; 26,
        // unnumbered on another tumour, stays null.
        EXPECT_EQ(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 27").toString(), "01");
        EXPECT_TRUE(value("SELECT SeqNumCentr FROM ABSTRACTS WHERE AbsRefID = 26").isNull()) << old;
    }

    // The other tumour's abstract alone does not count as a filed abstract of the old number.
    addPatient(300, "POE,EDGAR,");
    addTumor(3001, 300, "00");
    addAbstract(31, 300, 3001, "00", 99);
    addTumor(3061, 300, "61");
    addAbstract(32, 300, 3061, QVariant(), 103);
    const QString before = snapshot();
    // Tumour 00 of case 300 has only a pending abstract, and the filed one sits on tumour 3061, so
    // the call returns false and writes nothing.
    EXPECT_FALSE(ResetTumorSequence(300, "00", "01"));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(Restructure, ResetTumorSequenceRefusals)
{
    // Case 0 is refused with a prompt titled "Quendle".
    EXPECT_FALSE(ResetTumorSequence(0, "00", "01"));
    expectMessage("Case number 0 not found.", "Quendle", Icon::Critical);

    prompts->clear();
    const QString before = snapshot();
    EXPECT_FALSE(ResetTumorSequence(100, "05", "06")); // no filed abstract with that number
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(snapshot(), before);

    EXPECT_FALSE(ResetTumorSequence(100, "01", "02")); // tumour 02 exists
    expectMessageStarts("Error occurred while resetting Sequence Number--Central\nError: ");
    EXPECT_EQ(snapshot(), before);

    // Once the counter is dropped, the reset fails at its log row and returns false with
    // everything undone.
    dropCounter("RekeyLog");
    const QString before2 = snapshot();
    EXPECT_FALSE(ResetTumorSequence(200, "", "01"));
    EXPECT_EQ(snapshot(), before2);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(Restructure, ResetTumorSequenceInsideCallersTransaction)
{
    const QString before = snapshot();
    db::Transaction tx(conn());
    // Inside a caller's transaction the log row is written but not committed, so the rollback
    // removes it.
    EXPECT_TRUE(ResetTumorSequence(200, "00", "01"));
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(count("SELECT * FROM REKEYLOG"), 1);
    tx.rollback();
    EXPECT_EQ(snapshot(), before);
}

// ---- ReassignTumorSequence -------------------------------------------------------------------

TEST_P(Restructure, MovingTheOnlyTumourOfACaseDeletesTheCase)
{
    // Case 300 exists with no tumours.
    addPatient(300, "POE,EDGAR,");
    // Arguments: target case, new number, source case, old number. -1 means the source case went
    // with its last tumour.
    EXPECT_EQ(ReassignTumorSequence(300, "00", 200, "00"), -1);
    // The tumour's abstract follows it to case 300 with Status1 102 and Status2 0, and keeps its
    // lock.
    EXPECT_EQ(absState(21), "300 2001 00 102 0 20260304 20260304 AB");
    EXPECT_EQ(value("SELECT PatientID FROM MEDICALSUM WHERE MedRefID = 2001").toLongLong(), 300);
    EXPECT_EQ(value("SELECT DateTumUpdated FROM MEDICALSUM WHERE MedRefID = 2001").toString(), "20260304");
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 200"), 0);
    EXPECT_EQ(count("SELECT * FROM PATIENTS_2 WHERE PatientID = 200"), 0);
    EXPECT_EQ(count("SELECT * FROM MEDICALSUM_2 WHERE MedRefID = 2001"), 1); // follows by MedRefID
    // Action code 5; the text ends by noting the deleted case.
    EXPECT_EQ(rekeyText(5), "CaseID: 300, TumSeq: 00 - POE,EDGAR, is re-assigned.  OldCaseID: 200, OldTumSeq: 00."
                            "  Old case is deleted.");
    EXPECT_EQ(value("SELECT medrefid FROM REKEYLOG").toLongLong(), 2001);
}

TEST_P(Restructure, MovingKeepsACaseThatOtherAbstractsStillPointTo)
{
    addPatient(300, "POE,EDGAR,");
    addAbstract(22, 200, 0, QVariant(), 99); // a pending abstract of case 200, on no tumour
    // Result 1 means the tumour moved and the source case was kept.
    EXPECT_EQ(ReassignTumorSequence(300, "00", 200, "00"), 1);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 200"), 1);
    EXPECT_EQ(value("SELECT PatientID FROM ABSTRACTS WHERE AbsRefID = 22").toLongLong(), 200);
    EXPECT_TRUE(rekeyText(5).endsWith("OldTumSeq: 00."));
    // One of two tumours: the source stays.
    EXPECT_EQ(ReassignTumorSequence(300, "01", 100, "01"), 9); // rule d: 300 now holds "00"
    // Tumour 02 of case 100 becomes 03 of case 200, and case 100 keeps tumour 01.
    EXPECT_EQ(ReassignTumorSequence(200, "03", 100, "02"), 1);
    EXPECT_EQ(count("SELECT * FROM PATIENTS WHERE PatientID = 100"), 1);
}

TEST_P(Restructure, MovingRefusals)
{
    addPatient(300, "POE,EDGAR,");
    addTumor(3003, 300, "03");
    addPatient(400, "LOE,X,");
    addTumor(4060, 400, "60");
    struct Case {
        qint64 target;
        const char* seq;
        long result;
        const char* text;
        const char* title;
    };
    // Unknown target case gives 0; each rule refusal gives 9. Every case gets one prompt and
    // writes nothing: duplicate number, 00 beside 01-35 (case 300 holds 03), 61-88 beside a 60
    // (case 400), 99 beside a 00 (case 200).
    const Case cases[] = {
        {999, "05", 0, "Case ID 999 not found.", "Assign Tumor Summary"},
        {300, "03", 9, "Tumor Summary for Case ID: 300 , Sequence of Tumor: 03 already exists.", "Assign Tumor Summary"},
        {300, "00", 9, "Sequence No = 00 is not allowed if tumors with sequence nos 01-35 exist in the database.",
         "Change Sequence of Tumor"},
        {400, "62", 9, "Cannot change sequence to 61-88 when there is already a tumor with sequence = 60 in the database",
         "Change Sequence of Tumor"},
        {200, "99", 9, "Sequence No = 99 is not allowed if a tumor with sequence no 00 exists in the database.",
         "Change Sequence of Tumor"},
    };
    const QString before = snapshot();
    for (const Case& c : cases) {
        prompts->clear();
        EXPECT_EQ(ReassignTumorSequence(c.target, c.seq, 100, "02"), c.result) << c.seq;
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastMessage().text(), c.text);
        EXPECT_EQ(prompts->lastMessage().title(), c.title);
        EXPECT_EQ(snapshot(), before);
    }
    // "61" into a case with a tumour "00" passes the rules.
    EXPECT_EQ(ReassignTumorSequence(200, "61", 100, "02"), 1);
}

TEST_P(Restructure, MovingFailureAtTheLogRowUndoesTheMove)
{
    addPatient(300, "POE,EDGAR,");
    dropCounter("RekeyLog");
    const QString before = snapshot();
    // A failed log row returns 0 with an error prompt and undoes the move.
    EXPECT_EQ(ReassignTumorSequence(300, "00", 200, "00"), 0);
    expectMessageStarts("Error occurred while re-assigning tumor sequence. \nError: ");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(conn().inTransaction());
}

// ---- Queries ---------------------------------------------------------------------------------

TEST_P(Restructure, SequenceQueries)
{
    addTumor(1005, 100, "05");
    // The two numbers bound a range, and an empty upper bound tests one number. The last argument
    // leaves out a tumour by MedRefID, so 1005 does not count against its own 05.
    EXPECT_TRUE(SeqNumInUse(100, "01", "35", 0));
    EXPECT_TRUE(SeqNumInUse(100, "05", "", 0));
    EXPECT_FALSE(SeqNumInUse(100, "05", "", 1005));
    EXPECT_FALSE(SeqNumInUse(100, "60", "88", 0));
    // A number containing a quote finds nothing and raises no error.
    EXPECT_FALSE(SeqNumInUse(100, "0'1", "", 0));
    EXPECT_EQ(GetMedRefID(100, "02"), 1002);
    // An empty number gives the lowest-numbered tumour's MedRefID; an unknown case gives 0.
    EXPECT_EQ(GetMedRefID(100, ""), 1001);
    EXPECT_EQ(GetMedRefID(555, ""), 0);
    // Digits give their value; an empty or non-numeric text gives 0.
    EXPECT_EQ(SeqNumValue("07"), 7);
    EXPECT_EQ(SeqNumValue(""), 0);
    EXPECT_EQ(SeqNumValue("x1"), 0);
}

TEST_P(Restructure, CheckExistingTumor)
{
    addTumor(1005, 100, "05", {3, 20});
    addTumor(1009, 100, QVariant());
    // Returns the value of the number found, or -1 when the case has no such tumour. An empty
    // number finds the unnumbered 1009 and gives 0; case 200 has none, so -1, while its 00 gives
    // 0.
    EXPECT_EQ(CheckExistingTumor(100, "05"), 5);
    EXPECT_EQ(CheckExistingTumor(100, "06"), -1);
    EXPECT_EQ(CheckExistingTumor(100, ""), 0);
    EXPECT_EQ(CheckExistingTumor(200, "00"), 0);
    EXPECT_EQ(CheckExistingTumor(200, ""), -1);
    // Cleared first, so only flags the call sets show: with true it puts -1 at each project of the
    // found tumour, here 3 and 20.
    TumorProjectFlags().fill(0);
    EXPECT_EQ(CheckExistingTumor(100, "05", true), 5);
    EXPECT_EQ(TumorProjectFlags()[3], -1);
    EXPECT_EQ(TumorProjectFlags()[20], -1);
    EXPECT_EQ(TumorProjectFlags()[2], 0);
}

TEST_P(Restructure, CheckExistingTumorFailureIsDistinctAndRollsBack)
{
    // A tumour numbered "AB" makes the check fail.
    addTumor(1010, 100, "AB");
    db::Transaction tx(conn());
    conn().execute("UPDATE PATIENTS SET NameX = 'CHANGED' WHERE PatientID = 100");
    // The failure has its own result, apart from -1 and number values, and it rolls back the
    // caller's transaction, undoing its NameX change.
    EXPECT_EQ(CheckExistingTumor(100, "AB"), kCheckTumorFailed);
    expectMessageStarts("Error occurred while checking existing tumor for this patient.\r\nError: ");
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(value("SELECT NameX FROM PATIENTS WHERE PatientID = 100").toString(), "DOE,JANE,A");
}

QUENDLE_DB_TEST(Restructure);

} // namespace

namespace {

// The routines on the case tables the setup step makes from the delivered layout.
class DeliveredTables : public core::testing::RegistryTest {
protected:
    // The main schema comes first, then the case tables built from the delivered folder. The user
    // ID, main connection and scripted prompts follow, so the routines log under "AB " and record
    // their prompts.
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        setup::createDeliveredCaseTables(conn(), setup::deliveredDataFolder());
        useAsMain();
        core::coreState().gstrUserID = "AB ";
        core::DataServices().setMainConnection(sharedConn());
        scriptPrompts();
    }
    // Each tumour gets MedRefID patientId*10+k and one filed abstract with ten times that as
    // AbsRefID. Case 2 with 01 and 02 gets tumours 20 and 21 and abstracts 200 and 210.
    void addCase(qint64 patientId, const QStringList& seqs)
    {
        conn().execute("INSERT INTO PATIENTS (PatientID, NameX, Project3) VALUES (?, 'A,B,', -1)", {patientId});
        for (int k = 0; k < seqs.size(); ++k) {
            const qint64 med = patientId * 10 + k;
            conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (?, ?, ?)",
                           {med, patientId, seqs[k]});
            conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, "
                           "RepHosp) VALUES (?, ?, ?, ?, 103, 0, '1')",
                           {med * 10, patientId, med, seqs[k]});
        }
    }
};

TEST_P(DeliveredTables, EveryRoutineFindsItsColumns)
{
    addCase(1, {"00", "61"});
    addCase(2, {"01", "02"});
    addCase(3, {"05"});
    EXPECT_TRUE(ResetTumorSequence(1, "00", "01"));
    EXPECT_EQ(CheckExistingTumor(1, "01", true), 1);
    // Tumour 05 of case 3 (MedRefID 30) becomes 03 of case 1, and case 3, left empty, is deleted.
    EXPECT_EQ(ReassignTumorSequence(1, "03", 3, "05"), -1);
    EXPECT_EQ(ReassignAbstract(200, 1, "03"), 2); // the only abstract of tumour 01 of case 2
    // Items the layout keeps in the numbered tables land there.
    EXPECT_EQ(conn().scalar("SELECT DateFacUpdated FROM ABSTRACTS_3 WHERE AbsRefID = 200").toString(), todayStored());
    // MedRefID 30 is the tumour moved from case 3.
    EXPECT_EQ(conn().scalar("SELECT DateTumUpdated FROM MEDICALSUM_2 WHERE MedRefID = 30").toString(), todayStored());
    // Abstract 100 is on tumour 10 of case 1, renumbered 01 by the reset.
    EXPECT_TRUE(DetachAbstract(100, 2));
    EXPECT_TRUE(TransferToPending(100));
    EXPECT_EQ(DeleteTumor(1, "61", 6), -1);
    EXPECT_TRUE(DeleteCase(2, 7));
    // Every routine should pass without a prompt; any recorded one fails the test with its text.
    for (const auto& m : prompts->messages())
        ADD_FAILURE() << m.text().toStdString();
    // The rows written by the logging routines above; TransferToPending adds none.
    EXPECT_EQ(conn().count("SELECT * FROM REKEYLOG"), 7);
}

QUENDLE_DB_TEST(DeliveredTables);

} // namespace
