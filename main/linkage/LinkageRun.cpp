/*
 * Keeps the program-wide linkage state (settings, matching rows and the pending window's link) in
 * function-local statics, and runs the import-time linkage of one abstract. ExecuteFennick saves
 * the abstract, fetches its case and asks the engine for a disposition. It then adds a new tumour,
 * links to an existing one or marks the abstract pending. When it linked and the settings ask for
 * it, it consolidates, stages, checks for a duplicate and runs the consolidated edits, and each of
 * these can move Status2 to a pending code. Counts gather in a local delta that joins the caller's
 * counters only after the commit.
 */
#include "main/linkage/LinkageRun.h"

#include "main/core/Connections.h"
#include "main/core/RecordLayout.h"
#include "main/edits/EditState.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRunSteps.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/records/CaseLog.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"

namespace quendle::linkage {

LinkageSettings& linkageSettings()
{
    static LinkageSettings settings;
    return settings;
}

std::vector<MatchingParameter>& matchingParameters()
{
    static std::vector<MatchingParameter> rows;
    return rows;
}

PendingWindowLink& pendingWindowLink()
{
    static PendingWindowLink link;
    return link;
}

int askAddUpdateVoid(const QString& message, const QString& firstButton)
{
    // The link is read on each call, so a box that the pending window sets or clears takes effect
    // at once.
    const auto& box = pendingWindowLink().AddUpdateVoid;
    if (!box)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("AddUpdateVoid"),
                       QStringLiteral("The add, update or void question cannot be asked: the abstract is left as it "
                                      "was."));
    return box(message, firstButton);
}

} // namespace quendle::linkage

