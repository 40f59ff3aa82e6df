#pragma once

namespace quendle {

// Joins subsystems that reach each other through replaceable calls: the linkage runs stage
// through the collaborative-staging subsystem; the edits commands read the case editor's grids;
// the case editor checks values with the single-field edits and derives the stage through the
// staging subsystem, which writes into the Update Case window's grids; the non-analytic abstract
// window loads and saves abstracts, lists and outlines through the case editor's loaders.
void linkSubsystems();

} // namespace quendle
