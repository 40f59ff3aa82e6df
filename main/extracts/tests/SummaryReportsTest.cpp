/*
 * Tests the figures and reports shown after an extract: percent texts, the year range, per-year
 * counts for the call for data and the NAACCR worksheet, and the report definitions bound from
 * them. Reports are laid out with a fixed clock and the C locale so their texts can be compared.
 * SummaryDb opens a second SQLite database for the work tables the reports fill, and its
 * SummaryContext records the wait labels and shown reports instead of displaying them. The last
 * tests run ExtractEngine with a summary hook, to see which extracts get a summary and that a
 * failing summary follows the written file.
 */
#include "main/extracts/ExtractEngine.h"
#include "main/extracts/ExtractParams.h"
#include "main/extracts/InterstateExchange.h"
#include "main/extracts/SummaryFigures.h"
#include "main/extracts/SummaryReports.h"
#include "main/extracts/tests/ExtractsTestKit.h"
#include "platform/error/AppError.h"
#include "platform/report/Paginator.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <optional>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::extracts;
using quendle::extracts::testing::layout;

namespace {

// A fixed moment, so date labels and pagination do not follow the clock.
const QDateTime kNow(QDate(2026, 3, 4), QTime(9, 0));

report::Document laidOut(const report::ReportDefinition& r)
{
    return report::paginate(r, kNow, QLocale::c());
}

// Two decimals, no zero before the point, halves rounded to the even hundredth: 1/8 is 12.5%
// exactly; 1/800 is .125 and goes down to .12, 3/800 is .375 and goes up to .38, and likewise
// 3.125 gives 3.12 and 9.375 gives 9.38. A zero denominator gives "(.00%)". The 3e9/4e9 case needs
// counts beyond 32 bits.
TEST(SummaryFigures, PercentTextsRoundHalvesToTheEvenHundredth)
{
    const struct {
        std::int64_t count, denominator;
        const char* text;
    } cases[] = {
        {1, 8, "(12.50%)"},    {1, 200, "(.50%)"},   {1, 300000, "(.00%)"}, {5, 5, "(100.00%)"},
        {1, 800, "(.12%)"},    {3, 800, "(.38%)"},   {1, 32, "(3.12%)"},    {3, 32, "(9.38%)"},
        {1, 3, "(33.33%)"},    {2, 3, "(66.67%)"},   {0, 7, "(.00%)"},      {0, 0, "(.00%)"},
        {1, 0, "(.00%)"},      {9, 10, "(90.00%)"},  {3000000000LL, 4000000000LL, "(75.00%)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentText(c.count, c.denominator), c.text) << c.count << "/" << c.denominator;
}

// The year is read from the first four characters and the list runs from the first year to the
// last, inclusive. A 9999 month and day is allowed, a range that runs backwards gives an empty
// list, and unreadable text throws AppError.
TEST(SummaryFigures, YearsRunOverTheRangeOrRefuseAnUnreadableDate)
{
    EXPECT_EQ(SummaryYears("20040101", "20049999"), std::vector<int>{2004});
    EXPECT_EQ(SummaryYears("19990101", "20011231"), (std::vector<int>{1999, 2000, 2001}));
    // Empty year boxes arrive as 0101 and 9999.
    const std::vector<int> all = SummaryYears("0101", "9999");
    // "0101" reads as year 101 and "9999" as 9999: 9999 - 101 + 1 = 9899 years.
    ASSERT_EQ(all.size(), 9899u);
    EXPECT_EQ(all.front(), 101);
    EXPECT_EQ(all.back(), 9999);
    EXPECT_TRUE(SummaryYears("20050101", "20049999").empty());
    for (const char* bad : {"***", "", "20x40101"})
        EXPECT_THROW(SummaryYears(bad, "20049999"), AppError) << bad;
}

TEST(SummaryFigures, PercentsOfAYearAndOfTheTotals)
{
    CallForDataFigures f;
    CallForDataYear a;
    a.year = 2003;
    a.malignant = 799;
    a.insituBladder = 1;
    a.unknown[kUnknownAge] = 1;
    a.unknown[kDCO] = 3;
    CallForDataYear b;
    b.year = 2004;
    f.years = {a, b};
    EXPECT_EQ(a.percent(kUnknownAge), "(.12%)");
    EXPECT_EQ(a.percent(kDCO), "(.38%)");
    // None unknown: the row keeps its first value; the footer shows the computed ".00".
    EXPECT_EQ(a.percent(kUnknownSex), "(0.00%)");
    EXPECT_EQ(b.percent(kUnknownAge), "(0.00%)");
    // incidenceTotal sums malignant and in situ bladder over all years: 799 + 1 + 0.
    EXPECT_EQ(f.incidenceTotal(), 800);
    EXPECT_EQ(f.unknownTotal(kDCO), 3);
    EXPECT_EQ(f.totalPercent(kUnknownSex), "(.00%)");
    // Without any incidence tumour the totals still have a percent.
    EXPECT_EQ(CallForDataFigures{{b}}.totalPercent(kUnknownAge), "(.00%)");
}

TEST(SummaryReports, ExchangeReportMarksTheKindOfRecords)
{
    // The values are, in order, file name, dates from and to, sending and receiving state, the
    // consolidated flag, record type and total records.
    for (const bool consolidated : {true, false}) {
        ExchangeReportValues v{"ORWA0304V10.DAT", "20030101", "20049999", "OR", "WA", consolidated,
                               consolidated ? "C" : "A", 42};
        report::ReportDefinition r = BindInterStateXchgReport(v);
        // Its rows print nothing, however many there are.
        report::DataTable rows(QStringList{"XCHGLOGID"});
        rows.addRow({1});
        rows.addRow({2});
        r.setDataSource(rows);
        const report::Document doc = laidOut(r);
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(doc.title, "Inter-State Data Exchange");
        const report::Page& p = doc.pages[0];
        EXPECT_EQ(p.textsOf("lblFileName"), QStringList{"ORWA0304V10.DAT"});
        EXPECT_EQ(p.textsOf("lblDxDateFrom"), QStringList{"2003/01/01"});
        // Dates print as YYYY/MM/DD, 99s included.
        EXPECT_EQ(p.textsOf("lblDxDateTo"), QStringList{"2004/99/99"});
        EXPECT_EQ(p.textsOf("lblStateSend"), QStringList{"OR"});
        EXPECT_EQ(p.textsOf("lblStateReceive"), QStringList{"WA"});
        EXPECT_EQ(p.textsOf("lblConsolidated"), QStringList{consolidated ? "X" : " "});
        EXPECT_EQ(p.textsOf("lblFacility"), QStringList{consolidated ? " " : "X"});
        EXPECT_EQ(p.textsOf("lblRecType"), QStringList{consolidated ? "C" : "A"});
        EXPECT_EQ(p.textsOf("lblTotalRecords"), QStringList{"42"});
        EXPECT_EQ(p.textsOf("lblDate"), QStringList{QLocale::c().toString(kNow.date(), QLocale::ShortFormat)});
        // No text belongs to a data row: every item sits at row -1.
        for (const report::TextItem& t : p.texts)
            EXPECT_EQ(t.row, -1) << t.control.toStdString();
    }
}

// ShowFacilitySummary gets the bare name besides the request's full path; the report shows the
// bare name, marks Facility and uses record type A.
TEST(SummaryReports, FacilityExtractShowsItsOwnValuesInTheExchangeReport)
{
    FacilityRequest r;
    r.fileName = "/registry/Extracts/WAOR05V10.DAT";
    r.fromDxDate = "20050101";
    r.toDxDate = "20051231";
    r.stateSend = "WA";
    r.stateReceive = "OR";
    std::optional<report::ReportDefinition> shown;
    SummaryContext c;
    c.show = [&](const report::ReportDefinition& d) { shown = d; };
    ShowFacilitySummary(c, r, "WAOR05V10.DAT", 7);
    ASSERT_TRUE(shown.has_value());
    const report::Document doc = laidOut(*shown);
    const struct {
        const char* control;
        const char* text;
    } expected[] = {
        {"lblFileName", "WAOR05V10.DAT"}, {"lblDxDateFrom", "2005/01/01"}, {"lblDxDateTo", "2005/12/31"},
        {"lblStateSend", "WA"},           {"lblStateReceive", "OR"},       {"lblConsolidated", " "},
        {"lblFacility", "X"},             {"lblRecType", "A"},             {"lblTotalRecords", "7"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(doc.textsOf(e.control), QStringList{e.text}) << e.control;
}

// One patient with one tumour, each item given or left Null.
struct Tumor {
    // Fields in order are the diagnosis date and the two behaviour codes; the rest default to a
    // complete, known item. nullptr is stored as Null.
    const char* dxDate;
    const char* b2;
    const char* b3;
    const char* site = "C341";
    const char* age = "060";
    const char* sex = "1";
    const char* race = "01";
    const char* county = "001";
    const char* source = "1";
    const char* state = "WA";
};

class SummaryDb : public extracts::testing::RegistryDb {
protected:
    void SetUp() override
    {
        RegistryDb::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The reports' work tables live in their own SQLite file in the temp folder.
        m_reports = db::Connection::connect("Driver=SQLite;Database=" + folder.filePath("reports.sqlite"),
                                            db::Connection::OpenOptions{true});
    }
    void TearDown() override
    {
        // The reports connection is dropped before the base fixture tears down.
        m_reports.reset();
        RegistryDb::TearDown();
    }
    db::Connection& reports() { return *m_reports; }

    // Only nullptr becomes Null; "" is stored as an empty string, so tests can set blank and Null
    // apart.
    static QVariant value(const char* v) { return v ? QVariant(QString::fromLatin1(v)) : QVariant(); }

    // Each call adds a new patient and medical summary under one fresh id. Histology, sequence and
    // FupUnusual are fixed, and the report source goes to MEDICALSUM_2.TypeRepSrc.
    void add(const Tumor& t)
    {
        const qint64 id = ++m_nextId;
        conn().execute("INSERT INTO PATIENTS (PatientID, LastName, SEX, RACE1) VALUES (?, 'Doe', ?, ?)",
                       {id, value(t.sex), value(t.race)});
        conn().execute("INSERT INTO PATIENTS_2 (PatientID) VALUES (?)", {id});
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, DxDate, DxState, DxCounty, BehaviorICDO2, "
                       "BehaviorICDO3, PSite, AgeDx, SeqNumCentr, FupUnusual, HistTypeICDO2, HistTypeICDO3) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '00', '0', '8140', '8140')",
                       {id, id, value(t.dxDate), value(t.state), value(t.county), value(t.b2), value(t.b3), value(t.site),
                        value(t.age)});
        conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID, TypeRepSrc) VALUES (?, ?)", {id, value(t.source)});
    }

    // A WA request over all counties. unknownDay and unknownMonth are set, so dates like 20000599
    // and 20019999 inside the range are selected.
    ExtractRequest request(int id, const QString& from, const QString& to)
    {
        ExtractRequest r;
        r.extractId = id;
        r.regType = "1";
        r.registryId = "0000005300";
        r.state = "WA";
        r.recordType = "C";
        r.dxDateFrom = from;
        r.dxDateTo = to;
        r.unknownDay = r.unknownMonth = true;
        r.counties = {"***"};
        r.countyNames = "(All Counties)";
        r.fileName = "WA0103V10";
        return r;
    }

    // Selects on the DxDate field alone.
    ExtractSelection selection(const ExtractRequest& r)
    {
        ExtractField dx;
        dx.fieldName = "DxDate";
        dx.tumorTable = 1;
        return BuildSelection({dx}, r);
    }

    SummaryContext context()
    {
        SummaryContext c;
        c.main = &conn();
        c.layout = &layout();
        c.reports = &reports();
        c.registryName = "Test Registry";
        c.naaccrVersion = "A";
        c.today = QDate(2026, 3, 4);
        c.wait = [this](const QString& label) { waits << label; };
        c.show = [this](const report::ReportDefinition& r) { shown = r; };
        return c;
    }

    // Returns each row as its column values joined with '|', in the SELECT's order.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = reports().exec(sql);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(u'|');
        }
        return out;
    }

    QTemporaryDir folder;
    QStringList waits;
    std::optional<report::ReportDefinition> shown;

private:
    std::shared_ptr<db::Connection> m_reports;
    qint64 m_nextId = 0;
};

TEST_P(SummaryDb, CallForDataCountsIncidenceAndUnknownItemsPerYear)
{
    // 2000 reads the ICD-O-2 behaviour, 2001 the ICD-O-3 behaviour.
    add({"20000101", "3", "2"});                          // malignant
    add({"20000599", "2", "3", "C670"});                  // in situ bladder
    add({"20010101", "3", "2", "C509"});                  // in situ breast: counted, not incidence
    add({"20010101", "2", "3", "C341", "999", "9", "99", "999", "7"}); // malignant, every item unknown
    add({"20011201", nullptr, "3", "C341", "", " ", nullptr, "001", "1"}); // blank or Null: unknown
    add({"20019999", "3", "2", "C679", "045"});           // in situ bladder, nothing unknown
    add({"20010101", "3", "1", "C341", "999", "9"});      // benign: its unknowns do not count
    add({"20010101", "3", "3", "C341", "999", "9", "99", "999", "7", "OR"}); // another state: not selected
    add({"20030101", "3", "3"});                          // outside the range

    // In 2001, five cases are counted (breast, both unknown-item malignants, bladder, benign),
    // with malignant 2 and bladder 1, so incidence is 3. The unknowns among those three are age
    // 999 and "", sex 9 and " ", race 99 and Null, county 999, and source 7, giving {2,2,2,1,1},
    // so 2/3 is 66.67%.
    const ExtractRequest r = request(kVoskCallForData, "20000101", "20029999");
    const CallForDataFigures f = CountCallForData(conn(), layout(), selection(r), r.dxDateFrom, r.dxDateTo);
    ASSERT_EQ(f.years.size(), 3u);
    struct Expected {
        int year;
        std::int64_t cases, malignant, bladder;
        std::array<std::int64_t, kCriticalItemCount> unknown;
        std::array<const char*, kCriticalItemCount> percents;
    } expected[] = {
        {2000, 2, 1, 1, {0, 0, 0, 0, 0}, {"(0.00%)", "(0.00%)", "(0.00%)", "(0.00%)", "(0.00%)"}},
        {2001, 5, 2, 1, {2, 2, 2, 1, 1}, {"(66.67%)", "(66.67%)", "(66.67%)", "(33.33%)", "(33.33%)"}},
        {2002, 0, 0, 0, {0, 0, 0, 0, 0}, {"(0.00%)", "(0.00%)", "(0.00%)", "(0.00%)", "(0.00%)"}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const CallForDataYear& y = f.years[i];
        const Expected& e = expected[i];
        EXPECT_EQ(y.year, e.year);
        EXPECT_EQ(y.cases, e.cases) << e.year;
        EXPECT_EQ(y.malignant, e.malignant) << e.year;
        EXPECT_EQ(y.insituBladder, e.bladder) << e.year;
        for (int k = 0; k < kCriticalItemCount; ++k) {
            EXPECT_EQ(y.unknown[std::size_t(k)], e.unknown[std::size_t(k)]) << e.year << " item " << k;
            EXPECT_EQ(y.percent(k), e.percents[std::size_t(k)]) << e.year << " item " << k;
        }
    }
    EXPECT_EQ(f.incidenceTotal(), 5);
    // Over both years incidence is 5: age 2/5 gives 40%, county 1/5 gives 20%.
    EXPECT_EQ(f.totalPercent(kUnknownAge), "(40.00%)");
    EXPECT_EQ(f.totalPercent(kUnknownCounty), "(20.00%)");

    // The work table holds one row per year, also when made afresh and when run again.
    FillCountOfCases(reports(), f);
    EXPECT_EQ(rows("SELECT Year, CaseCount, VoskIncidenceCount, UnknownAge, UnknownAgePercent, DCOPercent "
                   "FROM CountOfCases ORDER BY rowid"),
              (QStringList{"2000|2|2|0|(0.00%)|(0.00%)", "2001|5|3|2|(66.67%)|(33.33%)", "2002|0|0|0|(0.00%)|(0.00%)"}));
    const ExtractRequest one = request(kVoskCallForData, "20010101", "20019999");
    // A one-year run replaces the table's rows rather than adding to them.
    FillCountOfCases(reports(), CountCallForData(conn(), layout(), selection(one), one.dxDateFrom, one.dxDateTo));
    EXPECT_EQ(rows("SELECT Year, CaseCount FROM CountOfCases ORDER BY rowid"), QStringList{"2001|5"});
}

TEST_P(SummaryDb, CallForDataReportPrintsTheYearsTotalsAndHeader)
{
    // Three malignant 2001 tumours, one of unknown age. The 2003 bladder tumour has sex 9, so 1/1
    // gives 100%. The footer's age percent is 1/4 = 25%.
    add({"20010101", "3", "3", "C341", "999"});
    add({"20010101", "3", "3"});
    add({"20010101", "3", "3"});
    add({"20030101", "2", "2", "C670", "060", "9"});
    add({"20030101", "2", "2", "C530"}); // in situ cervix: not reportable to the call for data
    ExtractRequest r = request(kVoskCallForData, "20010101", "20039999");
    // Counted over the extract's own selection, reportability included.
    r.reportableWhere = ReportableCondition(ParamsKind::Vosk, conn().dialect());
    r.fileName = "/registry/Extracts/WA0103V10";
    // The passed count 4 is the footer's total; 2002 is listed with zeros.
    ShowExtractSummary(context(), r, selection(r), 4);
    ASSERT_TRUE(shown.has_value());
    // The wait label is set before the report and cleared with "" after it.
    EXPECT_EQ(waits, (QStringList{"Preparing report. Please wait ...", ""}));
    EXPECT_EQ(shown->orientation(), report::Orientation::Landscape);
    const report::Document doc = laidOut(*shown);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.title, "National Program Call For Data Extract");
    EXPECT_EQ(doc.textsOf("txtYear"), (QStringList{"2001", "2002", "2003"}));
    EXPECT_EQ(doc.textsOf("txtTotalCount"), (QStringList{"3", "0", "1"}));
    EXPECT_EQ(doc.textsOf("txtVoskIncidenceCount"), (QStringList{"3", "0", "1"}));
    EXPECT_EQ(doc.textsOf("txtUnknownAge"), (QStringList{"1", "0", "0"}));
    EXPECT_EQ(doc.textsOf("txtUnknownAgePercent"), (QStringList{"(33.33%)", "(0.00%)", "(0.00%)"}));
    EXPECT_EQ(doc.textsOf("txtUnknownSexPercent"), (QStringList{"(0.00%)", "(0.00%)", "(100.00%)"}));
    EXPECT_EQ(doc.textsOf("txtSumCountTotal"), QStringList{"4"});
    EXPECT_EQ(doc.textsOf("txtInsituBladderCountSum"), QStringList{"1"});
    EXPECT_EQ(doc.textsOf("sumAgeUnknownCount"), QStringList{"1"});
    EXPECT_EQ(doc.textsOf("sumAgeUnknown"), QStringList{"(25.00%)"});
    EXPECT_EQ(doc.textsOf("sumRaceUnknownCount"), QStringList{"0"});
    EXPECT_EQ(doc.textsOf("sumRaceUnknown"), QStringList{"(.00%)"});
    const struct {
        const char* control;
        const char* text;
    } header[] = {
        {"lblRegistryName", "Test Registry"}, {"lblDatePrepared", "03/04/2026"}, {"lblDateRange", "2001-2003"},
        {"lblStates", "WA"},                  {"lblCounties", "(All Counties)"}, {"lblNAACCRVersion", "A"},
        {"lblRECType", "C"},                  {"lblFileName", "WA0103V10"},     {"lblPage", "1"},
    };
    for (const auto& h : header)
        EXPECT_EQ(doc.textsOf(h.control), QStringList{h.text}) << h.control;
}

TEST_P(SummaryDb, CallForDataWithoutIncidenceStillShowsItsSummary)
{
    // An in situ breast case counts toward the total but is not incidence, so its unknown age is
    // not counted and the footer divides by zero: "(.00%)".
    add({"20010101", "2", "2", "C509", "999"});
    const ExtractRequest r = request(kVoskCallForData, "20010101", "20019999");
    ShowExtractSummary(context(), r, selection(r), 1);
    ASSERT_TRUE(shown.has_value());
    const report::Document doc = laidOut(*shown);
    EXPECT_EQ(doc.textsOf("txtTotalCount"), QStringList{"1"});
    EXPECT_EQ(doc.textsOf("sumAgeUnknownCount"), QStringList{"0"});
    EXPECT_EQ(doc.textsOf("sumAgeUnknown"), QStringList{"(.00%)"});
}

TEST_P(SummaryDb, NAACCRWorksheetCountsEachColumnOverTheSelection)
{
    add({"20000101", "3", "2"});                      // 2000 reads ICD-O-2: invasive
    add({"20010101", "3", "2", "C509"});              // 2001 reads ICD-O-3: in situ breast
    add({"20010101", "2", "2", "C670"});              // in situ bladder
    add({"20010101", "2", "2", "C180"});              // in situ elsewhere: total only
    add({"20010101", "3", "3", "C509", "060", "2", "01", "001", "7"}); // invasive DCO
    add({"20010101", "3", "3", "C509", "060", "2", "01", "001", "7", "OR"}); // not selected
    ExtractRequest r = request(kNAACCRCallForData, "20000101", "20029999");
    // 2001 counts 4 in total: in situ breast, in situ bladder, in situ C180 and the invasive DCO
    // tumour, which is also 2001's only invasive one.
    const std::vector<NAACCRYear> years = CountNAACCRCallForData(conn(), layout(), selection(r), r.dxDateFrom, r.dxDateTo);
    ASSERT_EQ(years.size(), 3u);
    const struct {
        int year;
        std::int64_t invasive, bladder, breast, total, dco;
    } expected[] = {{2000, 1, 0, 0, 1, 0}, {2001, 1, 1, 1, 4, 1}, {2002, 0, 0, 0, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(years[i].year, expected[i].year);
        EXPECT_EQ(years[i].invasive, expected[i].invasive) << expected[i].year;
        EXPECT_EQ(years[i].bladder, expected[i].bladder) << expected[i].year;
        EXPECT_EQ(years[i].breast, expected[i].breast) << expected[i].year;
        EXPECT_EQ(years[i].total, expected[i].total) << expected[i].year;
        EXPECT_EQ(years[i].dco, expected[i].dco) << expected[i].year;
    }

    ShowExtractSummary(context(), r, selection(r), 5);
    ASSERT_TRUE(shown.has_value());
    const report::Document doc = laidOut(*shown);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.textsOf("lblStates"), QStringList{"WA"});
    EXPECT_EQ(doc.textsOf("txtYear"), (QStringList{"2000", "2001", "2002"}));
    EXPECT_EQ(doc.textsOf("txtTotal"), (QStringList{"1", "4", "0"}));
    // fncTotal sums the year totals: 1 + 4 + 0.
    EXPECT_EQ(doc.textsOf("fncTotal"), QStringList{"5"});
    EXPECT_EQ(doc.textsOf("fncBreast"), QStringList{"1"});
    EXPECT_EQ(doc.textsOf("fncDCO"), QStringList{"1"});
    EXPECT_EQ(doc.textsOf("lblPages"), QStringList{"1"});
    // A second, shorter run leaves none of the earlier lines.
    r = request(kNAACCRCallForData, "20010101", "20019999");
    ShowExtractSummary(context(), r, selection(r), 4);
    EXPECT_EQ(laidOut(*shown).textsOf("txtYear"), QStringList{"2001"});
    // The work table is also refilled rather than appended to.
    EXPECT_EQ(rows("SELECT Year, TotalCases FROM NAACCRExtractReport"), QStringList{"2001|4"});
}

TEST_P(SummaryDb, ExtractEngineShowsTheSummaryOfItsExtract)
{
    for (int item : {10, 20, 390})
        conn().execute("INSERT INTO ExtractFields (ExtractId, Field) VALUES (?, ?)", {kNAACCRCallForData, item});
    for (int item : {10, 20, 390})
        conn().execute("INSERT INTO ExtractFields (ExtractId, Field) VALUES (?, ?)", {kInterstateExchange, item});
    conn().execute("INSERT INTO ExtractFields (ExtractId, Field) VALUES (?, ?)", {kTypeI, 390});
    add({"20010101", "3", "3"});
    add({"20020101", "3", "3"});
    ui::ScriptedPrompter prompter;
    const SummaryContext c = context();
    ExtractEngine::Hooks hooks;
    hooks.summaryReport = [&](const ExtractRequest& request, const ExtractSelection& s, std::int64_t count) {
        ShowExtractSummary(c, request, s, count);
    };

    prompter.answer(ui::Answer::OK);
    // The 2002 range selects one of the two tumours, so the worksheet total is 1.
    ExtractRequest r = request(kNAACCRCallForData, "20020101", "20029999");
    r.fileName = "WA0202V10.dat";
    r.reportableWhere = ReportableCondition(ParamsKind::NAACCR, conn().dialect());
    ASSERT_TRUE(ExtractEngine(prompter, conn(), layout(), folder.path(), hooks).ExtractCases(r));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->name(), "NAACCRExtract");
    EXPECT_EQ(laidOut(*shown).textsOf("txtTotal"), QStringList{"1"});

