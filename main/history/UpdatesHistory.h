#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::history {

// A stored date yyyymmdd as the history shows it: characters 5-6, "/", 7-8, "/", 1-4.
QString shownHistoryDate(const QVariant& stored);

// A tumour's sequence number as the histories seek it: a number with at least two digits ("01");
// any other text unchanged.
QString historySequenceText(const QString& id);

// The record whose updates are listed: the identifier as passed, its kind ("P" patient, "M"
// tumour summary by its sequence number, "A" abstract) and the current case number.
struct HistoryRecord {
    QString id;
    QString kind;
    std::int64_t caseId = 0;
};

// The record's own row: its identification cells and its two dates, as shown.
struct HistoryHeader {
    QStringList identification;
    QString idName; // the report's label: "PatientID", "PatientID, SeqNumCentr" or "AbsRefID"
    QString idValue;
    QString dateCreated;
    QString dateLastUpdated;
};

// Reads the record's header row (with its second or third table). Raises an AppError when the
// kind is unknown or the row is missing.
HistoryHeader loadHistoryHeader(db::Connection& main, const HistoryRecord& record);

// The record's ICULOG rows in the order they were written: columns Fieldname, OldValue,
// NewValue, DateModified, UserID. A patient's and a tumour's rows are found by the case number
// whether it was stored with eight digits or without leading zeros.
report::DataTable loadHistoryRows(db::Connection& main, const HistoryRecord& record);

// The grid's lines: the identification, the two dates, " Updates History", then " No updates"
// or the column titles and one line per row.
struct HistoryLine {
    QStringList cells;
    bool boldFirstTwo = false; // identification and " Updates History"
    bool boldAll = false;      // the column titles
};
std::vector<HistoryLine> historyHeaderLines(const HistoryHeader& header);
std::vector<HistoryLine> historyRowLines(const report::DataTable& rows);

// CaseHistory bound to the rows, with the record's identification and dates in its page header.
report::ReportDefinition bindCaseHistory(const HistoryHeader& header, report::DataTable rows);

} // namespace quendle::history
