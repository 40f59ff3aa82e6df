#pragma once

#include "platform/report/DataTable.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::reports {

// The report database: a local SQLite scratch file of this workstation that the start-up makes
// new and empty (core::TakeReportDatabase).
QString reportDatabasePath();

// The program's one connection to the report database (m_cnReports), opened on first use and
// shared by every writer: with SQLite a reader on another connection could block a write.
std::shared_ptr<db::Connection> reportConnection();
// Closes it (tests, the end of the program).
void closeReportConnection();

// The report database's tables in creation order, as the schema file defines them.
QStringList reportTableNames();
// The names of the lookup copies (lnkHospCodes ... lnkDxConfTab) in creation order.
QStringList lookupLinkNames();

// Gives the report database its work tables and its lookup copies: CaseReport and
// FrequencyReport (exact names) are emptied when present, FrequencyReport is made when missing,
// every other table is made anew, and the lookup copies are filled from the validation-code
// database. Failures are raised; the work tables made before a failing lookup copy stay.
void CreateReportsTables(db::Connection& reports, db::Connection& catvals);

// The program's step of the main window's load: the tables on reportConnection() and
// gconCatvals; a failure is shown in the box "Error occurred while creating report tables. ...".
void CreateReportsTables(ui::Prompter& prompter);

// Fills the lookup copies with the current rows of the validation-code tables, in one
// transaction. County numbers are written as three-digit codes, the form of the county items.
void refreshLookupLinks(db::Connection& reports, db::Connection& catvals);

// The empty in-memory table of a report: "CASEREPORT" and "FREQUENCYREPORT" in any letter case
// (no blanks trimmed) give their column lists; any other name a table without columns.
report::DataTable CreateTempReportsTable(const QString& reportName);

// The rows of a query on the report database, in the columns of the given table (selected by
// their names, in order).
report::DataTable readReportRows(db::Connection& reports, report::DataTable rows, const QString& fromAndOrder);

// The text of the error boxes of the report runs: a sentence, then "Error number:" with the
// number (a blank before one that is not negative) and the description on lines of their own.
QString errorNumberText(const QString& sentence, long number, const QString& description);

} // namespace quendle::reports