    shown.reset();
    prompter.clear();
    prompter.answer(ui::Answer::OK);
    r = request(kInterstateExchange, "20010101", "20029999");
    r.fileName = "ORWA0102V10.DAT";
    // The sending state arrives as code and name; the report keeps the code.
    r.sendingState = "OR\tOregon";
    ASSERT_TRUE(ExtractEngine(prompter, conn(), layout(), folder.path(), hooks).ExtractCases(r));
    ASSERT_TRUE(shown.has_value());
    const report::Document doc = laidOut(*shown);
    // The bare name the dialog built, never the path under the Extracts folder.
    EXPECT_EQ(doc.textsOf("lblFileName"), QStringList{"ORWA0102V10.DAT"});
    EXPECT_EQ(doc.textsOf("lblStateSend"), QStringList{"OR"});
    // Both years are in range: 2 records, consolidated, since the record type is C.
    EXPECT_EQ(doc.textsOf("lblTotalRecords"), QStringList{"2"});
    EXPECT_EQ(doc.textsOf("lblConsolidated"), QStringList{"X"});

    // The type I extract has no summary.
    shown.reset();
    prompter.clear();
    prompter.answer(ui::Answer::OK);
    r = request(kTypeI, "20010101", "20029999");
    r.fileName = folder.filePath("typei.txt");
    ASSERT_TRUE(ExtractEngine(prompter, conn(), layout(), folder.path(), hooks).ExtractCases(r));
    EXPECT_FALSE(shown.has_value());
}

