/*
 * Installs the import's linkage step: each call runs linkage::ExecuteFennick with fresh outputs
 * and counters, passes on whether consolidated edits are ready, then adds the run's counters to
 * the import's.
 */
#include "main/import/ImportLinkage.h"

#include "main/import/NaaccrImport.h"
#include "main/linkage/LinkageRun.h"

namespace quendle::import {

void installImportLinkage()
{
    setImportLinkageRun([](dataobjects::Abstracts& abstract, ImportCounters& counters, bool consolidatedEditsReady) {
        linkage::ImportCounters run;
        linkage::LinkageOutputs outputs;
        linkage::ImportRunOptions options;
        options.consolidatedEditsLoaded = consolidatedEditsReady;
        linkage::ExecuteFennick(abstract, outputs, run, options);
        counters += run;
    });
}

} // namespace quendle::import
