#include "logic_engine/interface/AuditWriter.h"

#include "logic_engine/interface/SqlValues.h"
#include "platform/script/VbError.h"

namespace quendle::fennick {

namespace {

// PostgreSQL gives unquoted names in lower case; rows handed to custom logic routines carry
// the spelling the routines are written against.
QString canonicalColumn(const QString& catalogName)
{
    static const char* const kNames[] = {
        "lngAID", "lngTID", "lngRHID", "dtmDateStamp", "lngAbsRefID", "lngPatientID", "strAuditSource", "strsitevalue",
        "strHistologyValue", "strLateralityValue", "strbehaviourvalue", "strdxdateValue", "dtmDxDate",
        "strDxFacilityValue", "strHistologyType", "strDisposition", "strRuleName", "lngMedRefID", "strSeqNumCentr",
        "strSiteCode", "intSamenessScore", "lngDisposition", "strHistologyActualResult", "lngHistologyCodeResult",
        "strSiteActualResult", "lngSiteCodeResult", "strLateralityActualResult", "lngLateralityCodeResult",
        "strBehaviourActualResult", "lngBehaviourCodeResult", "strDxFacilityActualResult", "lngDxFacilityCodeResult",
        "strDxDateActualResult", "lngDxDateCodeResult"};
    for (const char* n : kNames)
        if (catalogName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return QLatin1String(n);
    return catalogName;
}

} // namespace

AuditWriter::AuditWriter(PreparedStatements& statements) : m_sql(statements) {}

QString AuditWriter::tableName(AuditTable t)
{
    switch (t) {
    case AuditTable::Abstracts: return QStringLiteral("tblAuditAbstracts");
    case AuditTable::Tumors: return QStringLiteral("tblAuditTumors");
    case AuditTable::ReportingHospitals: return QStringLiteral("tblAuditReportingHospitals");
    }
    return {};
}

QString AuditWriter::keyColumn(AuditTable t)
{
    switch (t) {
    case AuditTable::Abstracts: return QStringLiteral("lngAID");
    case AuditTable::Tumors: return QStringLiteral("lngTID");
    case AuditTable::ReportingHospitals: return QStringLiteral("lngRHID");
    }
    return {};
}

AuditWriter::Shape& AuditWriter::shape(AuditTable t)
{
    std::unique_ptr<Shape>& s = m_shapes[static_cast<size_t>(t)];
    if (s)
        return *s;
    auto made = std::make_unique<Shape>();
    const QString table = tableName(t);
    const QString key = keyColumn(t);
    const QStringList all = m_sql.connection().columns(table);
    if (all.isEmpty())
        throw DriverFailure(AppError(-2147217865, QStringLiteral("fnkExec"),
                                     QStringLiteral("The linkage-rules database has no table ") + table + QLatin1Char('.')),
                            {db::DriverError{-2147217865, QStringLiteral("The linkage-rules database has no table ") + table + '.',
                                             QStringLiteral("fnkExec"), {}, 0}});
    QStringList sets;
    for (const QString& c : all) {
        if (c.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        made->columns << canonicalColumn(c);
        made->catalogColumns << c;
        made->kinds.push_back(columnKind(made->columns.back()));
        sets << c + QStringLiteral(" = ?");
    }
    made->updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key);
    s = std::move(made);
    return *s;
}

customlogic::Table AuditWriter::emptyRows(AuditTable t)
{
    customlogic::Table rows;
    rows.columns = QStringList{keyColumn(t)} + shape(t).columns;
    return rows;
}

void AuditWriter::begin()
{
    db::Connection& c = m_sql.connection();
    try {
        m_run.reset();
        for (auto& written : m_written)
            written.clear();
        m_run.emplace(c);
    } catch (const AppError& e) {
        throw DriverFailure(e, c.errors());
    }
}

void AuditWriter::end()
{
    if (!m_run)
        return;
    db::Connection& c = m_sql.connection();
    try {
        m_run->commit();
        m_run.reset();
    } catch (const AppError& e) {
        m_run.reset();
        throw DriverFailure(e, c.errors());
    }
}

void AuditWriter::abandon()
{
    m_run.reset(); // rolls back, quietly on a session already gone
}

QVariantList AuditWriter::values(Shape& s, const customlogic::Table& rows, int r) const
{
    if (s.positions.empty() || s.rowColumns != rows.columns) {
        s.positions.clear();
        for (const QString& c : s.columns)
            s.positions.push_back(rows.column(c));
        s.rowColumns = rows.columns;
    }
    const db::Dialect& dialect = m_sql.connection().dialect();
    QVariantList out;
    out.reserve(s.columns.size() + 1);
    const auto& row = rows.rows.at(size_t(r));
    for (qsizetype i = 0; i < s.columns.size(); ++i) {
        const int index = s.positions[size_t(i)];
        const Variant v = index >= 0 && index < int(row.size()) ? row[size_t(index)] : Variant();
        out << toSql(v, s.kinds[size_t(i)], dialect);
    }
    return out;
}

std::int64_t AuditWriter::insert(AuditTable t, customlogic::Table& rows, int r)
{
    Shape& s = shape(t);
    QVariantList params = values(s, rows, r);
    // Most columns are still Null when a row is added: binding a value costs far more than
    // spelling NULL in a statement that is prepared once per pattern.
    QByteArray nulls(params.size(), '0');
    QVariantList bound;
    bound.reserve(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (params[i].isValid())
            bound << params[i];
        else
            nulls[i] = '1';
    }
    QString& sql = s.insertByNulls[nulls];
    if (sql.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < params.size(); ++i)
            marks << (nulls[i] == '1' ? QStringLiteral("NULL") : QStringLiteral("?"));
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(tableName(t), s.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), keyColumn(t));
    }
    QSqlQuery& q = m_sql.run(sql, bound);
    std::int64_t key = 0;
    if (q.next())
        key = q.value(0).toLongLong();
    q.finish();
    m_written[static_cast<size_t>(t)].insert(key, std::move(params));
    rows.set(r, keyColumn(t), key <= 2147483647 ? Variant(int(key)) : Variant(double(key)));
    return key;
}

void AuditWriter::update(AuditTable t, const customlogic::Table& rows, int r)
{
    Shape& s = shape(t);
    QVariantList params = values(s, rows, r);
    const Variant key = rows.value(r, keyColumn(t));
    if (key.isNull() || key.isEmpty())
        return; // a row the run did not write (rows handed back by a routine)
    const QVariant boundKey = toSql(key, keyColumn(t), m_sql.connection().dialect());
    auto written = m_written[static_cast<size_t>(t)].find(boundKey.toLongLong());
    if (written == m_written[static_cast<size_t>(t)].end()) {
        params << boundKey;
        m_sql.run(s.updateSql, params).finish();
        return;
    }
    QStringList sets;
    QVariantList changed;
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (params[i] == (*written)[i])
            continue;
        if (!params[i].isValid()) {
            sets << s.catalogColumns[i] + QStringLiteral(" = NULL");
            continue;
        }
        sets << s.catalogColumns[i] + QStringLiteral(" = ?");
        changed << params[i];
    }
    if (sets.isEmpty())
        return;
    changed << boundKey;
    m_sql.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                  .arg(tableName(t), sets.join(QStringLiteral(", ")), keyColumn(t)),
              changed)
        .finish();
    *written = std::move(params);
}

} // namespace quendle::fennick
