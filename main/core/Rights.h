#pragma once

#include "main/core/Connections.h"

#include <QString>

namespace quendle::core {

// Level codes of ValidateAccess and the USERS column each reads.
// kNoRightColumn reads no column, so it never grants (one toolbar button asks it).
enum RightLevel : long { kAdmin = 1, kEditor = 2, kNoRightColumn = 3, kViewer = 4, kLinker = 6, kTableEditor = 8 };

// True when the user's USERS row grants the right of the level code (1 ADMIN, 2 EDITOR,
// 4 VIEWER, 6 LINKER, 8 TABLEEDITOR; any other code never). Reads the row afresh each time.
// False without a main connection (silently) or without a row (told through show). A failure of
// the database is shown through show and then thrown as ShownError: the caller's action ends
// there, without the refusal that a plain "no" would bring. A lost connection is thrown as it
// came (never a "no"), for the action's guard to name.
bool ValidateAccess(const QString& userId, long level, const ShowMessage& show);

// The same answer told to nobody: false without a main connection or without a row; a failure of
// the database is thrown as it came, for the action's guard to report.
bool HoldsRight(const QString& userId, long level);

// Counts database activity for the inactivity log-out.
void TickActivity();

} // namespace quendle::core
