/*
 * Turns the import log into one summary row per import day and lays out the landscape report that
 * prints those rows. loadImportDays reads the log listing for the range, groups its rows by
 * calendar day, sums each count named in kSums, then appends a derived TotalPending and the day
 * itself. bindImportCaseManagement builds header, page header, detail and footer sections whose
 * boxes and sums are bound by name to those day-row columns, so a column renamed in kSums must be
 * renamed in the report's column table as well. importReportDay turns typed text into a QDate,
 * invalid when the text is not accepted.
 */
#include "main/history/ImportCaseManagement.h"

#include "main/history/ImportLogBrowser.h"
#include "main/lookups/PendingReasons.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QSqlQuery>
#include <map>
#include <optional>

namespace quendle::history {

namespace {

// Day-row columns, and the IMPORTLOG column each sums (TotalPending and DateImported are derived).
struct DayColumn {
    // Column name in the day table, which the report's text boxes and sums bind to.
    const char* name;
    // Column looked up by this exact name in each row returned by loadImportLog.
    const char* source;
};
// Order matters: loadImportDays takes entry 0 as the imported count and entry 1 as the disposed
// count when deriving TotalPending, so those two must stay first.
const DayColumn kSums[] = {{"AbsImported", "ABSIMPORTED"},
                           {"DisposedAtImport", "DisposedAtImport"},
                           {"NewCaseCount", "NEWCASECOUNT"},
                           {"NewTumors", "NewTumors"},
                           {"NewFacilities", "NewFacilities"},
                           {"PendingTumorLinkage", "PendingTumorLinkage"},
                           {"PendingConsolidation", "PendingConsolidation"},
                           {"PendingTumorSequence", "PendingTumorSequence"},
                           {"PendingTumorSequence_newtumor", "PendingTumorSequence_newtumor"},
                           {"PendingPatientLinkage", "PendingPatientLinkage"},
                           {"PendingDuplicate", "PendingDuplicate"},
                           {"PendingEdit", "PendingEdit"},
                           {"PendingCS", "PendingCS"}};
constexpr int kSumCount = int(std::size(kSums));

} // namespace

QDate importReportDay(const QString& typed)
{
    // checkLogDate decides validity, and its text is then parsed as MM/dd/yyyy, so rejected input,
    // or accepted text in another form, gives the invalid QDate.
    const LogDateEntry e = checkLogDate(typed.trimmed());
    return e.valid ? QDate::fromString(e.text, QStringLiteral("MM/dd/yyyy")) : QDate();
}

report::DataTable loadImportDays(db::Connection& main, const QDate& from, const QDate& to)
{
    // The imports of the range come from the log listing; summing them per day here keeps the
    // day boundaries the same on both engines.
    const report::DataTable log = loadImportLog(main, ImportLogRange{from, to});
    // A count stays empty until a non-null value arrives, which lets TotalPending tell "never
    // logged" apart from a logged 0.
    struct Day {
        std::optional<qint64> sums[kSumCount];
    };
    // std::map keeps the days ascending, so rows come out in day order; the time is dropped, so
    // every import of one date lands in the same entry.
    std::map<QDate, Day> days;
    for (int r = 0; r < log.rowCount(); ++r) {
        const QDate day = log.value(r, QStringLiteral("DATEIMPORTED")).toDateTime().date();
        Day& d = days[day];
        for (int c = 0; c < kSumCount; ++c) {
            const QVariant v = log.value(r, QString::fromLatin1(kSums[c].source));
            // Null counts are skipped rather than added as 0, leaving the optional empty if no
            // import of the day logged that count.
            if (!v.isNull())
                d.sums[c] = d.sums[c].value_or(0) + v.toLongLong();
        }
    }
    QStringList columns;
    for (const DayColumn& c : kSums)
        columns << QString::fromLatin1(c.name);
    // These two must follow the summed columns in this order, matching the values appended for
    // each row below.
    columns << QStringLiteral("TotalPending") << QStringLiteral("DateImported");
    report::DataTable rows(columns);
    for (const auto& [day, d] : days) {
        QVariantList values;
        for (const auto& s : d.sums)
            values << QVariant(s.value_or(0));
        // Example: ABSIMPORTED 10 and 5 with DisposedAtImport 7 and null gives AbsImported 15,
        // DisposedAtImport 7, TotalPending 8; if both disposed counts were null, TotalPending
        // would be 0, not 15.
        values << QVariant(d.sums[1] ? values[0].toLongLong() - *d.sums[1] : qint64(0)) << QVariant(day);
        rows.addRow(values);
    }
    return rows;
}

report::ReportDefinition bindImportCaseManagement(report::DataTable days, const QString& dateRange,
                                                  const QString& registryName)
{
    using namespace report;
    ReportDefinition r(QStringLiteral("ImportLogRpt"));
    r.setTitle(QStringLiteral("Import Case Management Report"));
    r.setOrientation(Orientation::Landscape);
    r.setMargins(1000, 720, 1000, 720);
    // The header centres the registry name and the title over the same span and shows the range
    // text exactly as the caller passed it.
    Section& header = r.addSection(SectionKind::ReportHeader, QStringLiteral("Section4"), 1725);
    header.addLabel(QStringLiteral("lblRegistryName"), QRect(2592, 144, 5904, 288), registryName)
        .setFontSize(12)
        .setBold()
        .setAlignment(Alignment::Center);
    header.addLabel(QStringLiteral("Label18"), QRect(2592, 576, 5910, 285), QStringLiteral("Import Case Management Report"))
        .setFontSize(12)
        .setBold()
        .setAlignment(Alignment::Center);
    header.addLabel(QStringLiteral("Label34"), QRect(0, 1296, 2160, 285), QStringLiteral("Selected Import Date Range:"));
    header.addLabel(QStringLiteral("lblDateRange"), QRect(2160, 1296, 1728, 285), dateRange);

    Section& page = r.addSection(SectionKind::PageHeader, QStringLiteral("Section2"), 984);
    page.addLabel(QStringLiteral("Label1"), QRect(0, 0, 1155, 870), QStringLiteral("Date Imported"));
    page.addLabel(QStringLiteral("Label2"), QRect(1152, 0, 1290, 864), QStringLiteral("Total Records Imported"))
        .setAlignment(Alignment::Right);
    page.addLabel(QStringLiteral("Label3"), QRect(2448, 0, 2880, 435), QStringLiteral("Total Records Directly to Database"))
        .setAlignment(Alignment::Center);
    page.addLabel(QStringLiteral("Label7"), QRect(5328, 0, 6480, 435), QStringLiteral("Records to Pending"))
        .setAlignment(Alignment::Center);
    // One grid column: its title label, detail box and footer sum share the left edge and a width
    // of 720, and all bind to field.
    struct Column {
        const char* title;
        const char* titleName;
        const char* box;
        const char* sum;
        const char* field;
        int left;
    };
    // Each field must be a day-row column from loadImportDays; the lefts step by 720 from 2448,
    // and 5328 opens the pending group under "Records to Pending".
    const Column columns[] = {{"New Patients", "Label4", "txtNewPatients", "sumnewpatients", "NewCaseCount", 2448},
                              {"New Tumors", "Label5", "txtNewTumors", "sumnewtumors", "NewTumors", 3168},
                              {"New Facilities", "Label6", "txtNewFacilities", "sumnewfacilities", "NewFacilities", 3888},
                              {"Total", "Label17", "txtTotal1", "sumtotal1", "DisposedAtImport", 4608},
                              {"PSEQ*", "Label8", "txtPSEX", "sumPSEX", "PendingTumorSequence", 5328},
                              {"TSEQ*", "Label9", "txtTSEQ", "sumTSEQ", "PendingTumorSequence_newtumor", 6048},
                              {"PLINK*", "Label10", "txtPLINK", "sumPLINK", "PendingPatientLinkage", 6768},
                              {"TLINK*", "label11", "txtTLINK", "sumTLINK", "PendingTumorLinkage", 7488},
                              {"CONS*", "label12", "txtCONS", "sumCONS", "PendingConsolidation", 8208},
                              {"DUPL*", "label13", "txtDUPL", "sumDUPL", "PendingDuplicate", 8928},
                              {"EDIT*", "label14", "txtEDIT", "sumEDIT", "PendingEdit", 9648},
                              {"CSTG*", "label15", "txtCSTG", "sumCSTG", "PendingCS", 10368},
                              {"Total", "Label16", "txtTotal2", "sumTotal2", "TotalPending", 11088}};
    Section& detail = r.addSection(SectionKind::Detail, QStringLiteral("Section1"), 315);
    detail.addTextBox(QStringLiteral("txtDate"), QRect(0, 0, 1155, 285), QStringLiteral("DateImported"))
        .setFormat(QStringLiteral("Short Date"));
    detail.addTextBox(QStringLiteral("txtTotal"), QRect(1152, 0, 1290, 285), QStringLiteral("AbsImported"))
        .setAlignment(Alignment::Right);
    Section& footer = r.addSection(SectionKind::PageFooter, QStringLiteral("Section3"), 576);
    Section& totals = r.addSection(SectionKind::ReportFooter, QStringLiteral("Section5"), 3414);
    totals.addLabel(QStringLiteral("Label19"), QRect(0, 0, 1152, 288), QStringLiteral("TOTAL")).setBold();
    totals.addFunction(QStringLiteral("sumtotal"), QRect(1152, 0, 1296, 285), FunctionKind::Sum, QStringLiteral("AbsImported"))
        .setBold()
        .setAlignment(Alignment::Right);
    // Each column adds one item to each of three sections; only the pending Total at 11088 gets a
    // bold title.
    for (const Column& c : columns) {
        page.addLabel(QString::fromLatin1(c.titleName), QRect(c.left, 432, 720, 435), QString::fromLatin1(c.title))
            .setAlignment(Alignment::Right)
            .setBold(c.left == 11088);
        detail.addTextBox(QString::fromLatin1(c.box), QRect(c.left, 0, 720, 285), QString::fromLatin1(c.field))
            .setAlignment(Alignment::Right);
        totals.addFunction(QString::fromLatin1(c.sum), QRect(c.left, 0, 720, 285), FunctionKind::Sum, QString::fromLatin1(c.field))
            .setBold()
            .setAlignment(Alignment::Right);
    }
    // The title grid: outer and middle rules over the whole height, short ones under the group titles.
    int line = 0;
    // Lines are named Line1, Line2 and so on in call order, so reordering these calls renames
    // them.
    const auto rule = [&](int x1, int y1, int x2, int y2) {
        page.addLine(QStringLiteral("Line%1").arg(++line), x1, y1, x2, y2);
    };
    rule(0, 0, 11805, 0);
    rule(0, 864, 11808, 864);
    // Rule under the two group titles, from the first group's left edge to the right border.
    rule(2448, 432, 11808, 432);
    for (int x : {0, 1152, 2448, 5328, 11808})
        rule(x, 0, x, 864);
    // Short rules from 432 down split the columns inside each group; the full-height ones above
    // split the date, imported count and the two groups.
    for (int x : {3168, 3888, 4608, 6048, 6768, 7488, 8208, 8928, 9648, 10368, 11088})
        rule(x, 432, x, 867);

    footer.addLabel(QStringLiteral("Label21"), QRect(144, 144, 585, 285), QStringLiteral("DATE:"));
    footer.addLabel(QStringLiteral("Label20"), QRect(864, 144, 1440, 240), QStringLiteral("%d"));
    footer.addLabel(QStringLiteral("Label23"), QRect(10368, 144, 435, 285), QStringLiteral("Page"));
    footer.addLabel(QStringLiteral("Label22"), QRect(10800, 144, 285, 240), QStringLiteral("%p"));
    footer.addLabel(QStringLiteral("Label24"), QRect(11088, 144, 285, 285), QStringLiteral("of"));
    footer.addLabel(QStringLiteral("Label25"), QRect(11376, 144, 435, 240), QStringLiteral("%P"));
    // Legend labels are numbered from Label26, after the names used above, and stacked 288 apart
    // from 864 in the report footer.
    const QStringList& legend = core::PendingReasonLegend();
    for (int i = 0; i < legend.size(); ++i)
        totals.addLabel(QStringLiteral("Label%1").arg(26 + i), QRect(0, 864 + 288 * i, i == 0 ? 4464 : 4455, 285),
                        legend[i]);
    // The caller's table was taken by value and is moved into the report as its rows.
    r.setDataSource(std::move(days));
    return r;
}

} // namespace quendle::history
