#include "logic_engine/interface/Fennick.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/customlogic/LuaHost.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/SessionEndingInsert.h"
#include "platform/db/testkit/SessionEndingRead.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/ExpectAppError.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace quendle;
using namespace quendle::fennick;
using quendle::db::testkit::DbTest;

// The record objects of the data-object layer serve as sources as they are.
template class quendle::fennick::RecordObjectSource<quendle::dataobjects::Abstracts>;
template class quendle::fennick::RecordObjectSource<quendle::dataobjects::Tumor>;

namespace {

// Record objects as the driver passes them: fields by their layout names.
customlogic::Table records()
{
    customlogic::Table t;
    t.columns = {"AbsRefID", "PatientID", "MedRefID", "SeqNumCentr", "PSite", "HistTypeICDO3", "Laterality",
                 "BehaviorICDO3", "DxDate", "RepHosp"};
    t.current = 0;
    return t;
}

void addRecord(customlogic::Table& t, int absRefId, std::int64_t medRefId, const QString& site, const QString& histology,
               const QString& laterality, const QString& behaviour, const QString& date, const QString& facility)
{
    t.rows.push_back({Variant(QString("%1").arg(absRefId, 10, 10, QChar('0'))), Variant("00001234"), Variant(QString::number(medRefId)),
                      Variant("00"), Variant(site), Variant(histology), Variant(laterality), Variant(behaviour),
                      Variant(date), Variant(facility)});
}

} // namespace

class LinkageRunDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        script = db().tempPath() + "/FennickLogic.lua";
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(setup::defaultCustomLogicScript());
        f.close();
        setup::createLinkageDatabase(conn(), script);
        engine.setNotifier(&notifier);
        engine.SetLinkageRulesConnection(sharedConn());
        abstract = records();
        tumours = records();
        facilities = records();
    }

    void TearDown() override
    {
        engine.SetLinkageRulesConnection(nullptr); // its statements go before the database
        DbTest::TearDown();
    }

    LinkageOutcome run(LinkageOutcome before = {"in", "in", -7, -8})
    {
        tumours.current = 0;
        facilities.current = 0;
        abstract.current = 0;
        RowsSource a(abstract), t(tumours), f(facilities);
        engine.fnkExec(a, t, f, true, before);
        return before;
    }

    QVariant auditValue(const QString& column, std::int64_t aid)
    {
        return conn().scalar("SELECT " + column + " FROM tblAuditAbstracts WHERE lngAID = ?", {qint64(aid)});
    }

    // The next generated key of an audit table.
    void nextKey(const QString& table, const QString& key, qint64 next)
    {
        if (DbTest::engine() == db::Engine::PostgreSQL) {
            conn().execute("ALTER TABLE " + table + " ALTER COLUMN " + key + " RESTART WITH " + QString::number(next));
        } else {
            conn().execute("INSERT INTO " + table + " (" + key + ") VALUES (?)", {next - 1});
            conn().execute("DELETE FROM " + table + " WHERE " + key + " = ?", {next - 1});
        }
    }

    QString script;
    RecordingNotifier notifier;
    LinkageEngine engine;
    customlogic::Table abstract, tumours, facilities;
};

