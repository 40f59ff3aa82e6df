#pragma once

#include "main/core/ActionGuard.h"
#include "main/extracts/ExtractEngine.h"
#include "main/extracts/SummaryFigures.h"
#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace quendle::extracts {

struct FacilityRequest;

// The report layouts of the built-in extracts' summaries. Their text boxes and sums carry no data
// field: each run binds them.
report::ReportDefinition rptCountOfExtractedCases();
report::ReportDefinition NAACCRExtract();
report::ReportDefinition rptInterStateXchg();

// The work tables of the report database: emptied (or made when missing) and given one row per
// year in ascending order, in one transaction; a failed fill is tried again from an empty table
// a few times before its failure is raised.
void FillCountOfCases(db::Connection& reports, const CallForDataFigures& figures);
void FillNAACCRExtractReport(db::Connection& reports, const std::vector<NAACCRYear>& years);
// Their rows in the order they were written.
report::DataTable ReadCountOfCases(db::Connection& reports);
report::DataTable ReadNAACCRExtractReport(db::Connection& reports);

// The header values of the call-for-data summary.
struct CallForDataHeader {
    QString registryName;
    QDate prepared;
    QString dxDateFrom; // yyyymmdd; the report shows the two years
    QString dxDateTo;
    QString state;
    QString counties;
    QString naaccrVersion;
    QString recordType;
    QString fileName; // as the dialog passed it, without the Extracts folder
};
report::ReportDefinition BindCallForDataReport(report::DataTable rows, const CallForDataFigures& figures,
                                               const CallForDataHeader& header);
report::ReportDefinition BindNAACCRExtractReport(report::DataTable rows, const QString& state);

// The values the exchange report records about the file just written.
struct ExchangeReportValues {
    QString fileName; // without folder
    QString dxDateFrom; // yyyymmdd; shown yyyy/mm/dd
    QString dxDateTo;
    QString sendState;
    QString receiveState;
    bool consolidated = true;
    QString recordType;
    std::int64_t recordCount = 0;
};
report::ReportDefinition BindInterStateXchgReport(const ExchangeReportValues& values);

// What the summaries read and where they show: replaceable, so that tests run them without windows.
struct SummaryContext {
    db::Connection* main = nullptr;
    const dataobjects::NAACCRInfo* layout = nullptr;
    db::Connection* reports = nullptr;
    QString registryName;
    QString naaccrVersion;
    QDate today = QDate::currentDate();
    // The wait box: "Preparing report. Please wait ..." while counting; an empty text hides it.
    std::function<void(const QString& label)> wait;
    // Shows a bound report modally and returns when it is closed.
    std::function<void(const report::ReportDefinition&)> show;
};

// The summary of a written built-in extract: the call-for-data summary (id 1), the NAACCR
// worksheet (id 4), the exchange report (id 5); nothing for the others. Failures are raised to
// the extract's own error report.
void ShowExtractSummary(const SummaryContext& context, const ExtractRequest& request,
                        const ExtractSelection& selection, std::int64_t count);
// The exchange report of a facility-record extract.
void ShowFacilitySummary(const SummaryContext& context, const FacilityRequest& request, const QString& nameAsPassed,
                         std::int64_t count);

// The running program's context: the main connection, the dictionary, the report database, the
// registry name, the program's report viewer; wait as given.
SummaryContext ProgramSummaryContext(std::function<void(const QString& label)> wait);
// The same for a run that holds the idle log-out off with job: the hold ends before the finished
// summary is shown, so that it does not stand while the summary waits to be read.
SummaryContext ProgramSummaryContext(std::function<void(const QString& label)> wait,
                                     std::optional<core::LongJobGuard>& job);

} // namespace quendle::extracts
