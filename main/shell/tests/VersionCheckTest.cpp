/*
 * Tests of the shell's startup version check, run against each database engine the fixture is
 * parameterised over. They cover SplitVersion's parsing and CheckVersions' stamp update and
 * messages for various stored versions. They also cover its error report, a busy registry, a
 * missing Version table or row, and case-insensitive table lookup. The VersionCheckDb fixture
 * writes the Version row, reads the stamp back, and collects the texts of the messages
 * CheckVersions shows through recorder().
 */
#include "main/core/testkit/CoreDbFixture.h"
#include "main/shell/VersionCheck.h"
#include "platform/error/AppError.h"
#include "testsupport/CapturedLog.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

TEST(SplitVersion, SplitsAtTheFirstTwoPoints)
{
    // "1.06.00" gives 1, 6 and 0, and t is left holding the text after the first point, "06.00".
    QString t = "1.06.00";
    long a = 0, b = 0, c = 0;
    SplitVersion(t, a, b, c);
    EXPECT_EQ(std::tuple(a, b, c), std::tuple(1L, 6L, 0L));
    EXPECT_EQ(t, "06.00");
    // A part with no leading digits, "x", reads as 0, and "7b" reads as 7 from its leading digits.
    t = "2.x.7b";
    SplitVersion(t, a, b, c);
    EXPECT_EQ(std::tuple(a, b, c), std::tuple(2L, 0L, 7L));
    // With only one point there is no third part, so SplitVersion throws AppError.
    t = "1.6";
    EXPECT_THROW(SplitVersion(t, a, b, c), AppError);
}

class VersionCheckDb : public core::testing::CoreDb {
protected:
    // Updates every row of Version, writing both columns at once.
    void setVersion(const QVariant& app, const QVariant& dbv)
    {
        conn().execute("UPDATE Version SET AppVersion = ?, DBVersion = ?", {app, dbv});
    }
    QString stamp() { return conn().scalar("SELECT AppVersion FROM Version").toString(); }
    // Keeps only the first element of each recorded message, its text.
    QStringList texts()
    {
        QStringList out;
        for (const auto& m : shown)
            out << std::get<0>(m);
        return out;
    }
};

TEST_P(VersionCheckDb, OutcomesByStoredVersions)
{
    const QString notSetup = "Registry database is not setup to run this version of application. Please contact your "
                             "System Administrator for upgrade.\nApplication version: 1.6.0";
    const QString notCompatible = "Registry database version is not compatible with this version of application. "
                                  "Please contact your System Administrator for upgrade.\nRequired DBVersion:1.05.00";
    struct Case { QVariant app; QVariant dbv; QString stampAfter; QStringList messages; };
    // Each case holds the stored app and DB versions, the stamp expected afterwards and the
    // messages expected. Parts are compared as numbers, so "1.5.10" is older than 1.06.00 and is
    // raised to it. A newer app version is kept and gives notSetup. A DB version other than
    // 1.05.00 gives notCompatible. Surrounding blanks are trimmed in the stamp.
    const std::vector<Case> cases = {
        {"1.06.00", "1.05.00", "1.06.00", {}},
        {"1.05.00", "1.05.00", "1.06.00", {}},
        {"1.5.10", "1.05.00", "1.06.00", {}},        // older, though its joined digits are larger
        {"1.07.00", "1.05.00", "1.07.00", {notSetup}},
        {"2.0.0", "1.05.00", "2.0.0", {notSetup}},
        {"1.06.00", "1.05.01", "1.06.00", {notCompatible}},
        {"1.06.00", "1.5", "1.06.00", {notCompatible}},
        {"1.06.00", QVariant(), "1.06.00", {}},
        {" 1.06.00 ", " 1.05.00 ", "1.06.00", {}},
    };
    for (const Case& c : cases) {
        setVersion(c.app, c.dbv);
        // Cleared so that each case's messages are checked on their own.
        shown.clear();
        CheckVersions(recorder());
        EXPECT_EQ(stamp(), c.stampAfter) << c.app.toString().toStdString();
        EXPECT_EQ(texts(), c.messages) << c.app.toString().toStdString();
    }
}

TEST_P(VersionCheckDb, BadStampIsReportedAndNothingWritten)
{
    // "1.6" cannot be split into three parts, so the check reports error 5 and leaves the stamp as
    // it was.
    setVersion("1.6", "1.05.00");
    CheckVersions(recorder());
    EXPECT_EQ(stamp(), "1.6");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::get<0>(shown[0]), "Error occurred in CheckVersions.\nError:Invalid procedure call or argument(5)");
    shown.clear();
    // A stored app version with no value also ends in the same error report.
    setVersion(QVariant(), "1.05.00");
    CheckVersions(recorder());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(std::get<0>(shown[0]).startsWith("Error occurred in CheckVersions.\nError:"));
}

// Another program's write holding the embedded registry leaves the stamp for a later start, with
// nothing said but in the log; the check's own warnings still come.
TEST_P(VersionCheckDb, AStampTheBusyRegistryHoldsUpIsLeftForALaterStart)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server's lock waits follow its lock_timeout";
    setVersion("1.05.00", "1.05.01");
    // While this lock is held, the check's stamp write cannot go through, but its compatibility
    // warning for 1.05.01 is still shown.
    auto lock = holdWriteLock(conn());
    testsupport::CapturedLog log;
    CheckVersions(recorder());
    EXPECT_EQ(texts(),
              QStringList{"Registry database version is not compatible with this version of application. "
                          "Please contact your System Administrator for upgrade.\nRequired DBVersion:1.05.00"});
    EXPECT_TRUE(log.text().contains("version stamp 1.06.00 is left for a later start")) << log.text().toStdString();
    // After the lock is released the stamp is still 1.05.00, so the write was not retried.
    lock.reset();
    EXPECT_EQ(stamp(), "1.05.00");
}

TEST_P(VersionCheckDb, MissingTableOrRow)
{
    // An empty table and a dropped table each give their own message, recorded in this order.
    conn().execute("DELETE FROM Version");
    CheckVersions(recorder());
    conn().execute("DROP TABLE Version");
    CheckVersions(recorder());
    EXPECT_EQ(texts(), QStringList({"No entries found in Version table. Please contact your system administrator.",
                                    "Version table not found. Please contact your system administrator to create "
                                    "Version table."}));
}

TEST_P(VersionCheckDb, TableLookupIgnoresCase)
{
    // Names match regardless of case, but "Versions" shows the match is on the whole name.
    EXPECT_TRUE(DatabaseTableExists("VERSION"));
    EXPECT_TRUE(DatabaseTableExists("baseids"));
    EXPECT_FALSE(DatabaseTableExists("Versions"));
}

QUENDLE_DB_TEST(VersionCheckDb);