TEST_P(LinkageRunDb, NoTumoursIsNewAndTheAuditRowHoldsTheMappedFields)
{
    addRecord(abstract, 450, 0, "C619", "8140", "0", "3", "20200115", "0000000201");
    addRecord(facilities, 450, 0, "C619", "8140", "0", "3", "20200115", "0000000201");
    const LinkageOutcome o = run();
    EXPECT_EQ(o.disposition, "New");
    EXPECT_EQ(o.ruleName, "NoTumors:");
    EXPECT_EQ(o.medRefId, -7);
    ASSERT_GT(o.auditId, 0);
    EXPECT_TRUE(notifier.shown().empty()) << notifier.texts()[0].toStdString();
    EXPECT_EQ(auditValue("strDisposition", o.auditId).toString(), "New");
    EXPECT_EQ(auditValue("strRuleName", o.auditId).toString(), "NoTumors:");
    EXPECT_EQ(auditValue("lngAbsRefID", o.auditId).toLongLong(), 450);
    EXPECT_EQ(auditValue("strAuditSource", o.auditId).toString(), "Linkage");
    EXPECT_EQ(auditValue("strsitevalue", o.auditId).toString(), "C619");
    EXPECT_EQ(auditValue("strdxdateValue", o.auditId).toString(), "20200115");
    EXPECT_EQ(auditValue("strHistologyType", o.auditId).toString(), ""); // no tumour compared
    EXPECT_TRUE(auditValue("dtmDxDate", o.auditId).toString().startsWith("2020-01-15"));
    EXPECT_FALSE(auditValue("dtmDateStamp", o.auditId).isNull());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblAuditTumors").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblAuditReportingHospitals WHERE lngAID = ?", {qint64(o.auditId)}).toInt(), 1);

    // A second run of the same abstract writes its own rows.
    const LinkageOutcome again = run();
    EXPECT_GT(again.auditId, o.auditId);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(LinkageRunDb, ExactTumoursAndTheRules)
{
    struct Tumour {
        std::int64_t medRefId;
        const char* site;
        const char* histology;
        const char* laterality;
        const char* date;
    };
    struct Case {
        const char* name;
        const char* site;
        const char* histology;
        const char* laterality;
        std::vector<Tumour> tumours;
        const char* disposition;
        const char* rule;
        std::int64_t medRefId;
    } cases[] = {
        {"one exact", "C619", "8140", "0", {{11, "C619", "8140", "0", "20200301"}, {12, "C619", "8500", "0", "20100301"}},
         "Consolidate", "OnlyExact:", 11},
        {"several exact", "C619", "8140", "0", {{11, "C619", "8140", "0", "20200301"}, {12, "C619", "8140", "0", "20200401"}},
         "Review", "Multi 6:", -7},
        {"excluded histology", "C619", "9680", "0", {{11, "C619", "8140", "0", "20100301"}}, "Review", "ExcludedHist:", -7},
        {"unknown site", "C999", "8140", "0", {{11, "C619", "8140", "0", "20100301"}}, "Error", "FindRuleSet:", -7},
        {"breast, other side", "C504", "8500", "1", {{21, "C504", "8500", "2", "20200301"}}, "New", "S050010:", -7},
        {"breast, same side", "C504", "8500", "1", {{21, "C508", "8522", "1", "20100301"}}, "Consolidate", "S050020:", 21},
        {"months apart", "C619", "8140", "0", {{31, "C619", "8144", "0", "20180101"}}, "Review", ":", -7},
        {"another site", "C619", "8140", "0", {{31, "C340", "8140", "0", "20200115"}}, "New", "C000070:", -7},
        // Keys beyond 32 bits, through the exact match and through the rules.
        {"one exact, wide key", "C619", "8140", "0", {{3000000011, "C619", "8140", "0", "20200301"}}, "Consolidate",
         "OnlyExact:", 3000000011},
        {"breast, same side, wide key", "C504", "8500", "1", {{3000000021, "C508", "8522", "1", "20100301"}},
         "Consolidate", "S050020:", 3000000021},
    };
    bool wideKeys = false;
    for (const Case& c : cases) {
        if (c.medRefId > 2147483647 && !wideKeys) {
            // From here on the audit's generated keys are beyond 32 bits too.
            nextKey("tblAuditTumors", "lngTID", 4000000000);
            nextKey("tblAuditAbstracts", "lngAID", 5000000000);
            wideKeys = true;
        }
        abstract = records();
        tumours = records();
        facilities = records();
        addRecord(abstract, 1, 0, c.site, c.histology, c.laterality, "3", "20200115", "0000000201");
        for (const Tumour& t : c.tumours) {
            addRecord(tumours, 0, t.medRefId, t.site, t.histology, t.laterality, "3", t.date, "");
            addRecord(facilities, 2, t.medRefId, t.site, t.histology, t.laterality, "3", t.date, "0000000101");
        }
        notifier.clear();
        const LinkageOutcome o = run();
        EXPECT_EQ(o.disposition, c.disposition) << c.name;
        EXPECT_EQ(o.ruleName, c.rule) << c.name;
        EXPECT_EQ(o.medRefId, c.medRefId) << c.name;
        EXPECT_TRUE(notifier.shown().empty()) << c.name;
        EXPECT_EQ(auditValue("strDisposition", o.auditId).toString(), c.disposition) << c.name;
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblAuditTumors WHERE lngAID = ?", {qint64(o.auditId)}).toInt(),
                  int(c.tumours.size()));
        if (c.medRefId > 2147483647) {
            EXPECT_GE(o.auditId, 5000000000) << c.name;
        }
        if (QString(c.disposition) == "Consolidate") {
            EXPECT_EQ(auditValue("lngMedRefID", o.auditId).toLongLong(), c.medRefId) << c.name;
            const qint64 tid = auditValue("lngTID", o.auditId).toLongLong();
            if (c.medRefId > 2147483647) {
                EXPECT_GE(tid, 4000000000) << c.name;
            }
            EXPECT_EQ(conn().scalar("SELECT lngMedRefID FROM tblAuditTumors WHERE lngTID = ?", {tid}).toLongLong(),
                      c.medRefId) << c.name;
            EXPECT_EQ(conn().scalar("SELECT lngDisposition FROM tblAuditTumors WHERE lngTID = ?", {tid}).toInt(), 1);
        }
    }
}

