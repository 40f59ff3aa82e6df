// Whole consolidation runs over case tables, the linkage-rules schema and the validation-code
// tables, on every test engine.
#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/consolidation/DirectiveParser.h"
#include "logic_engine/base/EngineError.h"
#include "logic_engine/interface/Fennick.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/DbTest.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QHash>
#include <QSqlQuery>

using namespace quendle;
using namespace quendle::fennick;
using dataobjects::NAACCRInfo;
using testsupport::readSource;

namespace {

// Sets up a small case in the case tables (one patient, two tumours, three abstracts), loads the
// linkage-rules and validation-code schemas into two extra databases, and hands both connections
// and a recording notifier to a ConsolidationEngine before each test. Each test adds its own rules
// with rule(), then runs consolidate() directly on the engine or consolidateThroughTheClass()
// through an IFennick. It checks the outcome strings, the chosen values, the values written into
// the record objects, the audit rows in the rules database and the message boxes the notifier
// caught. expectedGrids() and storedGrids() turn the in-memory field logs and the stored grid rows
// into the same tab-joined lines so that they can be compared. Hierarchies, scenario simulation
// and the delivered rules on SQLite are checked separately, and crlf is the line break the
// engine's messages and log cells use.
const QString crlf = QStringLiteral("\r\n");

// The audit's run rows belong to the linkage audit; a minimal table where that schema has none.
void ensureRunTable(db::Connection& c)
{
    // Creates the table only when it is absent, so a linkage schema that already defines it keeps
    // its own columns.
    if (!c.tableExists(QStringLiteral("tblAuditAbstracts")))
        c.createTable(QStringLiteral("tblAuditAbstracts"),
                      QStringLiteral("lngAID @IDENTITY@, lngAbsRefID BIGINT, strRuleName VARCHAR(50), "
                                     "strDisposition VARCHAR(50), lngMedRefID BIGINT, dtmDateStamp @TIMESTAMP@"));
}

// Each test gets fresh case tables, rules and validation databases, and its own engine and
// notifier, as fixture members.
class ConsolidationRunTest : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because conn(), sharedConn() and db() depend on it.
        DbTest::SetUp();
        // The layout must exist before the case tables and the factory, since both are built from
        // it.
        layout = std::make_shared<const NAACCRInfo>(dataobjects::testkit::smallLayout().build());
        dataobjects::createCaseTables(conn(), *layout);
        factory = std::make_unique<dataobjects::RecordObjectFactory>(sharedConn(), layout);

        rules = db::Connection::connect(db().extraDatabase(QStringLiteral("rules")));
        // linkage.sql also fills tblConsolidationRules with the delivered rules (the last test
        // counts more than 100), so the DELETEs below leave each test with only the rules and
        // hierarchies it inserts itself.
        rules->executeScript(rules->dialect().expandSchema(readSource(QStringLiteral("setup/schema/linkage.sql"))));
        ensureRunTable(*rules);
        rules->execute(QStringLiteral("DELETE FROM tblConsolidationRules"));
        rules->execute(QStringLiteral("DELETE FROM tblHierarchy"));
        catVals = db::Connection::connect(db().extraDatabase(QStringLiteral("catvals")));
        catVals->executeScript(catVals->dialect().expandSchema(readSource(QStringLiteral("data/validation/schema.sql"))));

