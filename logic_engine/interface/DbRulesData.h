#pragma once

#include "logic_engine/interface/RulesData.h"
#include "platform/db/StatementCache.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariantList>

#include <memory>

namespace quendle::fennick {

// Statements kept prepared on one connection, remade when the connection was opened anew, run
// through the connection with its checks. Failures are thrown as DriverFailure with the
// connection's error list (a lost session as its ConnectionLost error).
class PreparedStatements {
public:
    explicit PreparedStatements(std::shared_ptr<db::Connection> connection) : m_conn(std::move(connection)) {}

    db::Connection& connection() const { return *m_conn; }
    // Runs the statement with the values bound in order; the query is positioned before its
    // first row. Call finish() on it when done reading.
    QSqlQuery& run(const QString& sql, const QVariantList& params = {});
    void clear() { m_queries.clear(); }

private:
    std::shared_ptr<db::Connection> m_conn;
    db::StatementCache m_queries;
};

// The linkage-rules database as the linkage reads it. Every outside value is bound; the only
// names put into statements are the fixed equivalency tables.
class DbRulesData : public RulesData {
public:
    explicit DbRulesData(std::shared_ptr<db::Connection> connection) : m_sql(std::move(connection)) {}

    std::optional<QString> appParm(const QString& key) override;
    std::vector<MasterRow> masterRows(Master table) override;
    std::optional<QString> equivalency(const QString& table, const QString& lowerKey, const QString& higherKey) override;
    std::vector<LinkageRuleRow> linkageRules(std::int32_t siteId) override;
    QStringList siteGroupCodes(const QString& siteCode) override;
    QStringList customLogicRoutines(std::int64_t setId) override;
    customlogic::Table customLogicRepository() override;
    void saveCustomLogicRepository(const customlogic::Table& before, const customlogic::Table& after) override;
    std::optional<std::int32_t> mappingId(const QString& source, const QString& destination) override;
    std::vector<MappingField> mappingFields(std::int32_t mappingId) override;

    PreparedStatements& statements() { return m_sql; }

private:
    // Text order by character code on both engines.
    QString binary(const QString& expr) const;

    PreparedStatements m_sql;
};

} // namespace quendle::fennick
