#pragma once

#include "logic_engine/interface/LinkageSource.h"
#include "logic_engine/interface/MasterTables.h"
#include "logic_engine/interface/RulesData.h"
#include "logic_engine/base/UserNotifier.h"
#include "platform/customlogic/CustomLogicHost.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quendle::fennick {

class AuditWriter;

using Rows = customlogic::Table;

// One loaded linkage rule.
struct LinkageRule {
    std::int32_t lngRAID = 0;
    QString strRuleName;
    std::int32_t lngLRSTID = 0;
    std::int32_t histology = 0;
    std::int32_t laterality = 0;
    std::int32_t behavior = 0;
    std::int32_t dxDate = 0;
    std::int32_t dxFacility = 0;
    std::int32_t lngDisposition = 0;
    bool loaded = false; // a place left empty by a failed load never applies
};

// A message box with the text alone and an OK button.
inline Notice textNotice(QString text)
{
    Notice n;
    n.text = std::move(text);
    return n;
}

// How the engine's own rules-and-audit database commits: on SQLite a commit need not wait for the
// disk (WAL keeps the file consistent; a power cut may lose the last runs' audit rows). The
// linkage set-up applies it to the connection every run writes its audit through.
void configureAuditConnection(db::Connection& connection);

// Thrown once a failure has been shown to the user, so that the run stops without a second report.
struct ReportedFailure {};

// What a linkage run answers (the out-parameters of fnkExec).
struct LinkageOutcome {
    QString disposition;
    QString ruleName;
    std::int64_t medRefId = 0;
    std::int64_t auditId = 0;
};

// The tumour linkage engine: set-up, master tables, item comparison, rules and decision, custom
// logic sets, parameters and record mapping, and the linkage run with its audit. One instance
// serves the process (linkageEngine()); tests make their own.
//
// Every procedure reports its own failures through the notifier, as the engine always has;
// only the outcome of a run reaches the caller. A lost connection to a database is no failure of
// a procedure: nothing shows it, and it ends the run, reaching fnkExec's caller as the
// connection's ConnectionLost error.
class LinkageEngine {
public:
    LinkageEngine();
    ~LinkageEngine();
    LinkageEngine(const LinkageEngine&) = delete;
    LinkageEngine& operator=(const LinkageEngine&) = delete;

    // --- Wiring.
    void setNotifier(UserNotifier* notifier); // nullptr: log the notices
    UserNotifier& notifier() const { return *m_notifier; }
    // The custom logic host (a Lua host unless replaced).
    void setCustomLogicHost(std::unique_ptr<customlogic::CustomLogicHost> host);
    customlogic::CustomLogicHost& customLogicHost() { return *m_host; }
    // The data the linkage reads. Setting a connection makes the database-backed one; tests may
    // put an in-memory one instead (no audit is written then).
    void setRulesData(std::shared_ptr<RulesData> data);
    RulesData* rulesData() const { return m_data.get(); }

    // SetLinkageRulesConnection / GetLinkageRulesConnection.
    void SetLinkageRulesConnection(std::shared_ptr<db::Connection> connection);
    std::shared_ptr<db::Connection> GetLinkageRulesConnection() const { return m_connection; }
    // The validation-code connection, kept for the consolidation engine.
    void SetCatValsConnection(std::shared_ptr<db::Connection> connection) { m_catVals = std::move(connection); }
    std::shared_ptr<db::Connection> GetCatValsConnection() const { return m_catVals; }
    void ReleaseCatValsConnection() { m_catVals.reset(); }

    // --- Set-up and master tables.
    bool fnkInitialize();
    bool initialized() const { return m_initialized; }
    bool fnkLoadMasterTables(Master table);
    const MasterTable& master(Master table) const { return m_masters[static_cast<size_t>(table)]; }
    MasterTable& master(Master table) { return m_masters[static_cast<size_t>(table)]; }
    // FindMasterIndex with the simple error report: -1 after a failure.
    int findMasterIndex(const QString& code, std::int32_t id, Master table);
    std::int32_t dxDateSpread() const { return m_dxDateSpread; }
    void setDxDateSpread(std::int32_t months) { m_dxDateSpread = months; }
    // TerminateLinkage: drops the master tables and the rule list and clears the initialised flag.
    void TerminateLinkage();

