/*
 * Builds the three summary layouts of the built-in extracts in code (the call-for-data summary,
 * the NAACCR worksheet and the inter-state exchange report), fills per-year work tables in the
 * report database, and binds each layout to its rows and header values before showing it.
 * ShowExtractSummary drives the path: count the selected tumours, fill a work table, read it back
 * in written order, bind a fresh layout, then hand it to the context's show. The static column
 * tables kItems, kCounts and kWorksheet are shared by the layout builders and the binders, which
 * find controls and sections by name, so any name changed in one place must change in the other.
 * All positions and sizes are in twips.
 */
#include "main/extracts/SummaryReports.h"

#include "main/core/CoreState.h"
#include "main/core/TerminationSignals.h"
#include "main/extracts/InterstateExchange.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace quendle::extracts {

using namespace report;

namespace {

// Total tries per fill, the first included: after the third AppError the failure is rethrown to
// the caller.
constexpr int kFillAttempts = 3;

// The INSERT of FillCountOfCases lists these names in this order, and the values are appended in
// the same order: year, four counts, five unknown counts, five percents. Column types come from
// the names: Year is REAL, names ending in "Count" are INTEGER, and the rest, the unknown counts
// included, are VARCHAR(255).
const QStringList kCountOfCasesColumns{
    "Year",       "CaseCount",         "MalignantCount",    "InsituBladderCount", "VoskIncidenceCount",
    "UnknownAge", "UnknownSex",        "UnknownRace",       "UnknownCounty",      "DCO",
    "UnknownAgePercent", "UnknownSexPercent", "UnknownRacePercent", "UnknownCountyPercent", "DCOPercent"};
// All six columns are REAL, and FillNAACCRExtractReport writes exactly six placeholders, so this
// list and that INSERT must change together.
const QStringList kNAACCRColumns{"Year", "TotalInvasive", "TotalBladder", "TotalBreast", "TotalCases", "TotalDCOCases"};

// The item columns of the call-for-data summary: count, percent, detail boxes, footer labels, left.
struct ItemColumns {
    // The CountOfCases column that holds the item's unknown count; the detail box count is bound
    // to it.
    const char* count;
    const char* percent;
    const char* box;
    const char* percentBox;
    // Footer labels, not sums: their captions are set from the figures' totals at binding, since
    // the item columns are stored as text.
    const char* sumCount;
    const char* sumPercent;
    const char* heading;
    // The x position shared by the item's heading, its two detail boxes and its two footer labels.
    int left;
};
// Indexed by the CriticalItem enumerators, so the order must match kUnknownAge through kDCO; each
// left is 1152 twips past the one before.
const ItemColumns kItems[kCriticalItemCount] = {
    {"UnknownAge", "UnknownAgePercent", "txtUnknownAge", "txtUnknownAgePercent", "sumAgeUnknownCount", "sumAgeUnknown",
     "Age Unk", 8064},
    {"UnknownSex", "UnknownSexPercent", "txtUnknownSex", "txtUnknownSexPercent", "sumSexUnknownCount", "sumSexUnknown",
     "Sex Unk", 9216},
    {"UnknownRace", "UnknownRacePercent", "txtUnknownRace", "txtUnknownRacePercent", "sumRaceUnknownCount",
     "sumRaceUnknown", "Race Unk", 10368},
    {"UnknownCounty", "UnknownCountyPercent", "txtUnknownCounty", "txtUnknownCountyPercent", "sumCountyUnknownCount",
     "sumCountyUnknown", "County Unk", 11520},
    {"DCO", "DCOPercent", "txtDCO", "txtDCOPercent", "sumDCOsCount", "sumDCOs", "DCOs", 12672},
};

// The count columns of the call-for-data summary: column, detail box, footer sum, left of each.
struct CountColumn {
    const char* column;
    const char* box;
    const char* sum;
    // The footer sum starts 144 twips left of the box and is widened by the same amount, so both
    // end at one right edge. For CaseCount the width is 1584 − 1440 + 1620 = 1764, ending at 3204
    // = 1584 + 1620.
    int boxLeft;
    int sumLeft;
    int width;
};
const CountColumn kCounts[] = {
    {"CaseCount", "txtTotalCount", "txtSumCountTotal", 1584, 1440, 1620},
    {"MalignantCount", "txtMalignantCount", "txtMalignantCountSum", 3312, 3168, 1340},
    {"InsituBladderCount", "txtInsituBladderCount", "txtInsituBladderCountSum", 4752, 4608, 1340},
    {"VoskIncidenceCount", "txtVoskIncidenceCount", "txtVoskIncidenceCountSum", 6192, 6048, 1760},
};

// The columns of the NAACCR worksheet: column, detail box, total, heading, left, width.
struct WorksheetColumn {
    const char* column;
    const char* box;
    // Name of the footer Sum; null for Year, which gets no total and is left-aligned in the detail
    // row.
    const char* total;
    const char* heading;
    int left;
    int width;
    // Width of the page-header label. It can differ from the box width because the headings sit at
    // their own lefts in NAACCRExtract.
    int headingWidth;
};
// Year must stay first: NAACCRExtract places the TOTAL label at kWorksheet[0], and its
// headingLefts array is parallel to this table by index.
const WorksheetColumn kWorksheet[] = {
    {"Year", "txtYear", nullptr, "Year of Diagnosis", 144, 1584, 1740},
    {"TotalInvasive", "txtInvasive", "fncInvasive", "Total cases: Invasive", 1872, 1296, 1440},
    {"TotalBladder", "txtBladder", "fncBladder", "In situ cases: Bladder", 3312, 1152, 1296},
    {"TotalBreast", "txtBreast", "fncBreast", "In situ cases: Breast", 4608, 1152, 1296},
    {"TotalCases", "txtTotal", "fncTotal", "Total", 5904, 1152, 1152},
    {"TotalDCOCases", "txtDCO", "fncDCO", "DCO Cases", 7200, 1400, 1440},
};

// The common base of the three layouts: name, title, a default font carrying only the point size,
// and margins that a caller may override afterwards.
ReportDefinition arialReport(const QString& name, const QString& title, double pointSize)
{
    ReportDefinition r(name);
    r.setTitle(title);
    Font f;
    f.pointSize = pointSize;
    r.setDefaultFont(f);
    r.setMargins(1440, 720, 1440, 720);
    return r;
}

// A centred bold title line.
Control& title(Section& s, const QString& name, const QRect& rect, const QString& caption, double pointSize)
{
    // Returns the control so callers can chain further settings.
    return s.addLabel(name, rect, caption).setFontSize(pointSize).setBold().setAlignment(Alignment::Center);
}

// Runs one fill of a work table from an empty table, a few times when it fails.
template <typename Write>
void fillWorkTable(db::Connection& reports, const QString& table, const QString& columnsDdl, Write write)
{
    // No loop condition: the loop ends either by the return after a successful fill or by the
    // rethrow on the last attempt.
    for (int attempt = 1;; ++attempt) {
        try {
            // Clearing the table and writing the rows run in one atomic call, so each retry starts
            // again from an empty table.
            db::atomically(reports, [&] {
                // An existing table is emptied rather than dropped, so its columns stay as first
                // created; columnsDdl is used only when the table is missing.
                if (reports.tableExists(table))
                    reports.execute(QStringLiteral("DELETE FROM ") + table);
                else
                    reports.createTable(table, columnsDdl);
                write();
            });
            return;
        } catch (const AppError&) {
            if (attempt >= kFillAttempts)
                throw;
        }
    }
}

// Formats an eight-digit date with slashes, e.g. "20150315" gives "2015/03/15"; anything else,
// such as "2015" or blank, comes back trimmed and otherwise unchanged.
QString digitsDate(const QString& yyyymmdd)
{
    const QString t = yyyymmdd.trimmed();
    // Static, so the pattern is built once per program run.
    static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
    return eight.match(t).hasMatch() ? t.left(4) + u'/' + t.mid(4, 2) + u'/' + t.mid(6, 2) : t;
}

} // namespace