        // The connections and the notifier are handed over before any run. makeCase comes last
        // because it needs the factory.
        engine.setLinkageRulesConnection(rules);
        engine.setCatValsConnection(catVals);
        engine.setNotifier(&notifier);
        makeCase();
    }

    // Patient 1 with tumours 11 and 12; abstracts 111 (incoming) and 112 of tumour 11, 113 of 12.
    void makeCase()
    {
        // Every record object here is switched with SetDisplayValues(false) before it is written,
        // as the later checks compare raw codes such as "2" and "C501".
        auto p = factory->GetPatient(-1);
        p->SetDisplayValues(false);
        p->AddNew(1);
        p->SetField("LastName", QString("Marsh"));
        p->SetField("SEX", QString("1"));
        p->Update();
        auto t = factory->GetTumors(-1, -1);
        t->SetDisplayValues(false);
        // Both tumours get the same diagnosis date and site, so abstracts of either tumour differ
        // from them only where their own rows below differ.
        for (int med : {11, 12}) {
            t->AddNew(med);
            t->SetField("PatientID", QString("1"));
            t->SetField("DxDate", QString("20010115"));
            t->SetField("PSite", QString("C500"));
            t->Update();
        }
        auto a = factory->GetAbstracts(-1, -1, -1);
        a->SetDisplayValues(false);
        struct Abs {
            int id, med;
            const char *sex, *dx, *site, *hosp;
        };
        // The rows are built to give each rule something to do. All three abstracts give SEX "2"
        // against the patient's "1". Abstract 112's DxDate 20010215 disagrees with 111's 20010115,
        // which forces manual review. The sites C501 and C340 differ from the tumours' C500. The
        // hospitals H1 and h1 differ only in letter case, and " Marsh " carries blanks that must
        // be trimmed to match the patient's "Marsh".
        for (const Abs& x : {Abs{111, 11, "2", "20010115", "C501", "H1"}, Abs{112, 11, "2", "20010215", "C501", "h1"},
                             Abs{113, 12, "2", "20020101", "C340", "H2"}}) {
            a->AddNew(x.id);
            a->SetField("PatientID", QString("1"));
            a->SetField("MedRefID", QString::number(x.med));
            a->SetField("LastName", QString(" Marsh "));
            a->SetField("SEX", QString(x.sex));
            a->SetField("DxDate", QString(x.dx));
            a->SetField("PSite", QString(x.site));
            a->SetField("RepHosp", QString(x.hosp));
            a->Update();
        }
    }

    // Abstract incoming consolidated through the engine's class into patient 1's tumour med, the
    // linkage's disposition given, the patient's other abstracts as its history.
    void consolidateThroughTheClass(IFennick& fennick, const QString& linkageDisposition, std::int64_t incoming,
                                    std::int64_t med, std::int64_t& logId)
    {
        // The objects are fetched again for this call, so they reflect whatever the case tables
        // hold right now.
        auto p = factory->GetPatient(1);
        auto t = factory->GetTumors(-1, 1);
        auto abstracts = factory->GetAbstracts(-1, 1, -1);
        // The history holds the patient's abstracts other than 111, without a set order.
        db::Recordset history = db::Recordset::open(
            conn(), QStringLiteral("SELECT AbsRefID, MedRefID FROM ABSTRACTS WHERE PatientID = 1 AND AbsRefID <> 111"),
            {}, db::CursorKind::Static);
        // tumor goes in holding the linkage disposition and comes back as the tumour outcome.
        // patient starts empty and receives the patient outcome.
        QString tumor = linkageDisposition, patient;
        // Clearing first means notifier.shown() afterwards holds only this call's boxes.
        notifier.clear();
        fennick.Consolidate(incoming, *p, *t, *abstracts, history, *layout, tumor, patient, logId, med);
    }
    // Inserts one consolidation rule. active 0 stores a rule that the run must ignore.
    void rule(const QString& field, const QString& directives, int active = 1)
    {
        // The static counter is shared by every test in the process, so SortOrder keeps rising
        // across tests. Only the relative order of one test's rules matters.
        static int order = 0;
        rules->execute(QStringLiteral("INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, "
                                      "SortOrder) VALUES (?, ?, ?, ?)"),
                       {field, directives, active, ++order});
    }

    // Holds one run's outputs together with the record objects it wrote into.
    struct Run {
        QString tumor, patient;
        // -5 is never a run ID, so a logId still at -5 shows that the run handed back no audit
        // row.
        std::int32_t logId = -5;
        std::unique_ptr<dataobjects::Patient> p;
        std::unique_ptr<dataobjects::Tumor> t;
    };

    // Runs abstract incoming against tumour linkedMed. By default these are abstract 111 and
    // tumour 11.
    Run consolidate(const QString& linkage, std::int32_t linkedMed = 11, std::int32_t incoming = 111)
    {
        Run r;
        r.p = factory->GetPatient(1);
        r.t = factory->GetTumors(-1, 1);
        auto abstracts = factory->GetAbstracts(-1, 1, -1);
        // The history is patient 1's abstracts except 111, in ID order: 112 and then 113 for the
        // case makeCase builds.
        db::Recordset history = db::Recordset::open(
            conn(), QStringLiteral("SELECT AbsRefID, MedRefID FROM ABSTRACTS WHERE PatientID = ? AND AbsRefID <> ? "
                                   "ORDER BY AbsRefID"),
            {1, 111}, db::CursorKind::Static);
        // As in consolidateThroughTheClass, r.tumor carries the linkage disposition in and the
        // tumour outcome out. The failure tests rely on it being left as passed.
        r.tumor = linkage;
        engine.Consolidate(incoming, *r.p, *r.t, *abstracts, history, *layout, r.tumor, r.patient, r.logId, linkedMed);
        return r;
    }

    // Each logged field's lines as the audit stores them: cells joined by tabs, a tab inside a
    // cell written as a space.
    QHash<QString, QStringList> expectedGrids()
    {
        QHash<QString, QStringList> expected;
        // The loop runs three past the layout's field count, so the engine's fields beyond the
        // layout's own are covered too. Fields without a log are left out.
        for (int i = 1; i <= layout->FieldCount() + 3; ++i) {
            const auto& log = engine.Field(i).fieldLog;
            if (!log)
                continue;
            QStringList lines;
            for (int row = 0; row < log->rowCount(); ++row) {
                QStringList cells;
                for (int col = 0; col < log->columnCount(); ++col)
                    cells << vb::textOf(log->at(row, col)).replace(QLatin1Char('\t'), QLatin1Char(' '));
                lines << cells.join(QLatin1Char('\t'));
            }
            // Lines are keyed by FieldTitle, which storedGrids compares with the stored
            // strFieldName.
            expected.insert(engine.FieldTitle(i), lines);
        }
        return expected;
    }

    // Each field's stored lines, numbered from 0 in log order, all under the run's ID.
    QHash<QString, QStringList> storedGrids(std::int32_t logId)
    {
        QHash<QString, QStringList> stored;
        // The query orders by field name and then by row, so each field's lines arrive in log
        // order.
        QSqlQuery q = rules->exec(QStringLiteral("SELECT f.strFieldName, g.intRow, g.strColumnData, g.lngAID "
                                                 "FROM tblAuditConsolidationFields f JOIN tblAuditConsolidationGrid g "
                                                 "ON g.lngAuditConsolidationFieldID = f.lngAuditConsolidationFieldID "
                                                 "WHERE f.lngAID = ? ORDER BY f.strFieldName, g.intRow"),
                                  {logId});
        while (q.next()) {
            QStringList& lines = stored[q.value(0).toString()];
            // Each stored intRow must equal the number of lines already collected for that field.
            // Rows therefore have to start at 0 with no gaps or repeats.
            EXPECT_EQ(q.value(1).toInt(), lines.size()) << q.value(0).toString().toStdString();
            EXPECT_EQ(q.value(3).toLongLong(), logId);
            lines << q.value(2).toString();
        }
        return stored;
    }

    // Layout field indices start at 1. The delivered-rules test treats anything not above 0 as a
    // name not found.
    int f(const QString& name) const { return layout->IndexOfName(name); }
    QString fieldLine(const QString& name)
    {
        const auto& g = engine.Field(f(name)).fieldLog;
        // Row 0 of a field log holds the outcome comment in its comment column. A field that was
        // never logged gives an empty string.
        return g ? vb::textOf(g->at(0, g->commentColumn)) : QString();
    }
    // Counts are taken in the rules database, where the audit tables live.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return rules->scalar(sql, params).toLongLong(); }

    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
    std::shared_ptr<db::Connection> rules;
    std::shared_ptr<db::Connection> catVals;
    // directives is declared before engine, so it is built before the engine takes it by reference
    // and is destroyed after it.
    DirectiveTable directives;
    ConsolidationEngine engine{directives};
    // Records the boxes a run would show, so tests can read their text and title.
    RecordingNotifier notifier;
};

