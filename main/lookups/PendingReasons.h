#pragma once

#include <QStringList>

namespace quendle::core {

// The key to the pending-reason columns that the import reports print under their totals: one
// line per reason, in column order ("PSEQ* - In pending for tumor sequence of new patient", ...).
const QStringList& PendingReasonLegend();

} // namespace quendle::core
