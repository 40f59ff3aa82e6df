#pragma once

#include "logic_engine/interface/MasterTables.h"
#include "platform/customlogic/CustomLogicHost.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::fennick {

// A failure of the database driver, with the driver's error list (what the engine lists in
// place of the old data-access error collection).
class DriverFailure : public AppError {
public:
    DriverFailure(const AppError& e, QList<db::DriverError> errors) : AppError(e), m_errors(std::move(errors)) {}
    const QList<db::DriverError>& errors() const { return m_errors; }

private:
    QList<db::DriverError> m_errors;
};

// A row of tblLinkageRules as read; Null columns kept apart.
struct LinkageRuleRow {
    std::optional<std::int64_t> lngRAID;
    std::optional<QString> strRuleName;
    std::optional<std::int64_t> lngLRSTID;
    std::optional<std::int64_t> lngHistologyCodeResult;
    std::optional<std::int64_t> lngLateralityCodeResult;
    std::optional<std::int64_t> lngBehaviorCodeResult;
    std::optional<std::int64_t> lngDxDateCodeResult;
    std::optional<std::int64_t> lngDxFacilityCodeResult;
    std::optional<std::int64_t> lngDisposition;
};

// A row of tblDataMappingFields.
struct MappingField {
    QString source;      // a field name, or "\"CONSTANT\"..."
    QString destination;
    QString conversion;
};

// The five master tables in load order.
enum class Master { Sites, Histologies, Lateralities, Behaviors, ReportingHospitals };
inline constexpr Master kMasters[] = {Master::Sites, Master::Histologies, Master::Lateralities, Master::Behaviors,
                                      Master::ReportingHospitals};
QString masterLabel(Master m);

// Everything the linkage reads from (and the audit writes to) the linkage-rules database.
// Failures are thrown as AppError; database failures as DriverFailure.
class RulesData {
public:
    virtual ~RulesData() = default;

    // strParameter of key in tblAppParms; Empty Variant when there is no row, Null when Null.
    virtual std::optional<QString> appParm(const QString& key) = 0;
    // The rows of a master table in ID order.
    virtual std::vector<MasterRow> masterRows(Master table) = 0;
    // strRuleName of the equivalency pair (lower, higher) in the table
    // ("tblSiteEquivalencies", ..., "tblHistologyEquivalencies"); nullopt when none.
    virtual std::optional<QString> equivalency(const QString& table, const QString& lowerKey,
                                               const QString& higherKey) = 0;
    // The active rules of a site, by site sequence, set sequence and name; siteId 0: the general
    // rules (name at or before "C000100" in character-code order), by name.
    virtual std::vector<LinkageRuleRow> linkageRules(std::int32_t siteId) = 0;
    // Codes of the tumour sites grouped with the site whose code is given, ordered by code.
    virtual QStringList siteGroupCodes(const QString& siteCode) = 0;
    // Routine names of a custom logic set in sequence order.
    virtual QStringList customLogicRoutines(std::int64_t setId) = 0;
    // All rows of tblCustomLogicRepository ordered by routine name.
    virtual customlogic::Table customLogicRepository() = 0;
    // Writes back what the registration changed: rows changed in place are updated, rows added
    // are inserted.
    virtual void saveCustomLogicRepository(const customlogic::Table& before, const customlogic::Table& after) = 0;
    // The mapping from a source kind to a destination table: its ID (nullopt when there is no
    // such mapping) and its field rows.
    virtual std::optional<std::int32_t> mappingId(const QString& source, const QString& destination) = 0;
    virtual std::vector<MappingField> mappingFields(std::int32_t mappingId) = 0;
};

} // namespace quendle::fennick
