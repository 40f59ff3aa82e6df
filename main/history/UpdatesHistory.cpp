/*
 * Reads a record's creation and update dates and its ICULOG field changes, and shapes them into
 * grid lines and a landscape case history report. The record's kind picks the tables: "P" a
 * patient, "M" a tumour by case number and sequence, "A" an abstract. loadHistoryHeader reads the
 * identification and both dates, and loadHistoryRows the change rows in zurlogid order.
 * historyHeaderLines and historyRowLines turn these into grid lines, and bindCaseHistory into a
 * report whose page header repeats the header values.
 */
#include "main/history/UpdatesHistory.h"

#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quendle::history {

namespace {

// The source attached to every AppError raised in this file.
const QString kSource = QStringLiteral("Quendle");

// The case number as ICULOG may hold it: eight digits with leading zeros, or plain.
QVariantList caseIdForms(std::int64_t caseId)
{
    // 1234 gives "00001234" and "1234"; a number of eight or more digits gives the same text
    // twice.
    return {QString::number(caseId).rightJustified(8, u'0'), QString::number(caseId)};
}

QVariant idNumber(const QString& id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    // A non-numeric id raises the same no-current-record error as a missing row, before any query
    // runs.
    if (!ok)
        throw AppError(errnum::NoCurrentRecord, kSource, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return n;
}

QVariant dateValue(const QVariant& v)
{
    if (v.isNull())
        return v;
    // A QDateTime keeps only its date part.
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate();
    const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    // Text is parsed from its first ten characters as yyyy-MM-dd; text that fails stays as it was,
    // so the column may hold a QDate or a string.
    return d.isValid() ? QVariant(d) : v;
}

} // namespace

QString historySequenceText(const QString& id)
{
    bool numeric = false;
    const qint64 n = id.toLongLong(&numeric);
    // "3" becomes "03", while "12" and "123" stay as they are; negative or non-numeric text is
    // returned unchanged.
    return numeric && n >= 0 ? QString::number(n).rightJustified(2, u'0') : id;
}

QString shownHistoryDate(const QVariant& stored)
{
    const QString s = stored.toString();
    // The stored value is read as yyyymmdd text and rearranged as mm/dd/yyyy from characters 4-5,
    // 6-7 and 0-3; a null value gives "//".
    return s.mid(4, 2) + u'/' + s.mid(6, 2) + u'/' + s.left(4);
}

HistoryHeader loadHistoryHeader(db::Connection& main, const HistoryRecord& record)
{
    const QString id = record.id.trimmed();
    HistoryHeader h;
    QString sql, lastUpdate;
    QVariantList params;
    if (record.kind == u"P") {
        sql = QStringLiteral("SELECT patients.patientid, datecreated, dateptupdated FROM patients, patients_2 "
                             "WHERE patients.patientid = patients_2.patientid AND patients.patientid = ?");
        params << idNumber(id);
        lastUpdate = QStringLiteral("dateptupdated");
        h.identification = {QStringLiteral("PatientID: ") + id};
        h.idName = QStringLiteral("PatientID");
    } else if (record.kind == u"M") {
        sql = QStringLiteral("SELECT patientid, seqnumcentr, datecreated, datetumupdated FROM medicalsum, medicalsum_2 "
                             "WHERE medicalsum.medrefid = medicalsum_2.medrefid AND medicalsum.patientid = ? "
                             "AND seqnumcentr = ?");
        // The sequence goes through historySequenceText, so "3" is matched as "03".
        params << QVariant::fromValue(record.caseId) << historySequenceText(id);
        lastUpdate = QStringLiteral("datetumupdated");
        h.identification = {QStringLiteral("PatientID: ") + QString::number(record.caseId),
                            QStringLiteral("Seq: ") + record.id};
        h.idName = QStringLiteral("PatientID, SeqNumCentr");
    } else if (record.kind == u"A") {
        sql = QStringLiteral("SELECT abstracts.absrefid, datecreated, datefacupdated FROM abstracts, abstracts_3 "
                             "WHERE abstracts.absrefid = abstracts_3.absrefid AND abstracts.absrefid = ?");
        params << idNumber(id);
        lastUpdate = QStringLiteral("datefacupdated");
        h.identification = {QStringLiteral("AbsRefID: ") + id};
        h.idName = QStringLiteral("AbsRefID");
    } else {
        throw AppError(errnum::InvalidProcedureCall, kSource, QStringLiteral("Invalid procedure call or argument"));
    }
    QSqlQuery q = main.exec(sql, params);
    // No matching row raises the same error as a non-numeric id.
    if (!q.next())
        throw AppError(errnum::NoCurrentRecord, kSource, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    const QSqlRecord r = q.record();
    // For "M" the id joins patientid and seqnumcentr, e.g. "15, 03", matching the idName
    // "PatientID, SeqNumCentr".
    h.idValue = record.kind == u"M" ? q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString()
                                    : q.value(0).toString();
    // The date columns are found by name because their positions differ by kind: 1 and 2 for "P"
    // and "A", 2 and 3 for "M".
    h.dateCreated = shownHistoryDate(q.value(r.indexOf(QStringLiteral("datecreated"))));
    h.dateLastUpdated = shownHistoryDate(q.value(r.indexOf(lastUpdate)));
    return h;
}

report::DataTable loadHistoryRows(db::Connection& main, const HistoryRecord& record)
{
    QString where;
    QVariantList params;
    // Abstract rows match caseid to the trimmed id text; the other kinds match caseid in both case
    // number forms with dbtable equal to the kind, and "M" also matches seqtum to the padded
    // sequence.
    if (record.kind == u"A") {
        where = QStringLiteral("caseid = ? AND dbtable = 'A'");
        params << record.id.trimmed();
    } else {
        where = QStringLiteral("caseid IN (?, ?) AND dbtable = ?");
        params = caseIdForms(record.caseId);
        params << record.kind;
        if (record.kind == u"M") {
            where += QStringLiteral(" AND seqtum = ?");
            params << historySequenceText(record.id.trimmed());
        }
    }
    report::DataTable rows(QStringList{"Fieldname", "OldValue", "NewValue", "DateModified", "UserID"});
    QSqlQuery q = main.exec("SELECT fieldname, oldvalue, newvalue, datemodified, userid FROM iculog WHERE " + where +
                                " ORDER BY zurlogid",
                            params);
    while (q.next())
        rows.addRow({q.value(0), q.value(1), q.value(2), dateValue(q.value(3)), q.value(4)});
    return rows;
}

std::vector<HistoryLine> historyHeaderLines(const HistoryHeader& header)
{
    return {{header.identification, true, false},
            {{QStringLiteral(" Date Created:"), header.dateCreated}, false, false},
            {{QStringLiteral(" Date Last Updated:"), header.dateLastUpdated}, false, false},
            {{QStringLiteral(" Updates History")}, true, false}};
}

std::vector<HistoryLine> historyRowLines(const report::DataTable& rows)
{
    // An empty table gives only " No updates", without the column titles.
    if (rows.rowCount() == 0)
        return {{{QStringLiteral(" No updates")}, false, false}};
    std::vector<HistoryLine> lines{
        {{QStringLiteral(" Field "), QStringLiteral(" Old Value"), QStringLiteral(" New Value"),
          QStringLiteral("Last Modified"), QStringLiteral("User ID")},
         false,
         true}};
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant modified = rows.value(r, 3);
        // Field names get a leading blank to sit under the " Field " title; a QDate shows in the
        // locale's short form and any other value as its text.
        lines.push_back({{u' ' + rows.value(r, 0).toString(), rows.value(r, 1).toString(), rows.value(r, 2).toString(),
                          modified.metaType().id() == QMetaType::QDate
                              ? QLocale().toString(modified.toDate(), QLocale::ShortFormat)
                              : modified.toString(),
                          rows.value(r, 4).toString()},
                         false,
                         false});
    }
    return lines;
}

report::ReportDefinition bindCaseHistory(const HistoryHeader& header, report::DataTable rows)
{
    using namespace report;
    ReportDefinition r(QStringLiteral("CaseHistory"));
    r.setTitle(QStringLiteral("DataReport1"));
    r.setMargins(1440, 1440, 1440, 1440);
    r.setOrientation(Orientation::Landscape);
    Section& title = r.addSection(SectionKind::ReportHeader, QStringLiteral("Section4"), 525);
    title.addLabel(QStringLiteral("lblTitle"), QRect(4464, 0, 3450, 285), QStringLiteral("Case History - Update Log"));
    Section& page = r.addSection(SectionKind::PageHeader, QStringLiteral("Section2"), 1293);
    page.addLabel(QStringLiteral("lblIDName"), QRect(144, 0, 2304, 288), header.idName);
    page.addLabel(QStringLiteral("lblID"), QRect(2592, 0, 2448, 288), header.idValue);
    page.addLabel(QStringLiteral("Label1"), QRect(144, 288, 2304, 285), QStringLiteral("Date Record Created"));
    page.addLabel(QStringLiteral("lblDateCreated"), QRect(2592, 288, 2460, 285), header.dateCreated);
    page.addLabel(QStringLiteral("Label2"), QRect(144, 576, 2295, 285), QStringLiteral("Date Record Last Updated"));
    page.addLabel(QStringLiteral("lblDateLastUpdated"), QRect(2592, 576, 2460, 285), header.dateLastUpdated);
    struct Column {
        const char* label;
        const char* caption;
        const char* box;
        const char* field;
        int left, width;
    };
    // The report lists New Value before Old Value, while the grid lines show Old then New.
    const Column columns[] = {{"Label3", "Field Name", "txtFieldName", "Fieldname", 144, 1860},
                              {"Label4", "New Value", "txtNewValue", "NewValue", 2160, 3888},
                              {"Label5", "Old Value", "txtOldValue", "OldValue", 6192, 3600},
                              {"Label7", "Last Updated", "txtLastModified", "DateModified", 9792, 1140},
                              {"Label6", "User ID", "txtUserID", "UserID", 11088, 870}};
    Section& detail = r.addSection(SectionKind::Detail, QStringLiteral("Section1"), 315);
    for (const Column& c : columns) {
        page.addLabel(c.label, QRect(c.left, 1008, c.width, 285), c.caption);
        // The first column (left 144) has its box moved to 288 and narrowed to 1725, indented
        // under its title; every other box lines up with its title.
        const int left = c.left == 144 ? 288 : c.left;
        detail.addTextBox(c.box, QRect(left, 0, c.left == 144 ? 1725 : c.width, 285), c.field);
    }
    Section& footer = r.addSection(SectionKind::PageFooter, QStringLiteral("Section3"), 435);
    footer.addLabel(QStringLiteral("Label8"), QRect(144, 144, 4000, 285), QStringLiteral("%D"));
    footer.addLabel(QStringLiteral("Label9"), QRect(12096, 144, 435, 285), QStringLiteral("%p"));
    r.addSection(SectionKind::ReportFooter, QStringLiteral("Section5"), 135);
    // rows is taken by value and moved in, so the report holds its own data.
    r.setDataSource(std::move(rows));
    return r;
}

} // namespace quendle::history
