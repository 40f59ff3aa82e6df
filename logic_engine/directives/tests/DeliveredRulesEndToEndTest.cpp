// A whole consolidation over the delivered layout and the delivered rule table: a patient with
// four abstracts whose values make every directive keyword of the standard table run at least
// once. Keywords that no delivered rule uses get rule rows of their own in the test database.
#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/base/EngineError.h"
#include "logic_engine/directives/Directives.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/DbTest.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QRegularExpression>

#include <map>

using namespace quendle;
using namespace quendle::fennick;
using dataobjects::NAACCRInfo;
using testsupport::readSource;

namespace {

const QString crlf = QStringLiteral("\r\n");

// Rows for keywords that no delivered rule string holds; each replaces the field's delivered row.
struct ExtraRule {
    const char* field;
    const char* directives;
};
const ExtraRule kExtraRules[] = {
    {"Laterality", "Hierarchy"},
    {"TumorMarker1", "Filler(9);MostFrequentCollection(,TumorMarker1)"},
    {"TumorMarker2", "ManualIfAmbiguous;MostRecent"},
    {"TumorMarker3", "MostRecentCollection(,TumorMarker3,LymphVascularInv)"},
    {"CSSSF1", "MostElements;MostRecent"},
    {"CSSSF2", "GoldenReporter(H2,H1);MostRecent"},
    {"CSSSF3", "FacilityType(Clinic);MostRecent"},
    {"CSSSF4", "UpdateIfMeetsCondition(\"999\",[\"CSSSF4\"=001-002]);MostRecent"},
    {"CSSSF5", "ManualIfMeetsCondition([\"CSSSF5\"=999]);MostRecent"},
    {"CSSSF6", "EliminateIfMeetsCondition([001][\"CSSSF6\"=003]);MostRecent"},
    {"EODTumorSize", "SelectIfMeetsCondition(002);MostRecent"},
    {"EODExtension", "EliminateByPresence([03][01]);MostRecent"},
    {"EODNodPos", "AnalyticEliminatesNonanalytic;MostRecent"},
    {"EODNodExam", "DoNotConsolidateIfAmbiguous"},
    {"RxDateSurgery", "EarliestDate"},
    {"EODOld2Digit", "MostEarlyCollection(Earliest,DxDate)"},
    {"EODOld4Digit", "Earliest(DxDate)"},
    {"RACE2", "NextMostFrequentCollection(,RACE2,RACE1)"},
};

// Values of one field: on the existing patient or tumour record, then on abstracts 1 (the
// incoming one) to 4.
struct FieldValues {
    const char* field;
    const char* existing;
    const char* abstracts[4];
};
const FieldValues kValues[] = {
    // Fields of delivered rules that reach their other keywords.
    {"RACE1", "01", {"01", "02", "02", "96"}},
    {"RaceCodSysCurrent", "7", {"7", "7", "7", "7"}},
    {"DxAddrNoStreet", "", {"1 MAIN ST", "2 OAK AVE", "1 MAIN ST", ""}},
    {"DxCounty", "", {"167", "167", "167", ""}},
    {"PSite", "", {"C501", "C500", "C501", "C500"}},
    {"DxCity", "", {"Springfield", "Shelbyville", "Springfield", ""}},
    {"DxState", "", {"IL", "IL", "IL", ""}},
    {"DxPostalCode", "", {"62701", "", "627019999", ""}},
    {"BIRTHDATE", "19500101", {"19500101", "19500199", "19501299", ""}},
    {"LastName", "MARSH", {"MARSH", "MARSH JR", "MARSH", "MARSHE"}},
    {"FirstName", "J", {"JOHN", "J", "JOHN", "JON"}},
    {"VITALSTATUS", "1", {"1", "0", "1", "1"}},
    {"DateLastContact", "20050101", {"20060101", "20070101", "20050601", "20040101"}},
    {"DCStateFileNum", "", {"123", "456", "", ""}},
    {"Grade", "1", {"2", "3", "2", "9"}},
    {"DxConf", "1", {"2", "1", "5", "9"}},
    {"DxDate", "20010115", {"20010115", "20010199", "20010299", "20010120"}},
    {"MARITAL", "1", {"2", "2", "1", "2"}},
    // Fields of the extra rules.
    {"Laterality", "", {"3", "2", "1", "2"}},
    {"TumorMarker1", "", {"1", "2", "2", "0"}},
    {"TumorMarker2", "", {"1", "2", "3", "1"}},
    {"TumorMarker3", "", {"1", "2", "3", "1"}},
    {"LymphVascularInv", "", {"0", "1", "0", "1"}},
    {"CSSSF1", "", {"001", "002", "003", "001"}},
    {"CSSSF2", "", {"001", "002", "003", "001"}},
    {"CSSSF3", "", {"001", "002", "003", "001"}},
    {"CSSSF4", "", {"001", "002", "003", "001"}},
    {"CSSSF5", "", {"001", "002", "003", "001"}},
    {"CSSSF6", "", {"001", "002", "003", "001"}},
    {"EODTumorSize", "", {"001", "002", "003", "001"}},
    {"EODExtension", "", {"01", "02", "03", "01"}},
    {"EODNodPos", "", {"01", "02", "03", "04"}},
    {"EODNodExam", "", {"01", "02", "03", "01"}},
    {"RxDateSurgery", "", {"20010301", "20010201", "20010401", "20010201"}},
    {"EODOld2Digit", "", {"01", "02", "03", "04"}},
    {"EODOld4Digit", "", {"0001", "0002", "0003", "0004"}},
    {"RACE2", "", {"01", "02", "03", "03"}},
    // Abstract-only fields the directives read.
    {"ClassCase", "", {"00", "30", "01", "40"}},
    {"RepHosp", "", {"H1", "H2", "H3", "H1"}},
};

class DeliveredRulesEndToEndTest : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        layout = std::make_shared<const NAACCRInfo>(testsupport::deliveredLayout());
        dataobjects::createCaseTables(conn(), *layout);
        factory = std::make_unique<dataobjects::RecordObjectFactory>(sharedConn(), layout);

