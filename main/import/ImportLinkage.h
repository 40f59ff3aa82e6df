#pragma once

namespace quendle::import {

// Sends each surely matched abstract of an import to the linkage driver's import-time run.
void installImportLinkage();

} // namespace quendle::import
