#pragma once

#include <cstdint>

namespace quendle::linkage {

// The twelve per-file counters of an import, each raised once per abstract under its final
// outcome. The import-time linkage run changes the tumour ones; NewTumors counts the tumours it
// added. Linked is shown nowhere and not logged.
struct ImportCounters {
    std::int32_t PendingPatientLinkage = 0;
    std::int32_t Linked = 0;
    std::int32_t PendingTumorLinkage = 0;
    std::int32_t PendingConsolidation = 0;
    std::int32_t PendingTumorSequence = 0;
    std::int32_t PendingTumorSequence_newtumor = 0;
    std::int32_t PendingEdit = 0;
    std::int32_t NewTumors = 0;
    std::int32_t DisposedAtImport = 0;
    std::int32_t NewFacilities = 0;
    std::int32_t PendingDuplicate = 0;
    std::int32_t PendingCS = 0;

    ImportCounters& operator+=(const ImportCounters& d)
    {
        PendingPatientLinkage += d.PendingPatientLinkage;
        Linked += d.Linked;
        PendingTumorLinkage += d.PendingTumorLinkage;
        PendingConsolidation += d.PendingConsolidation;
        PendingTumorSequence += d.PendingTumorSequence;
        PendingTumorSequence_newtumor += d.PendingTumorSequence_newtumor;
        PendingEdit += d.PendingEdit;
        NewTumors += d.NewTumors;
        DisposedAtImport += d.DisposedAtImport;
        NewFacilities += d.NewFacilities;
        PendingDuplicate += d.PendingDuplicate;
        PendingCS += d.PendingCS;
        return *this;
    }
};

} // namespace quendle::linkage