    // --- Item comparison and sameness.
    bool fnkCalculateEquivalency(Rows& abstractRows, Rows& tumorRows, bool realData, Rows& facilityRows);
    QString CompareMasterCodes(const QString& itemName, Master table, const QString& a, const QString& b);
    QString CompareHistologies(const QString& incoming, const QString& existing, int& cachedIndex);
    QString HistologyEquivalency(const QString& h1, const QString& h2);

    // --- Rules and decision.
    QString fnkEvaluateResults(const QString& siteCode, Rows& tumorRows, Rows& abstractRows, bool realData);
    bool LoadSiteRules(const QString& siteCode);
    void LoadLinkageRules(std::int32_t siteId);
    QString ApplyLinkageRules(Rows& tumorRows, const QString& siteCode, Rows& abstractRows);
    const std::vector<LinkageRule>& rules() const { return m_rules; }

    // --- Custom logic sets.
    bool InitCustomLogic(const QString& path);
    void CloseCustomLogic();
    std::int32_t RunCustomLogicSet(std::int64_t setId, const QString& ruleName, Rows& abstractRows, Rows& tumorRows,
                                   std::int32_t fallback);
    const QString& customLogicProject() const { return m_project; }

    // --- Parameters, messages, mapping.
    QString agmGetAppParm(const QString& key);
    bool agmOutOfService();
    bool agmBroadcast();
    // Lists the driver's errors of a database failure; true when it showed them. A lost
    // connection is not listed: it is raised again (as a plain AppError), to end the run.
    bool agmShowOdbcErrors(const AppError& e);
    // Adds one destination row per source record (the current one only when singleRecord) and
    // answers the indexes of the rows added. Failures are reported; rows added so far stay.
    std::vector<int> agmMapFieldsFromOneRecordToAnother(const QString& sourceTable, const QString& destinationTable,
                                                        LinkageSource& source, Rows& destination,
                                                        const std::vector<std::pair<QString, Variant>>& extraFields,
                                                        bool singleRecord);

    // --- The linkage run. In simulator mode the three sources must be rows shaped like the
    // audit tables; otherwise they are record objects copied into new audit rows. A lost
    // connection is raised, unshown, once the run's audit is undone.
    void fnkExec(LinkageSource& abstracts, LinkageSource& tumors, LinkageSource& facilities, bool realData,
                 LinkageOutcome& outcome, bool simulatorData = false);

    // Busy indicator for the length of a run (none by default).
    void setBusyHook(std::function<void(bool)> hook) { m_busy = std::move(hook); }

private:
    RulesData& data();
    void reportSimple(const AppError& e);
    void reportEngine(const AppError& e, const QString& procedure);
    void reportPlain(const AppError& e);
    void busy(bool on) { if (m_busy) m_busy(on); }
    void compareDates(Rows& tumorRows, int t, const Rows& abstractRows, int& score);

    UserNotifier* m_notifier;
    std::unique_ptr<customlogic::CustomLogicHost> m_host;
    std::shared_ptr<RulesData> m_data;
    std::shared_ptr<db::Connection> m_connection;
    std::shared_ptr<db::Connection> m_catVals;
    std::unique_ptr<AuditWriter> m_audit;
    bool m_initialized = false;
    std::int32_t m_dxDateSpread = 0;
    std::array<MasterTable, 5> m_masters;
    std::vector<LinkageRule> m_rules;
    QString m_project;
    QString m_lastBroadcast;
    std::function<void(bool)> m_busy;
};

// True when a histology always goes to a registrar: a text that is not a number (also an empty
// one), or a code in one of the excluded ranges.
bool ManualReviewHistologies(const QString& histology);

// The engine of the process, shared by every IFennick.
LinkageEngine& linkageEngine();

} // namespace quendle::fennick