        rules = db::Connection::connect(db().extraDatabase(QStringLiteral("rules")));
        rules->executeScript(rules->dialect().expandSchema(readSource(QStringLiteral("setup/schema/linkage.sql"))));
        if (!rules->tableExists(QStringLiteral("tblAuditAbstracts")))
            rules->createTable(QStringLiteral("tblAuditAbstracts"),
                               QStringLiteral("lngAID @IDENTITY@, lngAbsRefID BIGINT, strRuleName VARCHAR(50), "
                                              "strDisposition VARCHAR(50), lngMedRefID BIGINT, dtmDateStamp @TIMESTAMP@"));
        rules->execute(QStringLiteral("INSERT INTO tblHierarchy (FieldName, HierarchyString, BeginningCodeWins) "
                                      "VALUES (?, ?, ?)"),
                       {QStringLiteral("Laterality"), QStringLiteral("1,2,3,4,9"), -1});
        catVals = db::Connection::connect(db().extraDatabase(QStringLiteral("catvals")));
        catVals->executeScript(catVals->dialect().expandSchema(readSource(QStringLiteral("data/validation/schema.sql"))));
        catVals->executeScript(QStringLiteral(
            "INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('H1', 'One', 'Hosp');"
            "INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('H2', 'Two', 'Clinic');"
            "INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('H3', 'Three', '');"));

