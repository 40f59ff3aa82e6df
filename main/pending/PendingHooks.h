#pragma once

#include "main/records/WriteHold.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace quendle::pending {

// What the pending window hands to the interactive linkage and consolidation run.
struct InteractiveLinkageRequest {
    std::int64_t absRefId = 0;   // the pending abstract (selectedPAbstract)
    std::int64_t patientId = 0;  // the PatientID assigned to it
    std::int64_t medRefId = 0;   // 0, or the tumour to consolidate into
    QString linkageResult;       // "" (link first) or "CONSOLIDATE"
    QString seqNumCentr;         // "" unless the caller knows the number
    // The caller's hold on the abstract and the case, which the run's writes check again; none:
    // the run holds them itself.
    records::WriteHold* hold = nullptr;
    // The abstract as the caller filed it before its own box, which the run's writes must still
    // find; none: as the run reads it at its start.
    std::optional<records::AbstractState> abstractAsFiled;
};

// The interactive run: true when it ran (the window then re-reads the abstract's state from the
// database and repaints or drops its row); false when it could not run.
using InteractiveLinkage = std::function<bool(const InteractiveLinkageRequest&)>;

// The one hook through which the pending window calls the linkage driver. The default shows
// "The interactive linkage run is not available." and returns false. Empty restores it.
void setInteractiveLinkage(InteractiveLinkage run);
bool runInteractiveLinkage(const InteractiveLinkageRequest& request);

} // namespace quendle::pending
