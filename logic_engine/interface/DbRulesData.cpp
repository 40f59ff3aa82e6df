#include "logic_engine/interface/DbRulesData.h"

#include "logic_engine/interface/SqlValues.h"
#include "platform/db/Transaction.h"
#include "platform/script/VbError.h"

#include <QSqlRecord>

namespace quendle::fennick {

QSqlQuery& PreparedStatements::run(const QString& sql, const QVariantList& params)
{
    // Through the connection: its checks first, and a failure whose cause is a lost session is
    // its ConnectionLost error.
    try {
        return m_conn->runPrepared(m_queries, sql, params);
    } catch (const AppError& e) {
        throw DriverFailure(e, m_conn->errors());
    }
}

namespace {

// Finishes a query once it has been read, so that no statement stays open between calls.
struct Finish {
    QSqlQuery& q;
    ~Finish() { q.finish(); }
};

const char* const kEquivalencyTables[] = {"tblSiteEquivalencies", "tblLateralityEquivalencies",
                                          "tblBehaviorEquivalencies", "tblReportingHospitalEquivalencies",
                                          "tblHistologyEquivalencies"};

} // namespace

QString DbRulesData::binary(const QString& expr) const
{
    return m_sql.connection().engine() == db::Engine::PostgreSQL ? expr + QStringLiteral(" COLLATE \"C\"") : expr;
}

std::optional<QString> DbRulesData::appParm(const QString& key)
{
    QSqlQuery& q = m_sql.run(QStringLiteral("SELECT strParameter FROM tblAppParms WHERE strKeyWord = ?"),
                             {db::textValue(key)});
    Finish done{q};
    if (!q.next())
        return std::nullopt;
    return optionalText(q.value(0));
}

std::vector<MasterRow> DbRulesData::masterRows(Master table)
{
    QString sql;
    switch (table) {
    case Master::Sites:
        sql = QStringLiteral("SELECT tblSites.lngSiteID AS lngID, tblSites_1.strSiteCode AS strGroupCode, "
                             "tblSites.strSiteCode AS strCode, tblSites.lngSiteGroupID AS lngGroupID "
                             "FROM tblSites LEFT JOIN tblSites tblSites_1 ON tblSites.lngSiteGroupID = tblSites_1.lngSiteID "
                             "ORDER BY tblSites.lngSiteID");
        break;
    case Master::Histologies:
        sql = QStringLiteral("SELECT tblHistologies.lngHistologyID AS lngID, tblHistologies_1.strHistologyCode AS strGroupCode, "
                             "tblHistologies.strHistologyCode AS strCode, tblHistologies.lngHistologyGroupID AS lngGroupID, "
                             "tblHistologies.strHistologyType AS strType "
                             "FROM tblHistologies LEFT JOIN tblHistologies tblHistologies_1 "
                             "ON tblHistologies.lngHistologyGroupID = tblHistologies_1.lngHistologyID "
                             "ORDER BY tblHistologies.lngHistologyID");
        break;
    case Master::Lateralities:
        sql = QStringLiteral("SELECT lngLateralityID AS lngID, '' AS strGroupCode, strLateralityCode AS strCode, "
                             "0 AS lngGroupID FROM tblLateralities ORDER BY lngLateralityID");
        break;
    case Master::Behaviors:
        sql = QStringLiteral("SELECT lngBehaviorID AS lngID, '' AS strGroupCode, strBehaviorCode AS strCode, "
                             "0 AS lngGroupID FROM tblBehaviors ORDER BY lngBehaviorID");
        break;
    case Master::ReportingHospitals:
        sql = QStringLiteral("SELECT tblReportingHospitals.lngFacilityID AS lngID, tblReportingHospitals_1.strFacilityCode AS strGroupCode, "
                             "tblReportingHospitals.strFacilityCode AS strCode, tblReportingHospitals.lngFacilityGroupID AS lngGroupID "
                             "FROM tblReportingHospitals LEFT JOIN tblReportingHospitals tblReportingHospitals_1 "
                             "ON tblReportingHospitals.lngFacilityGroupID = tblReportingHospitals_1.lngFacilityID "
                             "ORDER BY tblReportingHospitals.lngFacilityID");
        break;
    }
    QSqlQuery& q = m_sql.run(sql);
    Finish done{q};
    std::vector<MasterRow> rows;
    const bool hasType = table == Master::Histologies;
    while (q.next()) {
        MasterRow r;
        r.id = optionalInteger(q.value(0));
        r.groupCode = optionalText(q.value(1));
        r.code = optionalText(q.value(2));
        r.groupId = optionalInteger(q.value(3));
        if (hasType)
            r.type = optionalText(q.value(4));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<QString> DbRulesData::equivalency(const QString& table, const QString& lowerKey, const QString& higherKey)
{
    bool known = false;
    for (const char* t : kEquivalencyTables)
        known = known || table == QLatin1String(t);
    if (!known)
        throw AppError(3078, QStringLiteral("fnkEquivalency"),
                       QStringLiteral("The linkage-rules database has no table ") + table + QLatin1Char('.'));
    QSqlQuery& q = m_sql.run(QStringLiteral("SELECT strRuleName FROM ") + table
                                 + QStringLiteral(" WHERE lngLKey = ? AND lngHKey = ?"),
                             {db::textValue(lowerKey), db::textValue(higherKey)});
    Finish done{q};
    if (!q.next())
        return std::nullopt;
    return optionalText(q.value(0)).value_or(QString());
}

std::vector<LinkageRuleRow> DbRulesData::linkageRules(std::int32_t siteId)
{
    static const QString columns = QStringLiteral(
        "tblLinkageRules.lngRAID, tblLinkageRules.strRuleName, tblLinkageRules.lngLRSTID, "
        "tblLinkageRules.lngHistologyCodeResult, tblLinkageRules.lngLateralityCodeResult, "
        "tblLinkageRules.lngBehaviorCodeResult, tblLinkageRules.lngDxDateCodeResult, "
        "tblLinkageRules.lngDxFacilityCodeResult, tblLinkageRules.lngDisposition");
    QSqlQuery* q;
    if (siteId != 0) {
        q = &m_sql.run(QStringLiteral("SELECT ") + columns
                           + QStringLiteral(
                               " FROM tblLinkageRuleSiteMembers INNER JOIN tblLinkageRuleSetMembers "
                               "ON tblLinkageRuleSiteMembers.lngLRSCID = tblLinkageRuleSetMembers.lngLRSCID "
                               "INNER JOIN tblLinkageRules ON tblLinkageRuleSetMembers.lngLRRID = tblLinkageRules.lngLRRID "
                               "WHERE tblLinkageRuleSiteMembers.lngSiteID = ? AND tblLinkageRules.fActive <> 0 "
                               "ORDER BY tblLinkageRuleSiteMembers.lngSequence, tblLinkageRuleSetMembers.lngSequence, ")
                           + binary(QStringLiteral("tblLinkageRules.strRuleName")),
                       {siteId});
    } else {
        q = &m_sql.run(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM tblLinkageRules WHERE ")
                       + binary(QStringLiteral("strRuleName")) + QStringLiteral(" <= 'C000100' AND fActive <> 0 ORDER BY ")
                       + binary(QStringLiteral("strRuleName")));
    }
    Finish done{*q};
    std::vector<LinkageRuleRow> rows;
    while (q->next()) {
        LinkageRuleRow r;
        r.lngRAID = optionalInteger(q->value(0));
        r.strRuleName = optionalText(q->value(1));
        r.lngLRSTID = optionalInteger(q->value(2));
        r.lngHistologyCodeResult = optionalInteger(q->value(3));
        r.lngLateralityCodeResult = optionalInteger(q->value(4));
        r.lngBehaviorCodeResult = optionalInteger(q->value(5));
        r.lngDxDateCodeResult = optionalInteger(q->value(6));
        r.lngDxFacilityCodeResult = optionalInteger(q->value(7));
        r.lngDisposition = optionalInteger(q->value(8));
        rows.push_back(std::move(r));
    }
    return rows;
}

QStringList DbRulesData::siteGroupCodes(const QString& siteCode)
{
    QSqlQuery& q = m_sql.run(
        QStringLiteral("SELECT TumorSites.strSiteCode FROM tblLinkageRulesSiteGroupMembers "
                       "INNER JOIN tblSites AbstractSites ON tblLinkageRulesSiteGroupMembers.lngSiteID = AbstractSites.lngSiteID "
                       "INNER JOIN tblSites TumorSites ON tblLinkageRulesSiteGroupMembers.lngTumorSiteID = TumorSites.lngSiteID "
                       "WHERE AbstractSites.strSiteCode = ? ORDER BY ")
            + binary(QStringLiteral("TumorSites.strSiteCode")),
        {db::textValue(siteCode)});
    Finish done{q};
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

QStringList DbRulesData::customLogicRoutines(std::int64_t setId)
{
    QSqlQuery& q = m_sql.run(
        QStringLiteral("SELECT tblCustomLogicRepository.strCustomLogicModuleName FROM tblCustomLogicSetMembers "
                       "INNER JOIN tblCustomLogicRepository ON tblCustomLogicSetMembers.lngCLRID = tblCustomLogicRepository.lngCLRID "
                       "WHERE tblCustomLogicSetMembers.lngCLSCID = ? ORDER BY tblCustomLogicSetMembers.lngSequence"),
        {qint64(setId)});
    Finish done{q};
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

customlogic::Table DbRulesData::customLogicRepository()
{
    QSqlQuery& q = m_sql.run(QStringLiteral("SELECT lngCLRID, strCustomLogicModuleName FROM tblCustomLogicRepository ORDER BY ")
                             + binary(QStringLiteral("strCustomLogicModuleName")));
    Finish done{q};
    customlogic::Table t;
    t.columns = {QStringLiteral("lngCLRID"), QStringLiteral("strCustomLogicModuleName")};
    while (q.next())
        t.rows.push_back({fromSql(q.value(0)), fromSql(q.value(1))});
    t.current = t.rows.empty() ? -1 : 0;
    return t;
}

void DbRulesData::saveCustomLogicRepository(const customlogic::Table& before, const customlogic::Table& after)
{
    db::Connection& c = m_sql.connection();
    try {
        db::atomically(c, [&] {
            for (int r = 0; r < int(after.rows.size()); ++r) {
                const Variant id = after.value(r, QStringLiteral("lngCLRID"));
                const Variant name = after.value(r, QStringLiteral("strCustomLogicModuleName"));
                int existing = -1;
                for (int b = 0; b < int(before.rows.size()) && existing < 0 && !id.isEmpty() && !id.isNull(); ++b)
                    if (vb::equals(before.value(b, QStringLiteral("lngCLRID")), id))
                        existing = b;
                const QVariant boundName = name.isNull() || name.isEmpty() ? QVariant() : QVariant(vb::cstr(name));
                if (existing >= 0) {
                    if (!(before.value(existing, QStringLiteral("strCustomLogicModuleName")) == name))
                        m_sql.run(QStringLiteral("UPDATE tblCustomLogicRepository SET strCustomLogicModuleName = ? WHERE lngCLRID = ?"),
                                  {boundName, qint64(vb::clng(id))});
                } else if (id.isEmpty() || id.isNull()) {
                    m_sql.run(QStringLiteral("INSERT INTO tblCustomLogicRepository (strCustomLogicModuleName) VALUES (?)"),
                              {boundName});
                } else {
                    m_sql.run(QStringLiteral("INSERT INTO tblCustomLogicRepository (lngCLRID, strCustomLogicModuleName) VALUES (?, ?)"),
                              {qint64(vb::clng(id)), boundName});
                }
            }
        });
    } catch (const DriverFailure&) {
        throw;
    } catch (const AppError& e) {
        throw DriverFailure(e, c.errors());
    }
}

std::optional<std::int32_t> DbRulesData::mappingId(const QString& source, const QString& destination)
{
    QSqlQuery& q = m_sql.run(QStringLiteral("SELECT lngTableMappingID FROM tblDataMappingTables "
                                            "WHERE strSourceTable = ? AND strDestinationTable = ?"),
                             {db::textValue(source), db::textValue(destination)});
    Finish done{q};
    if (!q.next())
        return std::nullopt;
    const auto id = optionalInteger(q.value(0));
    if (!id)
        vb::raise(vb::InvalidUseOfNull);
    return static_cast<std::int32_t>(*id);
}

std::vector<MappingField> DbRulesData::mappingFields(std::int32_t mappingId)
{
    QSqlQuery& q = m_sql.run(QStringLiteral("SELECT strSourceFieldName, strDestinationFieldName, strConversion "
                                            "FROM tblDataMappingFields WHERE lngTableMappingID = ? ORDER BY lngFieldMappingID"),
                             {mappingId});
    Finish done{q};
    std::vector<MappingField> fields;
    while (q.next())
        fields.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return fields;
}

} // namespace quendle::fennick
