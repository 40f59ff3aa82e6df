// A registry whose database server runs every transaction serializable.
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/error/AppError.h"

#include <QSqlQuery>
#include <future>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::dataservices::DataServices;
using quendle::db::testkit::DbTest;

class SerializableServerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (engine() != Engine::PostgreSQL)
            GTEST_SKIP() << "SQLite lets one writer in at a time";
        conn().executeScript(conn().dialect().expandSchema(
            "CREATE TABLE ABSTRACTS (AbsRefID INTEGER PRIMARY KEY, AbstractLockedBy VARCHAR(3), "
            "AbstractLockedT @TIMESTAMP@);"
            "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (10, '');"
            "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (11, '');"
            "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (12, '')"));
        // Every session opened from now on runs its transactions serializable.
        conn().exec("ALTER DATABASE " + conn().databaseName() + " SET default_transaction_isolation = 'serializable'");
    }
};

// Two clerks take one pending abstract at the same moment: the other program's take commits while
// this one's waits, and the server refuses this one's for the concurrent update. The refusal is the
// program's own plain words, and the workstation's connection reads on: its next read of rows (the
// window's repaint), and every statement after it.
TEST_P(SerializableServerTest, AnAbstractTakenAtTheSameMomentLeavesTheLoserReadingOn)
{
    auto ours = Connection::connect(db().connectionString());
    ASSERT_EQ(ours->scalar("SHOW transaction_isolation").toString(), "serializable");
    DataServices ann;
    ann.setMainConnection(ours);
    ann.setUserID("ANN");
    auto theirs = testkit::connectAsAnotherProgram(db().connectionString());
    auto watcher = testkit::connectAsAnotherProgram(db().connectionString());
    const qint64 ourSession = testkit::sessionOf(*ours);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ours->execute("UPDATE ABSTRACTS SET AbstractLockedBy = ''");
        theirs->beginTrans();
        theirs->execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'BOB' WHERE AbsRefID = 10");
        auto taken = std::async(std::launch::async, [&] { return ann.lockAbstract("10"); });
        ASSERT_TRUE(testkit::waitsForALock(*watcher, ourSession));
        theirs->commitTrans();
        try {
            EXPECT_FALSE(taken.get()) << "both clerks hold the abstract";
        } catch (const AppError& e) {
            EXPECT_TRUE(isWriteConflict(e)) << e.description().toStdString();
            EXPECT_EQ(e.description(), writeConflictText());
        }
        QList<qint64> ids;
        ours->readRows("SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID >= ? ORDER BY AbsRefID", {10},
                       [&](const QSqlQuery& q) { ids << q.value(0).toLongLong(); });
        EXPECT_EQ(ids, QList<qint64>({10, 11, 12}));
        EXPECT_EQ(ours->scalar("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {10}).toString(), "BOB");
        EXPECT_EQ(ours->count("SELECT AbsRefID FROM ABSTRACTS WHERE AbstractLockedBy = ?", {""}), 2);
        EXPECT_TRUE(ann.lockAbstract("11"));
    }
}

QUENDLE_DB_TEST(SerializableServerTest);
