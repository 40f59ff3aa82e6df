#include "platform/error/AppError.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ValueFormat.h"

#include "testsupport/ExpectAppError.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quendle;
using namespace quendle::report;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(9, 30));

// Letter paper, margins of one inch: the page body runs from 1440 to 15840 - 1440 - footer.
ReportDefinition makeListing(int rows)
{
    ReportDefinition r("rptTest");
    r.setTitle("Test Listing");
    Section& rh = r.addSection(SectionKind::ReportHeader, "Section4", 1000);
    rh.addLabel("lblRegistryName", {144, 144, 5000, 288}, "Label4").setFontSize(12).setBold().setAlignment(Alignment::Center);
    rh.addLabel("lblTitle", {144, 576, 5000, 288}, "Test Listing");
    Section& ph = r.addSection(SectionKind::PageHeader, "Section2", 400);
    ph.addLabel("Label1", {0, 0, 2000, 285}, "Name");
    ph.addLine("Line1", 0, 390, 9000, 390);
    Section& d = r.addSection(SectionKind::Detail, "Section1", 300);
    d.addTextBox("txtName", {0, 0, 2000, 285}, "Name");
    d.addTextBox("txtCount", {2000, 0, 1000, 285}, "Count").setAlignment(Alignment::Right);
    Section& pf = r.addSection(SectionKind::PageFooter, "Section3", 500);
    pf.addLabel("Label21", {144, 144, 585, 285}, "DATE:");
    pf.addLabel("Label20", {864, 144, 1440, 285}, "%d");
    pf.addLabel("Label23", {7000, 144, 435, 285}, "Page");
    pf.addLabel("Label22", {7440, 144, 285, 285}, "%p");
    pf.addLabel("Label24", {7730, 144, 285, 285}, "of");
    pf.addLabel("Label25", {8020, 144, 435, 285}, "%P");
    Section& rf = r.addSection(SectionKind::ReportFooter, "Section5", 600);
    rf.addLabel("Label19", {0, 0, 1152, 288}, "TOTAL").setBold();
    rf.addFunction("sumCount", {2000, 0, 1000, 285}, FunctionKind::Sum, "Count").setAlignment(Alignment::Right);

    DataTable data({"Name", "Count"});
    for (int i = 0; i < rows; ++i)
        data.addRow({QStringLiteral("Name %1").arg(i + 1), i + 1});
    r.setDataSource(std::move(data));
    return r;
}

int countBands(const Page& p, SectionKind kind)
{
    int n = 0;
    for (const Band& b : p.bands)
        n += b.kind == kind;
    return n;
}

} // namespace

TEST(Pagination, DetailRowsFlowOverPagesUnderRepeatedHeadersAndFooters)
{
    // Page 1: 1440 + 1000 + 400 = 2840 to 13900 takes 36 rows; later pages from 1840 take 40.
    const Document doc = paginate(makeListing(100), kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 3);
    const int expectedRows[] = {36, 40, 24};
    int nextRow = 0;
    for (int i = 0; i < 3; ++i) {
        const Page& p = doc.pages[static_cast<size_t>(i)];
        EXPECT_EQ(p.number, i + 1);
        EXPECT_EQ(countBands(p, SectionKind::Detail), expectedRows[i]) << "page " << i + 1;
        EXPECT_EQ(countBands(p, SectionKind::PageHeader), 1);
        EXPECT_EQ(countBands(p, SectionKind::PageFooter), 1);
        EXPECT_EQ(p.bands.back().kind, SectionKind::PageFooter);
        EXPECT_EQ(p.bands.back().top, 15840 - 1440 - 500);
        for (const Band& b : p.bands) {
            if (b.kind == SectionKind::Detail) {
                EXPECT_EQ(b.row, nextRow++);
                EXPECT_LE(b.top + b.height, 13900);
            }
        }
        EXPECT_EQ(p.textsOf("Label22"), QStringList{QString::number(i + 1)});
        EXPECT_EQ(p.textsOf("Label25"), QStringList{"3"});
        EXPECT_EQ(p.textsOf("Label20"), QStringList{QLocale::c().toString(kNow.date(), QLocale::ShortFormat)});
        EXPECT_EQ(p.lines.size(), 1u);
    }
    EXPECT_EQ(nextRow, 100);

    // Report header once, first, above the page header; report footer after the last row.
    EXPECT_EQ(doc.pages[0].sectionNames().mid(0, 3), (QStringList{"Section4", "Section2", "Section1"}));
    EXPECT_EQ(doc.pages[1].sectionNames().first(), "Section2");
    EXPECT_EQ(doc.pages[1].count("Section4"), 0);
    EXPECT_EQ(doc.pages[2].sectionNames().mid(25), (QStringList{"Section5", "Section3"}));
    EXPECT_EQ(doc.textsOf("sumCount"), QStringList{"5050"});

    // Positions: control places are within their section, plus the left margin.
    const TextItem* first = doc.pages[0].find("txtName");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "Name 1");
    EXPECT_EQ(first->rect, QRect(1440, 2840, 2000, 285));
    EXPECT_EQ(first->row, 0);
    EXPECT_EQ(doc.pages[0].find("lblRegistryName")->font.pointSize, 12);
    EXPECT_TRUE(doc.pages[0].find("lblRegistryName")->font.bold);
    EXPECT_EQ(doc.pages[0].find("txtName")->font, Font{});
    EXPECT_EQ(doc.pages[0].find("txtCount")->alignment, Alignment::Right);
}

