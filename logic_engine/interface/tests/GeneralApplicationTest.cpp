#include "logic_engine/interface/tests/LinkageFixtures.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::fennick;
using namespace quendle::fennick::testing;

namespace {

customlogic::Table source()
{
    customlogic::Table t;
    t.columns = {"DxDate", "AbsRefID", "PSite"};
    t.rows.push_back({Variant("20200115"), Variant("0000000450"), Variant("C504")});
    t.rows.push_back({Variant::null(), Variant::null(), Variant("C619")});
    t.rows.push_back({Variant("20209999"), Variant(""), Variant("C187")});
    t.current = 0;
    return t;
}

customlogic::Table destination()
{
    customlogic::Table t;
    t.columns = {"lngAID", "dtmDxDate", "lngAbsRefID", "strsitevalue", "strAuditSource"};
    return t;
}

} // namespace

TEST(RecordMapping, ConversionsConstantsAndExtraFields)
{
    MemoryEngine m;
    m.data->mappingIds.insert("Abstracts|tblAuditAbstracts", 1);
    m.data->mappings[1] = {{"DxDate", "dtmDxDate", "dateyyyymmdd"},
                           {"AbsRefID", "lngAbsRefID", "RemoveLeadingZeros"},
                           {"PSite", "STRSITEVALUE", ""},
                           {"\"XX\"", "strAuditSource", ""}};
    customlogic::Table from = source();
    customlogic::Table to = destination();
    RowsSource src(from);
    const auto added = m.engine.agmMapFieldsFromOneRecordToAnother(
        "Abstracts", "tblAuditAbstracts", src, to, {{"lngAID", Variant(7)}, {"strAuditSource", Variant("Linkage")}}, false);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(to.value(0, "dtmDxDate"), Variant("01/15/2020"));
    EXPECT_EQ(to.value(0, "lngAbsRefID"), Variant(450.0));
    EXPECT_EQ(to.value(0, "strsitevalue"), Variant("C504"));
    EXPECT_EQ(to.value(0, "strAuditSource"), Variant("Linkage")); // an extra field wins over a mapped one
    EXPECT_EQ(to.value(0, "lngAID"), Variant(7));
    EXPECT_EQ(to.columns[3], "STRSITEVALUE"); // the mapping's spelling
    // No date is made up: a Null or unknown date maps to Null.
    EXPECT_EQ(to.value(1, "dtmDxDate"), Variant::null());
    EXPECT_EQ(to.value(2, "dtmDxDate"), Variant::null());
    EXPECT_EQ(to.value(1, "lngAbsRefID"), Variant::null());
    EXPECT_EQ(to.value(2, "lngAbsRefID"), Variant(0.0));

    // Only the current record with the single-record flag.
    from.current = 1;
    customlogic::Table one = destination();
    EXPECT_EQ(m.engine.agmMapFieldsFromOneRecordToAnother("Abstracts", "tblAuditAbstracts", src, one, {}, true).size(), 1u);
    EXPECT_EQ(one.value(0, "strsitevalue"), Variant("C619"));
    EXPECT_EQ(one.value(0, "strAuditSource"), Variant("XX"));
    EXPECT_TRUE(m.notifier.shown().empty());
}

TEST(RecordMapping, FailuresAreShownAndStopTheRun)
{
    MemoryEngine m;
    customlogic::Table from = source();
    customlogic::Table to = destination();
    RowsSource src(from);
    EXPECT_THROW(m.engine.agmMapFieldsFromOneRecordToAnother("Abstracts", "tblAuditAbstracts", src, to, {}, false),
                 ReportedFailure);
    ASSERT_EQ(m.notifier.shown().size(), 1u);
    EXPECT_TRUE(m.notifier.texts()[0].startsWith("agmMapFieldsFromOneRecordToAnother 3021:"));

    m.data->mappingIds.insert("Abstracts|tblAuditAbstracts", 1);
    m.data->mappings[1] = {{"\"XX", "strAuditSource", ""}};
    EXPECT_THROW(m.engine.agmMapFieldsFromOneRecordToAnother("Abstracts", "tblAuditAbstracts", src, to, {}, false),
                 ReportedFailure);
    m.data->mappings[1] = {{"PSite", "strNoSuchColumn", ""}};
    EXPECT_THROW(m.engine.agmMapFieldsFromOneRecordToAnother("Abstracts", "tblAuditAbstracts", src, to, {}, false),
                 ReportedFailure);
    EXPECT_TRUE(to.rows.empty());
}

TEST(Parameters, MissingAndNullReadEmpty)
{
    MemoryEngine m;
    m.data->parms.insert("Broadcast", std::nullopt);
    EXPECT_EQ(m.engine.agmGetAppParm("Broadcast"), "");
    EXPECT_EQ(m.engine.agmGetAppParm("NoSuchKey"), "");
    EXPECT_EQ(m.engine.agmGetAppParm("DxDateSpread"), "6");
}

TEST(DriverErrors, ListedForDatabaseFailuresOnly)
{
    MemoryEngine m;
    DriverFailure failure(AppError(19, "SQLite", "constraint failed"),
                          {db::DriverError{19, "UNIQUE constraint failed", "SQLite", {}, 19},
                           db::DriverError{5, "database is locked", "SQLite", {}, 5}});
    EXPECT_TRUE(m.engine.agmShowOdbcErrors(failure));
    EXPECT_EQ(m.notifier.texts().back(), " Number: 19 Description: UNIQUE constraint failed\r\n"
                                         " Number: 5 Description: database is locked\r\n");
    EXPECT_FALSE(m.engine.agmShowOdbcErrors(AppError(3146, "Quendle", "not from the driver")));
    EXPECT_FALSE(m.engine.agmShowOdbcErrors(DriverFailure(AppError(1, "SQLite", "x"), {})));
    EXPECT_EQ(m.notifier.shown().size(), 1u);
}