// Binding finds the sections by these names, Section1 through Section5, and fills the value labels
// left empty here.
ReportDefinition rptCountOfExtractedCases()
{
    ReportDefinition r = arialReport("rptCountOfExtractedCases", "National Program Call For Data Extract", 10.5);
    r.setOrientation(Orientation::Landscape);
    // 15210 twips of report across landscape letter paper.
    r.setMargins(315, 360, 315, 360);

    Section& header = r.addSection(SectionKind::ReportHeader, "Section4", 2940);
    // Empty caption: BindCallForDataReport sets the registry name.
    title(header, "lblRegistryName", QRect(6480, 144, 2745, 300), {}, 12);
    title(header, "Label1", QRect(5904, 432, 3750, 300), "National Program Call For Data Extract", 12);
    // Each row is a bold caption with its value label, plus an optional right-hand pair; without
    // that pair the value label is 9210 wide, spanning the row.
    const struct {
        int top;
        const char *caption, *value, *rightCaption, *rightValue;
    } lines[] = {
        {1152, "Date Prepared:", "lblDatePrepared", "File Name:", "lblFileName"},
        {1584, "Date Range: ", "lblDateRange", "NAACCR Version:", "lblNAACCRVersion"},
        {2016, "State included:", "lblStates", "NAACCR Record Type:", "lblRECType"},
        {2448, "County(s) included:", "lblCounties", nullptr, nullptr},
    };
    // One counter names the generated labels across every section, so each LabelN is unique in the
    // report; it starts at 2 because Label1 is already taken.
    int label = 2;
    for (const auto& l : lines) {
        header.addLabel(QStringLiteral("Label%1").arg(label++), QRect(144, l.top, 2250, 280), l.caption).setBold();
        header.addLabel(l.value, QRect(2448, l.top, l.rightCaption ? 2500 : 9210, 280));
        if (l.rightCaption) {
            header.addLabel(QStringLiteral("Label%1").arg(label++), QRect(5040, l.top, 2500, 280), l.rightCaption).setBold();
            header.addLabel(l.rightValue, QRect(7632, l.top, 5000, 280));
        }
    }

    Section& page = r.addSection(SectionKind::PageHeader, "Section2", 990);
    // Centred headings that wrap within their width.
    const struct {
        const char* caption;
        int left, width;
        // Default for headings that give no size of their own.
        double pointSize = 11.25;
    } headings[] = {
        {"Diagnosis Year", 288, 1296},
        {"Total Number of Records", 1584, 1725},
        {"Num Malignant", 3312, 1440},
        {"Num Bladder in situ", 4752, 1440},
        // A little smaller, so that the longer name keeps within the box.
        {"National Program \"incidence\" count", 6192, 1866, 10.5},
    };
    for (const auto& h : headings)
        title(page, QStringLiteral("Label%1").arg(label++), QRect(h.left, 0, h.width, 870), h.caption, h.pointSize);
    // A two-line grouped heading over the five item columns: 8064 + 5616 = 13680, the right end
    // marked by the short vertical line below.
    title(page, QStringLiteral("Label%1").arg(label++), QRect(8060, 0, 5620, 288),
          "**Completeness of Critical Data Elements", 11.25);
    title(page, QStringLiteral("Label%1").arg(label++), QRect(8064, 288, 5616, 262), "Number (percent) **", 11.25);
    for (const ItemColumns& item : kItems)
        title(page, QStringLiteral("Label%1").arg(label++), QRect(item.left, 550, 1152, 300), item.heading, 11.25);
    // Vertical rules at the left of each count column and at the start of the item group.
    int line = 1;
    for (int x : {288, 1584, 3312, 4752, 6192, 8064})
        page.addLine(QStringLiteral("Line%1").arg(line++), x, 0, x, 840);
    page.addLine(QStringLiteral("Line%1").arg(line++), 13680, 288, 13680, 288 + 285);
    page.addLine(QStringLiteral("Line%1").arg(line++), 288, 0, 288 + 7776, 0);
    page.addLine(QStringLiteral("Line%1").arg(line++), 288, 830, 288 + 7785, 830);

    Section& detail = r.addSection(SectionKind::Detail, "Section1", 690);
    detail.addTextBox("txtYear", QRect(288, 0, 1200, 300)).setAlignment(Alignment::Right);
    // Only the first count column, CaseCount at 1584, is 10.5 point; the others are 11.25.
    for (const CountColumn& c : kCounts)
        detail.addTextBox(c.box, QRect(c.boxLeft, 0, c.width, 300)).setAlignment(Alignment::Right).setFontSize(
            c.boxLeft == 1584 ? 10.5 : 11.25);
    // Each item stacks its count at top 0 and its percent at 350; the detail section's 690 height
    // holds both.
    for (const ItemColumns& item : kItems) {
        detail.addTextBox(item.box, QRect(item.left, 0, 1080, 320)).setAlignment(Alignment::Right).setFontSize(11.25);
        detail.addTextBox(item.percentBox, QRect(item.left, 350, 1080, 320)).setAlignment(Alignment::Right).setFontSize(11.25);
    }

    Section& pageFooter = r.addSection(SectionKind::PageFooter, "Section3", 435);
    pageFooter.addLabel("lblPage", QRect(13680, 144, 720, 280), "%p");

    Section& footer = r.addSection(SectionKind::ReportFooter, "Section5", 4245);
    footer.addLine("Line20", 144, 0, 144 + 14976, 0);
    footer.addLabel(QStringLiteral("Label%1").arg(label++), QRect(144, 144, 1200, 300), "Total").setBold();
    // Sums of the bound count columns over all detail rows; their data fields are set at binding.
    for (const CountColumn& c : kCounts)
        footer.addFunction(c.sum, QRect(c.sumLeft, 144, c.boxLeft - c.sumLeft + c.width, 300), FunctionKind::Sum)
            .setAlignment(Alignment::Right);
    // Per-item totals in two rows, counts at 144 and percents at 576, matching the stacked detail
    // boxes.
    for (const ItemColumns& item : kItems) {
        footer.addLabel(item.sumCount, QRect(item.left, 144, 1080, 300)).setAlignment(Alignment::Right);
        footer.addLabel(item.sumPercent, QRect(item.left, 576, 1080, 300)).setAlignment(Alignment::Right);
    }
    const char* notes[] = {
        "**For each of the critical data elements listed and for each year, the number and percent of records with "
        "missing or incomplete data is based on the counts in the \"National Program 'Incidence' count\" column.",
        "Columns on the report are defined as follows:",
        "Total Number of Records--count of records in the output file with that year of diagnosis",
        "Number malignant -- records in output file with behavior = 3",
        "Number bladder in situ -- records in output file with behavior = 2 and primary site C67.0-C67.9",
        "National Program \"Incidence\" count -- number malignant plus number bladder in situ",
        "Age Unknown -- \"incidence\" records with Age at Dx = blank or 99",
        "Sex Unknown -- \"incidence\" records with Sex = blank or 9",
        "Race Unknown -- \"incidence\" records with Race 1 = blank or 99",
        "County Unknown -- \"incidence\" records with County at DX = blank or 999",
        "DCOs -- \"incidence\" records with Type of Reporting Source = 7",
    };
    // Eleven notes at 288 apart from 1008 end at 1008 + 11 × 288 = 4176, inside the footer's 4245.
    int top = 1008;
    for (const char* note : notes) {
        footer.addLabel(QStringLiteral("Label%1").arg(label++), QRect(144, top, 14976, 288), note).setFontSize(8.25);
        top += 288;
    }
    return r;
}

