#pragma once

#include <QString>
#include <cstdint>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

class TrelkaLibrary;
struct ConfigAsRead;

// Per-edit option values: the edit follows the set's run options; the edit is not run; the edit
// runs with no skips. Any other value sums 1 (skip on a blank field), 2 (skip on a failed field)
// and 128 (suppress warnings).
inline constexpr std::int32_t kOptionFollowSet = 512;
inline constexpr std::int32_t kOptionSuppressed = 8;
inline constexpr std::int32_t kOptionNoSkip = 0;

// The name of the built-in defaults and their display name.
inline constexpr const char* kUntitledConfig = "Untitled";
inline constexpr const char* kAllFieldsDisplay = "ALL FIELDS";

// Loads the named configuration (the built-in defaults when no row bears the name) into the edit
// state and the engine. False when the configuration's edit set is not in the metafile (its
// message shown; then nothing in the edit state or the engine changes) or no edit set could be
// loaded. Database failures reach the caller.
bool FillConfig(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, const QString& name);
// On the program-wide prompter, engine and gconMain.
bool FillConfig(const QString& name);

// The choices of the System Preferences window that a save reads.
struct SaveChoices {
    bool abstractRecords = true; // "Abstract Records" (else "Consolidated records")
    bool timeOutOn = false;      // "Turn ON Time Out"
};

// Writes the configuration held in the edit state under the name: the default marks of the
// chosen kind, the preferences row (a new one numbered by NextConfigID) and the configuration's
// exception rows, all in one transaction; a failure undoes every part of it and reaches the
// caller with the edit state unchanged. Under the loaded configuration's name, only over it as it
// was read (see SaveConfigAs). True when done.
bool SaveConfig(db::Connection& main, const QString& name, const SaveChoices& choices);
bool SaveConfig(const QString& name, const SaveChoices& choices);
// Save As's write: the same, but a configuration stored under the name (looked for inside the
// transaction that writes) is replaced only when replace is set; otherwise NameTaken, and nothing
// is written. Under the loaded configuration's own name the write goes only over that
// configuration as it was read (gConfigAsRead): another user's save of it since gives Changed,
// its removal Gone, and nothing is written.
enum class SaveOutcome { Saved, NameTaken, Changed, Gone };
SaveOutcome SaveConfigAs(db::Connection& main, const QString& name, const SaveChoices& choices, bool replace);

// The stored configuration of the name as it is now, as a save is checked on it.
ConfigAsRead ReadConfigAsRead(db::Connection& main, const QString& name);

// Fills gEditExceptions with every edit of gEditEntries whose option is not kOptionFollowSet and
// answers their number.
std::int32_t MkEditExcept();

// The next free configuration number: the largest stored plus 1, or 1 for an empty table.
std::int32_t NextConfigID(db::Connection& main);

// Deletes the configuration and its exception rows in one transaction, only as they were read
// when the clerk was asked (another user's save of it since gives Changed, its removal Gone, and
// nothing is deleted). When it was the loaded configuration, that becomes "Untitled" and loses its
// default mark; the default names are left as they are.
enum class RemoveOutcome { Removed, Changed, Gone };
RemoveOutcome RemoveConfig(db::Connection& main, const ConfigAsRead& asRead);

// The option an exception row stands for, from its flag columns.
std::int32_t ExceptionOption(bool suppress, bool skipEmpty, bool skipFail, bool suppressWarn);

} // namespace quendle::edits
