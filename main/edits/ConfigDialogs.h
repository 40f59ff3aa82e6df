#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

// One stored configuration as the choosers list it.
struct StoredConfig {
    QString name;
    bool abstractDefault = false;
    bool consolidatedDefault = false;
};

// The stored configurations in the order of their numbers.
std::vector<StoredConfig> ReadStoredConfigs(db::Connection& main);

// A list entry: the name and the default mark (" *Consolidated" before " *Abstracts" when a row
// has both), or "*" alone in the removal list.
enum class MarkStyle { Named, Star };
QString ConfigEntry(const StoredConfig& config, MarkStyle style);
// The name an entry stands for: the text before its first asterisk, less the blank before it.
QString EntryName(const QString& entry);

// Sorts entries as the sorted lists show them (letter case ignored).
void SortEntries(QStringList& entries);

// "This configuration already exists. Do you want to replace it?" under the save dialog's title:
// true for Yes.
bool AskReplaceConfig(ui::Prompter& prompter, const QString& name);

// Open mode of the save dialog is asked for by this marker in gstrConfigName.
inline constexpr const char* kOpenMarker = "//OPEN//";

// "Save Configuration As" and "Open Configuration": the dialog's state and its OK. The result
// goes back through the edit state: gstrConfigName (empty when cancelled) and, after a save,
// gblnDefaultConfig and gblnReplaceConfig.
class SaveConfigChooser {
public:
    // Reads the mode from gstrConfigName and lists the stored configurations.
    void activate(db::Connection& main);
    // OK with the typed name: true when the dialog closes.
    bool ok(ui::Prompter& prompter, const QString& typed, bool makeDefault);
    void cancel();

    bool openMode = false;
    QString title;
    QStringList entries; // sorted
    int selected = -1;
    QString nameText = QStringLiteral("Untitled");
    bool makeDefaultVisible = true;
    bool makeDefault = false;
};

// "Remove Configuration": lists the stored configurations and removes the typed one with its
// per-edit options.
class RemoveConfigChooser {
public:
    void activate(db::Connection& main);
    // Remove with the typed name: true when the dialog closes.
    bool remove(ui::Prompter& prompter, db::Connection& main, const QString& typed);

    QStringList entries; // sorted
    int selected = -1;
    QString nameText;
};

// "Active EDITS Configuration": OK with the chosen entry makes it the active configuration of the
// selected grid's record kind ("P" or "M": consolidated; "A": abstracts) and the loaded name.
// Without a chosen entry nothing changes.
void ChooseActiveConfig(const QString& gridKind, const QString& entry);

} // namespace quendle::edits
