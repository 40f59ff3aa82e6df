#pragma once

#include "platform/report/ReportDefinition.h"

namespace quendle::reports {

// The three report templates, laid out for landscape paper. Their text boxes and functions carry
// no data field: each run binds them (rptFrequencyNew excepted, which is bound to its grouped
// rows here) and sets its captions before showing the report.

// Case reports received by facility: one detail per facility, month columns and a total, the
// column sums in the report footer.
report::ReportDefinition rptCaseByFacility();
// Abstract status report: one detail per creation date, the totals and the legend in the report footer.
report::ReportDefinition rptStatuses();
// Frequency of select coded data items: one group per coded item (a new page each), its rows and a
// TOTAL line with the group's footnote. Grouped by GroupSeq, GroupHeader and GroupFooter.
report::ReportDefinition rptFrequencyNew();

} // namespace quendle::reports