// Sets no orientation and keeps the base margins; the 7.5-point default applies wherever a control
// sets no size.
ReportDefinition NAACCRExtract()
{
    ReportDefinition r = arialReport("NAACCRExtract", "NAACCR Call for Data", 7.5);

    Section& header = r.addSection(SectionKind::ReportHeader, "Section4", 2154);
    title(header, "Label1", QRect(0, 144, 9216, 432), "NAACCR Call for Data", 13.5);
    title(header, "Label2", QRect(0, 576, 9216, 576), "Data Submission Worksheet Including In Situ Case", 12);
    header.addLabel("Label3", QRect(0, 1728, 1440, 288), "State Selected:").setFontSize(9).setBold();
    header.addLabel("lblStates", QRect(1584, 1728, 576, 288)).setFontSize(9);

    Section& page = r.addSection(SectionKind::PageHeader, "Section2", 801);
    // Lefts of the page headings, parallel to kWorksheet by index; the Year heading starts at 0
    // while its box starts at 144.
    const int headingLefts[] = {0, 1872, 3312, 4608, 5904, 7200};
    // Continues after Label1 to Label3 of the report header.
    int label = 4;
    for (std::size_t i = 0; i < std::size(kWorksheet); ++i)
        page.addLabel(QStringLiteral("Label%1").arg(label++), QRect(headingLefts[i], 144, kWorksheet[i].headingWidth, 460),
                      kWorksheet[i].heading)
            .setFontSize(9)
            .setBold();
    page.addLine("Line1", 0, 144, 8640, 144);
    page.addLine("Line2", 0, 700, 8640, 700);
    int line = 3;
    // Vertical separators between the heading columns, 540 twips tall from the upper rule.
    for (int x : {1800, 3240, 4540, 5820, 7150})
        page.addLine(QStringLiteral("Line%1").arg(line++), x, 144, x, 144 + 540);

    Section& detail = r.addSection(SectionKind::Detail, "Section1", 510);
    for (const WorksheetColumn& c : kWorksheet)
        detail.addTextBox(c.box, QRect(c.left, 144, c.width, 288))
            .setAlignment(c.total ? Alignment::Right : Alignment::Left);

    Section& pageFooter = r.addSection(SectionKind::PageFooter, "Section3", 408);
    pageFooter.addLabel("Label10", QRect(144, 60, 700, 288), "DATE:");
    pageFooter.addLabel("lblDate", QRect(864, 60, 2000, 288), "%d");
    pageFooter.addLabel("Label11", QRect(7776, 60, 420, 288), "Page");
    pageFooter.addLabel("lblPage", QRect(8208, 60, 280, 288), "%p");
    pageFooter.addLabel("Label12", QRect(8496, 60, 280, 288), "of");
    pageFooter.addLabel("lblPages", QRect(8784, 60, 420, 288), "%P");

    Section& footer = r.addSection(SectionKind::ReportFooter, "Section5", 564);
    footer.addLine("Line8", 0, 0, 8784, 0);
    // Placed in the Year column, which has no Sum of its own.
    footer.addLabel("Label13", QRect(kWorksheet[0].left, 144, kWorksheet[0].width, 288), "TOTAL").setBold();
    for (const WorksheetColumn& c : kWorksheet)
        if (c.total)
            footer.addFunction(c.total, QRect(c.left, 144, c.width, 288), FunctionKind::Sum)
                .setAlignment(Alignment::Right)
                .setBold();
    return r;
}