        // Every procedure of the standard table, counted on its way in.
        DirectiveTable standard;
        RegisterStandardDirectives(standard);
        for (const DirectiveTable::Keyword& k : standard.keywords()) {
            if (!k.proc)
                continue;
            counting.Register(k.keyword, [this, name = k.keyword, proc = k.proc](ConsolidationEngine& e, DirectiveCall& c) {
                ++calls[name];
                return proc(e, c);
            });
        }
        engine.setLinkageRulesConnection(rules);
        engine.setCatValsConnection(catVals);
        engine.setNotifier(&notifier);
    }

    void addExtraRules()
    {
        int order = 100000;
        for (const ExtraRule& r : kExtraRules) {
            rules->execute(QStringLiteral("UPDATE tblConsolidationRules SET active = 0 "
                                          "WHERE upper(AbstractFieldName) = upper(?)"),
                           {QString::fromLatin1(r.field)});
            rules->execute(QStringLiteral("INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, "
                                          "active, SortOrder) VALUES (?, ?, 1, ?)"),
                           {QString::fromLatin1(r.field), QString::fromLatin1(r.directives), ++order});
        }
    }

    // Patient 1 with tumour 1; abstracts 1 (incoming) to 4 of that tumour.
    void makeCase(const std::vector<FieldValues>& values)
    {
        conn().beginTrans();
        auto p = factory->GetPatient(-1);
        auto t = factory->GetTumors(-1, -1);
        auto a = factory->GetAbstracts(-1, -1, -1);
        p->SetDisplayValues(false);
        t->SetDisplayValues(false);
        a->SetDisplayValues(false);
        p->AddNew(1);
        t->AddNew(1);
        t->SetField("PatientID", QString("1"));
        for (const FieldValues& v : values) {
            const int i = layout->IndexOfName(QString::fromLatin1(v.field));
            ASSERT_GT(i, 0) << v.field;
            if (*v.existing == '\0')
                continue;
            if (layout->IsPatientField(i))
                p->SetField(v.field, QString::fromLatin1(v.existing));
            else if (layout->IsTumorField(i))
                t->SetField(v.field, QString::fromLatin1(v.existing));
        }
        p->Update();
        t->Update();
        for (int k = 0; k < 4; ++k) {
            a->AddNew(k + 1);
            a->SetField("PatientID", QString("1"));
            a->SetField("MedRefID", QString("1"));
            for (const FieldValues& v : values) {
                if (*v.abstracts[k] != '\0')
                    a->SetField(v.field, QString::fromLatin1(v.abstracts[k]));
            }
            a->Update();
        }
        conn().commitTrans();
    }

    struct Run {
        QString tumor, patient;
        std::int32_t logId = 0;
        std::unique_ptr<dataobjects::Patient> p;
        std::unique_ptr<dataobjects::Tumor> t;
    };

    Run consolidate()
    {
        Run r;
        r.p = factory->GetPatient(1);
        r.t = factory->GetTumors(-1, 1);
        auto abstracts = factory->GetAbstracts(-1, 1, -1);
        db::Recordset history = db::Recordset::open(
            conn(), QStringLiteral("SELECT AbsRefID, MedRefID FROM ABSTRACTS WHERE PatientID = ? AND AbsRefID <> ? "
                                   "ORDER BY AbsRefID"),
            {1, 1}, db::CursorKind::Static);
        r.tumor = QStringLiteral("Consolidate");
        engine.Consolidate(1, *r.p, *r.t, *abstracts, history, *layout, r.tumor, r.patient, r.logId, 1);
        return r;
    }

    int f(const QString& name) const { return layout->IndexOfName(name); }
    QString fieldLine(const QString& name)
    {
        const auto& g = engine.Field(f(name)).fieldLog;
        return g ? vb::textOf(g->at(0, g->commentColumn)) : QString();
    }
    Variant chosen(const QString& name) { return engine.Chosen(f(name)); }
    Variant disposition(const QString& name) { return engine.Field(f(name)).disposition; }

    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
    std::shared_ptr<db::Connection> rules;
    std::shared_ptr<db::Connection> catVals;
    DirectiveTable counting;
    std::map<QString, int> calls;
    ConsolidationEngine engine{counting};
    RecordingNotifier notifier;
};

