// The program's lock service as the program sets it up: a table group another workstation holds
// past the wait is refused in the service's one box, once no transaction holds rows; a termination
// signal ends the wait at once.
#include "main/core/DataServices.h"
#include "main/core/TerminationSignals.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/LockOrderBreaks.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace quendle;
using namespace quendle::core;
using dataservices::DataServices;

namespace {

class TableGroupWait : public core::testing::CoreDb {
protected:
    void SetUp() override
    {
        CoreDb::SetUp();
        addUser("AB", "ANN BELL");
        addUser("ZZ", "ZOE ZED");
        signOn("AB");
        scriptPrompts();
    }
    qint64 heldBy(const QString& user)
    {
        return count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L' AND USERID = ?", {user});
    }
    // Counts the wait's pauses, each running act(n) in place of its sleep.
    void pausesRun(std::function<void(int)> act = {})
    {
        core::DataServices().setTableGroupPause([this, act](std::chrono::milliseconds) {
            ++pauses;
            if (act)
                act(pauses);
        });
    }
    int pauses = 0;
};
QUENDLE_DB_TEST(TableGroupWait);

} // namespace

// Still held after the wait: one box naming the group and its holder by ID and name, nothing taken.
TEST_P(TableGroupWait, AGroupHeldPastTheWaitIsRefusedInTheServicesOneBox)
{
    core::testing::holdTableGroup(conn(), "ABS", "ZZ");
    EXPECT_FALSE(core::DataServices().lockTables("MEDABS"));
    ASSERT_EQ(prompts->messages().size(), 1u);
    const auto& said = prompts->lastMessage();
    EXPECT_EQ(said.text(), core::testing::groupInUseText("ABS", "ZZ", "ZOE ZED"));
    EXPECT_EQ(said.title(), "Quendle");
    EXPECT_EQ(said.icon(), ui::Icon::Exclamation);
    EXPECT_EQ(heldBy("AB"), 0);
    EXPECT_EQ(heldBy("ZZ"), 1);
    EXPECT_EQ(core::DataServices().heldLocks(), 0);
}

// Tried inside a transaction a caller has open, a group is not waited for, and the box comes once
// that transaction has ended: no box while it holds the registry or its rows.
TEST_P(TableGroupWait, TheBoxComesOnceTheCallersTransactionHasEnded)
{
    core::testing::holdTableGroup(conn(), "CRF", "ZZ");
    core::DataServices().setTableGroupWait(std::chrono::hours(1));
    pausesRun();
    {
        // A table group inside another write, which the program never takes: the watch says so.
        const db::testkit::LockOrderBreaks breaks;
        db::Transaction tx(conn());
        conn().execute("UPDATE USERS SET NAME = 'ANNA BELL' WHERE USERID = 'AB'");
        EXPECT_FALSE(core::DataServices().lockTables("CRF"));
        EXPECT_EQ(breaks.seen(), QStringList{"rows of lockmanager locked in a transaction that locked rows of users"});
        EXPECT_EQ(pauses, 0);
        EXPECT_TRUE(prompts->messages().empty());
        tx.commit();
    }
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{core::testing::groupInUseText("CRF", "ZZ", "ZOE ZED")});
    EXPECT_EQ(value("SELECT NAME FROM USERS WHERE USERID = 'AB'").toString(), "ANNA BELL");
}

// A termination signal, arriving before the wait or during it, ends it at once: no pause follows
// the signal, however long the wait; the refusal is told as any other (to nobody, the program ending).
TEST_P(TableGroupWait, ATerminationSignalEndsTheWaitAtOnce)
{
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "the signal before the wait" : "the signal during the wait");
        pauses = 0;
        prompts->clear();
        TerminationSignals termination;
        termination.setRepeatRoad(60000, [](int) { ADD_FAILURE() << "no signal was repeated"; });
        core::testing::holdTableGroup(conn(), "ABS", "ZZ");
        core::DataServices().setTableGroupWait(std::chrono::hours(1));
        pausesRun([](int n) {
            if (n > 1)
                throw std::runtime_error("the wait went on after the signal");
            std::raise(SIGTERM);
        });
        if (before) {
            ASSERT_EQ(std::raise(SIGTERM), 0);
        }
        EXPECT_FALSE(core::DataServices().lockTables("ABS"));
        EXPECT_EQ(pauses, before ? 0 : 1);
        EXPECT_TRUE(TerminationSignals::requested());
        EXPECT_EQ(heldBy("AB"), 0);
        EXPECT_LE(prompts->messages().size(), 1u);
        // What the signal queued goes with the object.
        QCoreApplication::removePostedEvents(&termination);
    }
}

// Held for a moment only: the program waits, with nothing said, and takes the group.
TEST_P(TableGroupWait, AGroupHeldForAMomentIsTakenWithNothingSaid)
{
    int moments = 0;
    core::testing::holdTableGroupForAMoment(conn(), "USR", "ZZ", &moments);
    EXPECT_TRUE(core::DataServices().lockTables("USR"));
    EXPECT_EQ(moments, 1);
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_EQ(heldBy("AB"), 1);
    EXPECT_TRUE(core::DataServices().unlockTables("USR"));
}