TEST(Pagination, ReportFooterThatDoesNotFitGoesToANewPage)
{
    // 36 + 40 rows fill two pages exactly; the 600-high footer needs a third.
    const Document doc = paginate(makeListing(76), kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(doc.pages[2].sectionNames(), (QStringList{"Section2", "Section5", "Section3"}));
    EXPECT_EQ(doc.pages[2].textsOf("sumCount"), QStringList{"2926"});
    EXPECT_EQ(doc.textsOf("Label25"), (QStringList{"3", "3", "3"}));
}

TEST(Pagination, NoRowsStillPrintsHeadersFootersAndZeroSums)
{
    const Document doc = paginate(makeListing(0), kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages[0].sectionNames(), (QStringList{"Section4", "Section2", "Section5", "Section3"}));
    EXPECT_EQ(doc.textsOf("sumCount"), QStringList{"0"});
    EXPECT_EQ(doc.textsOf("Label22"), QStringList{"1"});
    EXPECT_EQ(doc.textsOf("Label25"), QStringList{"1"});
}

TEST(Pagination, RunTimeCaptionsAreFoundByNameWithoutRegardToCase)
{
    ReportDefinition r = makeListing(2);
    // The report header is the first section whatever the others are named.
    EXPECT_EQ(r.firstSection().name(), "Section4");
    r.firstSection().control("lblregistryname").setCaption("Ostmark Cancer Registry");
    r.section("SECTION5").control("label19").setCaption("GRAND TOTAL");
    r.setCaption("LBLTITLE", "Run title");
    const Document doc = paginate(r, kNow, QLocale::c());
    EXPECT_EQ(doc.textsOf("lblRegistryName"), QStringList{"Ostmark Cancer Registry"});
    EXPECT_EQ(doc.textsOf("Label19"), QStringList{"GRAND TOTAL"});
    EXPECT_EQ(doc.textsOf("lblTitle"), QStringList{"Run title"});

    // A caption nobody sets keeps the template's text; a later run overwrites, never merges.
    r.setCaption("lblRegistryName", "Second run");
    EXPECT_EQ(paginate(r, kNow, QLocale::c()).textsOf("lblRegistryName"), QStringList{"Second run"});
}

TEST(Pagination, DataValuesPrintAsTheyAreEvenWithCaptionCodes)
{
    ReportDefinition r = makeListing(0);
    DataTable data({"Name", "Count"});
    data.addRow({"100%p done", QVariant()});
    r.setDataSource(data);
    r.section("Section1").control("txtCount").setFormat("0.00");
    const Document doc = paginate(r, kNow, QLocale::c());
    EXPECT_EQ(doc.textsOf("txtName"), QStringList{"100%p done"});
    EXPECT_EQ(doc.textsOf("txtCount"), QStringList{""});
    EXPECT_EQ(doc.textsOf("sumCount"), QStringList{"0"}); // Null adds nothing
}

TEST(Pagination, LandscapeTurnsThePage)
{
    ReportDefinition r = makeListing(100);
    r.setOrientation(Orientation::Landscape);
    const Document doc = paginate(r, kNow, QLocale::c());
    EXPECT_EQ(doc.pageSize, QSize(15840, 12240));
    EXPECT_EQ(doc.orientation, Orientation::Landscape);
    EXPECT_EQ(doc.pageLayout().orientation(), QPageLayout::Landscape);
    // Body 2840..10300 takes 24 rows on page 1, then 1840..10300 takes 28: 24 + 28 + 28 + 20.
    ASSERT_EQ(doc.pageCount(), 4);
    EXPECT_EQ(countBands(doc.pages[0], SectionKind::Detail), 24);
    EXPECT_EQ(countBands(doc.pages[1], SectionKind::Detail), 28);
    EXPECT_EQ(doc.pages[3].bands.back().top, 12240 - 1440 - 500);
    EXPECT_EQ(doc.textsOf("Label25"), (QStringList{"4", "4", "4", "4"}));
}

TEST(Pagination, ForcedBreakAfterEachDetailGivesOnePagePerRow)
{
    ReportDefinition r = makeListing(3);
    r.section("Section1").setPageBreak(PageBreak::After);
    r.section("Section5").setHeight(0);
    for (const Control& c : r.section("Section5").controls())
        r.control(c.name()).setVisible(false);
    const Document doc = paginate(r, kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(countBands(doc.pages[static_cast<size_t>(i)], SectionKind::Detail), 1);
        EXPECT_EQ(doc.pages[static_cast<size_t>(i)].textsOf("txtName"), QStringList{QStringLiteral("Name %1").arg(i + 1)});
    }
    EXPECT_EQ(doc.textsOf("Label25"), (QStringList{"3", "3", "3"}));
}

TEST(Pagination, PageNumberAndPageCountFunctionsAndCombinedCaption)
{
    ReportDefinition r = makeListing(50);
    Section& pf = r.section("Section3");
    pf.addFunction("fnPage", {0, 0, 500, 285}, FunctionKind::PageNumber);
    pf.addFunction("fnPages", {600, 0, 500, 285}, FunctionKind::PageCount);
    pf.addLabel("lblPageLine", {1200, 0, 2000, 285}, "Page %p of %P");
    const Document doc = paginate(r, kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.textsOf("fnPage"), (QStringList{"1", "2"}));
    EXPECT_EQ(doc.textsOf("fnPages"), (QStringList{"2", "2"}));
    EXPECT_EQ(doc.textsOf("lblPageLine"), (QStringList{"Page 1 of 2", "Page 2 of 2"}));
}

// --- groups --------------------------------------------------------------------------------------

namespace {

ReportDefinition makeGrouped(const QList<QVariantList>& rows)
{
    ReportDefinition r("rptGrouped");
    r.addSection(SectionKind::ReportHeader, "Section4", 500).addLabel("lblHeader", {0, 0, 4000, 285}, "Frequency");
    r.addSection(SectionKind::PageHeader, "Section2", 0);
    Section& gh = r.addGroupHeader("Section6", 600, {"GroupSeq"});
    gh.addTextBox("txtGrpHeader", {0, 0, 6000, 285}, "GroupHeader").setAlignment(Alignment::Center);
    gh.addFunction("fnRows", {6000, 0, 500, 285}, FunctionKind::Count);
    Section& d = r.addSection(SectionKind::Detail, "Section1", 300);
    d.addTextBox("Text2", {0, 0, 1000, 285}, "Code");
    d.addTextBox("Text4", {1000, 0, 1000, 285}, "Frequency1");
    Section& gf = r.addGroupFooter("Section7", 600);
    gf.addLabel("Label5", {0, 0, 1000, 285}, "TOTAL");
    gf.addFunction("Function1", {1000, 0, 1000, 285}, FunctionKind::Sum, "Frequency1");
    gf.addTextBox("Text1", {0, 300, 6000, 285}, "groupfooter");
    r.addSection(SectionKind::PageFooter, "Section3", 400).addLabel("Label8", {0, 0, 500, 285}, "%p");
    r.addSection(SectionKind::ReportFooter, "Section5", 300)
        .addFunction("fnAll", {1000, 0, 1000, 285}, FunctionKind::Sum, "Frequency1");

    DataTable data({"GroupSeq", "GroupHeader", "Code", "Frequency1", "groupfooter"});
    for (const QVariantList& row : rows)
        data.addRow(row);
    r.setDataSource(std::move(data));
    return r;
}

const QList<QVariantList> kThreeGroups = {
    {1, "SEX", "1", 10, "note sex"},  {1, "SEX", "2", 12, "note sex"},  {1, "SEX", "9", 1, "note sex"},
    {2, "RACE", "01", 20, "note race"}, {2, "RACE", "02", "3", "note race"},
    {3, "BEHAVIOR", "3", QVariant(), "note behavior"},
};

} // namespace

TEST(Pagination, GroupsPrintHeaderAndFooterWithTheirOwnSums)
{
    const Document doc = paginate(makeGrouped(kThreeGroups), kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 1);
    // The page header prints nothing (no height, no controls), so it leaves no band.
    const QStringList expectedOrder = {"Section4", "Section6", "Section1", "Section1", "Section1",
                                       "Section7", "Section6", "Section1", "Section1", "Section7", "Section6",
                                       "Section1", "Section7", "Section5", "Section3"};
    EXPECT_EQ(doc.pages[0].sectionNames(), expectedOrder);
    EXPECT_EQ(doc.textsOf("txtGrpHeader"), (QStringList{"SEX", "RACE", "BEHAVIOR"}));
    EXPECT_EQ(doc.textsOf("fnRows"), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(doc.textsOf("Function1"), (QStringList{"23", "23", "0"})); // "3" held as text sums as 3
    EXPECT_EQ(doc.textsOf("Text1"), (QStringList{"note sex", "note race", "note behavior"}));
    EXPECT_EQ(doc.textsOf("Label5"), (QStringList{"TOTAL", "TOTAL", "TOTAL"}));
    EXPECT_EQ(doc.textsOf("fnAll"), QStringList{"46"});
}

TEST(Pagination, GroupHeaderWithForcedBreakStartsEachGroupOnANewPage)
{
    ReportDefinition r = makeGrouped(kThreeGroups);
    r.section("Section6").setPageBreak(PageBreak::Before);
    const Document doc = paginate(r, kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 3);
    // The first group shares page 1 with the report header only.
    EXPECT_EQ(doc.pages[0].sectionNames().mid(0, 2), (QStringList{"Section4", "Section6"}));
    for (int i = 0; i < 3; ++i) {
        const Page& p = doc.pages[static_cast<size_t>(i)];
        EXPECT_EQ(p.count("Section6"), 1);
        EXPECT_EQ(p.count("Section7"), 1);
        EXPECT_EQ(p.textsOf("Label8"), QStringList{QString::number(i + 1)});
    }
    EXPECT_EQ(doc.pages[1].sectionNames().first(), "Section6");
    EXPECT_EQ(doc.pages[2].textsOf("txtGrpHeader"), QStringList{"BEHAVIOR"});
    EXPECT_EQ(doc.pages[2].textsOf("fnAll"), QStringList{"46"});
}

TEST(Pagination, GroupHeaderIsNotLeftAloneAtThePageBottom)
{
    // A body of exactly 3000 twips: ten slots of 300 (header sections made 300 high here).
    QList<QVariantList> rows;
    for (int i = 0; i < 7; ++i)
        rows.append({1, "A", QString::number(i), 1, "fa"});
    rows.append({2, "B", "0", 1, "fb"});
    ReportDefinition r = makeGrouped(rows);
    r.section("Section4").setHeight(0);
    r.control("lblHeader").setVisible(false);
    r.section("Section6").setHeight(300);
    r.section("Section7").setHeight(300);
    r.control("Text1").setRect({0, 0, 1000, 285});
    r.setMargins(1440, 1440, 1440, 15840 - 1440 - 3000 - 400);
    const Document doc = paginate(r, kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 2);
    // Page 1: header A, 7 rows, footer A = 9 slots; header B would fit but its row would not.
    EXPECT_EQ(doc.pages[0].count("Section6"), 1);
    EXPECT_EQ(doc.pages[0].count("Section7"), 1);
    EXPECT_EQ(doc.pages[1].sectionNames().mid(0, 2), (QStringList{"Section6", "Section1"}));
    EXPECT_EQ(doc.pages[1].textsOf("txtGrpHeader"), QStringList{"B"});
}

TEST(Pagination, NestedGroupsCloseInnerGroupsWhenAnOuterFieldChanges)
{
    ReportDefinition r("rptNested");
    Section& outer = r.addGroupHeader("ghState", 300, {"State"});
    outer.addTextBox("txtState", {0, 0, 1000, 285}, "State");
    r.addGroupHeader("ghCounty", 300, {"County"}).addTextBox("txtCounty", {0, 0, 1000, 285}, "County");
    r.addSection(SectionKind::Detail, "Detail", 300).addTextBox("txtN", {0, 0, 1000, 285}, "N");
    r.addGroupFooter("gfCounty", 300).addFunction("sumCounty", {0, 0, 1000, 285}, FunctionKind::Sum, "N");
    r.addGroupFooter("gfState", 300).addFunction("sumState", {0, 0, 1000, 285}, FunctionKind::Sum, "N");
    DataTable data({"State", "County", "N"});
    data.addRow({"NY", "001", 1});
    data.addRow({"NY", "001", 2});
    data.addRow({"NY", "003", 4});
    data.addRow({"PA", "003", 8}); // same county code, new state: a new county group
    data.addRow({QVariant(), "003", 16});
    data.addRow({"", "003", 32}); // Null and "" are different groups
    r.setDataSource(data);
    const Document doc = paginate(r, kNow, QLocale::c());
    EXPECT_EQ(doc.textsOf("txtState"), (QStringList{"NY", "PA", "", ""}));
    EXPECT_EQ(doc.textsOf("sumCounty"), (QStringList{"3", "4", "8", "16", "32"}));
    EXPECT_EQ(doc.textsOf("sumState"), (QStringList{"7", "8", "16", "32"}));
    EXPECT_EQ(doc.pages[0].sectionNames().mid(0, 9),
              (QStringList{"ghState", "ghCounty", "Detail", "Detail", "gfCounty", "ghCounty", "Detail", "gfCounty",
                           "gfState"}));
}

// --- failures ------------------------------------------------------------------------------------

TEST(Pagination, BindingAndLayoutFaultsRaiseErrors)
{
    struct Case {
        const char* what;
        std::function<void(ReportDefinition&)> change;
    };
    const Case cases[] = {
        {"unknown column", [](ReportDefinition& r) { r.setDataField("txtName", "NoSuchColumn"); }},
        {"text box without column", [](ReportDefinition& r) { r.setDataField("txtCount", ""); }},
        {"sum without column", [](ReportDefinition& r) { r.setDataField("sumCount", ""); }},
        {"sum over text", [](ReportDefinition& r) { r.setDataField("sumCount", "Name"); }},
        {"section taller than the page", [](ReportDefinition& r) { r.section("Section1").setHeight(20000); }},
        {"report header taller than the page", [](ReportDefinition& r) { r.section("Section4").setHeight(14000); }},
    };
    for (const Case& c : cases) {
        ReportDefinition r = makeListing(3);
        c.change(r);
        EXPECT_THROW(paginate(r, kNow, QLocale::c()), AppError) << c.what;
    }
}

TEST(ReportDefinition, NamesThatFindNothingRaiseErrors)
{
    ReportDefinition r = makeListing(1);
    EXPECT_THROW(r.section("Section9"), AppError);
    EXPECT_THROW(r.section("Section1").control("lblRegistryName"), AppError);
    EXPECT_THROW(r.setCaption("lblNope", "x"), AppError);
    EXPECT_THROW(r.addSection(SectionKind::Detail, "Section8", 10), AppError);     // a second detail
    EXPECT_THROW(r.addSection(SectionKind::PageHeader, "section1", 10), AppError); // name in use
    EXPECT_THROW(r.addGroupFooter("Section7", 10), AppError);                      // no open group
    EXPECT_THROW(r.section("Section1").addLabel("TXTNAME", {}), AppError);
    const AppError e = quendle::testsupport::expectAppError(9, [&] { r.section("Nope"); });
    EXPECT_TRUE(e.description().contains("Nope"));
}

TEST(Pagination, ReportWhoseContentIsAllCaptionsPrintsOnePageWhateverTheRows)
{
    // A one-page summary: the values are captions set by the caller; the rows print nothing.
    ReportDefinition r("rptSummary");
    r.addSection(SectionKind::ReportHeader, "Section4", 900)
        .addLabel("lblRegistryName", {0, 400, 8000, 300}, "")
        .setAlignment(Alignment::Center);
    r.addSection(SectionKind::PageHeader, "Section2", 0);
    r.addSection(SectionKind::Detail, "Section1", 0);
    Section& pf = r.addSection(SectionKind::PageFooter, "Section3", 500);
    pf.addLabel("lblDate", {0, 100, 3000, 285}, "DATE: %d");
    pf.addLabel("lblPage", {6000, 100, 2000, 285}, "Page %p of %P");
    Section& rf = r.addSection(SectionKind::ReportFooter, "Section5", 2000);
    rf.addLabel("Label1", {0, 0, 5000, 285}, "A.    Total PATIENTS in Database");
    rf.addLabel("lblCountPatient", {5000, 0, 1500, 285}, "").setAlignment(Alignment::Right);
    DataTable data({"countpending"});
    for (int i = 0; i < 500; ++i)
        data.addRow({i});
    r.setDataSource(data);
    r.setCaption("lblRegistryName", "Ostmark Cancer Registry");
    r.setCaption("lblCountPatient", "3");
    const Document doc = paginate(r, kNow, QLocale::c());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages[0].sectionNames(), (QStringList{"Section4", "Section5", "Section3"}));
    EXPECT_EQ(doc.textsOf("Label1"), QStringList{"A.    Total PATIENTS in Database"});
    EXPECT_EQ(doc.textsOf("lblCountPatient"), QStringList{"3"});
    EXPECT_EQ(doc.textsOf("lblPage"), QStringList{"Page 1 of 1"});
    EXPECT_EQ(doc.textsOf("lblDate"), QStringList{"DATE: " + QLocale::c().toString(kNow.date(), QLocale::ShortFormat)});
}
