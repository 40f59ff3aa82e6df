#pragma once

#include "logic_engine/base/UserNotifier.h"
#include "platform/error/AppError.h"

#include <vector>

namespace quendle::fennick {

// The procedure, CR LF, the description and the number in parentheses with no blank before
// them ("fnkInitialize\r\nDxDateSpread ...(13)"); an engine number shows without the error base.
QString errorLine(const AppError& e, const QString& procedure);

// The engine error report of the linkage set-up and comparison: a general box (help context 3
// of FennickHelp.hlp) and a low-level box opening the error's own help. The caller shows them
// only when the driver's error list showed nothing.
std::vector<Notice> engineErrorReport(const AppError& e, const QString& procedure);

// The simple error report: the description alone, with an OK button.
Notice simpleErrorReport(const AppError& e);

// Shows each notice in order.
void showAll(UserNotifier& notifier, const std::vector<Notice>& notices);

} // namespace quendle::fennick