namespace quendle::linkage {

using dataobjects::Abstracts;
using dataobjects::Patient;
using dataobjects::Tumor;

namespace {

void trace(int n)
{
    // The number only marks how far ExecuteFennick got.
    core::WriteProfileTrace(QStringLiteral("in executefennick --trace") + QString::number(n));
}

} // namespace

void ExecuteFennick(Abstracts& abstract, LinkageOutputs& outputs, ImportCounters& counters,
                    const ImportRunOptions& options)
{
    outputs = {};
    const LinkageSettings& settings = linkageSettings();
    dataobjects::RecordObjectFactory& factory = core::RecordFactory();
    db::Connection& main = factory.connection();
    // Display values are switched off for the run and restored on both the success path and the
    // catch path.
    const bool shown = abstract.DisplayValues();
    abstract.SetDisplayValues(false);
    ui::HourglassGuard hourglass;
    trace(0);
    try {
        // Every write from here up to tx.commit() belongs to this one abstract's unit of work; an
        // exception skips the commit.
        db::Transaction tx(main);
        // Stores the abstract's current values before fetchCase reads the case's abstracts back
        // from the database by key.
        abstract.Update();
        trace(1);
        CaseObjects c = fetchCase(factory, abstract);
        trace(2);
        trace(3);
        // Lets the abstract return to its row after the engine call and the MoveFirst below have
        // moved cursors.
        const int bookmark = abstract.Bookmark();
        trace(4);
        QString ruleName;
        std::int64_t auditId = 0;
        RunTumorLinkage(abstract, *c.patient, *c.tumors, *c.abstracts, outputs.Disposition, ruleName,
                        outputs.MedRefID, auditId);
        trace(5);
        c.abstracts->MoveFirst();
        abstract.MoveTo(bookmark);

        // An engine that set no disposition failed: the abstract takes the Error road.
        const QString linkage = outputs.Disposition.trimmed().isEmpty() ? QStringLiteral("ERROR")
                                                                        : outputs.Disposition.toUpper();
        // Examples: "consolidate" becomes "CONSOLIDATE", and a blank disposition becomes "ERROR".
        const QString today = records::todayStored();
        bool tumorAdded = false;
        bool linked = false;
        // Added to counters only after tx.commit(), so a run that throws counts nothing.
        ImportCounters delta;
        // A new tumour made to be consolidated stays only with a consolidation that happens: an
        // engine failure undoes it with the rest of this abstract's linkage.
        std::optional<db::Transaction> newTumorWork;
        // Opened before addNewTumor, so the renumbering and the tumour insert both fall inside it.
        if (linkage == QLatin1String("NEW") && settings.gblnConsolidateDuringImport)
            newTumorWork.emplace(main);

        if (linkage == QLatin1String("NEW")) {
            trace(6);
            const AddedTumor added = addNewTumor(factory, abstract, *c.tumors);
            // No new sequence number could be chosen: the abstract waits with Status2 12 and no
            // tumour.
            if (!added.added) {
                setPending(abstract, 12);
                ++delta.PendingTumorSequence_newtumor;
            } else {
                outputs.MedRefID = added.medRefId;
                outputs.SeqNumCentr = added.seqNumCentr;
                // Status2 8 is the pending-consolidation code; a filed consolidation below
                // replaces it.
                setField(abstract, "Status2", 8);
                setField(abstract, "STATUSDATE2", today);
                setField(abstract, "Status1", dataobjects::kStatusFiledNewTumor);
                setField(abstract, "STATUSDATE1", today);
                tumorAdded = true;
                linked = true;
                ++delta.NewTumors;
            }
            trace(9);
        }
        trace(10);
        // REVIEW and ERROR (a blank disposition included) both park the abstract with no tumour,
        // as Status2 4 and 3, and are counted together.
        if (linkage == QLatin1String("REVIEW") || linkage == QLatin1String("ERROR")) {
            setPending(abstract, linkage == QLatin1String("REVIEW") ? 4 : 3);
            ++delta.PendingTumorLinkage;
        } else if (linkage == QLatin1String("CONSOLIDATE")) {
            // Throws when the linked tumour has no MEDICALSUM row, which aborts the whole
            // abstract.
            const QString seq = tumorSequence(main, outputs.MedRefID);
            setField(abstract, "MedRefID", QString::number(outputs.MedRefID));
            setField(abstract, "SeqNumCentr", seq);
            setField(abstract, "Status1", dataobjects::kStatusFiledNewFacility);
            setField(abstract, "Status2", 6);
            setField(abstract, "STATUSDATE1", today);
            setField(abstract, "STATUSDATE2", today);
            linked = true;
        }
        trace(11);

        // linked is true only for a tumour actually added or for CONSOLIDATE, so a pending
        // abstract never reaches consolidation.
        if (linked && settings.gblnConsolidateDuringImport) {
            ConsolidationSteps steps = consolidate(factory, c, abstract, outputs.MedRefID, outputs.Disposition);
            if (steps.failed) {
                // The run did not happen: the abstract takes the road of an engine error, without
                // the tumour it was linked to or given, and is counted there alone.
                if (newTumorWork)
                    newTumorWork->rollback();
                setPending(abstract, 3);
                outputs.MedRefID = 0;
                outputs.SeqNumCentr.clear();
                // Clearing delta drops the NewTumors count along with the rolled-back tumour, so
                // only PendingTumorLinkage remains.
                delta = {};
                ++delta.PendingTumorLinkage;
            } else if (steps.ran) {
                const QString outcome = steps.outcome;
                // "Unknown Disposition code" or an empty outcome is neither filed nor Manual
                // Review, so it leaves Status2 unchanged and uncounted.
                const bool filed = outcome == QLatin1String("Update Database") ||
                                   outcome == QLatin1String("Do Not Update Database");
                if (outcome == QLatin1String("Manual Review")) {
                    saveConsolidated(c, steps); // cancels the engine's changes
                    setField(abstract, "Status2", 8);
                    setField(abstract, "STATUSDATE2", today);
                } else if (filed) {
                    saveConsolidated(c, steps);
                    // Status2 0 is provisional, and each later check overwrites it: a staging
                    // failure (11) on a duplicate ends as 9.
                    setField(abstract, "Status2", 0);
                    setField(abstract, "STATUSDATE2", today);
                    if (stageConsolidated(factory, c).failed) {
                        setField(abstract, "Status2", 11);
                        setField(abstract, "STATUSDATE2", today);
                    }
                    if (settings.gblnVoidDuplicateAbstract && isDuplicate(*c.abstracts, abstract)) {
                        setField(abstract, "Status2", 9);
                        setField(abstract, "STATUSDATE2", today);
                    }
                    // The edits run only when no earlier check left a pending code.
                    if (intField(abstract, "Status2") == 0) {
                        bool clean = false;
                        // The import's own flag wins when it is given. Edits that are not ready
                        // leave clean false, so the abstract waits on edits (10).
                        if (options.consolidatedEditsLoaded.value_or(edits::editState().gblnConsolidatedEditsReady)) {
                            const auto messages = RunLinkageEdits({c.patient.get(), c.tumors.get(), &abstract, {}});
                            // Clean means the edits ran and reported zero messages; a failed run
                            // (no value) or any message gives Status2 10.
                            clean = messages && *messages == 0;
                        }
                        if (!clean) {
                            setField(abstract, "Status2", 10);
                            setField(abstract, "STATUSDATE2", today);
                        }
                    }
                }
                // Each consolidated abstract counts once, under where it ends.
                switch (filed || outcome == QLatin1String("Manual Review") ? intField(abstract, "Status2") : -1) {
                // A filed abstract on an existing tumour also counts as a new facility; one on a
                // tumour added here does not.
                case 0:
                    ++delta.DisposedAtImport;
                    if (!tumorAdded)
                        ++delta.NewFacilities;
                    break;
                case 8: ++delta.PendingConsolidation; break;
                case 9: ++delta.PendingDuplicate; break;
                case 10: ++delta.PendingEdit; break;
                case 11: ++delta.PendingCS; break;
                default: break;
                }
            }
        }

        // Commits the nested new-tumour work unless the failed consolidation has already rolled it
        // back.
        if (newTumorWork && !newTumorWork->isDone())
            newTumorWork->commit();
        // The abstract's final status is saved inside the same transaction, before it commits.
        abstract.Update();
        tx.commit();
        counters += delta;
        c.close();
        abstract.SetDisplayValues(shown);
    } catch (const std::exception& e) {
        abstract.SetDisplayValues(shown);
        const auto* app = dynamic_cast<const AppError*>(&e);
        // A plain database failure propagates as it is; anything else is wrapped as
        // kImportRunFailed with the original description.
        if (app && db::isPlainFailure(*app))
            throw; // named plainly by whoever ends the work
        throw AppError(kImportRunFailed, QStringLiteral("ExecuteFennick"),
                       app ? app->description() : QString::fromUtf8(e.what()));
    }
}

} // namespace quendle::linkage
