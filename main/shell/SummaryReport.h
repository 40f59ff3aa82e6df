#pragma once

#include "platform/report/ReportDefinition.h"

#include <QString>
#include <cstdint>

class QWidget;

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// The database summary's four counts.
struct DatabaseCounts {
    std::int64_t patients = 0;
    std::int64_t tumors = 0;
    std::int64_t abstracts = 0;
    std::int64_t pending = 0;
};

// Counts patients, tumours, abstracts and pending abstracts (Status1 99 or Status2 above 0).
DatabaseCounts CountDatabase(db::Connection& connection);

// rptLinkage filled from the counts: the ratios are filled only when their divisor is above 0.
report::ReportDefinition BuildLinkageReport(const DatabaseCounts& counts, const QString& registryName);

// The command: rights (levels 4, 2, 6), the counts on gconMain, the report shown not modal.
// The rights are the command table's (mnuLinkage). False when a query failed (the failure was shown).
bool ShowLinkageReport(ui::Prompter& prompter, QWidget* owner);

} // namespace quendle::core
