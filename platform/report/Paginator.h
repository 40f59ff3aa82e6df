#pragma once

#include "platform/report/PageModel.h"
#include "platform/report/ReportDefinition.h"

#include <QDateTime>
#include <QLocale>

namespace quendle::report {

// Lays a report out on pages from its data source.
// Page 1 starts with the report header, every page with the page header and ends with the page
// footer at the bottom margin. Group headers and footers print where their fields change, the detail
// once per row, the report footer after the last row. A section that does not fit below the last one
// goes to the next page; a group header moves there with its first row. A forced break before a
// section starts a new page unless nothing but the report and page headers stands on the current one;
// a forced break after a section starts one before the next section that prints. A section with no
// height and no visible controls prints nothing and takes no room (a detail like that lets the rows
// of a report whose content is all in its header print nothing).
// `now` gives the date that "%d" and "%D" print.
// Raises an AppError when a text box has no data field, a text box, function or group names a column
// the data lacks, a sum meets a value that is not a number, or a section is taller than the room a
// page leaves for it.
Document paginate(const ReportDefinition& report, const QDateTime& now = QDateTime::currentDateTime(),
                  const QLocale& locale = QLocale());

} // namespace quendle::report
