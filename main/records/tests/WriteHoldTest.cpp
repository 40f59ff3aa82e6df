#include "main/records/WriteHold.h"
#include "main/records/testkit/CaseFixture.h"

#include "platform/dataservices/DataServices.h"
#include "platform/db/Transaction.h"

#include <functional>

using namespace quendle;
using namespace quendle::records;

namespace {

// Case 7 with tumour 70 and abstract 71 (pending); abstract 72 is filed. User AB is signed on; user
// ZZ works on a connection of its own.
class WriteHoldTest : public records::testkit::CaseDb {
protected:
    void SetUp() override
    {
        CaseDb::SetUp();
        addPatient(7, "DOE,JANE");
        addTumor(70, 7, "00");
        addAbstract(71, 7, 70, "00", 99);
        addAbstract(72, 7, 70, "00", 103);
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL, Status2 = 0");
        otherConn = db().connect();
        other.setMainConnection(otherConn);
        other.setUserID("ZZ");
    }
public:
    QString caseLock() { return value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 7").toString(); }
    QString abstractLock(qint64 id)
    {
        return value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {id}).toString();
    }

    std::shared_ptr<db::Connection> otherConn;
    dataservices::DataServices other;
};

// A lock the program holds already is used as it is and stays when the hold ends; one the hold
// took goes with it, unless the program took the same lock again meanwhile (a window it opened).
TEST_P(WriteHoldTest, GivesBackOnlyWhatItTookAndNobodyTookAgain)
{
    auto& services = core::DataServices();
    ASSERT_TRUE(services.lockCase("7"));
    {
        WriteHold hold;
        hold.caseOf(7);
        EXPECT_EQ(hold.pendingAbstract(71).status1, 99);
        EXPECT_EQ(caseLock(), "AB");
        EXPECT_EQ(abstractLock(71), "AB");
    }
    EXPECT_EQ(caseLock(), "AB");   // the window's
    EXPECT_EQ(abstractLock(71), ""); // the hold's
    services.unlockCase("7");
    {
        WriteHold hold;
        hold.caseOf(7);
        ASSERT_EQ(caseLock(), "AB");
        ASSERT_TRUE(services.lockCase("7")); // a window opens the case while the hold runs
    }
    EXPECT_EQ(caseLock(), "AB");
    services.unlockCase("7");
    EXPECT_EQ(services.heldLocks(), 0);
}

// A lock the program held, released meanwhile by an administrator: taken again when it is free,
// refused when another user took it since.
TEST_P(WriteHoldTest, ALockReleasedByAnAdministratorMeanwhileIsCheckedAgain)
{
    auto& services = core::DataServices();
    ASSERT_TRUE(services.lockAbstract("71"));
    ASSERT_TRUE(services.lockCase("7"));
    const auto adminUnlocks = [this] {
        other.unlockAbstract("71", 1);
        other.unlockCase("7", 1);
    };
    adminUnlocks();
    {
        WriteHold hold;
        EXPECT_NO_THROW(hold.pendingAbstract(71));
        EXPECT_NO_THROW(hold.caseOf(7));
        EXPECT_EQ(abstractLock(71), "AB");
        EXPECT_EQ(caseLock(), "AB");
    }
    EXPECT_EQ(abstractLock(71), "AB"); // still the window's
    adminUnlocks();
    ASSERT_TRUE(other.lockAbstract("71"));
    ASSERT_TRUE(other.lockCase("7"));
    WriteHold hold;
    EXPECT_THROW(hold.pendingAbstract(71), RecordUnavailable);
    EXPECT_THROW(hold.caseOf(7), RecordUnavailable);
    EXPECT_EQ(abstractLock(71), "ZZ");
    EXPECT_EQ(caseLock(), "ZZ");
}

// A lock the hold took, released by an administrator and taken again by the hold's next check (in
// the transaction that writes), is still the hold's: it goes when the hold ends.
TEST_P(WriteHoldTest, ALockTheHoldTookAndTookAgainGoesWithIt)
{
    {
        WriteHold hold;
        hold.caseOf(7);
        hold.pendingAbstract(71);
        other.unlockCase("7", 1);
        other.unlockAbstract("71", 1);
        hold.caseOf(7);
        hold.pendingAbstract(71);
        EXPECT_EQ(caseLock(), "AB");
        EXPECT_EQ(abstractLock(71), "AB");
    }
    EXPECT_EQ(caseLock(), "");
    EXPECT_EQ(abstractLock(71), "");
    EXPECT_EQ(core::DataServices().heldLocks(), 0);
}

// The window's locks released by an administrator on this program's own Unlock window: the next
// write takes them again and they stay the window's when the hold ends, refused to another user,
// until the window lets them go.
TEST_P(WriteHoldTest, ALockThisProgramsAdministratorReleasedIsKeptOnceTakenAgain)
{
    auto& services = core::DataServices();
    ASSERT_TRUE(services.lockCase("7"));
    ASSERT_TRUE(services.lockAbstract("71"));
    ASSERT_TRUE(services.unlockCase("7", 1));
    ASSERT_TRUE(services.unlockAbstract("71", 1));
    ASSERT_EQ(caseLock(), "");
    {
        WriteHold hold;
        hold.caseOf(7);
        hold.pendingAbstract(71);
    }
    EXPECT_EQ(caseLock(), "AB");
    EXPECT_EQ(abstractLock(71), "AB");
    EXPECT_FALSE(other.lockCase("7"));
    EXPECT_FALSE(other.lockAbstract("71"));
    // The window closes.
    services.unlockCase("7");
    services.unlockAbstract("71");
    EXPECT_EQ(caseLock(), "");
    EXPECT_EQ(abstractLock(71), "");
    EXPECT_EQ(services.heldLocks(), 0);
}

// An abstract found as read is held and its state given back.
TEST_P(WriteHoldTest, AnAbstractAsReadIsHeld)
{
    WriteHold hold;
    const AbstractState state = hold.abstractAsRead(72, {103, 0, 7, 70});
    EXPECT_EQ(state, (AbstractState{103, 0, 7, 70}));
    EXPECT_EQ(abstractLock(72), "AB");
}

// Each refusal is raised before anything is written, with its plain text, and the hold keeps
// nothing of what it took before the refusal.
TEST_P(WriteHoldTest, RefusesWhatAnotherUserHoldsDisposedOfOrDeleted)
{
    using Why = RecordUnavailable::Why;
    using Record = RecordUnavailable::Record;
    const struct {
        const char* name;
        std::function<void(WriteHoldTest&)> meanwhile;
        std::function<void(WriteHold&)> hold;
        Why why;
        Record record;
        QString text;
    } cases[] = {
        {"abstract held", [](WriteHoldTest& t) { ASSERT_TRUE(t.other.lockAbstract("71")); },
         [](WriteHold& h) { h.pendingAbstract(71); }, Why::InUse, Record::Abstract,
         "Abstract ID 71 is in use by user ZZ.\nIf that user's program is no longer running, an administrator can "
         "release the lock with: QuendleSetup --clear-marks --sign-ons ZZ"},
        {"abstract filed", [](WriteHoldTest&) {}, [](WriteHold& h) { h.pendingAbstract(72); }, Why::NotPending,
         Record::Abstract, "Selected abstract has already been disposed by another user."},
        {"abstract gone", [](WriteHoldTest&) {}, [](WriteHold& h) { h.pendingAbstract(79); }, Why::Gone,
         Record::Abstract, "Unable to find Abstract ID 79."},
        // Read as 99/0 in case 7, tumour 70.
        {"abstract filed since read",
         [](WriteHoldTest& t) { t.otherConn->execute("UPDATE ABSTRACTS SET Status1 = 97 WHERE AbsRefID = 71"); },
         [](WriteHold& h) {
             h.abstractAsRead(71, {99, 0, 7, 70});
         },
         Why::NotPending, Record::Abstract, "Selected abstract has already been disposed by another user."},
        {"abstract changed since read",
         [](WriteHoldTest& t) { t.otherConn->execute("UPDATE ABSTRACTS SET Status2 = 4 WHERE AbsRefID = 71"); },
         [](WriteHold& h) {
             h.abstractAsRead(71, {99, 0, 7, 70});
         },
         Why::Changed, Record::Abstract,
         "Abstract ID 71 has been changed by another user since it was opened.\nNothing was saved. Open the "
         "abstract again to see the change."},
        {"case held", [](WriteHoldTest& t) { ASSERT_TRUE(t.other.lockCase("7")); },
         [](WriteHold& h) {
             h.pendingAbstract(71);
             h.caseOf(7);
         },
         Why::InUse, Record::Case,
         "Case ID 7 is in use by user ZZ.\nIf that user's program is no longer running, an administrator can "
         "release the lock with: QuendleSetup --clear-marks --sign-ons ZZ"},
        {"case gone", [](WriteHoldTest&) {}, [](WriteHold& h) { h.caseOf(8); }, Why::Gone, Record::Case,
         "Case ID 8 no longer exists."},
        {"tumour gone", [](WriteHoldTest&) {}, [](WriteHold& h) { h.tumorOf(7, 71); }, Why::Gone, Record::Tumor,
         "The tumor (MedRefID 71) of case ID 7 no longer exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.meanwhile(*this);
        const QString before = snapshot();
        try {
            WriteHold hold;
            c.hold(hold);
            ADD_FAILURE() << "not refused";
        } catch (const RecordUnavailable& e) {
            EXPECT_EQ(e.why(), c.why);
            EXPECT_EQ(e.record(), c.record);
            EXPECT_EQ(e.description(), c.text);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(core::DataServices().heldLocks(), 0);
        other.unlockAbstract("71");
        other.unlockCase("7");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 99, Status2 = 0 WHERE AbsRefID = 71");
    }
}

// What a decision stood on, read again: the write goes on while it reads as it did, and is refused
// with the caller's refusal once another user changed, removed or added a row it covers.
TEST_P(WriteHoldTest, AWriteGoesOnOnlyWhileWhatItStoodOnReadsAsItDid)
{
    const QString select = "SELECT AbsRefID, Status1, SeqNumCentr FROM ABSTRACTS WHERE PatientID = ? ORDER BY AbsRefID";
    const std::vector<QVariantList> asRead = ReadForWrite(select, {qint64(7)});
    ASSERT_EQ(asRead.size(), 2u);
    const RecordUnavailable refusal = CaseChanged(7);
    const struct {
        const char* name;
        QString change;
        QString undo;
    } cases[] = {
        {"nothing changed", {}, {}},
        {"a value changed", "UPDATE ABSTRACTS SET SeqNumCentr = '01' WHERE AbsRefID = 72",
         "UPDATE ABSTRACTS SET SeqNumCentr = '00' WHERE AbsRefID = 72"},
        {"a value emptied", "UPDATE ABSTRACTS SET SeqNumCentr = NULL WHERE AbsRefID = 72",
         "UPDATE ABSTRACTS SET SeqNumCentr = '00' WHERE AbsRefID = 72"},
        {"a row moved off", "UPDATE ABSTRACTS SET PatientID = 8 WHERE AbsRefID = 72",
         "UPDATE ABSTRACTS SET PatientID = 7 WHERE AbsRefID = 72"},
        {"a row added",
         "INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1) VALUES (73, 7, 70, '00', 103)",
         "DELETE FROM ABSTRACTS WHERE AbsRefID = 73"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.change.isEmpty())
            otherConn->execute(c.change);
        db::Transaction tx(conn());
        if (c.change.isEmpty()) {
            EXPECT_NO_THROW(StillAsRead(select, {qint64(7)}, asRead, refusal));
        } else {
            try {
                StillAsRead(select, {qint64(7)}, asRead, refusal);
                ADD_FAILURE() << "not refused";
            } catch (const RecordUnavailable& e) {
                EXPECT_EQ(e.why(), RecordUnavailable::Why::Changed);
                EXPECT_EQ(e.description(), refusal.description());
            }
        }
        tx.rollback();
        if (!c.undo.isEmpty())
            otherConn->execute(c.undo);
    }
}

// The rows a write's checks read stay locked until its transaction ends: another user's write of
// them waits, so nobody changes them between the check and the write.
TEST_P(WriteHoldTest, TheRowsAWritesChecksReadStayLockedUntilItEnds)
{
    auto& services = core::DataServices();
    ASSERT_TRUE(services.lockAbstract("71"));
    ASSERT_TRUE(services.lockCase("7"));
    if (engine() == db::Engine::SQLite)
        otherConn->setBusyTimeout(100);
    else
        otherConn->execute("SET lock_timeout = '200ms'");
    const struct {
        const char* name;
        std::function<void(WriteHold&)> check;
        QString othersWrite;
    } cases[] = {
        {"the abstract held", [](WriteHold& h) { h.pendingAbstract(71); },
         "UPDATE ABSTRACTS SET AbstractLockedBy = NULL WHERE AbsRefID = 71"},
        {"the case held", [](WriteHold& h) { h.caseOf(7); },
         "UPDATE PATIENTS SET CaseLockedBy = NULL WHERE PatientID = 7"},
        {"the tumour", [](WriteHold& h) { h.tumorOf(7, 70); },
         "UPDATE MEDICALSUM SET SeqNumCentr = '01' WHERE MedRefID = 70"},
        {"a decision's rows", [](WriteHold&) { ReadForWrite("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 72"); },
         "UPDATE ABSTRACTS SET Status1 = 97 WHERE AbsRefID = 72"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            WriteHold hold;
            db::Transaction tx(conn());
            c.check(hold);
            EXPECT_THROW(otherConn->execute(c.othersWrite), AppError);
            tx.commit();
        }
        EXPECT_EQ(otherConn->execute(c.othersWrite), 1);
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'AB' WHERE AbsRefID = 71");
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = 'AB' WHERE PatientID = 7");
    }
    services.unlockAbstract("71");
    services.unlockCase("7");
}

QUENDLE_DB_TEST(WriteHoldTest);

} // namespace