TEST_P(SummaryDb, ASummaryFailureIsReportedAfterTheFileIsWritten)
{
    conn().execute("INSERT INTO ExtractFields (ExtractId, Field) VALUES (?, ?)", {kVoskCallForData, 390});
    add({"20010101", "3", "3"});
    ui::ScriptedPrompter prompter;
    SummaryContext c = context();
    // The reports database is closed, so building the summary fails.
    reports().close();
    ExtractEngine::Hooks hooks;
    hooks.summaryReport = [&](const ExtractRequest& request, const ExtractSelection& s, std::int64_t count) {
        ShowExtractSummary(c, request, s, count);
    };
    prompter.answer(ui::Answer::OK);
    ExtractRequest r = request(kVoskCallForData, "20010101", "20019999");
    // The run reports failure even though the file was written.
    EXPECT_FALSE(ExtractEngine(prompter, conn(), layout(), folder.path(), hooks).ExtractCases(r));
    ASSERT_GE(prompter.messages().size(), 3u);
    // messages[1] is the completion notice: the summary's error is shown only after it.
    EXPECT_TRUE(prompter.messages()[1].text().startsWith("Extraction complete!"));
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Errors occurred while extracting records."));
    EXPECT_FALSE(shown.has_value());
    EXPECT_TRUE(QFile::exists(r.fileName));
}

QUENDLE_DB_TEST(SummaryDb);

} // namespace