TEST_P(DeliveredRulesEndToEndTest, EveryKeywordRunsOverTheDeliveredRules)
{
    addExtraRules();
    makeCase(std::vector<FieldValues>(std::begin(kValues), std::end(kValues)));
    Run r = consolidate();
    ASSERT_TRUE(notifier.shown().empty()) << notifier.texts().front().toStdString();
    ASSERT_GT(r.logId, 0);

    // Every procedure of the table was dispatched (KnownOverUnknown is the engine's own).
    for (const DirectiveTable::Keyword& k : counting.keywords()) {
        if (k.keyword == QLatin1String("KnownOverUnknown"))
            continue;
        EXPECT_GT(calls[k.keyword], 0) << "not dispatched: " << k.keyword.toStdString();
    }

    // No field met a keyword the table does not hold, and no field failed.
    for (int i = 1; i <= layout->FieldCount(); ++i) {
        const QString name = layout->FieldName(i);
        const QString line = fieldLine(name);
        EXPECT_FALSE(line.contains(QStringLiteral("Invalid Directive"))) << name.toStdString() << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Error. Source:"))) << name.toStdString() << line.toStdString();
    }

    // KnownOverUnknown, the engine's own: Grade 9 of abstract 4 (value-grid row 5) is struck.
    const auto& grade = engine.Field(f(QStringLiteral("Grade"))).fieldLog;
    ASSERT_TRUE(grade.has_value());
    EXPECT_TRUE(vb::textOf(grade->at(5 + 1, grade->commentColumn)).contains(QStringLiteral("Eliminated unknown value")));

    EXPECT_EQ(r.tumor, "2=Manual Review");
    EXPECT_EQ(r.patient, "2=Manual Review");
    EXPECT_EQ(chosen("DateLastContact"), Variant("20070101"));  // LatestDate
    EXPECT_EQ(chosen("Grade"), Variant("3"));                   // HighestCode over known codes
    EXPECT_EQ(chosen("DxConf"), Variant("1"));                  // LowestCode
    EXPECT_EQ(chosen("FirstName"), Variant("JOHN"));            // FullnameOverInitial, then MostFrequent
    EXPECT_EQ(chosen("RxDateSurgery"), Variant("20010201"));    // EarliestDate
    EXPECT_EQ(chosen("CSSSF4"), Variant("999"));                // UpdateIfMeetsCondition
    EXPECT_EQ(chosen("EODTumorSize"), Variant("002"));          // SelectIfMeetsCondition
    EXPECT_EQ(disposition("TumorMarker2"), Variant(2));         // ManualIfAmbiguous
    EXPECT_EQ(disposition("EODNodExam"), Variant(1));           // DoNotConsolidateIfAmbiguous
}

TEST_P(DeliveredRulesEndToEndTest, DirectiveFailureNamesTheProcedureOnce)
{
    rules->execute(QStringLiteral("UPDATE tblConsolidationRules SET active = 0 WHERE upper(AbstractFieldName) = 'RACE2'"));
    rules->execute(QStringLiteral("INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, "
                                  "SortOrder) VALUES ('RACE2', 'NextMostFrequentCollection()', 1, 100000)"));
    makeCase({{"RACE2", "", {"01", "02", "03", "03"}}});
    consolidate();
    ASSERT_TRUE(notifier.shown().empty()) << notifier.texts().front().toStdString();
    const QString line = fieldLine(QStringLiteral("RACE2"));
    EXPECT_EQ(line, crlf + "Error. Source: NextMostFrequentCollection" + crlf + "RunRules" + crlf + "RunFieldRules" + crlf
                        + "NextMostFrequentCollection" + crlf + "No field names supplied.("
                        + QString::number(0x576) + ")");
    EXPECT_EQ(line.count(crlf + "NextMostFrequentCollection" + crlf), 1);
    EXPECT_EQ(disposition(QStringLiteral("RACE2")), Variant(2));
}

QUENDLE_DB_TEST(DeliveredRulesEndToEndTest);

} // namespace
