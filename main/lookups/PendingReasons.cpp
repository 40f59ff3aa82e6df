/*
 * Holds the fixed key text for the pending-reason columns of the import reports.
 */
#include "main/lookups/PendingReasons.h"

namespace quendle::core {

const QStringList& PendingReasonLegend()
{
    // Built once on first use. The returned reference stays valid for the whole program.
    static const QStringList legend{"PSEQ* - In pending for tumor sequence of new patient",
                                    "TSEQ* - In pending for tumor sequence of new tumor",
                                    "PLNK* - In pending for patient linkage",
                                    "TLNK* - In pending for tumor linkage",
                                    "CONS* - In pending for data item consolidation",
                                    "DUPL* - In pending for duplicate",
                                    "EDIT* - In pending for edits errors",
                                    "CSTG* - In pending for collaborative staging errors"};
    return legend;
}

} // namespace quendle::core