// A header-only report: every value arrives as a caption, and the other sections are zero height.
ReportDefinition rptInterStateXchg()
{
    ReportDefinition r = arialReport("rptInterStateXchg", "Inter-State Data Exchange", 10.5);
    Section& header = r.addSection(SectionKind::ReportHeader, "Section4", 5142);
    title(header, "Label1", QRect(0, 144, 7488, 432), "Inter-State Data Exchange ", 12);
    title(header, "Label2", QRect(0, 576, 7488, 432), "Report of Creation of Extract File", 12);
    const struct {
        int top;
        const char* caption;
        const char* value;
        int valueLeft;
        int valueWidth;
    } lines[] = {
        {1584, "Date report run:", "lblDate", 1872, 2400},
        {2160, "Sending State:", "lblStateSend", 1872, 1200},
        {2592, "Receiving State:", "lblStateReceive", 2016, 1200},
        {3024, "File Name:", "lblFileName", 1440, 2880},
        {3456, "Diagnosis years included in the file", "lblDxDateFrom", 3600, 1000},
        {3888, "Consolidated records", "lblConsolidated", 2448, 300},
        {4320, "Record Type:", "lblRecType", 1728, 600},
        {4752, "Count of records included:", "lblTotalRecords", 2880, 1600},
    };
    int label = 3;
    for (const auto& l : lines) {
        // The caption fills the space up to its value with a 72-twip gap, e.g. "Date report run:"
        // gets 1872 − 288 − 72 = 1512.
        header.addLabel(QStringLiteral("Label%1").arg(label++), QRect(288, l.top, l.valueLeft - 288 - 72, 288), l.caption);
        header.addLabel(l.value, QRect(l.valueLeft, l.top, l.valueWidth, 288));
    }
    // Set after the loop, which created every value label with an empty caption.
    header.control("lblDate").setCaption("%d");
    // The dash and lblDxDateTo share row 3456 with lblDxDateFrom (3600 to 4600), giving "from -
    // to".
    header.addLabel(QStringLiteral("Label%1").arg(label++), QRect(4608, 3456, 200, 288), "-");
    header.addLabel("lblDxDateTo", QRect(4896, 3456, 1000, 288));
    // Row 3888 holds the consolidated mark, "OR" and the facility mark; binding puts "X" in
    // exactly one of the two.
    header.addLabel(QStringLiteral("Label%1").arg(label++), QRect(2880, 3888, 400, 288), "OR");
    header.addLabel(QStringLiteral("Label%1").arg(label++), QRect(3456, 3888, 2400, 288), "Facility (source) records");
    header.addLabel("lblFacility", QRect(5904, 3888, 300, 288));
    for (const char* mark : {"lblConsolidated", "lblFacility"})
        header.control(mark).setBold().setUnderline();
    // The rows of the data source print nothing.
    r.addSection(SectionKind::PageHeader, "Section2", 0);
    r.addSection(SectionKind::Detail, "Section1", 0);
    r.addSection(SectionKind::PageFooter, "Section3", 0);
    r.addSection(SectionKind::ReportFooter, "Section5", 0);
    return r;
}

