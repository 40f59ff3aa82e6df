#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace quendle::db {
class Connection;
}

namespace quendle::reports {

inline constexpr int kYearColumns = 6;
inline constexpr char kNoCasesFound[] = "NO CASES FOUND";
inline constexpr char kSuppressedFooter[] = "* Rows with zero values are suppressed.";
inline constexpr char kBlankFooter[] = "      ";
inline constexpr char kZeroPercent[] = "(0.00%)";

// The year of a diagnosis date's first four characters read as a number the way the registry
// always read it (blanks dropped, digits up to the first other character, none giving 0); Null
// for a Null date.
std::optional<int> yearValue(const QVariant& dxYear);
// The year column (1 to 6) a year counts in for the current year, or 0 for none.
int yearColumn(std::optional<int> year, int currentYear);
// The year of column k (1 to 6) as captions print it: a blank, the year, and " and earlier" in column 1.
QString yearCaption(int column, int currentYear);
// A count's share of a total as the report prints it: "(0.00%)" for a count of 0, otherwise the
// percentage rounded to two places, half away from zero, with no digit before the point below 1.
QString percentText(std::int64_t count, std::int64_t total);

struct YearTotals {
    std::array<std::int64_t, kYearColumns> columns{};
    std::int64_t grand = 0;
};
// Tumours joined to their patient, per year column.
YearTotals countYearTotals(db::Connection& main, int currentYear);

struct FrequencyOptions {
    QString state;             // the state's code as the state table stores it
    bool zeroSuppress = false; // "Suppress counties with no cases"
    int currentYear = 0;
};

// The states of Statetab on the validation-code database in label order, as list lines: value,
// tab, label.
QStringList readStateLines(db::Connection& catvals);

// Called with the wait box's text and progress value.
using FrequencyProgress = std::function<void(const QString& message, int percent)>;

// Empties and refills FrequencyReport: the lookup copies are refreshed from the validation-code
// database, the rows of every coded item are made from them, counted per code and year column on
// the main database, the county rows pruned as the option says and the race rows without cases
// deleted. The report database's writes form one transaction. Failures are raised.
void ComputeFrequencies(db::Connection& main, db::Connection& catvals, db::Connection& reports,
                        const FrequencyOptions& options, const FrequencyProgress& progress = {});

// The rows of FrequencyReport grouped for the report: by GroupSeq, GroupHeader and GroupFooter,
// each group's rows by code.
report::DataTable readFrequencyRows(db::Connection& reports);

// rptFrequencyNew over the rows, its year headings for the current year and the registry name
// in its heading.
report::ReportDefinition bindFrequencyReport(report::DataTable rows, int currentYear, const QString& registryName);

} // namespace quendle::reports
