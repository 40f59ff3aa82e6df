#pragma once

#include "main/import/NaaccrImport.h"

#include <cstdint>
#include <functional>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class RecordObjectFactory;
}

namespace quendle::import {

// What a refresh of the pending abstracts' match scores did.
struct ScoreRefresh {
    std::int32_t walked = 0;  // pending abstracts matched again
    std::int32_t changed = 0; // detail rows whose score changed
    bool stopped = false;     // progress asked to stop; the scores found so far are kept
};

// Matches again every pending abstract that still waits for a patient (Status1 99, no
// PatientID) against the registry's patients as they are now, with the settings' matcher and
// cut-off, and keeps the best candidate's score (0 for none) in the abstract's latest
// ImportDetail row, the score the import detail shows. Abstracts without a detail row are passed
// over. The abstracts are read in blocks, not one query each; the changed scores are written in
// one transaction. progress receives the percentage done after each abstract and answers false
// to stop there.
ScoreRefresh RefreshPendingMatchScores(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                                       const ImportSettings& settings,
                                       const std::function<bool(int percent)>& progress = {});

} // namespace quendle::import
