// The audit database's log checkpoints run beside the writer, not inside its commits.
#include "logic_engine/consolidation/AuditCheckpoints.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"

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
