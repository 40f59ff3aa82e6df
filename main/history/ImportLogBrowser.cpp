/*
 * Reads the IMPORTLOG table and shapes its rows for the import log grid and for the printed import
 * activity report. loadImportLog selects the columns of kLogColumns, optionally within a day
 * range, and turns the import date into a QDateTime or a typed null. importLogTitles,
 * importLogWidths and importLogCells give the grid its headers, widths and eleven text cells per
 * row. importLogReportRows copies the same table into the report's own column names, setting
 * absent counts to zero and adding a derived pending column, and bindImportLogReport lays out the
 * report sections that read those names. loadImportDetail separately lists one import's
 * ImportDetail rows.
 */
#include "main/history/ImportLogBrowser.h"

#include "main/core/DateHelpers.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>

namespace quendle::history {

namespace {

// Both the select list and the DataTable's column names come from this one list, so result
// position c is column c here; loadImportLog relies on DATEIMPORTED being at index 0 for its
// timestamp conversion.
const QStringList kLogColumns{"DATEIMPORTED",
                              "AUTHID",
                              "ABSCOUNT",
                              "ABSIMPORTED",
                              "DisposedAtImport",
                              "NEWCASECOUNT",
                              "NewTumors",
                              "NewFacilities",
                              "FILENAME",
                              "IMPORTID",
                              "Message",
                              "PendingTumorSequence",
                              "PendingTumorSequence_newtumor",
                              "PendingPatientLinkage",
                              "PendingTumorLinkage",
                              "PendingConsolidation",
                              "PendingDuplicate",
                              "PendingEdit",
                              "PendingCS"};

// SQLite keeps timestamps as text with a blank or a "T" between day and time.
QDateTime timestamp(const QVariant& v)
{
    // A null value gives a null QDateTime, a value the driver already returns as a QDateTime is
    // used as is, and only other values are parsed as text.
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    QString text = v.toString().trimmed();
    // Index 10 is the character just after "yyyy-MM-dd", so "yyyy-MM-dd hh:mm:ss" becomes
    // "yyyy-MM-ddThh:mm:ss", the form the ISO parser accepts.
    if (text.size() > 10 && text[10] == u' ')
        text[10] = u'T';
    // Text that still does not parse gives an invalid QDateTime, not an error.
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString countText(const QVariant& v, bool zeroWhenAbsent)
{
    // A null count shows as "0" when zeroWhenAbsent is set and as an empty cell otherwise; any
    // other value shows its own string form, so a stored 0 shows as "0" either way.
    if (v.isNull())
        return zeroWhenAbsent ? QStringLiteral("0") : QString();
    return v.toString();
}

} // namespace

LogDateEntry checkLogDate(const QString& typed)
{
    LogDateEntry e;
    // The typed text goes through core::ConvertDate twice, first with "M" and then with "D".
    e.text = core::ConvertDate(core::ConvertDate(typed, QStringLiteral("M")), QStringLiteral("D"));
    // Validity rests only on parsing the converted text with the exact MM/dd/yyyy pattern, so an
    // empty result or any other layout is invalid.
    e.valid = QDate::fromString(e.text, QStringLiteral("MM/dd/yyyy")).isValid();
    return e;
}

report::DataTable loadImportLog(db::Connection& main, const std::optional<ImportLogRange>& range)
{
    // The columns are joined into the select list in kLogColumns order; the ORDER BY added below
    // puts IMPORTID after the date, so imports sharing one timestamp keep a fixed order.
    QString sql = QStringLiteral("SELECT ") + kLogColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM IMPORTLOG");
    QVariantList params;
    if (range) {
        // Half-open on the day after the last one, so every second of the last day is in.
        sql += QStringLiteral(" WHERE DATEIMPORTED >= ? AND DATEIMPORTED < ?");
        // Both bounds go through the dialect's timestampValue, so each engine gets a value it can
        // compare with DATEIMPORTED; a range whose from and to are the same day D selects D 00:00
        // <= DATEIMPORTED < (D+1) 00:00.
        params << main.dialect().timestampValue(range->from.startOfDay())
               << main.dialect().timestampValue(range->to.addDays(1).startOfDay());
    }
    // SQLite may hold both text forms ("T" or blank between day and time): sort them as one.
    sql += main.dialect().engine() == db::Engine::SQLite ? QStringLiteral(" ORDER BY replace(DATEIMPORTED, 'T', ' '), IMPORTID")
                                                          : QStringLiteral(" ORDER BY DATEIMPORTED, IMPORTID");
    report::DataTable log(kLogColumns);
    QSqlQuery q = main.exec(sql, params);
    while (q.next()) {
        QVariantList values;
        for (int c = 0; c < kLogColumns.size(); ++c)
            values << (c == 0 ? QVariant(timestamp(q.value(0))) : q.value(c));
        // A QVariant holding an invalid QDateTime is not itself null in Qt 6, so an unreadable
        // date is replaced by a null QVariant of type QDateTime; importLogCells then sees isNull
        // and shows an empty cell.
        if (values[0].toDateTime().isNull())
            values[0] = QVariant(QMetaType(QMetaType::QDateTime));
        log.addRow(values);
    }
    return log;
}

QStringList importLogTitles()
{
    // Eleven titles, in the same order as the cells of importLogCells and the widths of
    // importLogWidths.
    return {"Date Imported", "User ID",   "Bundle Total", "Imported", "Disposed", "New Patients",
            "New Tumors",    "New Facilities", "File Name", "Log ID", "Message"};
}

std::vector<int> importLogWidths()
{
    // One width per title, paired with the titles by position.
    return {2000, 650, 1000, 1000, 1000, 1000, 1000, 1000, 4000, 1, 5000};
}

QStringList importLogCells(const report::DataTable& log, int row)
{
    // Cells are read by column name, so the order of the cells below does not depend on the order
    // of kLogColumns.
    const auto v = [&](const char* column) { return log.value(row, QString::fromLatin1(column)); };
    const QVariant imported = v("DATEIMPORTED");
    QString message = v("Message").toString();
    // Only "\r\n" pairs become a single space, keeping the message on one grid line; a lone "\n"
    // or "\r" is left in place.
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // The date uses the current locale's short format; ABSCOUNT, NewTumors and NewFacilities show
    // a blank when absent, while the imported, disposed and new-patient counts show 0.
    return {imported.isNull() ? QString() : QLocale().toString(imported.toDateTime(), QLocale::ShortFormat),
            v("AUTHID").toString(),
            countText(v("ABSCOUNT"), false),
            countText(v("ABSIMPORTED"), true),
            countText(v("DisposedAtImport"), true),
            countText(v("NEWCASECOUNT"), true),
            countText(v("NewTumors"), false),
            countText(v("NewFacilities"), false),
            v("FILENAME").toString(),
            v("IMPORTID").toString(),
            message};
}

std::int64_t importLogId(const report::DataTable& log, int row)
{
    // toLongLong gives 0 when the cell is null or not a number.
    return log.value(row, QStringLiteral("IMPORTID")).toLongLong();
}

report::DataTable loadImportDetail(db::Connection& main, std::int64_t importId)
{
    // The names are matched to the select list by position, so the NameX column is stored as
    // "Name".
    static const QStringList columns{"DetailID", "AbsRefID", "PatientID", "MedRefID", "Status",
                                     "Status2",  "Name",     "DxDate",    "Score"};
    report::DataTable rows(columns);
    // Rows come in DetailID order; an importId with no detail rows gives an empty table that still
    // has its nine columns.
    QSqlQuery q = main.exec(QStringLiteral("SELECT DetailID, AbsRefID, PatientID, MedRefID, Status, Status2, NameX, "
                                           "DxDate, Score FROM ImportDetail WHERE ImportID = ? ORDER BY DetailID"),
                            {QVariant::fromValue<qint64>(importId)});
    while (q.next()) {
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c)
            values << q.value(c);
        rows.addRow(values);
    }
    return rows;
}

report::DataTable importLogReportRows(const report::DataTable& log)
{
    // Each entry names the report column, the log column it is copied from, and whether a null
    // there becomes 0.
    struct Copy {
        const char* target;
        const char* source;
        bool count;
    };
    // The order matters: AbsImported at index 0 and DisposedAtImport at index 4 are read by
    // position for the pending column below.
    static const Copy copies[] = {{"AbsImported", "ABSIMPORTED", true},
                                  {"NewCaseCount", "NEWCASECOUNT", true},
                                  {"NewTumors", "NewTumors", true},
                                  {"NewFacilities", "NewFacilities", true},
                                  {"DisposedAtImport", "DisposedAtImport", true},
                                  {"PendingTumorSequence", "PendingTumorSequence", true},
                                  {"PendingTumorSequence_newtumor", "PendingTumorSequence_newtumor", true},
                                  {"PendingPatientLinkage", "PendingPatientLinkage", true},
                                  {"PendingTumorLinkage", "PendingTumorLinkage", true},
                                  {"PendingConsolidation", "PendingConsolidation", true},
                                  {"PendingDuplicate", "PendingDuplicate", true},
                                  {"FileName", "FILENAME", false},
                                  {"AuthID", "AUTHID", false},
                                  {"PendingEdit", "PendingEdit", true},
                                  {"DateImported", "DATEIMPORTED", false},
                                  {"PendingCS", "PendingCS", true}};
    QStringList names;
    for (const Copy& c : copies)
        names << QString::fromLatin1(c.target);
    names << QStringLiteral("pending");
    report::DataTable rows(names);
    for (int r = 0; r < log.rowCount(); ++r) {
        QVariantList values;
        for (const Copy& c : copies) {
            const QVariant v = log.value(r, QString::fromLatin1(c.source));
            // Only count columns get the 0; FileName, AuthID and DateImported keep their nulls.
            values << (c.count && v.isNull() ? QVariant(qint64(0)) : v);
        }
        // pending is AbsImported less DisposedAtImport, e.g. 120 imported with 20 disposed gives
        // 100; absent counts are already 0 here, so a row with neither gives 0.
        values << QVariant(values[0].toLongLong() - values[4].toLongLong());
        rows.addRow(values);
    }
    return rows;
}

QString importLogDateRange(const QString& from, const QString& to)
{
    // Only from is tested: an empty from gives "ALL" whatever to holds, otherwise from "a" and to
    // "b" give "Date Range: a-b".
    return from.isEmpty() ? QStringLiteral("Date Range: ALL") : QStringLiteral("Date Range: ") + from + u'-' + to;
}

report::ReportDefinition bindImportLogReport(report::DataTable rows, const QString& dateRange)
{
    using namespace report;
    ReportDefinition r(QStringLiteral("RptImportLog"));
    r.setTitle(QStringLiteral("Import Log"));
    r.setMargins(1440, 1000, 1440, 1000);
    Section& header = r.addSection(SectionKind::ReportHeader, QStringLiteral("Section4"), 765);
    header.addLabel(QStringLiteral("lblTitle"), QRect(144, 0, 8775, 420), QStringLiteral("Quendle Import Activity Report"))
        .setFontSize(14.25)
        .setBold()
        .setAlignment(Alignment::Center);
    header.addLabel(QStringLiteral("lblDateRange"), QRect(2448, 432, 3750, 285), dateRange)
        .setFontSize(9)
        .setBold()
        .setAlignment(Alignment::Center);
    r.addSection(SectionKind::PageHeader, QStringLiteral("Section2"), 30);
    Section& detail = r.addSection(SectionKind::Detail, QStringLiteral("Section1"), 7890);
    // The page break after the detail section puts each import's row on a page of its own.
    detail.setPageBreak(PageBreak::After);
    struct Line {
        int top, valueTop;
        const char* label;
        int left, width;
        const char* field;
        int valueWidth;
        bool bold;
    };
    // Each entry places a label and, when field is set, a text box in the value column at left
    // 4896 bound to that column name; the names must match those importLogReportRows produces. "In
    // Pending For:" has no field and gets only a label.
    const Line lines[] = {
        {144, 144, "File Name", 288, 2160, "FileName", 4035, true},
        {500, 480, "Imported By", 288, 2160, "AuthID", 3456, true},
        {880, 864, "Date Imported", 288, 2160, "DateImported", 1296, true},
        {1440, 1440, "Total Records Imported", 288, 2160, "AbsImported", 1305, false},
        {1872, 1872, "Total Records Directly to Database", 432, 2595, "DisposedAtImport", 1305, false},
        {2304, 2304, "Total New Patients", 864, 2295, "NewCaseCount", 1305, false},
        {2736, 2736, "Total New Tumors added to existing patients", 864, 3450, "NewTumors", 1290, false},
        {3168, 3168, "Total New Facility Records added to existing tumors", 864, 3885, "NewFacilities", 1305, false},
        {3600, 3600, "Total records to pending", 576, 2025, "pending", 1305, false},
        {4032, 4032, "In Pending For:", 864, 4620, nullptr, 0, false},
        {4464, 4464, "Tumor Sequence New Patient", 1296, 2880, "PendingTumorSequence", 1305, false},
        {4896, 4896, "Tumor Sequence New Tumor", 1296, 2736, "PendingTumorSequence_newtumor", 1296, false},
        {5328, 5328, "Patient Linkage", 1296, 1740, "PendingPatientLinkage", 1305, false},
        {5760, 5760, "Tumor Linkage", 1296, 1740, "PendingTumorLinkage", 1305, false},
        {6192, 6192, "Data Item Consolidation", 1296, 1875, "PendingConsolidation", 1305, false},
        {6624, 6624, "Duplicate", 1296, 1875, "PendingDuplicate", 1305, false},
        {7056, 7056, "Edits", 1296, 1875, "PendingEdit", 1305, false},
        {7488, 7488, "Collaborative Staging", 1296, 1875, "PendingCS", 1305, false}};
    // Labels are named Label1, Label2 and on in the order of lines; each text box is named "txt"
    // plus its field, e.g. txtFileName.
    int n = 0;
    for (const Line& l : lines) {
        ++n;
        detail.addLabel(QStringLiteral("Label%1").arg(n), QRect(l.left, l.top, l.width, 285), QString::fromLatin1(l.label))
            .setBold(l.bold);
        if (l.field)
            detail.addTextBox(QStringLiteral("txt") + QString::fromLatin1(l.field), QRect(4896, l.valueTop, l.valueWidth, 285),
                              QString::fromLatin1(l.field))
                .setBold(l.bold);
    }
    Section& footer = r.addSection(SectionKind::PageFooter, QStringLiteral("Section3"), 720);
    footer.addLabel(QStringLiteral("lblDate"), QRect(144, 432, 576, 285), QStringLiteral("DATE:"));
    footer.addLabel(QStringLiteral("lblToday"), QRect(864, 432, 1440, 285), QStringLiteral("%d"));
    footer.addLabel(QStringLiteral("lblPage"), QRect(7776, 432, 432, 285), QStringLiteral("Page"));
    footer.addLabel(QStringLiteral("lblPageNo"), QRect(8208, 432, 288, 285), QStringLiteral("%p"));
    footer.addLabel(QStringLiteral("lblOf"), QRect(8496, 432, 288, 285), QStringLiteral("of"));
    footer.addLabel(QStringLiteral("lblPages"), QRect(8784, 432, 432, 285), QStringLiteral("%P"));
    r.addSection(SectionKind::ReportFooter, QStringLiteral("Section5"), 0);
    // rows is taken by value and moved in, so the report holds its own data.
    r.setDataSource(std::move(rows));
    return r;
}

} // namespace quendle::history
