// The audit database's log checkpoints run beside the writer, not inside its commits.
#include "logic_engine/consolidation/AuditCheckpoints.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"

#include <QFileInfo>

#include <chrono>
#include <thread>

using namespace quendle;
using quendle::fennick::AuditCheckpoints;

namespace {

class AuditCheckpointsTest : public db::testkit::DbTest {};

TEST_P(AuditCheckpointsTest, LogIsCopiedBackBesideTheWriterAndEveryRowStays)
{
    auto audit = db::Connection::connect(db().extraDatabase(QStringLiteral("audit")));
    audit->createTable(QStringLiteral("t"), QStringLiteral("id INTEGER, body TEXT"));
    {
        AuditCheckpoints checkpoints(*audit, 4);
        if (engine() != db::Engine::SQLite) {
            EXPECT_FALSE(checkpoints.active());
            return;
        }
        ASSERT_TRUE(checkpoints.active());
        // The connection's own automatic checkpoint is off while the worker serves it.
        EXPECT_EQ(audit->scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 0);
        const QString body(3000, QLatin1Char('x'));
        for (int i = 0; i < 60; ++i)
            db::atomically(*audit, [&] { audit->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i, body}); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (checkpoints.completed() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(checkpoints.completed(), 0);
    }
    EXPECT_EQ(audit->scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 1000);
    auto reader = db::Connection::connect(audit->connectionString());
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 60);
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM t")).toInt(), 60);
}

// The worker copies the rows into the database file itself, long before a commit would have to:
// a worker that never reads the file first sees no log and copies nothing.
TEST_P(AuditCheckpointsTest, WorkerCopiesTheLogIntoTheDatabaseFile)
{
    auto audit = db::Connection::connect(db().extraDatabase(QStringLiteral("audit")));
    audit->createTable(QStringLiteral("t"), QStringLiteral("id INTEGER, body TEXT"));
    AuditCheckpoints checkpoints(*audit, 8);
    if (engine() != db::Engine::SQLite) {
        EXPECT_FALSE(checkpoints.active());
        return;
    }
    const QString file =
        audit->scalar(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = 'main'")).toString();
    ASSERT_FALSE(file.isEmpty());
    const qint64 before = QFileInfo(file).size();
    const QString body(3000, QLatin1Char('y'));
    // A few log pages a row: past the worker's mark, far below the commits' own.
    for (int i = 0; i < 10; ++i)
        db::atomically(*audit, [&] { audit->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i, body}); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The file grows during the checkpoint, and the count after it: wait for both.
    while ((QFileInfo(file).size() < before + 10 * 3000 || checkpoints.completed() == 0) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(QFileInfo(file).size(), before + 10 * 3000);
    EXPECT_GT(checkpoints.completed(), 0);
}

// A connection closed before the worker stops is left alone.
TEST_P(AuditCheckpointsTest, ClosedConnectionIsLeftAlone)
{
    auto audit = db::Connection::connect(db().extraDatabase(QStringLiteral("audit")));
    auto checkpoints = std::make_unique<AuditCheckpoints>(*audit, 4);
    audit->close();
    checkpoints.reset();
    EXPECT_FALSE(audit->isOpen());
}

QUENDLE_DB_TEST(AuditCheckpointsTest);

} // namespace
