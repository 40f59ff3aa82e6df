#pragma once

#include "main/history/UpdatesHistory.h"

namespace quendle::history {

// The grid lines of a tumour's ("M", by its sequence number in the current case) or an
// abstract's ("A") structural actions, newest first: the identification line, then " No updates"
// or the column titles and one line per action (date in the short form, action text, user).
// Nothing when the record (with its second or third table) is not found.
std::vector<HistoryLine> loadLinkageLines(db::Connection& main, const HistoryRecord& record);

} // namespace quendle::history
