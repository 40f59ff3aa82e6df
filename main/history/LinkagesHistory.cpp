/*
 * Builds the linkage history grid lines of one tumour or abstract from the rekeylog table.
 * loadLinkageLines first checks that the record exists together with its joined second or third
 * table and returns nothing if it does not, then lists its rekeylog actions newest first, with
 * dateText formatting each action date for display.
 */
#include "main/history/LinkagesHistory.h"

#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QLocale>
#include <QSqlQuery>

namespace quendle::history {

namespace {

QString dateText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // A value the driver can give as a QDate is used directly; otherwise the first ten characters
    // are parsed as yyyy-MM-dd, and text that still fails is shown unchanged.
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : v.toString();
}

} // namespace

std::vector<HistoryLine> loadLinkageLines(db::Connection& main, const HistoryRecord& record)
{
    const QString id = record.id.trimmed();
    QString exists, history;
    QVariantList existsParams, historyParams;
    HistoryLine identification;
    identification.boldFirstTwo = true;
    if (record.kind == u"M") {
        bool numeric = false;
        const qint64 n = id.toLongLong(&numeric);
        const QString seq = historySequenceText(id);
        exists = QStringLiteral("SELECT datecreated, datetumupdated FROM medicalsum, medicalsum_2 "
                                "WHERE medicalsum.medrefid = medicalsum_2.medrefid AND medicalsum.patientid = ? "
                                "AND seqnumcentr = ?");
        existsParams << QVariant::fromValue(record.caseId) << seq;
        // The sequence as the restructuring routines ("01") and the shared logger (1) store it.
        history = QStringLiteral("SELECT actiondate, actiondescription, userid FROM rekeylog WHERE caseid = ? "
                                 "AND tumseq IN (?, ?) AND abstractid = 0 ORDER BY actiondate DESC, rekeyid");
        // The two sequence forms come from the same id: "7" or "007" give "07" and "7", while a
        // non-numeric id is passed twice as it stands.
        historyParams << QVariant::fromValue(record.caseId) << seq << (numeric ? QString::number(n) : id);
        identification.cells = {QStringLiteral("PatientID: "), QString::number(record.caseId), QStringLiteral("Seq: ") + record.id};
    } else if (record.kind == u"A") {
        bool numeric = false;
        const qint64 n = id.toLongLong(&numeric);
        // A non-numeric abstract id gives no lines rather than an error.
        if (!numeric)
            return {};
        exists = QStringLiteral("SELECT datecreated, datefacupdated FROM abstracts, abstracts_3 "
                                "WHERE abstracts.absrefid = abstracts_3.absrefid AND abstracts.absrefid = ?");
        existsParams << n;
        history = QStringLiteral("SELECT actiondate, actiondescription, userid FROM rekeylog WHERE abstractid = ? "
                                 "ORDER BY actiondate DESC, rekeyid");
        historyParams << n;
        identification.cells = {QStringLiteral("AbsRefID: "), id};
    } else {
        // Any kind other than "M" or "A" raises an error before any query runs.
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("Quendle"), QStringLiteral("Invalid procedure call or argument"));
    }
    if (!main.exec(exists, existsParams).next())
        return {};
    std::vector<HistoryLine> lines{identification};
    QSqlQuery q = main.exec(history, historyParams);
    while (q.next()) {
        // The column titles are added only before the first action, so with no actions the line
        // after the identification is " No updates" instead.
        if (lines.size() == 1)
            lines.push_back({{QStringLiteral(" Date"), QStringLiteral("Action"), QStringLiteral("User")}, false, false});
        lines.push_back({{dateText(q.value(0)), q.value(1).toString(), q.value(2).toString()}, false, false});
    }
    if (lines.size() == 1)
        lines.push_back({{QStringLiteral(" No updates")}, false, false});
    return lines;
}

} // namespace quendle::history