// Each year's values are converted to fit the column types of kCountOfCasesColumns: year as double
// for REAL, counts as 64-bit integers, unknown counts and percents as text.
void FillCountOfCases(db::Connection& reports, const CallForDataFigures& figures)
{
    QStringList ddl;
    for (const QString& c : kCountOfCasesColumns)
        ddl << c + (c == u"Year" ? QStringLiteral(" REAL") : c.endsWith(u"Count") ? QStringLiteral(" INTEGER")
                                                                                 : QStringLiteral(" VARCHAR(255)"));
    // One "?" plus ", ?" repeated 14 times gives 15 placeholders for the 15 columns.
    const QString insert = QStringLiteral("INSERT INTO CountOfCases (") + kCountOfCasesColumns.join(QStringLiteral(", ")) +
                           QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(kCountOfCasesColumns.size() - 1) +
                           u')';
    fillWorkTable(reports, QStringLiteral("CountOfCases"), ddl.join(QStringLiteral(", ")), [&] {
        // Rows are written in the order of figures.years, which the next read returns by rowid.
        for (const CallForDataYear& y : figures.years) {
            QVariantList values{double(y.year), QVariant::fromValue(y.cases), QVariant::fromValue(y.malignant),
                                QVariant::fromValue(y.insituBladder), QVariant::fromValue(y.incidence())};
            // Written as text to match the VARCHAR type the name-based DDL gives these columns.
            for (int i = 0; i < kCriticalItemCount; ++i)
                values << QString::number(y.unknown[std::size_t(i)]);
            for (int i = 0; i < kCriticalItemCount; ++i)
                values << y.percent(i);
            reports.execute(insert, values);
        }
    });
}