TEST_P(ConsolidationRunTest, OutcomesAuditAndRecordObjects)
{
    // Five active rules on patient, tumour and abstract-only fields, plus one inactive rule whose
    // field must stay unlogged.
    rule("LastName", "KnownOverUnknown");
    rule("SEX", "KnownOverUnknown");
    rule("DxDate", "KnownOverUnknown");
    rule("PSite", "KnownOverUnknown");
    rule("RepHosp", "KnownOverUnknown");
    rule("FirstName", "KnownOverUnknown", 0);
    Run r = consolidate(QStringLiteral("Consolidate"));
    ASSERT_TRUE(notifier.shown().empty()) << notifier.texts().front().toStdString();

    // Only DxDate cannot be settled, and that alone turns the tumour outcome into manual review
    // while the patient outcome still updates.
    EXPECT_EQ(r.tumor, "2=Manual Review");
    EXPECT_EQ(r.patient, "0=Update Database");
    // Engine rows 2, 3 and 4 are abstracts 111, 112 and 113. The tumour rows are the two abstracts
    // of tumour 11, and the patient rows are all three.
    EXPECT_EQ(engine.TumorRows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(engine.PatientRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(fieldLine("LastName"), "All values were the same.");
    EXPECT_EQ(engine.Chosen(f("LastName")), Variant("Marsh")); // trimmed in the grid
    EXPECT_EQ(fieldLine("DxDate"), "Manual review because directives unable to consolidate.");
    // Row 2 of a field log is the existing-value row. Its first cell names whether the values came
    // from the tumour (M= its MedRefID) or from the patient (P= its ID).
    EXPECT_EQ(vb::textOf(engine.Field(f("DxDate")).fieldLog->at(2, 0)), "Existing" + crlf + "M=11");
    EXPECT_EQ(vb::textOf(engine.Field(f("SEX")).fieldLog->at(2, 0)), "Existing" + crlf + "P=1");
    // RepHosp is only an abstract field, so its rule logs error 611 in place of a consolidation.
    // It is still one of the logged fields counted in the audit below.
    EXPECT_EQ(fieldLine("RepHosp"), crlf + "Error. Source: ConsolidateRules.RunRules" + crlf + "RunRules" + crlf
                                        + "Field RepHosp has a directive but is not a Patient or Tumor field.  Skipping.(611)");
    EXPECT_FALSE(engine.Field(f("FirstName")).fieldLog.has_value());

    // Fields to update are set in memory even though the tumour outcome is manual review.
    r.p->SetDisplayValues(false);
    r.t->SetDisplayValues(false);
    EXPECT_EQ(r.p->Fields("SEX"), std::optional<QString>("2"));
    EXPECT_EQ(r.t->Fields("PSite"), std::optional<QString>("C501"));
    EXPECT_EQ(r.t->Fields("DxDate"), std::optional<QString>("20010115"));
    EXPECT_EQ(r.t->Fields("MedRefID"), std::optional<QString>("11"));

    // The audit: one run row, a field row per logged field, a grid row per log row.
    ASSERT_GT(r.logId, 0);
    // The run row names the incoming abstract and the linked tumour, and it has no disposition.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblAuditAbstracts WHERE lngAID = ? AND strRuleName = 'ConsolAudit' "
                    "AND lngAbsRefID = 111 AND lngMedRefID = 11 AND strDisposition IS NULL",
                    {r.logId}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblAuditConsolidationFields WHERE lngAID = ?", {r.logId}), 5);
    // Five fields are logged (LastName, SEX, DxDate, PSite and RepHosp, but not the inactive
    // FirstName). Each field's log has six rows: comment, header, existing value, and the three
    // abstracts. That gives 5 × 6 = 30 grid rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblAuditConsolidationGrid WHERE lngAID = ?", {r.logId}), 5 * 6);
    QSqlQuery q = rules->exec(QStringLiteral("SELECT strDisposition, strDirectives, strConsolidatedValue, strExistingValue, "
                                             "strIncomingValue, lngAuditConsolidationFieldID FROM tblAuditConsolidationFields "
                                             "WHERE lngAID = ? AND strFieldName = 'DxDate'"),
                              {r.logId});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2");
    EXPECT_EQ(q.value(1).toString(), "KnownOverUnknown");
    EXPECT_EQ(q.value(2).toString(), "20010115");
    EXPECT_EQ(q.value(4).toString(), "20010115");
    QSqlQuery g = rules->exec(QStringLiteral("SELECT intRow, strColumnData FROM tblAuditConsolidationGrid "
                                             "WHERE lngAuditConsolidationFieldID = ? ORDER BY intRow"),
                              {q.value(5)});
    QStringList lines;
    while (g.next())
        lines << g.value(1).toString();
    // Every stored line has five cells, so exactly four tabs, matching the header's five columns.
    ASSERT_EQ(lines.size(), 6);
    for (const QString& line : lines)
        EXPECT_EQ(line.count(QLatin1Char('\t')), 4);
    EXPECT_EQ(lines[1], "Abstract\tChosen\tDxDate\tComment\tClick for Help");
    EXPECT_EQ(lines[0], "\t\t\tManual review because directives unable to consolidate.\t3");
    // The log row for abstract 112 is row 4 (engine row 3 plus the comment row), and its first
    // cell spans two lines.
    EXPECT_EQ(lines[4], "1" + crlf + "112\t\t20010215\t\t");
}

// Every field of the layout has a rule, so the audit spans several groups of fields: each
// field's grid rows hold its own log, row by row, whichever group wrote them.
TEST_P(ConsolidationRunTest, AuditOfManyFieldsKeepsEachGridWithItsField)
{
    // Every layout field gets a rule, so that the audit is written in more than one group of
    // fields.
    for (int i = 1; i <= layout->FieldCount(); ++i)
        rule(layout->FieldName(i), "KnownOverUnknown");
    Run r = consolidate(QStringLiteral("Consolidate"));
    ASSERT_GT(r.logId, 0);

    const QHash<QString, QStringList> expected = expectedGrids();
    ASSERT_GT(expected.size(), 16); // more than one group

    // A field written in a later group must still have its rows numbered from 0 and stored under
    // this run's ID.
    EXPECT_EQ(storedGrids(r.logId), expected);

    // A second run on the same engine (its statements and log storage kept from the first)
    // writes its own rows, the same as the first run's.
    Run again = consolidate(QStringLiteral("Consolidate"));
    ASSERT_GT(again.logId, r.logId);
    EXPECT_EQ(storedGrids(again.logId), expected);

    // The connection closed between runs: the run opens it again and prepares its statements anew.
    rules->close();
    Run reopened = consolidate(QStringLiteral("Consolidate"));
    // The reopened run must show nothing, so the engine recovers from the closed connection rather
    // than reporting it.
    ASSERT_TRUE(notifier.shown().empty()) << notifier.texts().front().toStdString();
    ASSERT_GT(reopened.logId, again.logId);
    EXPECT_EQ(storedGrids(reopened.logId), expected);
}

// A line keeps every character of its cells: quotes, backslashes, line breaks, control and
// non-Latin characters; only a tab inside a cell becomes a space.
TEST_P(ConsolidationRunTest, AuditLinesKeepEveryCharacter)
{
    // The value mixes a double quote, backslash, tab, single quote, CR LF, a control character, a
    // CJK character, a trailing blank and a character outside the Basic Multilingual Plane, stored
    // as a surrogate pair.
    const QString odd = QStringLiteral("Mc\"K\u00e9\\y\tO'B\r\n\u0001\u6771 ") + QString::fromUtf16(u"\U0001F600");
    {
        // Only abstract 112 gets the value, so LastName's log holds it in one abstract row among
        // ordinary ones.
        auto a = factory->GetAbstracts(112, -1, -1);
        a->SetDisplayValues(false);
        a->SetField("LastName", odd);
        a->Update();
    }
    rule("LastName", "KnownOverUnknown");
    rule("PSite", "KnownOverUnknown");
    Run r = consolidate(QStringLiteral("Consolidate"));
    ASSERT_TRUE(notifier.shown().empty()) << notifier.texts().front().toStdString();
    ASSERT_GT(r.logId, 0);
    const QHash<QString, QStringList> expected = expectedGrids();
    // The check only proves that expectedGrids really carries the odd value, so that the
    // comparison below tests it rather than two empty grids.
    ASSERT_TRUE(expected.value(QStringLiteral("LastName"))
                    .join(QString())
                    .contains(QString(odd).replace(QLatin1Char('\t'), QLatin1Char(' ')).trimmed()));
    EXPECT_EQ(storedGrids(r.logId), expected);
}

TEST_P(ConsolidationRunTest, NewLinkageSkipsTumourFields)
{
    // One patient rule and one tumour rule, to show that a new-tumour linkage treats only the
    // tumour field as skipped.
    rule("SEX", "KnownOverUnknown");
    rule("PSite", "KnownOverUnknown");
    Run r = consolidate(QStringLiteral("new"));
    ASSERT_TRUE(notifier.shown().empty());
    EXPECT_EQ(r.tumor, "1=Do Not Update Database");
    EXPECT_EQ(r.patient, "0=Update Database");
    // Under a new-tumour linkage the tumour field fails with the same 611 message that an
    // abstract-only field gets.
    EXPECT_TRUE(fieldLine("PSite").endsWith("Field PSite has a directive but is not a Patient or Tumor field.  Skipping.(611)"));
    EXPECT_EQ(engine.Field(f("PSite")).disposition, Variant(2));
    // No existing tumour is linked, so the tumour object keeps its C500 site.
    EXPECT_EQ(engine.linkedTumorMedRefId(), 0);
    r.t->SetDisplayValues(false);
    EXPECT_EQ(r.t->Fields("PSite"), std::optional<QString>("C500"));
    // The skipped field is still audited.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblAuditConsolidationFields WHERE lngAID = ? AND strFieldName = 'PSite' "
                    "AND strDisposition = '2'",
                    {r.logId}),
              1);
}