TEST_P(LinkageRunDb, ItemResultsAreWrittenToTheTumourRows)
{
    addRecord(abstract, 1, 0, "C187", "8140", "9", "3", "20200115", "0000000301");
    addRecord(tumours, 0, 41, "C199", "8210", "1", "2", "20190115", "");
    addRecord(facilities, 2, 41, "C199", "8210", "1", "2", "20190115", "0000000302");
    const LinkageOutcome o = run();
    QSqlQuery q = conn().exec("SELECT intSamenessScore, strSiteActualResult, lngSiteCodeResult, strHistologyActualResult, "
                              "strLateralityActualResult, strBehaviourActualResult, strDxFacilityActualResult, "
                              "strDxFacilityValue, strDxDateActualResult, lngDxDateCodeResult, strRuleName, strSiteCode "
                              "FROM tblAuditTumors WHERE lngAID = ?",
                              {qint64(o.auditId)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    EXPECT_EQ(q.value(1).toString(), "Rectosigmoid");
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toString(), "AdenoInPolyp");
    EXPECT_EQ(q.value(4).toString(), "SideUnknown");
    EXPECT_EQ(q.value(5).toString(), "InSituToInvasive");
    EXPECT_EQ(q.value(6).toString(), "UniversityLab");
    EXPECT_EQ(q.value(7).toString(), "0000000302");
    EXPECT_EQ(q.value(8).toString(), "-12 months");
    EXPECT_EQ(q.value(9).toInt(), 2);
    EXPECT_EQ(q.value(10).toString(), "C000020");
    EXPECT_EQ(q.value(11).toString(), "C199");
    EXPECT_EQ(auditValue("strHistologyType", o.auditId).toString(), "S");
    EXPECT_EQ(o.ruleName, ":"); // a Review of the rules names no rule
}

TEST_P(LinkageRunDb, CustomLogicSetOfTheSampleScript)
{
    conn().execute("UPDATE tblLinkageRules SET fActive = -1 WHERE strRuleName = 'S018010'");
    conn().execute("UPDATE tblAppParms SET strParameter = ? WHERE strKeyWord = 'FnkCustomLogicPath'",
                   {testsupport::sourcePath("logic_engine/scripts/sample.lua")});
    // Same year, eleven months apart: the dates differ for the rules, the routines consolidate.
    addRecord(abstract, 1, 0, "C187", "8140", "0", "3", "20200115", "0000000201");
    addRecord(tumours, 0, 51, "C187", "8144", "0", "3", "20201215", "");
    const LinkageOutcome o = run();
    EXPECT_EQ(o.disposition, "Consolidate") << (notifier.shown().empty() ? "" : notifier.texts()[0].toStdString());
    EXPECT_EQ(o.ruleName, "S018010:");
    EXPECT_EQ(o.medRefId, 51);
    EXPECT_EQ(engine.customLogicProject(), "SampleLogic");
    // The registration found its routines already there.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblCustomLogicRepository").toInt(), 2);
}

TEST_P(LinkageRunDb, FailuresGiveErrorAndLeaveTheRestAsItWas)
{
    conn().execute("DELETE FROM tblAppParms WHERE strKeyWord = 'DxDateSpread'");
    addRecord(abstract, 1, 0, "C619", "8140", "0", "3", "20200115", "0000000201");
    const LinkageOutcome o = run();
    EXPECT_EQ(o.disposition, "Error");
    EXPECT_EQ(o.ruleName, "in");
    EXPECT_EQ(o.medRefId, -7);
    EXPECT_EQ(o.auditId, -8);
    ASSERT_FALSE(notifier.shown().empty());
    EXPECT_EQ(notifier.texts().back(), "Cannot open or link tables or initialize.  Quitting.");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblAuditAbstracts").toInt(), 0);

    // The next run tries the set-up again.
    conn().execute("INSERT INTO tblAppParms (strKeyWord, strParameter) VALUES ('DxDateSpread', '6')");
    EXPECT_EQ(run().disposition, "New");

    // A source without a mapped field fails the run after its audit row is written.
    abstract.columns.removeAll("RepHosp");
    for (auto& r : abstract.rows)
        r.pop_back();
    notifier.clear();
    const LinkageOutcome broken = run();
    EXPECT_EQ(broken.disposition, "Error");
    EXPECT_EQ(notifier.shown().size(), 1u);
    EXPECT_TRUE(notifier.texts()[0].startsWith("agmMapFieldsFromOneRecordToAnother 3265:"));
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(LinkageRunDb, TheClassSharesOneEngine)
{
    auto first = createFennick();
    auto second = createFennick();
    first->setLinkageRulesConnection(sharedConn());
    EXPECT_EQ(second->LinkageRulesConnection(), sharedConn());
    EXPECT_EQ(second->CatValsConnection(), nullptr);
    second->setCatValsConnection(sharedConn());
    EXPECT_EQ(first->CatValsConnection(), sharedConn());
    linkageEngine().setNotifier(&notifier);

    addRecord(abstract, 1, 0, "C619", "8140", "0", "3", "20200115", "0000000201");
    RowsSource a(abstract), t(tumours), f(facilities);
    bool realData = true;
    QString disposition, rule;
    std::int64_t medRefId = 5, auditId = 0;
    first->fnkExec(a, t, f, realData, disposition, rule, medRefId, auditId);
    EXPECT_EQ(disposition, "New");
    EXPECT_EQ(rule, "NoTumors:");
    EXPECT_EQ(medRefId, 5);
    EXPECT_GT(auditId, 0);
    EXPECT_TRUE(linkageEngine().initialized());

    second->Destroy();
    EXPECT_FALSE(linkageEngine().initialized());
    EXPECT_EQ(first->CatValsConnection(), nullptr);
    EXPECT_EQ(first->LinkageRulesConnection(), sharedConn());

    // Simulator mode: the rows are used as they are, and no audit row is written.
    const int before = conn().scalar("SELECT COUNT(*) FROM tblAuditAbstracts").toInt();
    customlogic::Table sa, st, sf;
    sa.columns = {"lngAID", "strsitevalue", "strHistologyValue", "strHistologyType"};
    sa.rows.push_back({Variant(99), Variant("C619"), Variant("8140"), Variant()});
    sa.current = 0;
    st.columns = {"lngTID", "lngMedRefID", "intSamenessScore"};
    sf.columns = {"lngMedRefID", "strDxFacilityValue"};
    RowsSource ra(sa), rt(st), rf(sf);
    first->fnkExec(ra, rt, rf, realData, disposition, rule, medRefId, auditId, true);
    EXPECT_EQ(disposition, "New");
    EXPECT_EQ(auditId, 99);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblAuditAbstracts").toInt(), before);
    EXPECT_EQ(sa.value(0, "strDisposition"), Variant("New"));

    first->setLinkageRulesConnection(nullptr);
    first->setCatValsConnection(nullptr);
    linkageEngine().setNotifier(nullptr);
}

TEST_P(LinkageRunDb, SimulatorModeStartsAtTheFirstAbstractRow)
{
    customlogic::Table sa, st, sf;
    sa.columns = {"lngAID", "strsitevalue", "strHistologyValue", "strHistologyType"};
    sa.rows.push_back({Variant(99), Variant("C619"), Variant("8140"), Variant()});
    sa.rows.push_back({Variant(98), Variant("C619"), Variant("9680"), Variant()}); // would go to review
    sa.current = 1; // the caller's recordset left on its last row
    st.columns = {"lngTID", "lngMedRefID", "intSamenessScore"};
    sf.columns = {"lngMedRefID", "strDxFacilityValue"};
    RowsSource ra(sa), rt(st), rf(sf);
    LinkageOutcome o{"in", "in", -7, -8};
    engine.fnkExec(ra, rt, rf, true, o, true);
    EXPECT_EQ(o.disposition, "New");
    EXPECT_EQ(o.ruleName, "NoTumors:");
    EXPECT_EQ(o.auditId, 99);
    EXPECT_EQ(sa.value(0, "strDisposition"), Variant("New"));
    EXPECT_TRUE(sa.value(1, "strDisposition").isEmpty());
    EXPECT_TRUE(notifier.shown().empty());
}

TEST_P(LinkageRunDb, AnUnexpectedHistologyTypeGivesErrorWithoutAMessage)
{
    conn().execute("UPDATE tblHistologies SET strHistologyType = 'H' WHERE strHistologyCode = '8140'");
    addRecord(abstract, 1, 0, "C619", "8140", "0", "3", "20200115", "0000000201");
    addRecord(tumours, 0, 31, "C619", "8144", "0", "3", "20180101", "");
    const LinkageOutcome o = run();
    EXPECT_EQ(o.disposition, "Error");
    EXPECT_EQ(o.ruleName, ":");
    EXPECT_EQ(o.medRefId, -7);
    EXPECT_GT(o.auditId, 0);
    EXPECT_TRUE(notifier.shown().empty());
    EXPECT_EQ(auditValue("strDisposition", o.auditId).toString(), "Error");
    EXPECT_EQ(auditValue("strHistologyType", o.auditId).toString(), "H");
}

TEST_P(LinkageRunDb, DeliveredRowsFillEveryAuditColumnTheLinkageNames)
{
    EXPECT_EQ(conn().scalar("SELECT strParameter FROM tblAppParms WHERE strKeyWord = 'FnkCustomLogicPath'").toString(),
              script);
    EXPECT_EQ(conn().scalar("SELECT strParameter FROM tblAppParms WHERE strKeyWord = 'DxDateSpread'").toString(), "6");
    const std::pair<const char*, QStringList> mappings[] = {
        {"Abstracts", {"strsitevalue", "strHistologyValue", "strLateralityValue", "strbehaviourvalue", "strdxdateValue",
                       "strDxFacilityValue", "lngAbsRefID"}},
        {"MedSums", {"lngMedRefID", "strsitevalue", "strHistologyValue", "strLateralityValue", "strbehaviourvalue",
                     "strdxdateValue", "strSiteCode"}},
        {"ReportingHospitals", {"lngMedRefID", "strDxFacilityValue"}},
    };
    for (const auto& [source, columns] : mappings) {
        QSqlQuery q = conn().exec("SELECT f.strDestinationFieldName FROM tblDataMappingFields f INNER JOIN tblDataMappingTables t "
                                  "ON f.lngTableMappingID = t.lngTableMappingID WHERE t.strSourceTable = ?",
                                  {QString(source)});
        QStringList mapped;
        while (q.next())
            mapped << q.value(0).toString();
        for (const QString& c : columns)
            EXPECT_TRUE(mapped.contains(c)) << source << " " << c.toStdString();
    }
    // The general rules are those named up to C000100; the colon rule that needs custom logic is off.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblLinkageRules WHERE fActive = 0").toInt(), 1);
}

// The server ends the linkage-rules session somewhere in a run: the run raises the lost connection
// itself, shown nowhere (whoever ends the caller's work names it once), and keeps nothing of its
// audit; the next run opens a new session and links as before.
TEST_P(LinkageRunDb, ASessionLostInARunIsRaisedUnshownAndKeepsNoAudit)
{
    if (DbTest::engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    addRecord(abstract, 1, 0, "C504", "8500", "1", "3", "20200115", "0000000201");
    addRecord(tumours, 0, 21, "C508", "8522", "1", "3", "20100301", "");
    addRecord(facilities, 2, 21, "C508", "8522", "1", "3", "20100301", "0000000101");
    const auto linked = [&] {
        const LinkageOutcome o = run();
        return o.disposition + " " + o.ruleName + " " + QString::number(o.medRefId);
    };
    ASSERT_EQ(linked(), "Consolidate S050020: 21");
    const struct {
        const char* where;
        std::function<void()> trap;
        std::function<void()> lift;
    } places[] = {
        {"the set-up",
         [&] {
             engine.TerminateLinkage();
             db::testkit::endSessionOnFirstReadOf(conn(), "tblSites");
         },
         {}},
        {"the copy into the audit", [&] { db::testkit::endSessionOnInsertInto(conn(), "tblAuditTumors"); },
         [&] { conn().exec("DROP TRIGGER quendle_end_session ON tblAuditTumors"); }},
        {"the comparison", [&] { db::testkit::endSessionOnFirstReadOf(conn(), "tblSiteEquivalencies"); }, {}},
        {"the rules of the site",
         [&] { db::testkit::endSessionOnFirstReadOf(conn(), "tblLinkageRuleSiteMembers"); },
         {}},
        {"the site's group",
         [&] { db::testkit::endSessionOnFirstReadOf(conn(), "tblLinkageRulesSiteGroupMembers"); },
         {}},
        {"the audit's clean-up", [&] { db::testkit::endSessionOnWriteOf(conn(), "tblAuditTumors", "UPDATE"); },
         [&] { conn().exec("DROP TRIGGER quendle_end_session ON tblAuditTumors"); }},
    };
    for (const auto& place : places) {
        const int audited = conn().scalar("SELECT COUNT(*) FROM tblAuditAbstracts").toInt();
        place.trap();
        notifier.clear();
        const AppError e = testsupport::caughtAppError([&] { run(); });
        EXPECT_EQ(e.number(), errnum::ConnectionLost) << place.where;
        EXPECT_EQ(e.description(), db::connectionLostText()) << place.where;
        EXPECT_TRUE(notifier.shown().empty()) << place.where << ": " << notifier.texts()[0].toStdString();
        EXPECT_FALSE(conn().inTransaction()) << place.where;
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM tblAuditAbstracts").toInt(), audited) << place.where;
        if (place.lift)
            place.lift();
        EXPECT_EQ(linked(), "Consolidate S050020: 21") << place.where;
        EXPECT_TRUE(notifier.shown().empty()) << place.where << ": " << notifier.texts()[0].toStdString();
    }
}

QUENDLE_DB_TEST(LinkageRunDb);
