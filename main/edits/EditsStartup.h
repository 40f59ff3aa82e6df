#pragma once

#include <QString>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

class TrelkaLibrary;

// Size of the engine record that holds the record being edited, and of the date-bounds record.
inline constexpr int kMainRecordSize = 6000;
inline constexpr int kDateRecordSize = 25;
// The date bounds until a configuration is loaded: lower bound, upper diagnosis, upper follow-up.
inline constexpr const char* kDefaultDateBounds = "010119731231200112312001";

// Starts the edits engine with the given metafile and main record layout: opens the metafile,
// allocates the main and date records, reads the layout's fields and the edit-set names, sets
// the default edit set and loads the default configuration names from the main connection.
// True when the engine is started; on a failure it shows its own message through the prompter
// (a missing engine library: "Could not find Trelkaxx.DLL") and answers false.
bool InitEdits(ui::Prompter& prompter, TrelkaLibrary& engine, const QString& metafile, const QString& layout);
// The program's start: the program-wide engine binding, prompter, metafile path and layout.
bool InitEdits();

// Fills gLayoutFields from the engine's walk over the layout; a layout that cannot be walked or
// has no fields leaves exactly one all-zero entry at position 1.
void LoadLayoutFields(TrelkaLibrary& engine, const QString& layout);

// The default configuration names (and the collaborative-stage setting of the default abstract
// configuration) from the preferences table. Failures reach the caller.
void LoadDefaultConfigs(db::Connection& main);
// On gconMain.
void LoadDefaultConfigs();

// Gives the start-up and the main window's load the edits subsystem's steps.
void installProgramHooks();

} // namespace quendle::edits