TEST_P(ConsolidationRunTest, FailuresAreShownAndLeaveTheOutputs)
{
    rule("SEX", "KnownOverUnknown");
    struct Case {
        QString linkage;
        std::int32_t med;
        QString text;
        QString title;
    };
    // Tumour 4711 does not exist (error 137). " New" with its leading blank is no known
    // disposition (error 2668), although "new" is accepted in the previous test.
    const Case cases[] = {
        {"Consolidate", 4711, "Consolidate" + crlf + "Expected to find tumor with MedRefID 4711(137)",
         "ConsolidateRules.Consolidate"},
        {" New", 11, "Consolidate" + crlf + "GetConsolidateActions" + crlf + "Unknown Linkage Disposition.(2668)",
         "GetConsolidateActions"},
    };
    for (const Case& c : cases) {
        notifier.clear();
        Run r = consolidate(c.linkage, c.med);
        ASSERT_EQ(notifier.shown().size(), 1u);
        EXPECT_EQ(notifier.shown()[0].text, c.text);
        EXPECT_EQ(notifier.shown()[0].title, c.title);
        // A failed run leaves every output as the caller passed it: the disposition unchanged, the
        // patient outcome empty and logId at -5.
        EXPECT_EQ(r.tumor, c.linkage);
        EXPECT_TRUE(r.patient.isEmpty());
        EXPECT_EQ(r.logId, -5);
    }
    // An incoming abstract that is not the patient's: its own box, then the run's.
    notifier.clear();
    // The history still leaves out only abstract 111, but abstract 999 is not among the patient's
    // abstracts at all.
    Run missing = consolidate(QStringLiteral("Consolidate"), 11, 999);
    ASSERT_EQ(notifier.shown().size(), 2u);
    EXPECT_EQ(notifier.shown()[0].text, "Incoming Abstract, AbsRefID = 999 is not attached to the selected Patient.");
    EXPECT_EQ(notifier.shown()[0].title, "Fennick");
    EXPECT_TRUE(notifier.shown()[1].text.startsWith("Consolidate" + crlf + "Preprocess" + crlf + "Incoming Abstract"));
    EXPECT_EQ(missing.tumor, "Consolidate");

    // A patient object that refuses the chosen values: the audit is written, the values never
    // reach the case, and the run hands back nothing, as a run that did not happen.
    notifier.clear();
    // The mode is set back right after the call, because it only matters while consolidate()
    // fetches the record objects.
    factory->setOpenMode(dataobjects::OpenMode::ReadOnly);
    Run noValues = consolidate(QStringLiteral("Consolidate"));
    factory->setOpenMode(dataobjects::OpenMode::FetchCase);
    ASSERT_EQ(notifier.shown().size(), 1u);
    EXPECT_TRUE(notifier.shown()[0].text.startsWith("Consolidate" + crlf + "PostProcess" + crlf))
        << notifier.shown()[0].text.toStdString();
    EXPECT_EQ(noValues.tumor, "Consolidate");
    EXPECT_TRUE(noValues.patient.isEmpty());
    EXPECT_EQ(noValues.logId, -5);

    // The grid table missing: the audit fails, the run row stays, the record objects are
    // untouched and the outcomes and the log ID are as the caller passed them.
    notifier.clear();
    // Dropping the grid table makes writing the audit fail after the run row has been inserted.
    rules->execute(QStringLiteral("DROP TABLE tblAuditConsolidationGrid"));
    Run noAudit = consolidate(QStringLiteral("Consolidate"));
    ASSERT_EQ(notifier.shown().size(), 1u);
    EXPECT_TRUE(notifier.shown()[0].text.startsWith("Consolidate" + crlf + "PostProcess" + crlf));
    EXPECT_EQ(noAudit.tumor, "Consolidate");
    EXPECT_TRUE(noAudit.patient.isEmpty());
    EXPECT_EQ(noAudit.logId, -5);
    noAudit.p->SetDisplayValues(false);
    // SEX keeps the patient's "1" rather than the chosen "2", because the failure comes before any
    // value is written.
    EXPECT_EQ(noAudit.p->Fields("SEX"), std::optional<QString>("1"));

    notifier.clear();
    // Without a validation-code connection, the golden-reporter lookup in Preprocess fails with
    // 941 before any audit is written.
    engine.setCatValsConnection(nullptr);
    consolidate(QStringLiteral("Review"));
    ASSERT_EQ(notifier.shown().size(), 1u);
    EXPECT_EQ(notifier.shown()[0].text, "Consolidate" + crlf + "Preprocess" + crlf + "GetGoldenReporters" + crlf
                                            + "GetConnection" + crlf + "CatVals ADO Connection is nothing.(941)");
    // The rows of the run whose values were refused and of the failed audit's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblAuditAbstracts WHERE lngAbsRefID = 111"), 2);
}

