#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace quendle::ui {
class Prompter;
class WindowRegistry;
}

namespace quendle::admin {

// What the merge options window shows, as its checks read it.
struct MergeEntries {
    QString source;
    QString title;
    QString cutOff;
    int matchType = 0; // 0 pending, 1 replace, 2 update missing data
    bool takeBestMatch = false;
    bool missingFromRegistry = false;
    bool createNewStructures = true;
    bool tumorsToPending = true;
    bool inexactTumorMatch = false;
};

// The options a merge would run with. Nothing runs a merge yet: the window only gathers and
// checks them.
class MergeOptions {
public:
    // Checks the entries in order; the first fault is shown (critical, "Database Merge") and
    // false returned. A refused cut-off is kept in m_lngCutOffScore; nothing else changes.
    bool ValidateMergeOptions(const MergeEntries& entries, ui::Prompter& prompter);

    std::int32_t m_lngCutOffScore = 0;
    std::int32_t m_lngMatchType = 0;
    bool m_blnTakeBestMatch = false;
    bool m_blnMissingFromRegistry = false;
    bool m_blnCreateNewStructures = false;
    bool m_blnTumorsToPending = false;
    bool m_blnInexactTumorMatch = false;
    std::int32_t m_lngCounters[5] = {0, 0, 0, 0, 0};
};

inline constexpr int kMergeTitleLength = 50;
inline constexpr int kCutOffLength = 3;

// The three boxes that follow the match type: ticked and enabled state of each.
struct MatchTypeBoxes {
    bool bestMatchChecked, bestMatchEnabled;
    bool missingChecked, missingEnabled;
    bool createChecked, createEnabled;
};
MatchTypeBoxes BoxesForMatchType(int matchType);

// The registry database file the main connection string names; empty for a database server,
// which no file can be.
QString RegistryDatabaseFile(const QString& mainConnect);

// The source database picker's state: the folder shown, the file pattern, and the choice of a
// file. Works on the file system only; opens no database.
class SourcePicker {
public:
    static QStringList FileTypes(); // the pattern list's items, the first chosen at start
    explicit SourcePicker(const QString& folder = QDir::currentPath());

    const QString& folder() const { return m_folder; }
    // Moves to another folder; false (and no move) when it cannot be read.
    bool setFolder(const QString& folder);
    void setFileType(int index);
    int fileType() const { return m_fileType; }
    QStringList files() const;
    QStringList subfolders() const;
    // The roots the drive list offers: the mounted volumes.
    static QStringList drives();

    // The full path of a file of the folder when it may be the source; nullopt after telling
    // the user that it is the registry database itself (compared as canonical paths).
    std::optional<QString> choose(const QString& fileName, const QString& registryFile, ui::Prompter& prompter) const;

private:
    QString m_folder;
    int m_fileType = 0;
};

// Before the merge window works, every other window but the main window must be closed: asks
// once when any is loaded and closes them on Yes. False when the merge window should close (No,
// or a window that refuses to close).
bool CloseOtherWindows(ui::WindowRegistry& registry, ui::Prompter& prompter, const QString& mergeName = "frmDBMerge");

} // namespace quendle::admin
