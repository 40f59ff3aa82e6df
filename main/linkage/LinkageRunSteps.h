#pragma once

// Steps the import-time and the interactive linkage runs share.

#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class Abstracts;
class Patient;
class RecordObject;
class RecordObjectFactory;
class Tumor;
} // namespace quendle::dataobjects

namespace quendle::linkage {

// The record objects of one run: the patient, the patient's tumours (one tumour once
// consolidation starts) and the case abstracts: the patient's filed abstracts that are not
// pending, and the incoming abstract as last saved. Stored forms (DisplayValues off).
struct CaseObjects {
    std::unique_ptr<dataobjects::Patient> patient;
    std::unique_ptr<dataobjects::Tumor> tumors;
    std::unique_ptr<dataobjects::Abstracts> abstracts;
    void close();
};
CaseObjects fetchCase(dataobjects::RecordObjectFactory& factory, const dataobjects::Abstracts& abstract);

// Stored values of the abstract's current row.
void setField(dataobjects::Abstracts& abstract, const char* name, const QString& value);
void setField(dataobjects::Abstracts& abstract, const char* name, int value);
int intField(const dataobjects::RecordObject& object, const char* name);
std::int64_t keyField(const dataobjects::RecordObject& object, const char* name);

// Pending (Status1 99) for the reason, without a tumour (MedRefID 0, SeqNumCentr "00").
void setPending(dataobjects::Abstracts& abstract, int status2);

// The central sequence number of the linked tumour; shows "MedRefID = ... not found in
// medicalsum table" and throws when the tumour is not there.
QString tumorSequence(db::Connection& main, std::int64_t medRefId);

// A new tumour of the abstract's case with the number the sequence rule gives: renumbers an
// existing tumour where the rule says so, adds the tumour from the abstract, saves it and sets
// the abstract's MedRefID and SeqNumCentr. added false: the rule leaves the abstract pending.
struct AddedTumor {
    bool added = false;
    std::int64_t medRefId = 0;
    QString seqNumCentr;
};
AddedTumor addNewTumor(dataobjects::RecordObjectFactory& factory, dataobjects::Abstracts& abstract,
                       dataobjects::Tumor& tumors);

// One consolidation: the tumour object re-read to the linked tumour, the engine run, its
// dispositions split at "=" and combined (Manual Review before Update Database before Do Not
// Update Database). ran false: the engine returned no dispositions; with failed false there was
// nothing to consolidate and the abstract stays linked, with failed true the engine failed (it
// showed why), the run did not happen and whatever it had set on the patient and the tumour is
// cancelled: the caller takes the road of an engine error.
struct ConsolidationSteps {
    bool ran = false;
    bool failed = false;
    QString outcome;
    int tumorCode = -1;
    int patientCode = -1;
    std::int64_t logId = 0;
};
QString combinedOutcome(const QString& tumorText, const QString& patientText);
ConsolidationSteps consolidate(dataobjects::RecordObjectFactory& factory, CaseObjects& c,
                               dataobjects::Abstracts& abstract, std::int64_t medRefId, QString& disposition);

// Saves what the engine's outcome lets stand: with Update Database the patient (with NAMEX and
// SOUNDEX) and the tumour each when its own code is 0; every other change is cancelled.
void saveConsolidated(CaseObjects& c, const ConsolidationSteps& steps);

// Stages the consolidated record; on success the derived items are saved with the tumour.
StagingResult stageConsolidated(dataobjects::RecordObjectFactory& factory, CaseObjects& c);

// Another abstract of the case from the same facility on the same tumour.
bool isDuplicate(dataobjects::Abstracts& caseAbstracts, const dataobjects::Abstracts& abstract);

} // namespace quendle::linkage