TEST_P(ConsolidationRunTest, RunWithoutLogsWritesOnlyTheRunRow)
{
    // No rules are inserted, so nothing is logged and neither outcome updates the database.
    Run r = consolidate(QStringLiteral("Review"));
    ASSERT_TRUE(notifier.shown().empty());
    EXPECT_EQ(r.tumor, "1=Do Not Update Database");
    EXPECT_EQ(r.patient, "1=Do Not Update Database");
    ASSERT_GT(r.logId, 0);
    // The count covers the whole table, so it relies on the rules database holding no field rows
    // from elsewhere.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblAuditConsolidationFields"), 0);
    Run second = consolidate(QStringLiteral("Review"));
    // Each run writes its own run row, and a later run gets a larger ID.
    EXPECT_GT(second.logId, r.logId);
}

// Through the engine's class: a run that fails before its audit row keeps the caller's log ID;
// an ID wider than 32 bits raises the overflow error before anything runs.
TEST_P(ConsolidationRunTest, TheClassKeepsTheCallersLogIdAndRefusesWideIds)
{
    rule("SEX", "KnownOverUnknown");
    // linkageEngine() is shared by the process, so everything set on it here is cleared again at
    // the end of the test.
    LinkageEngine& linkage = linkageEngine();
    linkage.SetLinkageRulesConnection(rules);
    linkage.SetCatValsConnection(catVals);
    linkage.setNotifier(&notifier);
    auto fennick = createFennick();
    auto run = [&](const QString& linkageDisposition, std::int64_t incoming, std::int64_t med, std::int64_t& logId) {
        consolidateThroughTheClass(*fennick, linkageDisposition, incoming, med, logId);
    };
    // 5000000000 is wider than 32 bits. The audited case shows that such a log ID passed in is
    // accepted and replaced, so only incoming and med are range-checked.
    const std::int64_t callers = 5000000000;
    struct Case {
        const char* name;
        QString linkage;
        std::int64_t incoming, med;
        bool audited;
    };
    const Case cases[] = {
        {"unknown disposition", "Bogus", 111, 11, false},
        {"tumour not found", "Consolidate", 111, 4711, false},
        {"abstract not attached", "Consolidate", 999, 11, false},
        {"audited", "Consolidate", 111, 11, true},
    };
    for (const Case& c : cases) {
        std::int64_t logId = callers;
        run(c.linkage, c.incoming, c.med, logId);
        // A message box is shown exactly when the run fails, and only the audited case writes a
        // run ID back.
        EXPECT_EQ(notifier.shown().empty(), c.audited) << c.name;
        if (c.audited) {
            EXPECT_TRUE(logId > 0 && logId != callers) << c.name << " " << logId;
        } else {
            EXPECT_EQ(logId, callers) << c.name;
        }

        // Adding 3000000000 takes either ID past the 32-bit maximum of 2147483647, for example 111
        // + 3000000000 = 3000000111.
        for (const auto& [incoming, med] : {std::pair<std::int64_t, std::int64_t>{c.incoming + 3000000000, c.med},
                                            {c.incoming, c.med + 3000000000}}) {
            logId = callers;
            try {
                run(c.linkage, incoming, med, logId);
                ADD_FAILURE() << c.name << ": no overflow";
            } catch (const AppError& e) {
                // The overflow is thrown to the caller rather than shown: nothing reaches the
                // notifier, and logId stays at the caller's value.
                EXPECT_EQ(e.number(), 6) << c.name;
                EXPECT_EQ(e.description(), "Overflow") << c.name;
                EXPECT_EQ(e.source(), "Consolidate") << c.name;
            }
            EXPECT_TRUE(notifier.shown().empty()) << c.name;
            EXPECT_EQ(logId, callers) << c.name;
        }
    }
    // A run whose audit fails after its run row: the caller's log ID stays, as after any failure.
    {
        // With the grid table dropped, the run row is written but the audit fails after it.
        rules->execute(QStringLiteral("DROP TABLE tblAuditConsolidationGrid"));
        std::int64_t logId = callers;
        run(QStringLiteral("Consolidate"), 111, 11, logId);
        EXPECT_FALSE(notifier.shown().empty());
        EXPECT_EQ(logId, callers);
    }
    // The class's one consolidation engine takes the connections at every call: one more call
    // lets go of this test's.
    linkage.SetCatValsConnection(nullptr);
    linkage.SetLinkageRulesConnection(nullptr);
    std::int64_t logId = 0;
    // "Bogus" fails with an unknown disposition, but the call still passes the now-null
    // connections to the consolidation engine.
    run(QStringLiteral("Bogus"), 111, 11, logId);
    // The notifier is a fixture member, so the shared engine must not keep a pointer to it after
    // the test.
    linkage.setNotifier(nullptr);
}

