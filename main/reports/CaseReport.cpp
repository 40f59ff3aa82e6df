/*
 * Builds the case-by-facility report for one year. One grouped query on the main database counts
 * the abstracts that are not void per reporting hospital and per month of the chosen date. Those
 * counts are merged, by code, into rows seeded from the hospcodes list of the validation-code
 * database. The rows are then sorted and filtered into a temporary CaseReport table.
 * bindCaseReport attaches such a table to the rptCaseByFacility template and fills the heading
 * from the same options, using the option captions that the window also shows.
 */
#include "main/reports/CaseReport.h"

#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportTemplates.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <vector>

namespace quendle::reports {

namespace {

// The month names are also the field names that bindCaseReport binds in the detail and footer
// sections, and index 0 to 11 here matches months[m - 1] in FacilityRow.
const QStringList kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One printed row: the code as first seen, the name from hospcodes (Null for a facility the list
// lacks), counts indexed by month minus one, and a total filled in only after merging.
struct FacilityRow {
    QString code;
    QVariant name;
    std::array<std::int64_t, 12> months{};
    std::int64_t total = 0;
};

// A three-way comparison that returns a negative, zero or positive value. For a Null a and "X" as
// b it gives int(false) - int(true) = -1, so Null sorts first, and two Nulls give 0.
int compareText(const QVariant& a, const QVariant& b)
{
    // Null sorts first, as the client-side sort does.
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    // Because the comparison ignores case, "st. mary" and "ST. MARY" compare equal, and
    // stable_sort keeps them in their earlier order.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

} // namespace

QString dateOptionCaption(bool byDateReceived)
{
    return byDateReceived ? QStringLiteral("Date Case Report Recieved") : QStringLiteral("Date of Diagnosis");
}

QString sortOptionCaption(CaseReportOptions::SortBy sortBy)
{
    switch (sortBy) {
    case CaseReportOptions::SortBy::HospCode:
        return QStringLiteral("Facility ID (Reporting Hospital Code)");
    case CaseReportOptions::SortBy::HospName:
        return QStringLiteral("Hospital Name");
    case CaseReportOptions::SortBy::TotalDescending:
        // TotalDescending falls through to the caption after the switch.
        break;
    }
    return QStringLiteral("Total Cases for Facility");
}

std::optional<report::DataTable> buildCaseReport(db::Connection& main, db::Connection* catvals,
                                                 const CaseReportOptions& options)
{
    const db::Dialect& d = main.dialect();
    // The date is read as text, with the year in characters 1 to 4 and the month in characters 5
    // and 6 through the dialect's substring.
    const QString date = options.byDateReceived ? QStringLiteral("Abstracts_3.dtCaseRptRcvd") : QStringLiteral("dxDate");
    const QString month = d.substring(date, "5", "2");
    QString sql = "SELECT RepHosp, " + month + " AS MonthCode, count(*) AS MonthCount FROM Abstracts";
    if (options.byDateReceived)
        sql += QStringLiteral(", Abstracts_3");
    sql += " WHERE " + d.substring(date, "1", "4") + " = ?";
    if (options.byDateReceived)
        sql += QStringLiteral(" AND Abstracts.AbsRefID = Abstracts_3.AbsRefID");
    sql += " AND abstracts.status1 <> ? GROUP BY RepHosp, " + month;
    // The year is bound as text exactly as typed, and abstracts whose status1 is the void status
    // are left out.
    QSqlQuery q = main.exec(sql, {db::textValue(options.year), int(dataobjects::kStatusVoid)});

    // The counts per facility, facilities in the order they come. One facility's code is stored
    // with more or fewer leading zeros by the abstracts, the hospital code import and the
    // Hospitals window: codes that differ only in them are one facility.
    std::vector<FacilityRow> counted;
    QHash<QString, size_t> countedIndex;
    // anyRow is set even for a row with a Null code, so a year whose only abstracts have no
    // facility code gives an empty table rather than nullopt.
    bool anyRow = false;
    while (q.next()) {
        anyRow = true;
        if (q.value(0).isNull())
            continue;
        const QString code = q.value(0).toString();
        // The first spelling seen of a code is the one kept in counted, and later spellings with a
        // different number of leading zeros add to that same entry.
        const QString key = db::Dialect::codeWithoutLeadingZeros(code);
        auto it = countedIndex.find(key);
        if (it == countedIndex.end()) {
            it = countedIndex.insert(key, counted.size());
            counted.push_back({code, {}, {}, 0});
        }
        bool ok = false;
        const QString monthCode = q.value(1).toString();
        // A month code must be exactly two characters that parse to 1 to 12. A code such as "7" or
        // "13" adds nothing, but the facility's row still exists, with zeros.
        const int m = monthCode.size() == 2 ? monthCode.toInt(&ok) : 0;
        if (ok && m >= 1 && m <= 12)
            counted[*it].months[m - 1] += q.value(2).toLongLong();
    }
    if (!anyRow)
        return std::nullopt;

    std::vector<FacilityRow> rows;
    QHash<QString, size_t> rowIndex;
    if (catvals) {
        try {
            // A failure here raises AppError, which is caught below, so the report goes on with
            // only the counted facilities.
            QSqlQuery h = catvals->exec(QStringLiteral("SELECT value, label FROM hospcodes"));
            while (h.next()) {
                const QString code = h.value(0).toString();
                const QString key = db::Dialect::codeWithoutLeadingZeros(code);
                // When hospcodes lists a code twice, both rows are kept, but the index points at
                // the first one, so only that row receives the counts.
                if (!rowIndex.contains(key))
                    rowIndex.insert(key, rows.size());
                rows.push_back({code, h.value(1), {}, 0});
            }
        } catch (const AppError&) {
            // Without the facility list the report still shows the counted facilities.
        }
    }
    // Each total is summed before merging, so both the moved row and the copied counts carry it.
    for (FacilityRow& c : counted) {
        for (std::int64_t n : c.months)
            c.total += n;
        const QString key = db::Dialect::codeWithoutLeadingZeros(c.code);
        const auto it = rowIndex.constFind(key);
        if (it == rowIndex.constEnd()) {
            rowIndex.insert(key, rows.size());
            // A counted facility that the list lacks is appended with a Null name, and its key is
            // indexed so that a later duplicate merges into it.
            rows.push_back(std::move(c));
        } else {
            // The listed row keeps its own code spelling and label, and takes only the counts.
            rows[*it].months = c.months;
            rows[*it].total = c.total;
        }
    }

    // Because the sort is stable, ties such as equal totals stay in list order, followed by
    // arrival order.
    std::stable_sort(rows.begin(), rows.end(), [&](const FacilityRow& a, const FacilityRow& b) {
        switch (options.sortBy) {
        case CaseReportOptions::SortBy::HospCode:
            return compareText(a.code, b.code) < 0;
        case CaseReportOptions::SortBy::HospName:
            return compareText(a.name, b.name) < 0;
        case CaseReportOptions::SortBy::TotalDescending:
            break;
        }
        return a.total > b.total;
    });

    report::DataTable table = CreateTempReportsTable(QStringLiteral("CaseReport"));
    for (const FacilityRow& r : rows) {
        // Without showAll, listed facilities that have no counts, and counted ones whose month
        // codes were all out of range, are dropped.
        if (!options.showAll && r.total <= 0)
            continue;
        // The column order is code, name, the twelve months, then the total, which is the order
        // the CaseReport table is expected to hold.
        QVariantList values{r.code, r.name};
        for (std::int64_t n : r.months)
            values << QVariant::fromValue(n);
        values << QVariant::fromValue(r.total);
        table.addRow(values);
    }
    return table;
}

report::ReportDefinition bindCaseReport(report::DataTable rows, const CaseReportOptions& options,
                                        const QString& registryName)
{
    report::ReportDefinition r = rptCaseByFacility();
    r.setDataSource(std::move(rows));
    report::Section& detail = r.section(QStringLiteral("Section1"));
    report::Section& footer = r.section(QStringLiteral("Section5"));
    detail.control(QStringLiteral("txtReportingHospCode")).setDataField(QStringLiteral("HospCode"));
    detail.control(QStringLiteral("txtHospName")).setDataField(QStringLiteral("HospName"));
    // Each month name plus "Total" binds detail control txt<Name> and footer control sum<Name> to
    // the column of the same name.
    for (const QString& m : kMonths + QStringList{QStringLiteral("Total")}) {
        detail.control("txt" + m).setDataField(m);
        footer.control("sum" + m).setDataField(m);
    }
    report::Section& header = r.firstSection();
    header.control(QStringLiteral("lblRegistryName")).setCaption(registryName);
    header.control(QStringLiteral("lblYear")).setCaption(options.year);
    header.control(QStringLiteral("lblDateReportBasedOn")).setCaption(dateOptionCaption(options.byDateReceived));
    header.control(QStringLiteral("lblSortOrder")).setCaption(sortOptionCaption(options.sortBy));
    header.control(QStringLiteral("lblHosp"))
        .setCaption(options.showAll ? QStringLiteral("Show All Hospitals")
                                    : QStringLiteral("Show Only Hospitals that Have Records"));
    r.setOrientation(report::Orientation::Landscape);
    return r;
}

} // namespace quendle::reports
