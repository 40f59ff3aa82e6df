/*
 * Tests PendingSession, which takes abstracts and opens cases under lock records for the current
 * user ("AB") and gives them back on release. A second DataServices with user "CD", on its own
 * connection, stands in for another workstation holding or changing the same rows. take reports
 * Taken, Same, LockRefused, NotPending or Missing. openCase keeps at most one case lock. assign
 * only works while a case is open.
 */
#include "main/pending/PendingSession.h"

#include "main/pending/PendingDisposition.h"
#include "platform/dataservices/DataServices.h"
#include "PendingFixture.h"

using namespace quendle;
using namespace quendle::pending;
using Take = PendingSession::Take;
using Open = PendingSession::Open;

namespace {

class PendingSessionTest : public testkit::PendingDb {
protected:
    void SetUp() override
    {
        PendingDb::SetUp();
        addAbstract(21, 99, 2, "NEW,NED", "20050612");
        addAbstract(22, 99, 8, "TWO,TED", "20050612");
        addAbstract(13, 102, 0, "FILED,,", "20050612");
        // Case 300 has tumour 3001 with filed abstract 31, whose remarks openCase returns. Patient
        // 400 has no abstract, which drives the NoAbstract road.
        addFiledCase(300, "OLD", 3001, 31);
        addPatient(400, "BARE");
        // Another workstation: its own connection and user.
        otherConn = db().connect();
        other.setMainConnection(otherConn);
        other.setUserID("CD");
    }
    void TearDown() override
    {
        // The extra connection is let go before the base teardown runs.
        otherConn.reset();
        PendingDb::TearDown();
    }
    // An unlocked row reads as "" because a null value converts to empty text.
    QString lockOf(qint64 abs) { return value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {abs}).toString(); }
    QString caseLockOf(qint64 id) { return value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {id}).toString(); }

    std::shared_ptr<db::Connection> otherConn;
    dataservices::DataServices other;
};

TEST_P(PendingSessionTest, TakingLocksAndTakingAnotherReleasesTheFirst)
{
    PendingSession s(core::DataServices());
    int status2 = -1;
    // Abstract 21 was added with Status2 2, and take copies that into the out parameter.
    EXPECT_EQ(s.take(21, 0, status2, *prompts), Take::Taken);
    EXPECT_EQ(status2, 2);
    EXPECT_EQ(lockOf(21), "AB");
    EXPECT_EQ(s.take(21, 0, status2, *prompts), Take::Same);
    // Taking another abstract first frees the lock on 21, then records the new list index.
    EXPECT_EQ(s.take(22, 1, status2, *prompts), Take::Taken);
    EXPECT_EQ(lockOf(21), "");
    EXPECT_EQ(lockOf(22), "AB");
    EXPECT_EQ(s.SelectedIndex, 1);
    s.release();
    EXPECT_EQ(lockOf(22), "");
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(PendingSessionTest, TwoWorkstationsTakingOneAbstractOneWins)
{
    PendingSession mine(core::DataServices());
    PendingSession theirs(other);
    int status2 = 0;
    EXPECT_EQ(theirs.take(21, 0, status2, *prompts), Take::Taken);
    const QString before = snapshot();
    // The refusal writes nothing (the snapshot is unchanged) and leaves the session with no
    // abstract selected.
    EXPECT_EQ(mine.take(21, 0, status2, *prompts), Take::LockRefused);
    EXPECT_EQ(mine.selectedPAbstract, 0);
    EXPECT_EQ(lockOf(21), "CD");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(prompts->messages().empty()); // refused without a message
    // Releasing my (empty) session never frees their lock.
    mine.release();
    EXPECT_EQ(lockOf(21), "CD");
}

TEST_P(PendingSessionTest, AnAbstractDisposedMeanwhileIsRefusedWithThePartsText)
{
    PendingSession s(core::DataServices());
    int status2 = 0;
    // Abstract 13 was added as already disposed, so take refuses it with a message and never locks
    // it.
    EXPECT_EQ(s.take(13, 0, status2, *prompts), Take::NotPending);
    EXPECT_EQ(prompts->lastMessage().text(), "Selected abstract has already been disposed by another user.");
    EXPECT_EQ(lockOf(13), "");
    EXPECT_EQ(s.take(77, 0, status2, *prompts), Take::Missing);

    // Taken here, then filed by another workstation that ignored the lock: the disposition
    // re-reads it inside its transaction and refuses.
    ASSERT_EQ(s.take(21, 0, status2, *prompts), Take::Taken);
    // The write goes through the other connection without taking the lock, which is the case the
    // disposition must catch by re-reading.
    otherConn->execute("UPDATE ABSTRACTS SET Status1 = 101, Status2 = 0 WHERE AbsRefID = 21");
    DisposeInput in;
    in.option = kVoid;
    in.absRefId = 21;
    const QString before = snapshot();
    EXPECT_FALSE(DisposeAbstract(in, *prompts).disposed);
    EXPECT_EQ(prompts->lastMessage().text(), "Selected abstract has already been disposed by another user.");
    EXPECT_EQ(snapshot(), before);
}

TEST_P(PendingSessionTest, OpeningCasesKeepsOneCaseLock)
{
    PendingSession s(core::DataServices());
    QString remarks;
    conn().execute("UPDATE ABSTRACTS SET REMARKS = 'seen before' WHERE AbsRefID = 31");
    EXPECT_EQ(s.openCase(300, remarks, *prompts), Open::Opened);
    EXPECT_EQ(remarks, "seen before");
    EXPECT_EQ(caseLockOf(300), "AB");
    EXPECT_EQ(s.openCase(300, remarks, *prompts), Open::AlreadyOpen);
    EXPECT_EQ(caseLockOf(300), "AB");
    // A case without any abstract: its lock is given back at once and the open case stays.
    EXPECT_EQ(s.openCase(400, remarks, *prompts), Open::NoAbstract);
    EXPECT_EQ(prompts->lastMessage().text(), "Abstract for PatientID = 400 not found!");
    EXPECT_EQ(caseLockOf(400), "");
    EXPECT_EQ(s.matchedCaseId, 300);
    // Locked by another workstation: refused, nothing changes.
    ASSERT_TRUE(other.lockCase("400"));
    EXPECT_EQ(s.openCase(400, remarks, *prompts), Open::Refused);
    EXPECT_EQ(s.matchedCaseId, 300);
    // assign copies the matched case into assignedPatientId. After release there is no open case,
    // so assign refuses.
    EXPECT_TRUE(s.assign(*prompts));
    EXPECT_EQ(s.assignedPatientId, 300);
    s.release();
    EXPECT_EQ(caseLockOf(300), "");
    EXPECT_EQ(caseLockOf(400), "CD");
    EXPECT_FALSE(s.assign(*prompts));
    EXPECT_EQ(prompts->lastMessage().text(), "You must open a case before transfering a Case ID.");
}

TEST_P(PendingSessionTest, MatchEntriesCarryTheirViewedMark)
{
    // The entry is the case ID zero-padded to eight digits, eighteen spaces, the score padded to
    // three digits, three tabs and a viewed flag. For example, 123 and 87 give "00000123…087"
    // ending "0". MarkViewed turns that last flag to "1".
    EXPECT_EQ(MatchEntryText(123, 87), "00000123" + QString(18, ' ') + "087\t\t\t0");
    EXPECT_EQ(MarkViewed(MatchEntryText(123, 87)), "00000123" + QString(18, ' ') + "087\t\t\t1");
}

QUENDLE_DB_TEST(PendingSessionTest);

} // namespace
