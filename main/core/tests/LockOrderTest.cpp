#include "main/core/LockOrder.h"

#include "main/core/NextId.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/LockOrderBreaks.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::core;

namespace {

class LockOrderDb : public core::testing::CoreDb {
protected:
    db::testkit::LockOrderBreaks breaks;
};

// One step of a write: a row locked, or the counters.
struct Step {
    std::optional<LockedRow> row; // none: the counters
    qint64 key = 0;
};

Step caseRow(qint64 id) { return {LockedRow::Case, id}; }
Step tumor(qint64 id) { return {LockedRow::Tumor, id}; }
Step abstract(qint64 id) { return {LockedRow::Abstract, id}; }
Step counters() { return {}; }

TEST_P(LockOrderDb, AWriteLocksCasesThenTheirRowsThenTheCounters)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool inOrder;
    };
    const Case cases[] = {
        {"a filing into a case", {caseRow(5), tumor(40), abstract(900), abstract(3), counters()}, true},
        {"two cases by their numbers", {caseRow(5), caseRow(8), tumor(2), counters()}, true},
        {"a case held again after its rows", {caseRow(5), abstract(3), caseRow(5), counters()}, true},
        {"a row held again after the counters", {caseRow(5), abstract(3), counters(), abstract(3)}, true},
        {"the abstract before its case", {abstract(900), caseRow(5)}, false},
        {"a tumour before its case", {tumor(40), caseRow(5)}, false},
        {"a higher case first", {caseRow(8), caseRow(5)}, false},
        {"a case after the counters", {counters(), caseRow(5)}, false},
        {"an abstract after the counters", {caseRow(5), counters(), abstract(3)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        breaks.clear();
        db::Transaction tx(conn());
        for (const Step& s : c.steps) {
            if (s.row)
                NoteLocked(conn(), *s.row, s.key);
            else
                LockCounters(conn());
        }
        tx.rollback();
        EXPECT_EQ(breaks.seen().isEmpty(), c.inOrder) << breaks.seen().join("; ").toStdString();
    }
    // A new transaction starts the order afresh; outside one nothing is locked.
    breaks.clear();
    NoteLocked(conn(), LockedRow::Abstract, 3);
    NoteLocked(conn(), LockedRow::Case, 5);
    {
        db::Transaction tx(conn());
        NoteLocked(conn(), LockedRow::Case, 5);
        EXPECT_EQ(GetNextBaseID("RekeyLog", {}), 1);
        tx.commit();
    }
    {
        db::Transaction tx(conn());
        NoteLocked(conn(), LockedRow::Case, 2);
        tx.commit();
    }
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
}

// Going back to a savepoint lets go of what was locked after it, and of that only: rows locked before
// it stay held, and locking them again after the counters is no new lock.
TEST_P(LockOrderDb, ASavepointGoneBackToKeepsWhatWasLockedBeforeIt)
{
    db::Transaction tx(conn());
    NoteLocked(conn(), LockedRow::Case, 5);
    {
        db::Transaction undone(conn());
        NoteLocked(conn(), LockedRow::Tumor, 40);
        LockCounters(conn());
    }
    NoteLocked(conn(), LockedRow::Abstract, 3); // the counters went with the savepoint
    LockCounters(conn());
    NoteLocked(conn(), LockedRow::Case, 5);
    NoteLocked(conn(), LockedRow::Abstract, 3);
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
    NoteLocked(conn(), LockedRow::Tumor, 40); // let go of with the savepoint: locked anew
    EXPECT_EQ(breaks.seen(), QStringList{"tumor 40 locked after the counters"});
    tx.rollback();
}

QUENDLE_DB_TEST(LockOrderDb);

} // namespace