void FillNAACCRExtractReport(db::Connection& reports, const std::vector<NAACCRYear>& years)
{
    // Gives "Year REAL, TotalInvasive REAL, …, TotalDCOCases REAL".
    const QString ddl = kNAACCRColumns.join(QStringLiteral(" REAL, ")) + QStringLiteral(" REAL");
    const QString insert = QStringLiteral("INSERT INTO NAACCRExtractReport (") + kNAACCRColumns.join(QStringLiteral(", ")) +
                           QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)");
    fillWorkTable(reports, QStringLiteral("NAACCRExtractReport"), ddl, [&] {
        for (const NAACCRYear& y : years)
            reports.execute(insert, {double(y.year), double(y.invasive), double(y.bladder), double(y.breast),
                                     double(y.total), double(y.dco)});
    });
}

DataTable ReadCountOfCases(db::Connection& reports)
{
    // Ordered by rowid, so rows come back in the order the fill wrote them.
    return reports::readReportRows(reports, DataTable(kCountOfCasesColumns), QStringLiteral("FROM CountOfCases ORDER BY rowid"));
}

DataTable ReadNAACCRExtractReport(db::Connection& reports)
{
    return reports::readReportRows(reports, DataTable(kNAACCRColumns),
                                   QStringLiteral("FROM NAACCRExtractReport ORDER BY rowid"));
}

