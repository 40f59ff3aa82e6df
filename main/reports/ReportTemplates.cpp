/*
 * Builds three report layouts in code, each starting from landscape(), which sets orientation,
 * half-inch margins, title and default font size. Sections are then added in print order, with
 * labels, text boxes, rules and sum functions placed at twip coordinates inside kWidth. Each
 * report computes its column positions with a small lambda that steps fixed widths across the
 * page. A column's heading, detail box and footer sum therefore share one x position.
 * rptFrequencyNew alone groups its rows and names data members for its grouped and detail fields.
 */
#include "main/reports/ReportTemplates.h"

#include "main/lookups/PendingReasons.h"

#include <QStringList>

namespace quendle::reports {

using namespace report;

namespace {

// Landscape letter paper with half-inch margins: 14400 twips across.
constexpr int kMargin = 720;
// 15840 twips is 11 inches at 1440 per inch; less two 720 margins that leaves 14400 for every
// section's width.
constexpr int kWidth = 15840 - 2 * kMargin;

// Every report template starts from this base.
ReportDefinition landscape(const QString& name, const QString& title, double fontSize)
{
    ReportDefinition r(name);
    r.setTitle(title);
    Font f;
    f.pointSize = fontSize;
    r.setDefaultFont(f);
    r.setOrientation(Orientation::Landscape);
    r.setMargins(kMargin, kMargin, kMargin, kMargin);
    return r;
}

// Full-width, 330 twips high, centered 12-point bold; with no caption it is left empty.
Control& heading(Section& s, const QString& name, int top, const QString& caption = {})
{
    return s.addLabel(name, QRect(0, top, kWidth, 330), caption).setAlignment(Alignment::Center).setFontSize(12).setBold();
}

// The page footer "DATE: %d" at the left and "Page %p of %P" at the right; the names of the six
// labels in that order.
void datePageOfPagesFooter(ReportDefinition& r, int height, const QStringList& names)
{
    // The section is always named Section3; labels are 80 twips shorter than the section: 280 for
    // 360, 240 for 320.
    Section& s = r.addSection(SectionKind::PageFooter, "Section3", height);
    const int h = height - 80;
    // names must hold six entries, taken by position 0..5.
    s.addLabel(names[0], QRect(0, 60, 700, h), "DATE:");
    s.addLabel(names[1], QRect(720, 60, 2000, h), "%d");
    // The right-hand group is placed from the right edge: "Page" 12400-12900, "%p" 12950-13450
    // right-aligned, "of" 13500-13800, "%P" 13850-14400.
    s.addLabel(names[2], QRect(kWidth - 2000, 60, 500, h), "Page");
    s.addLabel(names[3], QRect(kWidth - 1450, 60, 500, h), "%p").setAlignment(Alignment::Right);
    s.addLabel(names[4], QRect(kWidth - 900, 60, 300, h), "of");
    s.addLabel(names[5], QRect(kWidth - 550, 60, 550, h), "%P");
}

// Used both as column captions and in control names such as txtJan and sumJan.
const QStringList kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

ReportDefinition rptCaseByFacility()
{
    ReportDefinition r = landscape("rptCaseByFacility", "Case Reports Received by Facility", 8.25);
    // Code and name take 4800; twelve 700-wide months end at 13200, and the 900-wide total column
    // ends at 14100, within 14400.
    constexpr int codeW = 1500, nameW = 3300, monthW = 700, totalW = 900;
    const int monthX = codeW + nameW;
    // Example: columnX(12), the total column, is 4800 + 12 * 700 = 13200.
    const auto columnX = [&](int k) { return monthX + k * monthW; }; // k 0..11 months, 12 total

    Section& header = r.addSection(SectionKind::ReportHeader, "Section4", 2100);
    heading(header, "lblRegistryName", 0);
    heading(header, "lblTitle", 360, "Case Reports Received by Facility");
    // Each row pairs a caption label with an empty value label beside it at x 3100.
    const char* pairs[][3] = {{"Label1", "Year:", "lblYear"},
                              {"Label2", "Date Report Based On:", "lblDateReportBasedOn"},
                              {"Label3", "Sort Order:", "lblSortOrder"},
                              {"Label4", "How To Show Hospitals?", "lblHosp"}};
    // Rows at 840, 1140, 1440 and 1740; the last ends at 2020, inside the 2100-high header.
    int top = 840;
    for (const auto& p : pairs) {
        header.addLabel(p[0], QRect(0, top, 3000, 280), p[1]).setFontSize(10.5);
        header.addLabel(p[2], QRect(3100, top, 6000, 280)).setFontSize(10.5);
        top += 300;
    }

    Section& page = r.addSection(SectionKind::PageHeader, "Section2", 520);
    page.addLabel("Label5", QRect(0, 0, codeW - 60, 460), "Hospital Code");
    page.addLabel("Label6", QRect(codeW, 240, nameW - 60, 230), "Hospital Name");
    // Heading labels are Label22..Label34; only k 12, the total, uses the 900 width.
    for (int k = 0; k < 13; ++k) {
        const int w = k < 12 ? monthW : totalW;
        page.addLabel(QStringLiteral("Label%1").arg(22 + k), QRect(columnX(k), 240, w - 40, 230),
                      k < 12 ? kMonths[k] : QStringLiteral("Total"))
            .setAlignment(Alignment::Right);
    }
    // The rule closes the 520-high page header under the column captions.
    page.addLine("Line2", 0, 500, kWidth, 500);

    Section& detail = r.addSection(SectionKind::Detail, "Section1", 240);
    detail.addTextBox("txtReportingHospCode", QRect(0, 0, codeW - 60, 230));
    detail.addTextBox("txtHospName", QRect(codeW, 0, nameW - 60, 230));
    // Box names follow kMonths (txtJan..txtDec) then txtTotal, each 40 narrower than its column as
    // in the heading.
    for (int k = 0; k < 13; ++k)
        detail.addTextBox(k < 12 ? "txt" + kMonths[k] : QStringLiteral("txtTotal"),
                          QRect(columnX(k), 0, (k < 12 ? monthW : totalW) - 40, 230))
            .setAlignment(Alignment::Right);

    Section& pageFooter = r.addSection(SectionKind::PageFooter, "Section3", 360);
    // The page footer here is built by hand rather than with datePageOfPagesFooter; it shows "%D"
    // and "Page:" with "%p".
    pageFooter.addLabel("Label8", QRect(0, 60, 5000, 280), "%D").setFontSize(10.5);
    pageFooter.addLabel("Label10", QRect(kWidth - 1500, 60, 800, 280), "Page:").setAlignment(Alignment::Right);
    pageFooter.addLabel("Label9", QRect(kWidth - 650, 60, 650, 280), "%p").setFontSize(10.5);

    Section& footer = r.addSection(SectionKind::ReportFooter, "Section5", 360);
    footer.addLine("Line1", 0, 20, kWidth, 20);
    footer.addLabel("Label7", QRect(0, 80, nameW, 240), "TOTAL CASES").setBold();
    // Footer sums sumJan..sumDec and sumTotal under their columns; no field is named here.
    for (int k = 0; k < 13; ++k)
        footer.addFunction(k < 12 ? "sum" + kMonths[k] : QStringLiteral("sumTotal"),
                           QRect(columnX(k), 80, (k < 12 ? monthW : totalW) - 40, 240), FunctionKind::Sum)
            .setAlignment(Alignment::Right);
    return r;
}

ReportDefinition rptStatuses()
{
    ReportDefinition r = landscape("rptStatuses", "Status Report", 8.25);
    constexpr int dateW = 1500, colW = 950;
    // Example: colX(0) is 1500 and colX(13), the right edge of the grid, is 1500 + 13 * 950 =
    // 13850.
    const auto colX = [&](int k) { return dateW + k * colW; }; // k 0..12 count columns

    Section& header = r.addSection(SectionKind::ReportHeader, "Section4", 1200);
    heading(header, "lblRegistryName", 0);
    heading(header, "Label18", 360, "Abstracts Status Report");
    header.addLabel("Label34", QRect(0, 800, 2600, 280), "Selected Import Date Range:");
    header.addLabel("lblDateRange", QRect(2700, 800, 5000, 280));

    // Two heading rows in a grid of rules: date, four disposed columns, nine pending columns.
    Section& page = r.addSection(SectionKind::PageHeader, "Section2", 860);
    // mid (330) divides the two heading rows, bottom (840) closes the grid in the 860-high
    // section.
    const int right = colX(13), mid = 330, bottom = 840;
    page.addLabel("Label1", QRect(60, 300, dateW - 120, 300), "Date Imported");
    // "Records Disposed" spans colX(0)..colX(4), 3800 wide; "Records in Pending" spans the next
    // nine columns, 8550 wide.
    page.addLabel("Label3", QRect(colX(0), 60, 4 * colW, 250), "Records Disposed").setAlignment(Alignment::Center);
    page.addLabel("Label7", QRect(colX(4), 60, 9 * colW, 250), "Records in Pending").setAlignment(Alignment::Center);
    const QStringList names{"Label4", "Label5", "Label6", "Label17", "Label8", "Label9", "Label10",
                            "label11", "label12", "label13", "label14", "label15", "Label16"};
    const QStringList captions{"New Patients", "New Tumors", "New Facilities", "Total", "PSEQ*", "TSEQ*", "PLINK*",
                               "TLINK*", "CONS*", "DUPL*", "EDIT*", "CSTG*", "Total"};
    // Captions sit in the lower row, inset by 30 and 80 narrower than the column; only the last
    // total (k 12) is bold.
    for (int k = 0; k < 13; ++k) {
        Control& c = page.addLabel(names[k], QRect(colX(k) + 30, mid + 30, colW - 80, 460), captions[k])
                         .setAlignment(Alignment::Right);
        if (k == 12)
            c.setBold();
    }
    // Rules are named Line1, Line2, ... in call order: seven drawn below, then eleven inner ones
    // (Line8..Line18).
    int line = 1;
    const auto rule = [&](int x1, int y1, int x2, int y2) {
        page.addLine(QStringLiteral("Line%1").arg(line++), x1, y1, x2, y2);
    };
    // Top and mid horizontals, the bottom, both outer edges, then full-height verticals at the
    // date column and between disposed and pending.
    rule(0, 0, right, 0);
    rule(colX(0), mid, right, mid);
    rule(0, bottom, right, bottom);
    rule(0, 0, 0, bottom);
    rule(right, 0, right, bottom);
    rule(colX(0), 0, colX(0), bottom);
    rule(colX(4), 0, colX(4), bottom);
    // Inner column rules run only through the lower row; k 4 is skipped because its full-height
    // rule is drawn above.
    for (int k = 1; k < 13; ++k)
        if (k != 4)
            rule(colX(k), mid, colX(k), bottom);

    Section& detail = r.addSection(SectionKind::Detail, "Section1", 240);
    detail.addTextBox("txtDate", QRect(60, 0, dateW - 120, 230));
    const QStringList boxes{"txtNewPatients", "txtNewTumors", "txtNewFacilities", "txtTotal1", "txtPSEX",
                            "txtTSEQ", "txtPLINK", "txtTLINK", "txtCONS", "txtDUPL", "txtEDIT", "txtCSTG",
                            "txtTotal2"};
    // Detail boxes use the same inset and width as the captions over them.
    for (int k = 0; k < 13; ++k)
        detail.addTextBox(boxes[k], QRect(colX(k) + 30, 0, colW - 80, 230)).setAlignment(Alignment::Right);

    // Names in the helper's order: DATE:, %d, Page, %p, of, %P.
    datePageOfPagesFooter(r, 360, {"Label21", "Label20", "Label23", "Label22", "Label24", "Label25"});

    // In 2500 twips the legend lines starting at 480, 240 apart, fit eight lines (k 0..7).
    Section& footer = r.addSection(SectionKind::ReportFooter, "Section5", 2500);
    footer.addLabel("Label19", QRect(60, 60, dateW - 120, 240), "TOTAL").setBold();
    const QStringList sums{"sumnewpatients", "sumnewtumors", "sumnewfacilities", "sumtotal1", "sumPSEX",
                           "sumTSEQ", "sumPLINK", "sumTLINK", "sumCONS", "sumDUPL", "sumEDIT", "sumCSTG",
                           "sumTotal2"};
    for (int k = 0; k < 13; ++k)
        footer.addFunction(sums[k], QRect(colX(k) + 30, 60, colW - 80, 240), FunctionKind::Sum)
            .setAlignment(Alignment::Right)
            .setBold();
    // One label per legend line from core::PendingReasonLegend, named Label26 upward.
    const QStringList& legend = core::PendingReasonLegend();
    for (int k = 0; k < legend.size(); ++k)
        footer.addLabel(QStringLiteral("Label%1").arg(26 + k), QRect(60, 480 + k * 240, 8000, 230), legend[k]);
    return r;
}

ReportDefinition rptFrequencyNew()
{
    ReportDefinition r = landscape("rptFrequencyNew", "Frequency Report", 7.5);
    // yearX is 3400; each year takes a count and a percent column, 1550 in all.
    constexpr int codeW = 900, labelW = 2500, countW = 700, percentW = 850;
    const int yearX = codeW + labelW;
    const auto countX = [&](int k) { return yearX + k * (countW + percentW); }; // k 0..5 years, 6 total
    // right is countX(7) = 3400 + 7 * 1550 = 14250, the right edge of the grid.
    const int right = countX(7);

    Section& header = r.addSection(SectionKind::ReportHeader, "Section4", 800);
    heading(header, "lblHeader", 0, "Label4");
    heading(header, "Label4", 360, "Frequency of Select Coded Data Items, By Year of Diagnosis");
    // The page header is kept but zero high; the column headings repeat in each group header
    // instead.
    r.addSection(SectionKind::PageHeader, "Section2", 0);

    // Groups on GroupSeq, GroupHeader and GroupFooter, and each group starts a new page.
    Section& group = r.addGroupHeader("Section6", 980, {"GroupSeq", "GroupHeader", "GroupFooter"});
    group.setPageBreak(PageBreak::Before);
    // The group title is bound to the grouping command's GroupHeader field; the detail boxes below
    // use cmdFrequency.
    group.addTextBox("txtGrpHeader", QRect(0, 0, right, 280), "GroupHeader")
        .setDataMember("cmdFrequency_Grouping")
        .setAlignment(Alignment::Center)
        .setFontSize(10.5)
        .setBold();
    // Spans the six year pairs from countX(0): 6 * 1550 = 9300 wide.
    group.addLabel("Label3", QRect(countX(0), 400, 6 * (countW + percentW), 200), "Year of Diagnosis")
        .setAlignment(Alignment::Center)
        .setBold();
    group.addLabel("Label1", QRect(60, 700, codeW - 100, 200), "Code").setBold();
    group.addLabel("Label2", QRect(codeW + 60, 700, labelW - 100, 200), "Label").setBold();
    const QStringList years{"lblCurrentMinus5", "lblCurrentMinus4", "lblCurrentMinus3",
                            "lblCurrentMinus2", "lblCurrentMinus1", "lblCurrent"};
    // Six year labels, lblCurrentMinus5 at the left through lblCurrent, then the Total label in
    // the seventh pair.
    for (int k = 0; k < 6; ++k)
        group.addLabel(years[k], QRect(countX(k) + 30, 700, countW + percentW - 90, 200), "Label3")
            .setAlignment(Alignment::Right)
            .setBold();
    group.addLabel("lblTotal", QRect(countX(6) + 30, 700, countW + percentW - 90, 200), "Total")
        .setAlignment(Alignment::Right)
        .setBold();
    // Line1..Line14 come from the calls below; the group footer's rule continues the numbering as
    // Line15.
    int line = 1;
    const auto rule = [&](int x1, int y1, int x2, int y2) {
        group.addLine(QStringLiteral("Line%1").arg(line++), x1, y1, x2, y2);
    };
    // Horizontals at 320 (above the year band), 660 (above the captions) and 960 (under them).
    rule(0, 320, right, 320);
    rule(0, 660, right, 660);
    rule(0, 960, right, 960);
    rule(0, 660, 0, 960);
    rule(codeW, 660, codeW, 960);
    rule(yearX, 660, yearX, 960);
    for (int k = 1; k <= 7; ++k)
        rule(countX(k), 660, countX(k), 960);
    // Left edge of the year band, from 320 down to the caption row.
    rule(countX(0), 320, countX(0), 660);

    Section& detail = r.addSection(SectionKind::Detail, "Section1", 220);
    detail.addTextBox("Text2", QRect(60, 0, codeW - 100, 210), "Code").setDataMember("cmdFrequency");
    detail.addTextBox("Text3", QRect(codeW + 60, 0, labelW - 100, 210), "Label").setDataMember("cmdFrequency");
    // Per pair, a count box 660 wide at countX(k) and a percent box 810 wide after it; k 6 binds
    // Total and TotalPercent.
    for (int k = 0; k < 7; ++k) {
        const bool total = k == 6;
        // Names run Text4/Text5 for the first year through Text14/Text15 for the sixth; the totals
        // are Text16/Text17.
        detail.addTextBox(QStringLiteral("Text%1").arg(total ? 16 : 4 + 2 * k), QRect(countX(k), 0, countW - 40, 210),
                          total ? QStringLiteral("Total") : QStringLiteral("Frequency%1").arg(k + 1))
            .setDataMember("cmdFrequency")
            .setAlignment(Alignment::Right);
        detail.addTextBox(QStringLiteral("Text%1").arg(total ? 17 : 5 + 2 * k),
                          QRect(countX(k) + countW, 0, percentW - 40, 210),
                          total ? QStringLiteral("TotalPercent") : QStringLiteral("Percent%1").arg(k + 1))
            .setDataMember("cmdFrequency")
            .setAlignment(Alignment::Right);
    }

    Section& groupFooter = r.addGroupFooter("Section7", 560);
    groupFooter.addLine("Line15", 0, 20, right, 20);
    groupFooter.addLabel("Label5", QRect(codeW + 60, 60, labelW - 100, 210), "TOTAL").setBold();
    // functions[k] sums Frequency(k+1): Function1 for the first year, Function9 down to Function5
    // for the next five, Function4 for Total; percents are not summed.
    const QStringList functions{"Function1", "Function9", "Function8", "Function7", "Function6", "Function5", "Function4"};
    for (int k = 0; k < 7; ++k)
        groupFooter
            .addFunction(functions[k], QRect(countX(k), 60, countW - 40, 210), FunctionKind::Sum,
                         k == 6 ? QStringLiteral("Total") : QStringLiteral("Frequency%1").arg(k + 1))
            .setDataMember("cmdFrequency")
            .setAlignment(Alignment::Right);
    // Under the TOTAL line, across the full width, the group's footnote from the grouping command.
    groupFooter.addTextBox("Text1", QRect(60, 320, right - 60, 210), "groupfooter")
        .setDataMember("cmdFrequency_Grouping");

    // Footer labels Label7 (DATE:), Label6 (%d), Label9, Label8, Label10, Label11, 240 high in a
    // 320 section.
    datePageOfPagesFooter(r, 320, {"Label7", "Label6", "Label9", "Label8", "Label10", "Label11"});
    // A zero-high report footer; totals are printed per group only.
    r.addSection(SectionKind::ReportFooter, "Section5", 0);
    return r;
}

} // namespace quendle::reports
