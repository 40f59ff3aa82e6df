#pragma once

#include <QString>

#include "main/edits/EditState.h"

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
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

// Fills gEditEntries for the edit set glngEditSetHandle (its options as the engine holds them)
// and answers the number of edits; a set without edits answers 0 and leaves the entries alone.
std::int32_t LoadEditSetInfo(TrelkaLibrary& engine);

// Gives the main layout's fields that overlap the columns start to start + length - 1 the
// option 0 (their edits run), then marks "EOD--Extension Prost Path" with 4 (passed over by the
// blank-field check). A layout without fields (upper bound 1) changes nothing.
void SetFieldOptions(TrelkaLibrary& engine, std::int32_t start, std::int32_t length);

// The plan for the layout, made on first use after each engine start (kept in the edit state).
const RecordFieldPlan& recordFieldPlan(TrelkaLibrary& engine, const dataobjects::NAACCRInfo& layout);

// The item number of the first field of the layout, in index order, that starts at the column;
// 0 when none does.
std::int16_t FieldNumberByColumn(const dataobjects::NAACCRInfo& layout, std::int32_t column);
std::int16_t FieldNumberByColumn(std::int32_t column);

// The text with every occurrence of find replaced, from the last towards the first, so that an
// inserted text is never searched again.
QString ReplaceText(const QString& text, const QString& find, const QString& replacement);
// The position (from 1) of the last occurrence of find in the text; 0 when there is none.
std::int32_t LastInStr(const QString& text, const QString& find);

// The name of the field that every run marks for the blank-field check.
inline constexpr const char* kProstatePathField = "EOD--Extension Prost Path";

// Gives the start-up and the main window's load the edits subsystem's steps.
void installProgramHooks();

} // namespace quendle::edits
