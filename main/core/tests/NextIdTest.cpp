#include "main/core/NextId.h"

#include "main/core/testkit/CoreDbFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <thread>

using namespace quendle;
using namespace quendle::core;

class NextIdDb : public core::testing::CoreDb {
protected:
    NextIdHooks quietHooks()
    {
        NextIdHooks h;
        h.sleep = [this](int ms) { sleeps.push_back(ms); };
        h.random = [] { return 0.5; };
        h.ask = [this](const QString& text, const QString& title) {
            questions << title + "|" + text;
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        return h;
    }
    qint64 counter(const QString& name)
    {
        return conn().scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = ?", {name}).toLongLong();
    }
    std::vector<int> sleeps;
    QStringList questions;
    QList<bool> answers;
};

TEST_P(NextIdDb, AdvancesTheCounterAndMissingNamesGiveZero)
{
    conn().execute("UPDATE BaseIDs SET BaseID = 41 WHERE BaseIDName = 'ZURLog'");
    EXPECT_EQ(GetNextBaseID("ZURLog", quietHooks()), 42);
    EXPECT_EQ(counter("ZURLog"), 42);
    EXPECT_EQ(GetNextBaseID("ZURLog", quietHooks()), 43);
    EXPECT_EQ(GetNextBaseID("NoSuchCounter", quietHooks()), 0);
    EXPECT_EQ(conn().count("SELECT * FROM BaseIDs WHERE BaseIDName = 'NoSuchCounter'"), 0);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_GT(coreState().glngActivityCount, 0);
}

TEST_P(NextIdDb, CountersAreWiderThan32Bits)
{
    conn().execute("UPDATE BaseIDs SET BaseID = 2147483647 WHERE BaseIDName = 'RekeyLog'");
    EXPECT_EQ(GetNextBaseID("RekeyLog", quietHooks()), 2147483648LL);
}

TEST_P(NextIdDb, RolledBackTransactionRestoresTheCounter)
{
    conn().execute("UPDATE BaseIDs SET BaseID = 41 WHERE BaseIDName = 'ZURLog'");
    db::Transaction tx(conn());
    EXPECT_EQ(GetNextBaseID("ZURLog", quietHooks()), 42);
    EXPECT_EQ(GetNextBaseID("ZURLog", quietHooks()), 43);
    tx.rollback();
    EXPECT_EQ(counter("ZURLog"), 41);
}

TEST_P(NextIdDb, FirstReadErrorReachesTheCaller)
{
    conn().execute("DROP TABLE BaseIDs");
    EXPECT_THROW(GetNextBaseID("ZURLog", quietHooks()), AppError);
}

TEST_P(NextIdDb, PersistentFailureRetriesSixTimesThenAsks)
{
    conn().execute("UPDATE BaseIDs SET BaseID = 5 WHERE BaseIDName = 'XCHGLOG'");
    blockCounterWrites();
    answers = {true, false}; // Yes once (six more silent tries), then No
    EXPECT_EQ(GetNextBaseID("XCHGLOG", quietHooks()), -1);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith("Quendle|Cannot lock BASEIDs table to update XCHGLOG.\nDo you want to retry?Error: "));
    EXPECT_TRUE(questions[0].contains("row is locked"));
    EXPECT_TRUE(questions[0].endsWith(")"));
    // Two pauses (500 ms and the random part) per retry: 6 + 1 (after Yes) + 6.
    EXPECT_EQ(sleeps.size(), 26u);
    EXPECT_EQ(sleeps[0], 500);
    EXPECT_EQ(sleeps[1], 250);
    EXPECT_EQ(counter("XCHGLOG"), 5);
}