// The engines of the process keep what the class hands them, the consolidation's own engine too,
// until they are told to give it back: the validation-code connection with Destroy, both with
// releaseConnections. The test's holders are the last ones again then, so that the connections
// close when the program lets go of them, not at the process's exit.
TEST_P(ConsolidationRunTest, TheClassGivesBackTheConnectionsItWasHanded)
{
    rule("SEX", "KnownOverUnknown");
    // The holder counts are taken before anything is handed over, so they are the baseline that
    // must come back at the end.
    const long rulesHolders = rules.use_count();
    const long catValsHolders = catVals.use_count();
    linkageEngine().setNotifier(&notifier);
    auto fennick = createFennick();
    fennick->setLinkageRulesConnection(rules);
    fennick->setCatValsConnection(catVals);
    std::int64_t logId = 0;
    consolidateThroughTheClass(*fennick, QStringLiteral("Consolidate"), 111, 11, logId);
    EXPECT_TRUE(notifier.shown().empty()) << notifier.shown()[0].text.toStdString();
    EXPECT_GT(logId, 0);
    // The linkage engine's and the consolidation's (the linkage-rules connection more than once).
    EXPECT_EQ(catVals.use_count(), catValsHolders + 2);
    const long rulesHeld = rules.use_count();
    EXPECT_GT(rulesHeld, rulesHolders);

    fennick->Destroy();
    EXPECT_EQ(catVals.use_count(), catValsHolders);
    // Destroy releases only the validation-code connection. The rules connection stays as held.
    EXPECT_EQ(rules.use_count(), rulesHeld);

    releaseConnections();
    EXPECT_EQ(rules.use_count(), rulesHolders);
    // After releaseConnections the class reports no linkage-rules connection at all.
    EXPECT_EQ(fennick->LinkageRulesConnection(), nullptr);
    linkageEngine().setNotifier(nullptr);
}

