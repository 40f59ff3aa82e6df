/*
 * Forwards IFennick's calls to the process-wide linkageEngine() and to the fennick namespace's
 * free consolidation functions. fnkExec packs the caller's out-parameters into a LinkageOutcome
 * and copies them back afterwards. Destroy, the connection setters and releaseConnections each
 * call dropReleasedConnections after the engine has changed which connections it holds. Instances
 * keep no fields, so all of them act on the same engine and its connections.
 */
#include "logic_engine/interface/Fennick.h"

#include "logic_engine/consolidation/ValueRules.h"
#include "logic_engine/interface/LinkageEngine.h"

namespace quendle::fennick {

QString IFennick::version()
{
    return QStringLiteral("2.00.0089");
}

Variant IFennick::fnkExec(LinkageSource& prsA, LinkageSource& prsT, LinkageSource& prsF, bool& pfRealData,
                          QString& pstrDisposition, QString& pstrRuleName, std::int64_t& plngMedRefID,
                          std::int64_t& plngAuditID, bool pfSimulatorData)
{
    // The outcome starts from the caller's values, so any field the engine leaves alone is copied
    // back unchanged. If the engine call throws, the copy-back below is skipped and every
    // out-parameter keeps its incoming value.
    LinkageOutcome outcome{pstrDisposition, pstrRuleName, plngMedRefID, plngAuditID};
    linkageEngine().fnkExec(prsA, prsT, prsF, pfRealData, outcome, pfSimulatorData);
    pstrDisposition = outcome.disposition;
    pstrRuleName = outcome.ruleName;
    plngMedRefID = outcome.medRefId;
    plngAuditID = outcome.auditId;
    return {};
}

void IFennick::Destroy()
{
    // The loaded linkage is ended first and the validation-code connection released next.
    // dropReleasedConnections runs last so that it sees that connection already let go; the
    // linkage-rules connection is not touched here.
    linkageEngine().TerminateLinkage();
    linkageEngine().ReleaseCatValsConnection();
    dropReleasedConnections();
}

Variant IFennick::Consolidate(std::int64_t IncomingAbstractID, dataobjects::Patient& ExistingPatient,
                              dataobjects::Tumor& ExistingTumor, dataobjects::Abstracts& Abstracts,
                              db::Recordset& HistoricalAbstractIDs, const dataobjects::NAACCRInfo& NAACCRInfo,
                              QString& TumorDisposition, QString& PatientDisposition, std::int64_t& ConsolidationLogID,
                              std::int64_t& LinkedMedRefID)
{
    // The fennick:: qualification is needed: inside this member an unqualified Consolidate would
    // find the member itself and call it again without end.
    return fennick::Consolidate(IncomingAbstractID, ExistingPatient, ExistingTumor, Abstracts, HistoricalAbstractIDs,
                                NAACCRInfo, TumorDisposition, PatientDisposition, ConsolidationLogID, LinkedMedRefID);
}

Variant IFennick::SimulateConsolidation(std::int64_t ScenarioID, const dataobjects::NAACCRInfo& NAACCRInfo,
                                        QString& pDisposition, QString& pActualResult, Variant& pConsolidationLog,
                                        QString& pDirectives)
{
    // Qualified for the same reason as Consolidate: the namespace's free function is meant, not
    // this member.
    return fennick::SimulateConsolidation(ScenarioID, NAACCRInfo, pDisposition, pActualResult, pConsolidationLog,
                                          pDirectives);
}

void IFennick::GetConsolidateActions(const QString& LinkageDisposition, QString& TumorConsolidateAction,
                                     QString& PatientConsolidateAction)
{
    fennick::GetConsolidateActions(LinkageDisposition, TumorConsolidateAction, PatientConsolidateAction);
}

std::shared_ptr<db::Connection> IFennick::CatValsConnection() const
{
    return linkageEngine().GetCatValsConnection();
}

void IFennick::setCatValsConnection(std::shared_ptr<db::Connection> connection)
{
    // The shared pointer is moved into the engine, so this call keeps no reference of its own
    // before the released ones are dropped.
    linkageEngine().SetCatValsConnection(std::move(connection));
    dropReleasedConnections();
}

std::shared_ptr<db::Connection> IFennick::LinkageRulesConnection() const
{
    return linkageEngine().GetLinkageRulesConnection();
}

void IFennick::setLinkageRulesConnection(std::shared_ptr<db::Connection> connection)
{
    linkageEngine().SetLinkageRulesConnection(std::move(connection));
    dropReleasedConnections();
}

void releaseConnections()
{
    // The linkage-rules connection is let go by setting it to null, while the validation-code one
    // has its own release call. Both act on the shared engine, whichever IFennick handed them
    // over.
    linkageEngine().SetLinkageRulesConnection(nullptr);
    linkageEngine().ReleaseCatValsConnection();
    dropReleasedConnections();
}

std::unique_ptr<IFennick> createFennick()
{
    // Each new instance is a stateless handle on the same linkageEngine(); a second one does not
    // give a separate engine.
    return std::make_unique<IFennick>();
}

} // namespace quendle::fennick