// Without a question hook the counter asks through the program's prompter, with no icon, rather
// than giving up silently.
TEST_P(NextIdDb, WithoutAQuestionHookTheProgramAsksWithoutAnIcon)
{
    auto prompts = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompts);
    blockCounterWrites();
    prompts->answer(ui::Answer::Yes).answer(ui::Answer::No);
    NextIdHooks h = quietHooks();
    h.ask = nullptr;
    EXPECT_EQ(GetNextBaseID("XCHGLOG", h), -1);
    ui::setPrompter(nullptr);
    ASSERT_EQ(prompts->messages().size(), 2u);
    const auto& m = prompts->messages()[0];
    EXPECT_TRUE(m.text().startsWith("Cannot lock BASEIDs table to update XCHGLOG.\nDo you want to retry?Error: "));
    EXPECT_EQ(m.title(), "Quendle");
    EXPECT_EQ(m.buttons(), ui::Buttons::YesNo);
    EXPECT_EQ(m.icon(), ui::Icon::None);
}

TEST_P(NextIdDb, SuccessAfterEarlierFailuresAsksNothing)
{
    blockCounterWrites();
    auto other = db().connect();
    NextIdHooks h = quietHooks();
    h.sleep = [&](int ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 6)
            unblockCounterWrites(*other);
    };
    EXPECT_EQ(GetNextBaseID("ExtractID", h), 1);
    EXPECT_TRUE(questions.isEmpty());
}

// Inside a transaction nothing is tried again and nobody is asked: the failure reaches the caller
// at once, which undoes its work and says it once. A transaction the clerk decides is no exception.
TEST_P(NextIdDb, InsideATransactionAFailureReachesTheCallerAtOnce)
{
    auto prompts = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompts);
    blockCounterWrites();
    for (const bool clerkDecides : {false, true}) {
        SCOPED_TRACE(clerkDecides ? "the clerk decides the transaction" : "a write transaction");
        std::optional<db::Transaction> tx(std::in_place, conn());
        std::optional<db::ClerkDecidesTransaction> decides;
        if (clerkDecides)
            decides.emplace(conn());
        conn().execute("UPDATE Version SET DBVersion = 'x'");
        EXPECT_THROW(GetNextBaseID("ZURLog", quietHooks()), AppError);
        decides.reset();
        tx.reset();
        EXPECT_TRUE(sleeps.empty());
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_TRUE(prompts->messages().empty());
        EXPECT_NE(conn().scalar("SELECT DBVersion FROM Version").toString(), "x");
        EXPECT_EQ(counter("ZURLog"), 0);
    }
    ui::setPrompter(nullptr);
}

// The first counter a transaction takes locks every counter, by name, until it ends: two writes
// that take two counters in opposite orders cannot wait on each other in a circle.
TEST_P(NextIdDb, ATransactionHoldsEveryCounterFromItsFirstTake)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole database";
    auto other = db().connect();
    other->execute("SET lock_timeout = '300ms'");
    {
        db::Transaction tx(conn());
        EXPECT_EQ(GetNextBaseID("RekeyLog", quietHooks()), 1);
        try {
            other->execute("UPDATE BaseIDs SET BaseID = BaseID + 1 WHERE BaseIDName = 'ZURLog'");
            ADD_FAILURE() << "another workstation took a counter while a transaction held the counters";
        } catch (const AppError& e) {
            EXPECT_TRUE(db::isDatabaseBusy(e)) << e.description().toStdString();
        }
        tx.commit();
    }
    EXPECT_EQ(GetNextBaseIDOn(*other, "ZURLog", quietHooks()), 1);
}

TEST_P(NextIdDb, TwoWorkstationsRacingGetDifferentValues)
{
    const QString cs = db().connectionString();
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::atomic<int> ready{0};
    std::vector<std::vector<qint64>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto c = db::Connection::connect(cs);
            NextIdHooks h;
            h.sleep = [](int) {}; // race without the real pauses
            h.random = [] { return 0.0; };
            h.tick = [] {};
            h.ask = [](const QString&, const QString&) { return true; };
            ++ready;
            while (ready < kThreads) {
            }
            for (int i = 0; i < kEach; ++i)
                got[t].push_back(GetNextBaseIDOn(*c, "RekeyLog", h));
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<qint64> all;
    for (const auto& v : got)
        for (qint64 x : v) {
            EXPECT_GT(x, 0);
            all.insert(x);
        }
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_EQ(counter("RekeyLog"), kThreads * kEach);
}

QUENDLE_DB_TEST(NextIdDb);