TEST_P(ConsolidationRunTest, ReporterAndFacilityTypeRanks)
{
    catVals->executeScript(QStringLiteral(
        "INSERT INTO SourceRanking VALUES (1, 'LastName', 'H1', 1);"
        "INSERT INTO SourceRanking VALUES (1, 'LastName', 'ZZ', 2);"
        "INSERT INTO SourceRanking VALUES (1, 'LastName', 'AZXCDT', 3);"
        "INSERT INTO SourceRanking VALUES (1, 'SEX', 'H9', 1);"
        "INSERT INTO SourceRanking VALUES (2, 'PSite', 'Hosp', 1);"
        "INSERT INTO SourceRanking VALUES (2, 'PSite', 'Clinic', 2);"
        "INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('H1', 'One', 'Hosp');"
        "INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('H2', 'Two', '');"
        "INSERT INTO HOSPCODES (value, label, FacilityType) VALUES ('O''Neil', 'Three', 'Clinic');"));
    consolidate(QStringLiteral("Consolidate"));
    ASSERT_TRUE(notifier.shown().empty());
    // LastName's golden reporters come from its SourceRanking rows in rank order, and ZZ is left
    // out. SEX's only ranked reporter, H9, appears in no lookup and gives none.
    EXPECT_EQ(engine.Field(f("LastName")).goldenReporters, Variant("H1,AZXCDT"));
    EXPECT_TRUE(engine.Field(f("SEX")).goldenReporters.isEmpty());
    // Facility type ranks come from PSite's SourceRanking rows in rank order.
    EXPECT_EQ(engine.Field(f("PSite")).facilityTypeRanks, Variant("Hosp,Clinic"));
    // Values are read in the engine's facility type column, one row per abstract: rows 2, 3 and 4
    // are abstracts 111, 112 and 113.
    const int column = engine.facilityTypeColumn();
    EXPECT_EQ(engine.Value(2, column), Variant("Hosp"));
    EXPECT_EQ(engine.Value(3, column), Variant("Hosp")); // h1 matches H1
    EXPECT_TRUE(engine.Value(4, column).isEmpty());       // H2 has no facility type
    // h1 is folded into H1, so the reporting hospitals list two codes for three abstracts.
    EXPECT_EQ(engine.ReportingHospitals(), (QStringList{"H1", "H2"}));

    // Hospitals with a quote, and abstracts without any hospital, are both plain values.
    conn().execute(QStringLiteral("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = 112"), {QStringLiteral("O'Neil")});
    consolidate(QStringLiteral("Consolidate"));
    ASSERT_TRUE(notifier.shown().empty());
    EXPECT_EQ(engine.Value(3, column), Variant("Clinic"));

    // A facility's code with other leading zeros in the abstract than in the hospital table is
    // the same facility; a facility type of blanks is none.
    catVals->executeScript(QStringLiteral("INSERT INTO HOSPCODES (value, label, FacilityType) VALUES "
                                          "('000000000000101', 'Four', 'Clinic');"
                                          "UPDATE HOSPCODES SET FacilityType = '  ' WHERE value = 'H1';"));
    conn().execute(QStringLiteral("UPDATE ABSTRACTS SET RepHosp = ? WHERE AbsRefID = 112"),
                   {QStringLiteral("0000000101")});
    consolidate(QStringLiteral("Consolidate"));
    ASSERT_TRUE(notifier.shown().empty());
    EXPECT_EQ(engine.Value(3, column), Variant("Clinic"));
    // After H1's facility type is set to two blanks, abstract 111's row gets no facility type at
    // all.
    EXPECT_TRUE(engine.Value(2, column).isEmpty());
    conn().execute(QStringLiteral("UPDATE ABSTRACTS SET RepHosp = NULL"));
    consolidate(QStringLiteral("Consolidate"));
    ASSERT_TRUE(notifier.shown().empty());
    // With no hospital on any abstract, H1 drops out of the golden reporters while AZXCDT remains.
    EXPECT_EQ(engine.Field(f("LastName")).goldenReporters, Variant("AZXCDT"));
}

