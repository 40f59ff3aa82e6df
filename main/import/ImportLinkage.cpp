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
        counters.NewTumors += run.NewTumors;
        counters.PendingTumorSequence_newtumor += run.PendingTumorSequence_newtumor;
        counters.PendingTumorLinkage += run.PendingTumorLinkage;
        counters.PendingConsolidation += run.PendingConsolidation;
        counters.DisposedAtImport += run.DisposedAtImport;
        counters.NewFacilities += run.NewFacilities;
        counters.PendingCS += run.PendingCS;
        counters.PendingDuplicate += run.PendingDuplicate;
        counters.PendingEdit += run.PendingEdit;
    });
}

} // namespace quendle::import
