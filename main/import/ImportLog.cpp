#include "main/import/ImportLog.h"

#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"

#include <QDateTime>

namespace quendle::import {

namespace {

QVariant now()
{
    return QDateTime::currentDateTime();
}

void updateRow(db::Connection& main, std::int64_t importId, const QString& assignments, QVariantList params)
{
    params << QVariant::fromValue<qint64>(importId);
    main.execute("UPDATE IMPORTLOG SET " + assignments + " WHERE IMPORTID = ?", params);
}

const char* kCountColumns = "DisposedAtImport = ?, NewTumors = ?, NewFacilities = ?, PendingTumorLinkage = ?, "
                            "PendingConsolidation = ?, PendingTumorSequence = ?, PendingTumorSequence_newtumor = ?, "
                            "PendingPatientLinkage = ?, PendingDuplicate = ?, PendingEdit = ?";

QVariantList countValues(const ImportCounters& c)
{
    return {c.DisposedAtImport,     c.NewTumors,           c.NewFacilities,
            c.PendingTumorLinkage,  c.PendingConsolidation, c.PendingTumorSequence,
            c.PendingTumorSequence_newtumor, c.PendingPatientLinkage, c.PendingDuplicate,
            c.PendingEdit};
}

// A column the layout or the tables may not have reads as empty.
QString fieldText(const dataobjects::Abstracts& a, const char* name)
{
    try {
        return a.Fields(QString::fromLatin1(name)).value_or(QString());
    } catch (const AppError&) {
        return {};
    }
}

QVariant number(const dataobjects::Abstracts& a, const char* name)
{
    bool ok = false;
    const qlonglong v = fieldText(a, name).trimmed().toLongLong(&ok);
    return ok ? QVariant(v) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

void AddImportLogRow(db::Connection& main, const ImportLogStart& row)
{
    main.execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, ABSCOUNT, AUTHID, MATCHRUN, DATEIMPORTED) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {QVariant::fromValue<qint64>(row.importId), db::textValue(row.fileName), row.absCount,
                  db::textValue(row.authId), row.matchRun ? -1 : 0, now()});
}

void LogImported(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message,
                 std::int32_t processed, std::int32_t newCases, const QString& caseIds, const ImportCounters& counters)
{
    QVariantList params{absCount, db::textValue(message), processed, 0, newCases, db::textValue(caseIds)};
    params << countValues(counters) << counters.PendingCS << now();
    updateRow(main, importId,
              QStringLiteral("ABSCOUNT = ?, Message = ?, ABSIMPORTED = ?, ABSVOIDED = ?, NEWCASECOUNT = ?, "
                             "CASEIDS = ?, ") +
                  kCountColumns + ", PendingCS = ?, DATEIMPORTED = ?",
              params);
}

void LogRefused(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message)
{
    QVariantList params{absCount, db::textValue(message), 0, 0, QString("")};
    params << countValues({}) << 0 << now();
    updateRow(main, importId,
              QStringLiteral("ABSCOUNT = ?, Message = ?, ABSVOIDED = ?, NEWCASECOUNT = ?, CASEIDS = ?, ") +
                  kCountColumns + ", PendingCS = ?, DATEIMPORTED = ?",
              params);
}

void LogFailed(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message)
{
    QVariantList params{absCount, 0, 0, db::textValue(message), 0, QString("")};
    params << countValues({}) << now();
    updateRow(main, importId,
              QStringLiteral("ABSCOUNT = ?, ABSIMPORTED = ?, ABSVOIDED = ?, Message = ?, NEWCASECOUNT = ?, "
                             "CASEIDS = ?, ") +
                  kCountColumns + ", DATEIMPORTED = ?",
              params);
}

void LogMessage(db::Connection& main, std::int64_t importId, const QString& message)
{
    updateRow(main, importId, QStringLiteral("Message = ?"), {db::textValue(message)});
}

ImportDetailWriter::ImportDetailWriter(db::Connection& main, std::int64_t importId, std::int32_t rows)
    : m_conn(main), m_importId(importId)
{
    if (rows > 0) {
        if (main.execute("UPDATE BaseIDs SET BaseID = BaseID + ? WHERE BaseIDName = 'ImportDetail'", {rows}) != 1)
            throw AppError(3021, QStringLiteral("ImportDetailRtn"),
                           QStringLiteral("The identifier counter \"ImportDetail\" is missing."));
        m_lastId = main.scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'ImportDetail'").toLongLong();
        m_nextId = m_lastId - rows + 1;
    }
    if (main.tableExists(QStringLiteral("PROJECTS"))) {
        auto rs = db::Recordset::open(main, QStringLiteral("SELECT ProjectID, ProjectName FROM PROJECTS ORDER BY ProjectID"));
        for (; !rs.eof(); rs.moveNext()) {
            const int id = rs.value(0).toInt();
            if (id >= 1 && id <= 20)
                m_projects.emplace_back(id, rs.value(1).toString());
        }
    }
}

void ImportDetailWriter::write(std::int64_t absRefId, const dataobjects::Abstracts& abstract, std::int32_t score)
{
    if (m_nextId <= 0 || m_nextId > m_lastId)
        throw AppError(6, QStringLiteral("ImportDetailRtn"), QStringLiteral("More detail rows than records."));
    QString projects;
    for (const auto& [id, name] : m_projects) {
        if (fieldText(abstract, qPrintable(QStringLiteral("PROJECT%1").arg(id))).trimmed() == QLatin1String("-1"))
            projects += ' ' + name;
    }
    static const QString sql = QStringLiteral(
        "INSERT INTO ImportDetail (DetailID, AbsRefID, Status, Status2, PatientID, MedRefID, NameX, Abstractor, "
        "DxDate, Score, Projects, ImportID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QSqlError error;
    QSqlQuery* q = m_cache.prepared(m_conn.database(), sql, error);
    if (!q)
        m_conn.fail(error);
    const QVariantList values{QVariant::fromValue<qint64>(m_nextId), QVariant::fromValue<qint64>(absRefId),
                              number(abstract, "STATUS1"), number(abstract, "STATUS2"),
                              db::textValue(fieldText(abstract, "PATIENTID").trimmed()), number(abstract, "MEDREFID"),
                              db::textValue(fieldText(abstract, "NAMEX")), db::textValue(fieldText(abstract, "ABSTRACTOR")),
                              db::textValue(fieldText(abstract, "DXDATE")), score, db::textValue(projects),
                              QVariant::fromValue<qint64>(m_importId)};
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values.at(i));
    if (!q->exec())
        m_conn.fail(q->lastError());
    ++m_nextId;
}

} // namespace quendle::import