TEST_P(ConsolidationRunTest, HierarchiesAreReadOnceAndSearchedExactly)
{
    // A BeginningCodeWins of -1 is read as true, and the range 5-7 expands to 5, 6 and 7.
    rules->execute(QStringLiteral("INSERT INTO tblHierarchy (FieldName, HierarchyString, BeginningCodeWins) VALUES (?, ?, ?)"),
                   {QStringLiteral("Grade"), QStringLiteral("1,2,5-7,9"), -1});
    rules->execute(QStringLiteral("INSERT INTO tblHierarchy (FieldName, HierarchyString, BeginningCodeWins) VALUES (?, ?, ?)"),
                   {QStringLiteral("Bad"), QStringLiteral("1-2-3"), 0});
    bool wins = false;
    const int at = engine.InitHierarchy(QStringLiteral("Grade"), &wins);
    EXPECT_TRUE(wins);
    EXPECT_EQ(engine.CurrentHierarchy(), (QStringList{"1", "2", "5", "6", "7", "9"}));
    EXPECT_EQ(engine.HierarchyAt(at).hierarchyString, "1,2,5-7,9");
    // The value is the zero-based position in the expanded list: 1→0, 2→1, 5→2, 6→3.
    EXPECT_EQ(engine.GetHierarchyValue(Variant("6")), 3);
    // The error starts out with number 0, so if nothing is thrown the number check below fails.
    EngineError e(0, {}, {});
    try {
        engine.GetHierarchyValue(Variant("8"));
    } catch (const EngineError& x) {
        e = x;
    }
    EXPECT_EQ(e.number(), engineErrorNumber(2050));
    EXPECT_EQ(e.description(), "GetHierarchyValue" + crlf + "value 8 not found in the hierarchy.");
    EXPECT_THROW(engine.GetHierarchyValue(Variant(6)), EngineError); // a number equals no code
    EXPECT_THROW(engine.GetHierarchyValue(Variant(" 6")), EngineError); // nothing is trimmed
    // SetCurrentHierarchy replaces the current list directly without reading the table.
    engine.SetCurrentHierarchy({"A", "B"});
    EXPECT_EQ(engine.GetHierarchyValue(Variant("B")), 1);
    EXPECT_THROW(engine.GetHierarchyValue(Variant("b")), EngineError); // letter case counts

    // The Grade row is deleted, so the next InitHierarchy can only succeed from what was read
    // before.
    rules->execute(QStringLiteral("DELETE FROM tblHierarchy WHERE FieldName = 'Grade'"));
    engine.SetCurrentHierarchy({});
    // The upper-case name finds the cached Grade entry, so the lookup of hierarchy names ignores
    // letter case.
    EXPECT_EQ(engine.InitHierarchy(QStringLiteral("GRADE")), at); // from the cache
    EXPECT_EQ(engine.CurrentHierarchy().size(), 6);

    for (const auto& [name, number, text] :
         {std::tuple{QStringLiteral("Nope"), 1941, "InitHierarchy" + crlf + "Nope not found in table Hierarchy."},
          std::tuple{QStringLiteral("Bad"), 2047,
                     "InitHierarchy" + crlf + "ExplodeHierarchyFromString" + crlf
                         + "Bad has invalid hierarchy element: 1-2-3"}}) {
        try {
            engine.InitHierarchy(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const EngineError& x) {
            EXPECT_EQ(x.number(), engineErrorNumber(number));
            EXPECT_EQ(x.description(), text);
        }
    }
    EXPECT_EQ(engine.CurrentHierarchy().size(), 6); // failed requests leave it
}

TEST_P(ConsolidationRunTest, SimulationOfOneField)
{
    rule("LastName", "KnownOverUnknown");
    // Scenario 1 simulates LastName. Its data rows follow in SortOrder, three for LastName and
    // four for SEX.
    rules->execute(QStringLiteral("INSERT INTO tblScenario (ScenarioID, FieldName) VALUES (1, 'LastName')"));
    int order = 0;
    for (const auto& [field, value] : {std::pair{"LastName", "a"}, std::pair{"LastName", "b"}, std::pair{"LastName", "c"},
                                       std::pair{"SEX", "1"}, std::pair{"SEX", "2"}, std::pair{"SEX", "2"},
                                       std::pair{"SEX", "2"}})
        rules->execute(QStringLiteral("INSERT INTO tblScenarioData (ScenarioID, FieldName, fieldvalue, SortOrder) "
                                      "VALUES (1, ?, ?, ?)"),
                       {QString(field), QString(value), ++order});
    SimulationResult r = engine.SimulateConsolidation(1, *layout);
    ASSERT_TRUE(notifier.shown().empty()) << notifier.texts().front().toStdString();
    EXPECT_EQ(r.directives, "KnownOverUnknown");
    // The three LastName values a, b and c all differ, so KnownOverUnknown cannot choose and the
    // simulation ends in manual review, with the existing value "a" as the result.
    EXPECT_EQ(r.dispositionText, "ManualReview");
    EXPECT_EQ(r.actualResult, "a");
    ASSERT_TRUE(r.log.has_value());
    // SEX's four values set R, the number of data rows, to 4. The log then has a comment row, a
    // header row, the existing row and three more.
    EXPECT_EQ(r.log->rowCount(), 6); // rows 0 to R + 1, R = 4
    EXPECT_EQ(engine.Value(kExistingRow, f("LastName")), Variant("a"));
    EXPECT_EQ(engine.Value(4, f("SEX")), Variant("2"));
    // Only the rows holding LastName data count as candidates: 1 to 3 and not 4.
    EXPECT_EQ(engine.CandidateRows(f("LastName")), (std::vector<int>{1, 2, 3}));

    struct Case {
        std::int32_t id;
        QString text;
    };
    for (const Case& c :
         {Case{99, "Source: SimulatePreprocess" + crlf + "SimulateConsolidation" + crlf + "SimulatePreprocess" + crlf
                       + "ScenarioID not found in tblScenario: 99(1001)"},
          Case{40000, "Source: Fennick1" + crlf + "SimulateConsolidation" + crlf + "SimulatePreprocess" + crlf}}) {
        notifier.clear();
        r = engine.SimulateConsolidation(c.id, *layout);
        ASSERT_GE(notifier.shown().size(), 1u);
        EXPECT_TRUE(notifier.shown()[0].text.startsWith(c.text)) << notifier.shown()[0].text.toStdString();
        EXPECT_EQ(notifier.shown()[0].title, "FennickHelp");
        // A failed simulation returns no disposition text, and its boxes carry the FennickHelp
        // title.
        EXPECT_TRUE(r.dispositionText.isEmpty());
    }
}

// Instantiates the parameterised tests of the fixture, so each one runs on every test database
// engine.
QUENDLE_DB_TEST(ConsolidationRunTest);

// The delivered rules name fields of the delivered layout that consolidation works on, with
// directives of the keyword table.
TEST(DeliveredRules, NameConsolidatedFieldsAndKnownDirectives)
{
    const auto info = testsupport::deliveredLayout();
    // The delivered rules are read from a plain SQLite database with the linkage schema loaded and
    // nothing deleted.
    db::testkit::TestDatabase database(db::Engine::SQLite);
    auto c = database.connect();
    c->executeScript(c->dialect().expandSchema(readSource(QStringLiteral("setup/schema/linkage.sql"))));
    QSqlQuery q = c->exec(QStringLiteral("SELECT AbstractFieldName, DirectivesString FROM tblConsolidationRules"));
    DirectiveTable table;
    int rows = 0;
    while (q.next()) {
        ++rows;
        // The field of each delivered rule must exist in the delivered layout. An index not above
        // 0 means the name is not found.
        const int f = info.IndexOfName(q.value(0).toString());
        ASSERT_GT(f, 0) << q.value(0).toString().toStdString();
        EXPECT_TRUE(info.IsPatientField(f) || info.IsTumorField(f));
        EXPECT_TRUE(info.IsAbstractField(f));
        // Each directive parsed from the rule's string must be a keyword that DirectiveTable::Find
        // knows.
        for (const Directive& d : ParseDirectiveString(q.value(1).toString()))
            EXPECT_NE(table.Find(d.name), nullptr) << d.name.toStdString();
    }
    // More than 100 rows proves the delivered rules were actually loaded, so the checks above were
    // not passed over an empty table.
    EXPECT_GT(rows, 100);
}

} // namespace
