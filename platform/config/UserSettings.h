#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace quendle::config {

// The per-user settings store (application "Quendle"): text values by section and key.
// The program uses the user's own store; tests give a file of their own.
class UserSettings {
public:
    // The user's store: QSettings under the application's organisation and name ("Quendle" for
    // both in the program; test programs set another organisation, so they never touch it).
    UserSettings();
    // A store kept in the INI-format file at path (tests, or a portable set-up).
    explicit UserSettings(const QString& filePath);
    ~UserSettings();
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void SaveSetting(const QString& section, const QString& key, const QString& value);
    void DeleteSetting(const QString& section, const QString& key);

    // Writes pending changes; false when the store could not be written.
    bool sync();

    // Why the store's file was not used (not a regular file, too large, no access): the store
    // then gives the defaults and keeps nothing. Empty when usable.
    const QString& error() const { return m_error; }

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_error;
};

// The store the program uses. Until setUserSettings is called it is the user's own store.
UserSettings& userSettings();
// Replaces the program's store (tests point it at a temporary file); nullptr restores the default.
void setUserSettings(std::shared_ptr<UserSettings> settings);

} // namespace quendle::config
