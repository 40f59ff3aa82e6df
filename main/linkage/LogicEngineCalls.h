#pragma once

// The program's two calls into the logic engine: tumour linkage and consolidation. Both share
// the one engine object of the program, made on first use, and call it with the record
// objects' DisplayValues off (each flag put back afterwards). The callers alone save or cancel
// the record objects.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace quendle::fennick {
class IFennick;
}
namespace quendle::dataobjects {
class Abstracts;
class Patient;
class Tumor;
} // namespace quendle::dataobjects

namespace quendle::linkage {

// Makes the engine object; tests replace it with a scripted engine. Setting it (or an empty
// function, which restores the real engine) drops the engine made so far, with the connections
// it was handed (the next engine is handed the program's connections in use then).
using FennickFactory = std::function<std::unique_ptr<fennick::IFennick>()>;
void setFennickFactory(FennickFactory factory);

// gobjFennick: the one engine, made on first use and handed the linkage-rules and
// validation-code connections then (an unopened connection when the program has none).
fennick::IFennick& Fennick();
// Hands the engine's connections back (at the program's end, while Qt SQL still runs: the engine
// of the process itself lives until the process ends), whichever engine is in use.
void ReleaseFennickConnections();

// Asks the engine to which of the patient's tumours the abstract belongs. The outputs keep what
// the caller passed when the engine sets none; a failure raised inside gives "Review", but a lost
// connection to a database, which the engine does not show, is raised as the ConnectionLost
// error with the outputs as passed in. The four objects' DisplayValues are as the caller had them
// on every return.
void RunTumorLinkage(dataobjects::Abstracts& abstract, dataobjects::Patient& patient, dataobjects::Tumor& tumors,
                     dataobjects::Abstracts& caseAbstracts, QString& disposition, QString& ruleName,
                     std::int64_t& medRefId, std::int64_t& auditId);

// Asks the engine to consolidate the patient and the linked tumour from the patient's
// abstracts. Ran: both outcomes came back. NotRequired: the patient has no other abstract that
// is not pending ("Consolidation not required" is shown); the engine was not called. Failed: the
// engine reported a failure of its own, or the call failed (shown as "Error occurred in
// RunTumorConsolidate"); the run did not happen, though the patient and tumour objects may hold
// part of its values for the caller to cancel. Unless Ran, the outputs are as passed in. A lost
// connection to a database is not shown: it is raised as the ConnectionLost error.
enum class ConsolidateCall { Ran, NotRequired, Failed };
ConsolidateCall RunTumorConsolidate(std::int64_t absRefId, dataobjects::Patient& patient, dataobjects::Tumor& tumor,
                                    dataobjects::Abstracts& caseAbstracts, QString& tumorDisposition,
                                    QString& patientDisposition, std::int64_t linkedMedRefId,
                                    std::int64_t& consolidationLogId);

} // namespace quendle::linkage
