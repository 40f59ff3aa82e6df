#pragma once

#include "logic_engine/interface/ConsolidationEntry.h"
#include "logic_engine/interface/LinkageSource.h"
#include "platform/script/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace quendle::db {
class Connection;
}

namespace quendle::fennick {

// The logic engine's public class, through which the program drives tumour linkage and
// consolidation. It holds no state of its own: every instance works on the one engine of the
// process (linkageEngine()), so connections set through one are seen by all.
//
// Calling order: create once; set LinkageRulesConnection, then CatValsConnection; call fnkExec
// once per abstract to link and Consolidate once per abstract to consolidate.
class IFennick {
public:
    IFennick() = default;
    virtual ~IFennick() = default;

    // The engine library's version, "2.00.0089".
    static QString version();

    // Links one incoming abstract (prsA, positioned on it) to the patient's tumours (prsT) with
    // the patient's abstracts (prsF): disposition New, Consolidate, Review or Error, the rule name
    // followed by ":", the chosen tumour's MedRefID (unchanged when none was chosen) and the audit
    // ID. Failures are shown by the engine and give the disposition "Error"; the rest of the
    // out-parameters then stay as they came in. A lost connection to a database is not shown: the
    // run fails with the ConnectionLost error, keeping no audit and leaving every out-parameter as
    // it came in, for the caller to end its work and name the loss once. The result is always
    // Empty.
    virtual Variant fnkExec(LinkageSource& prsA, LinkageSource& prsT, LinkageSource& prsF, bool& pfRealData,
                            QString& pstrDisposition, QString& pstrRuleName, std::int64_t& plngMedRefID,
                            std::int64_t& plngAuditID, bool pfSimulatorData = false);

    // Drops the loaded tables and rules (the next fnkExec sets the engine up again) and releases
    // the validation-code connection; the linkage-rules connection stays.
    virtual void Destroy();

    // Consolidates one abstract into the patient and the linked tumour; failures are shown by
    // the engine, and the two dispositions and ConsolidationLogID then stay as they came in: a
    // run that failed did not happen (the record objects may hold part of its values, for the
    // caller to cancel). A lost connection to a database is not shown: the run fails with the
    // ConnectionLost error, for the caller to end its work and name the loss once.
    // IncomingAbstractID or LinkedMedRefID beyond 32 bits raises AppError 6 ("Overflow", source
    // "Consolidate") before anything runs.
    virtual Variant Consolidate(std::int64_t IncomingAbstractID, dataobjects::Patient& ExistingPatient,
                                dataobjects::Tumor& ExistingTumor, dataobjects::Abstracts& Abstracts,
                                db::Recordset& HistoricalAbstractIDs, const dataobjects::NAACCRInfo& NAACCRInfo,
                                QString& TumorDisposition, QString& PatientDisposition,
                                std::int64_t& ConsolidationLogID, std::int64_t& LinkedMedRefID);
    virtual Variant SimulateConsolidation(std::int64_t ScenarioID, const dataobjects::NAACCRInfo& NAACCRInfo,
                                          QString& pDisposition, QString& pActualResult, Variant& pConsolidationLog,
                                          QString& pDirectives);
    virtual void GetConsolidateActions(const QString& LinkageDisposition, QString& TumorConsolidateAction,
                                       QString& PatientConsolidateAction);

    std::shared_ptr<db::Connection> CatValsConnection() const;
    void setCatValsConnection(std::shared_ptr<db::Connection> connection);
    std::shared_ptr<db::Connection> LinkageRulesConnection() const;
    void setLinkageRulesConnection(std::shared_ptr<db::Connection> connection);
};

// The factory the program calls once to create the engine's class.
std::unique_ptr<IFennick> createFennick();

// The engines of the process let go of every connection handed to them, through whichever
// IFennick. They outlive every IFennick, to the process's exit handlers: a connection they still
// held would be closed there, after Qt SQL is gone.
void releaseConnections();

} // namespace quendle::fennick
