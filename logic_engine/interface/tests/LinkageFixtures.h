#pragma once

#include "logic_engine/interface/LinkageEngine.h"
#include "logic_engine/interface/RulesData.h"
#include "platform/customlogic/testkit/ScriptedHost.h"
#include "testsupport/QtPrinters.h"

#include <QHash>
#include <QMap>

#include <map>
#include <memory>

namespace quendle::fennick::testing {

// The linkage-rules data held in memory, for the comparison and decision tests.
class MemoryRulesData : public RulesData {
public:
    QHash<QString, std::optional<QString>> parms;
    std::map<Master, std::vector<MasterRow>> masters;
    // "table|lower|higher" -> rule name
    QHash<QString, QString> equivalencies;
    std::map<std::int32_t, std::vector<LinkageRuleRow>> rules; // site ID (0 general) -> rules in order
    QHash<QString, QStringList> siteGroups;
    std::map<std::int64_t, QStringList> sets;
    customlogic::Table repository;
    std::optional<customlogic::Table> savedRepository;
    int equivalencyLookups = 0;
    int ruleLoads = 0;
    int parmReads = 0;
    std::optional<AppError> failEquivalency;

    std::optional<QString> appParm(const QString& key) override
    {
        ++parmReads;
        return parms.value(key, std::nullopt);
    }
    std::vector<MasterRow> masterRows(Master t) override { return masters[t]; }
    std::optional<QString> equivalency(const QString& table, const QString& l, const QString& h) override
    {
        ++equivalencyLookups;
        if (failEquivalency)
            throw *failEquivalency;
        const QString key = table + '|' + l + '|' + h;
        if (!equivalencies.contains(key))
            return std::nullopt;
        return equivalencies.value(key);
    }
    std::vector<LinkageRuleRow> linkageRules(std::int32_t siteId) override
    {
        ++ruleLoads;
        return rules[siteId];
    }
    QStringList siteGroupCodes(const QString& siteCode) override { return siteGroups.value(siteCode); }
    QStringList customLogicRoutines(std::int64_t setId) override { return sets[setId]; }
    customlogic::Table customLogicRepository() override { return repository; }
    void saveCustomLogicRepository(const customlogic::Table&, const customlogic::Table& after) override
    {
        savedRepository = after;
    }
    QHash<QString, std::int32_t> mappingIds; // "source|destination"
    std::map<std::int32_t, std::vector<MappingField>> mappings;
    std::optional<std::int32_t> mappingId(const QString& source, const QString& destination) override
    {
        const QString key = source + '|' + destination;
        if (!mappingIds.contains(key))
            return std::nullopt;
        return mappingIds.value(key);
    }
    std::vector<MappingField> mappingFields(std::int32_t id) override { return mappings[id]; }

