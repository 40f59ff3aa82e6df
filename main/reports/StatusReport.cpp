/*
 * Builds the status report. fillCaseStatus groups the main database's abstracts by creation date
 * and statuses, folds each date's groups into one Day of counts and writes it to casestatus in the
 * report database. readCaseStatus reads the rows back in write order, and bindStatusReport ties
 * them to rptStatuses' boxes and sums. The Column enum indexes both a Day's counts and the first
 * fourteen names of kColumns, so the two must stay in the same order.
 */
#include "main/reports/StatusReport.h"

#include "main/core/DateHelpers.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportTemplates.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QSqlQuery>
#include <array>

namespace quendle::reports {

namespace {

using namespace dataobjects;

// casestatus columns in table order.
const QStringList kColumns{"TotalDisposed",         "TotalPending",          "TotalVoided",
                           "NewPatients",           "NewTumors",             "NewFacilities",
                           "PendingTumorLinkage",   "PendingConsolidation",  "PendingTumorSequence",
                           "PendingTumorSequence_newtumor", "PendingPatientLinkage", "PendingDuplicate",
                           "PendingEdit",           "PendingCS",             "DateCreated"};
// Positions match kColumns. CountColumns is 14, the size of a Day's array; DateCreated, the
// fifteenth column, is not part of it.
enum Column {
    TotalDisposed, TotalPending, TotalVoided, NewPatients, NewTumors, NewFacilities, PendingTumorLinkage,
    PendingConsolidation, PendingTumorSequence, PendingTumorSequenceNewTumor, PendingPatientLinkage,
    PendingDuplicate, PendingEdit, PendingCS, CountColumns
};

// The pending column of a pending reason, or -1 (3, 6 and any other value count nowhere).
int pendingColumn(int status2)
{
    switch (status2) {
    case 1: return PendingTumorSequence;
    case 12: return PendingTumorSequenceNewTumor;
    case 2: return PendingPatientLinkage;
    case 4: return PendingTumorLinkage;
    case 8: return PendingConsolidation;
    case 9: return PendingDuplicate;
    case 10: return PendingEdit;
    case 11: return PendingCS;
    default: return -1;
    }
}

// One creation date's counts, zeroed by the brace initializer so each new Day starts from nothing.
struct Day {
    QString date;
    std::array<std::int64_t, CountColumns> n{};
};

void writeDay(db::Connection& reports, Day& day)
{
    // TotalDisposed is derived here, overwriting anything already in it: 3 new patients, 1 new
    // tumor, 0 new facilities and 2 voided give 6.
    day.n[TotalDisposed] = day.n[NewPatients] + day.n[NewTumors] + day.n[NewFacilities] + day.n[TotalVoided];
    QVariantList values;
    for (std::int64_t v : day.n)
        values << QVariant::fromValue(v);
    // Fourteen counts plus the converted date fill the fifteen placeholders in kColumns order.
    values << core::ConvertDate(day.date, QStringLiteral("D"));
    reports.execute("INSERT INTO casestatus (" + kColumns.join(", ") +
                        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    values);
}

} // namespace

bool isStatusDate(const QString& text)
{
    // The conversion also passes the unknown-date codes (month or day 99, all zeros, all nines):
    // as a bound such a code is no date, and 99/99/9999 would admit every date.
    const QString stored = core::ConvertDate(text, QStringLiteral("M"));
    // An eight-character result that is no calendar day, such as 20240230, fails QDate's check.
    return stored.size() == 8 && QDate::fromString(stored, QStringLiteral("yyyyMMdd")).isValid();
}

int fillCaseStatus(db::Connection& main, db::Connection& reports, const QString& startStored, const QString& endStored)
{
    QSqlQuery q = main.exec(QStringLiteral("SELECT datecreated, status1, status2, count(*) FROM abstracts "
                                           "WHERE datecreated >= ? AND datecreated <= ? "
                                           "GROUP BY datecreated, status1, status2 ORDER BY datecreated"),
                            {db::textValue(startStored), db::textValue(endStored)});
    // The DELETE and every insert below run inside this one transaction, which is committed only
    // after the last day is written.
    db::Transaction tx(reports);
    reports.execute(QStringLiteral("DELETE FROM casestatus"));
    int written = 0;
    Day day;
    bool open = false;
    // The query is ordered by datecreated, so all groups of one date arrive together. A change of
    // date flushes the finished Day and starts a new one.
    while (q.next()) {
        const QString date = q.value(0).toString();
        if (!open || date != day.date) {
            if (open) {
                writeDay(reports, day);
                ++written;
            }
            day = Day{date, {}};
            open = true;
        }
        const QVariant s1 = q.value(1), s2 = q.value(2);
        const std::int64_t count = q.value(3).toLongLong();
        // A filed status counts only when status2 is present and equals kNoPendingReason; a null
        // status2 leaves the filed counts untouched.
        const bool noReason = !s2.isNull() && s2.toInt() == kNoPendingReason;
        if (!s1.isNull()) {
            switch (s1.toInt()) {
            case kStatusFiledNewPatient: day.n[NewPatients] += noReason ? count : 0; break;
            case kStatusFiledNewTumor: day.n[NewTumors] += noReason ? count : 0; break;
            case kStatusFiledNewFacility: day.n[NewFacilities] += noReason ? count : 0; break;
            // Voided abstracts count whatever their pending reason.
            case kStatusVoid: day.n[TotalVoided] += count; break;
            default: break;
            }
        }
        // Independently of status1, a mapped pending reason adds to its own column and to
        // TotalPending: a group of 2 with status2 4 adds 2 to PendingTumorLinkage and 2 to
        // TotalPending.
        const int pending = s2.isNull() ? -1 : pendingColumn(s2.toInt());
        if (pending >= 0) {
            day.n[pending] += count;
            day.n[TotalPending] += count;
        }
    }
    // The last date has no following change to flush it. With no rows at all, nothing is written
    // and 0 is returned.
    if (open) {
        writeDay(reports, day);
        ++written;
    }
    tx.commit();
    return written;
}

report::DataTable readCaseStatus(db::Connection& reports)
{
    // rowid order is the insertion order of fillCaseStatus: one row per date, ascending.
    return readReportRows(reports, report::DataTable(kColumns), QStringLiteral("FROM casestatus ORDER BY rowid"));
}

report::ReportDefinition bindStatusReport(report::DataTable rows, const QString& startText, const QString& endText,
                                          const QString& registryName)
{
    report::ReportDefinition r = rptStatuses();
    r.setDataSource(std::move(rows));
    report::Section& header = r.section(QStringLiteral("Section4"));
    header.control(QStringLiteral("lblDateRange")).setCaption(startText + u'-' + endText);
    header.control(QStringLiteral("lblRegistryName")).setCaption(registryName);
    struct Binding {
        const char* column;
        const char* box;
        const char* sum;
    };
    // Each column binds a detail box in Section1 and, when it has a sum, a summary control in
    // Section5; the date has no sum.
    const Binding bindings[] = {
        {"DateCreated", "txtDate", nullptr},
        {"NewPatients", "txtnewpatients", "sumnewpatients"},
        {"NewTumors", "txtnewtumors", "sumnewtumors"},
        {"NewFacilities", "txtnewfacilities", "sumnewfacilities"},
        {"TotalDisposed", "txttotal1", "sumtotal1"},
        {"PendingTumorSequence", "txtPSEX", "sumPSEX"},
        {"PendingTumorSequence_newtumor", "txtTSEQ", "sumTSEQ"},
        {"PendingPatientLinkage", "txtPLINK", "sumPLINK"},
        {"PendingTumorLinkage", "txtTLINK", "sumTLINK"},
        {"PendingConsolidation", "txtCONS", "sumCONS"},
        {"PendingDuplicate", "txtDUPL", "sumDUPL"},
        {"PendingEdit", "txtEDIT", "sumEDIT"},
        {"PendingCS", "txtCSTG", "sumCSTG"},
        {"TotalPending", "txtTotal2", "sumTotal2"},
    };
    for (const Binding& b : bindings) {
        r.section(QStringLiteral("Section1")).control(b.box).setDataField(b.column);
        if (b.sum)
            r.section(QStringLiteral("Section5")).control(b.sum).setDataField(b.column);
    }
    r.setOrientation(report::Orientation::Landscape);
    return r;
}

} // namespace quendle::reports
