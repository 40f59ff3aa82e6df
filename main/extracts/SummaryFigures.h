#pragma once

#include "main/extracts/ExtractEngine.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace quendle::extracts {

// The years of a summary: from the first four characters of the first diagnosis date to those of
// the last, ascending. Throws AppError when either is not a number.
std::vector<int> SummaryYears(const QString& dxDateFrom, const QString& dxDateTo);

// count as a percent of denominator to the nearest hundredth, halves to the even hundredth,
// written "(" ##.00 "%)": no digit before the point below 1 %, so 1 in 200 is "(.50%)".
// A denominator of 0 gives "(.00%)".
QString PercentText(std::int64_t count, std::int64_t denominator);

// The critical items of the call for data, counted among its incidence tumours.
enum CriticalItem : int { kUnknownAge, kUnknownSex, kUnknownRace, kUnknownCounty, kDCO, kCriticalItemCount };

// One diagnosis year of the call-for-data summary.
struct CallForDataYear {
    int year = 0;
    std::int64_t cases = 0;
    std::int64_t malignant = 0;
    std::int64_t insituBladder = 0;
    std::array<std::int64_t, kCriticalItemCount> unknown{};

    // Malignant plus in-situ bladder.
    std::int64_t incidence() const { return malignant + insituBladder; }
    // The item's count as a percent of the year's incidence; "(0.00%)" when none is unknown.
    QString percent(int item) const;
};

struct CallForDataFigures {
    std::vector<CallForDataYear> years; // one per year of the range, ascending

    std::int64_t incidenceTotal() const;
    std::int64_t unknownTotal(int item) const;
    // The item's total as a percent of the total incidence.
    QString totalPercent(int item) const;
};

// One diagnosis year of the NAACCR call-for-data worksheet.
struct NAACCRYear {
    int year = 0;
    std::int64_t invasive = 0;
    std::int64_t bladder = 0; // in situ, primary site C67
    std::int64_t breast = 0;  // in situ, primary site C50
    std::int64_t total = 0;
    std::int64_t dco = 0;     // death certificate only
};

// The figures over exactly the tumours an extract selected (its FROM and WHERE with their bound
// values), one grouped query each. Behaviour is read from the ICD-O-2 code before 2001 and from the
// ICD-O-3 code from 2001; an item is unknown when it is blank (or Null) or holds its unknown code.
// Throws AppError when the dates are not numbers, a query fails or a selected year lies outside
// the range.
CallForDataFigures CountCallForData(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                    const ExtractSelection& selection, const QString& dxDateFrom,
                                    const QString& dxDateTo);
std::vector<NAACCRYear> CountNAACCRCallForData(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                               const ExtractSelection& selection, const QString& dxDateFrom,
                                               const QString& dxDateTo);

} // namespace quendle::extracts
