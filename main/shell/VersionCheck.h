#pragma once

#include "main/core/Connections.h"

#include <QString>
#include <array>

namespace quendle::core {

// The running program's version (major, minor, revision).
inline constexpr std::array<int, 3> kProgramVersion{1, 6, 0};
// The database layout version this program requires.
inline constexpr const char* kRequiredDBVersion = "1.05.00";

// True when the main database has a table of that name, compared without regard to case.
bool DatabaseTableExists(const QString& tableName);

// Splits "a.b.c" at its first two points; each part is read as its leading digits (0 when
// none). Text keeps what follows the first point. Throws AppError 5 with fewer than two points.
void SplitVersion(QString& text, long& major, long& minor, long& revision);

// Compares the Version table with the program, stamps AppVersion and warns, whatever it meets,
// but for a registry too busy with another program's write to be read: that raises its error
// (errnum::DatabaseBusy), as the check could not be made. Versions are compared part by part
// (1.5.10 is older than 1.6.0). A stamp the busy registry holds up is left for a later start.
void CheckVersions(const ShowMessage& show, const std::array<int, 3>& program = kProgramVersion);

} // namespace quendle::core