    void addEquivalency(const QString& item, const QString& a, const QString& b, const QString& rule)
    {
        const auto [l, h] = a < b ? std::pair(a, b) : std::pair(b, a);
        equivalencies.insert("tbl" + item + "Equivalencies|" + l + '|' + h, rule);
    }
};

inline MasterRow masterRow(std::int64_t id, const QString& code, std::int64_t group = 0, const QString& groupCode = {},
                           const QString& type = {})
{
    MasterRow r;
    r.id = id;
    r.code = code;
    r.groupId = group;
    r.groupCode = groupCode.isEmpty() ? std::nullopt : std::optional<QString>(groupCode);
    r.type = type;
    return r;
}

// rule(name, siteRelation, histology, laterality, behaviour, date, facility, disposition)
inline LinkageRuleRow ruleRow(const QString& name, int relation, int hist, int lat, int beh, int date, int fac, int disposition)
{
    LinkageRuleRow r;
    r.lngRAID = 0;
    r.strRuleName = name;
    r.lngLRSTID = relation;
    r.lngHistologyCodeResult = hist;
    r.lngLateralityCodeResult = lat;
    r.lngBehaviorCodeResult = beh;
    r.lngDxDateCodeResult = date;
    r.lngDxFacilityCodeResult = fac;
    r.lngDisposition = disposition;
    return r;
}

// Rows with the audit columns the linkage reads and writes.
inline customlogic::Table abstractRows(const QString& site, const QString& histology, const QString& laterality,
                                       const QString& behaviour, const QString& date, const QString& facility = "F1")
{
    customlogic::Table t;
    t.columns = {"lngAID", "strsitevalue", "strHistologyValue", "strLateralityValue", "strbehaviourvalue",
                 "strdxdateValue", "strDxFacilityValue", "strHistologyType", "strDisposition", "strRuleName",
                 "lngMedRefID", "lngTID"};
    t.rows.push_back({Variant(1), Variant(site), Variant(histology), Variant(laterality), Variant(behaviour),
                      Variant(date), Variant(facility), Variant(), Variant(), Variant(), Variant(), Variant()});
    t.current = 0;
    return t;
}

inline customlogic::Table tumorRows()
{
    customlogic::Table t;
    t.columns = {"lngTID", "lngAID", "lngMedRefID", "strSiteCode", "strsitevalue", "strHistologyValue",
                 "strLateralityValue", "strbehaviourvalue", "strdxdateValue", "strDxFacilityValue",
                 "intSamenessScore", "lngDisposition", "strRuleName"};
    t.current = 0;
    return t;
}

inline void addTumor(customlogic::Table& t, int tid, int medRefId, const QString& site, const QString& histology,
                     const QString& laterality, const QString& behaviour, const Variant& date)
{
    t.rows.push_back({Variant(tid), Variant(1), Variant(medRefId), Variant(site), Variant(site), Variant(histology),
                      Variant(laterality), Variant(behaviour), date, Variant(), Variant(), Variant(), Variant()});
}

inline customlogic::Table facilityRows(std::initializer_list<std::pair<int, QString>> rows)
{
    customlogic::Table t;
    t.columns = {"lngAID", "lngMedRefID", "strDxFacilityValue"};
    for (const auto& [m, f] : rows)
        t.rows.push_back({Variant(1), Variant(m), Variant(f)});
    t.current = t.rows.empty() ? -1 : 0;
    return t;
}

// An engine over in-memory data with a recording notifier and a scripted custom logic host.
struct MemoryEngine {
    std::shared_ptr<MemoryRulesData> data = std::make_shared<MemoryRulesData>();
    RecordingNotifier notifier;
    customlogic::ScriptedHost* host = nullptr;
    LinkageEngine engine;

    MemoryEngine()
    {
        auto h = std::make_unique<customlogic::ScriptedHost>();
        h->define("clrAdminAutoRegister", [](std::vector<customlogic::Value>&) { return Variant(); });
        host = h.get();
        engine.setCustomLogicHost(std::move(h));
        engine.setNotifier(&notifier);
        engine.setRulesData(data);
        data->parms.insert("FnkCustomLogicPath", QString("logic.lua"));
        data->parms.insert("DxDateSpread", QString("6"));
        // Sites: C50 groups C500..C509; C18 groups C180, C187.
        data->masters[Master::Sites] = {masterRow(1, "C50"), masterRow(2, "C504", 1, "C50"), masterRow(3, "C508", 1, "C50"),
                                        masterRow(4, "C18"), masterRow(5, "C180", 4, "C18"), masterRow(6, "C187", 4, "C18"),
                                        masterRow(7, "C619")};
        data->masters[Master::Histologies] = {masterRow(1, "8000", 0, {}, "S"), masterRow(2, "8140", 0, {}, "S"),
                                              masterRow(3, "8144", 0, {}, "S"), masterRow(4, "8500", 0, {}, "S"),
                                              masterRow(5, "8520", 0, {}, "S"), masterRow(6, "9730", 0, {}, "S"),
                                              masterRow(7, "8070", 0, {}, "H")};
        data->masters[Master::Lateralities] = {masterRow(1, "0"), masterRow(2, "1"), masterRow(3, "2"), masterRow(4, "9")};
        data->masters[Master::Behaviors] = {masterRow(1, "2"), masterRow(2, "3")};
        data->masters[Master::ReportingHospitals] = {masterRow(1, "SYS"), masterRow(2, "F1", 1, "SYS"),
                                                     masterRow(3, "F2", 1, "SYS"), masterRow(4, "F3")};
    }

    bool initialize() { return engine.fnkInitialize(); }

    // A host without the default registration routine.
    customlogic::ScriptedHost& freshHost()
    {
        auto h = std::make_unique<customlogic::ScriptedHost>();
        host = h.get();
        engine.setCustomLogicHost(std::move(h));
        return *host;
    }
};

} // namespace quendle::fennick::testing
