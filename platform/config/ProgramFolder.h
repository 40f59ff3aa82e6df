#pragma once

#include <QString>

namespace quendle::config {

// The program folder: the registry's data folder, where Quendle.ini and the sub-folders live.
// It is $QUENDLE_HOME when set and not empty, otherwise Quendle under the user's data folder
// ($XDG_DATA_HOME or ~/.local/share).
QString ProgramFolder();

// The INI file's name and its full path in the program folder.
inline constexpr char16_t kIniFileName[] = u"Quendle.ini";
QString IniFilePath();

// A path under the program folder from its parts: ProgramPath({"mdbs", "reports.sqlite"}).
QString ProgramPath(std::initializer_list<QString> parts);

} // namespace quendle::config
