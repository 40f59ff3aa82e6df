#include "main/linkage/ImportCounters.h"

#include <gtest/gtest.h>

namespace quendle::linkage {
namespace {

// Every counter is added: one forgotten would lose a file's count in the import log.
TEST(ImportCounters, AddingAddsEveryCounter)
{
    const ImportCounters a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ImportCounters total{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};
    total += a;
    const std::int32_t got[] = {total.PendingPatientLinkage,  total.Linked,           total.PendingTumorLinkage,
                                total.PendingConsolidation,   total.PendingTumorSequence,
                                total.PendingTumorSequence_newtumor, total.PendingEdit, total.NewTumors,
                                total.DisposedAtImport,       total.NewFacilities,    total.PendingDuplicate,
                                total.PendingCS};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(got[i], 101 * (i + 1)) << i;
}

} // namespace
} // namespace quendle::linkage