// Starts from a fresh layout on each call. Detail boxes and count sums are bound to columns, but
// the item footers get fixed captions from figures, since the item columns hold text.
ReportDefinition BindCallForDataReport(DataTable rows, const CallForDataFigures& figures, const CallForDataHeader& header)
{
    ReportDefinition r = rptCountOfExtractedCases();
    r.setDataSource(std::move(rows));
    Section& detail = r.section(QStringLiteral("Section1"));
    Section& footer = r.section(QStringLiteral("Section5"));
    detail.control(QStringLiteral("txtYear")).setDataField(QStringLiteral("Year"));
    for (const CountColumn& c : kCounts) {
        detail.control(c.box).setDataField(c.column);
        footer.control(c.sum).setDataField(c.column);
    }
    for (int i = 0; i < kCriticalItemCount; ++i) {
        const ItemColumns& item = kItems[i];
        detail.control(item.box).setDataField(item.count);
        detail.control(item.percentBox).setDataField(item.percent);
        // The footer totals come from figures rather than from the rows, so figures must describe
        // the same years as rows.
        footer.control(item.sumCount).setCaption(QString::number(figures.unknownTotal(i)));
        footer.control(item.sumPercent).setCaption(figures.totalPercent(i));
    }
    Section& top = r.section(QStringLiteral("Section4"));
    top.control(QStringLiteral("lblRegistryName")).setCaption(header.registryName);
    // E.g. a prepared date of 3 May 2015 shows "05/03/2015".
    top.control(QStringLiteral("lblDatePrepared")).setCaption(header.prepared.toString(QStringLiteral("MM/dd/yyyy")));
    // Shows only the years, e.g. "20100101" and "20141231" give "2010-2014".
    top.control(QStringLiteral("lblDateRange")).setCaption(header.dxDateFrom.left(4) + u'-' + header.dxDateTo.left(4));
    top.control(QStringLiteral("lblStates")).setCaption(header.state);
    top.control(QStringLiteral("lblCounties")).setCaption(header.counties);
    top.control(QStringLiteral("lblNAACCRVersion")).setCaption(header.naaccrVersion);
    top.control(QStringLiteral("lblRECType")).setCaption(header.recordType);
    top.control(QStringLiteral("lblFileName")).setCaption(header.fileName);
    return r;
}

// Binds every worksheet box, and the Sum of each column that has one, to the column of the same
// name.
ReportDefinition BindNAACCRExtractReport(DataTable rows, const QString& state)
{
    ReportDefinition r = NAACCRExtract();
    r.setDataSource(std::move(rows));
    for (const WorksheetColumn& c : kWorksheet) {
        r.section(QStringLiteral("Section1")).control(c.box).setDataField(c.column);
        if (c.total)
            r.section(QStringLiteral("Section5")).control(c.total).setDataField(c.column);
    }
    r.section(QStringLiteral("Section4")).control(QStringLiteral("lblStates")).setCaption(state);
    return r;
}

// Fills the exchange layout's header from values; the dates go through digitsDate, and the
// consolidated flag puts the "X" under one of the two marks.
ReportDefinition BindInterStateXchgReport(const ExchangeReportValues& v)
{
    ReportDefinition r = rptInterStateXchg();
    Section& header = r.section(QStringLiteral("Section4"));
    header.control(QStringLiteral("lblFileName")).setCaption(v.fileName);
    header.control(QStringLiteral("lblDxDateFrom")).setCaption(digitsDate(v.dxDateFrom));
    header.control(QStringLiteral("lblDxDateTo")).setCaption(digitsDate(v.dxDateTo));
    header.control(QStringLiteral("lblStateSend")).setCaption(v.sendState);
    header.control(QStringLiteral("lblStateReceive")).setCaption(v.receiveState);
    header.control(QStringLiteral("lblConsolidated")).setCaption(v.consolidated ? QStringLiteral("X") : QStringLiteral(" "));
    header.control(QStringLiteral("lblFacility")).setCaption(v.consolidated ? QStringLiteral(" ") : QStringLiteral("X"));
    header.control(QStringLiteral("lblRecType")).setCaption(v.recordType);
    header.control(QStringLiteral("lblTotalRecords")).setCaption(QString::number(v.recordCount));
    return r;
}

