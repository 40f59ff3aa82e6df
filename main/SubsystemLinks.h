#pragma once

namespace quendle {

// Joins subsystems that reach each other through replaceable calls: the linkage runs stage
// through the collaborative-staging subsystem; the edits commands read the case editor's grids.
void linkSubsystems();

} // namespace quendle
