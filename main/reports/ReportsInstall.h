#pragma once

namespace quendle::reports {

// Plugs the reports into the program: the report database's tables at the main window's load,
// and the Reports menu's case report, status report and frequency report commands.
void installReports();

// The frequency window of the menu command: one at a time, shown without waiting (made and
// filled on first use, brought to the front after).
void showFrequencyWindow();

} // namespace quendle::reports
