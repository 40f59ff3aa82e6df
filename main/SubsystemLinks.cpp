#include "main/SubsystemLinks.h"

#include "main/core/GridHelpers.h"
#include "main/edits/EditsCommands.h"
#include "main/linkage/LinkageCalls.h"
#include "main/staging/CollabStage.h"
#include "platform/dataobjects/RecordObjects.h"

namespace quendle {

void linkSubsystems()
{
    linkage::setStagingCall([](QString& recordText, dataobjects::Tumor& tumor) {
        const staging::CSStagingOutcome outcome = staging::StageConsolidatedRecord(recordText, tumor);
        return linkage::StagingResult{outcome.failed, outcome.errorText};
    });
    // The Active EDITS command acts on the update-case window's selected grid.
    edits::setSelectedGridKindSource([] {
        const core::GridState& grids = core::gridState();
        const int slot = grids.giSelectedGrid;
        return grids.giActiveCaseForm == 1 && slot >= 1 && slot <= 3 ? grids.gstrGridType[size_t(slot)] : QString();
    });
}

} // namespace quendle
