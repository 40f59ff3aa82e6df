#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QString>
#include <optional>

namespace quendle::db {
class Connection;
}

namespace quendle::reports {

// The choices of the case report window.
struct CaseReportOptions {
    enum class SortBy { HospCode, HospName, TotalDescending };
    QString year; // as typed
    bool byDateReceived = false;
    SortBy sortBy = SortBy::HospName;
    bool showAll = false;
};

// Counts the year's abstracts that are not void per facility and month (one grouped query on the
// main database), lays them into the CaseReport table with the facility list of the
// validation-code database (each facility's row with 0s; a counted facility missing from the
// list gets a row of its own without a name; a code listed twice: the first row takes the
// counts), sorts it and, unless showAll, keeps the facilities with a total above 0.
// Nothing when the count query has no row. A failing count query is raised; a facility list
// that cannot be read leaves the rows without names. Month codes other than 01 to 12 count
// nowhere; abstracts without a facility code are left out.
std::optional<report::DataTable> buildCaseReport(db::Connection& main, db::Connection* catvals,
                                                 const CaseReportOptions& options);

// rptCaseByFacility bound to the rows, with the heading's captions: the registry name, the year
// as typed, and the captions of the chosen date and sort options.
report::ReportDefinition bindCaseReport(report::DataTable rows, const CaseReportOptions& options,
                                        const QString& registryName);

// The captions of the window's options, which the report's heading repeats.
QString dateOptionCaption(bool byDateReceived);
QString sortOptionCaption(CaseReportOptions::SortBy sortBy);

} // namespace quendle::reports