// Handles only the three summary ids and returns for any other. The exchange report needs no
// counting and is shown at once; the two call-for-data summaries count, fill, read and bind under
// a wait box and hourglass first.
void ShowExtractSummary(const SummaryContext& c, const ExtractRequest& request, const ExtractSelection& selection,
                        std::int64_t count)
{
    const int id = request.extractId;
    if (id != kVoskCallForData && id != kNAACCRCallForData && id != kInterstateExchange)
        return;
    // The name as the dialog passed it: these extracts take a bare name into the Extracts folder.
    const QString fileName = QFileInfo(request.fileName).fileName();
    if (id == kInterstateExchange) {
        // Consolidated, record type "C"; the sending state is cut to its first two characters.
        c.show(BindInterStateXchgReport({fileName, request.dxDateFrom, request.dxDateTo, request.sendingState.left(2),
                                         request.state, true, QStringLiteral("C"), count}));
        return;
    }
    // Tolerates a context without a wait box, as a test context may have.
    auto wait = [&](const QString& label) {
        if (c.wait)
            c.wait(label);
    };
    wait(QStringLiteral("Preparing report. Please wait ..."));
    ReportDefinition r;
    {
        // Scoped so the hourglass ends before the wait box is hidden and the report is shown.
        ui::HourglassGuard hourglass;
        if (id == kVoskCallForData) {
            const CallForDataFigures figures =
                CountCallForData(*c.main, *c.layout, selection, request.dxDateFrom, request.dxDateTo);
            FillCountOfCases(*c.reports, figures);
            r = BindCallForDataReport(ReadCountOfCases(*c.reports), figures,
                                      {c.registryName, c.today, request.dxDateFrom, request.dxDateTo, request.state,
                                       request.countyNames, c.naaccrVersion, request.recordType, fileName});
            r.setOrientation(Orientation::Landscape);
        } else {
            FillNAACCRExtractReport(*c.reports, CountNAACCRCallForData(*c.main, *c.layout, selection, request.dxDateFrom,
                                                                       request.dxDateTo));
            r = BindNAACCRExtractReport(ReadNAACCRExtractReport(*c.reports), request.state);
        }
    }
    // An empty label hides the wait box before the modal report opens.
    wait({});
    c.show(r);
}

// The facility variant of the exchange report: not consolidated, record type "A", and the file
// name as the caller passed it.
void ShowFacilitySummary(const SummaryContext& c, const FacilityRequest& request, const QString& nameAsPassed,
                         std::int64_t count)
{
    c.show(BindInterStateXchgReport({nameAsPassed, request.fromDxDate, request.toDxDate, request.stateSend,
                                     request.stateReceive, false, QStringLiteral("A"), count}));
}

// The pointers are borrowed from the core state and the report connection, which keep ownership;
// today takes the current date when the context is built.
SummaryContext ProgramSummaryContext(std::function<void(const QString& label)> wait)
{
    const core::CoreState& s = core::coreState();
    SummaryContext c;
    c.main = s.gconMain.get();
    c.layout = s.gobjLayout.get();
    c.reports = reports::reportConnection().get();
    c.registryName = s.gstrRegistryName;
    c.naaccrVersion = s.gstrNAACCRVersion;
    c.wait = std::move(wait);
    // Skips showing once a stop is requested.
    c.show = [](const ReportDefinition& r) {
        // Nobody is left to read it: the program is ending.
        if (core::StopRequested())
            return;
        // A modal preview parented to the active window, so the call returns only when the preview
        // is closed.
        reports::reportViewer()(r, QApplication::activeWindow(), PreviewMode::Modal);
    };
    return c;
}

// job is captured by reference, so the optional must outlive every call of the returned show.
SummaryContext ProgramSummaryContext(std::function<void(const QString& label)> wait,
                                     std::optional<core::LongJobGuard>& job)
{
    SummaryContext c = ProgramSummaryContext(std::move(wait));
    // show is moved out of c.show into the capture before c.show is replaced, so the wrapper calls
    // the program's viewer.
    c.show = [&job, show = std::move(c.show)](const ReportDefinition& r) {
        // Ends the hold before the modal report, which may stay open for a long time.
        job.reset();
        show(r);
    };
    return c;
}

} // namespace quendle::extracts
