#pragma once

#include "main/core/Connections.h"

#include <QString>
#include <QStringList>

namespace quendle::config {
class UserSettings;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// The set-up user ID: [Logon] SetupUserID of Quendle.ini in the program folder, "QX9" when missing.
inline constexpr char16_t kDefaultSetupUserId[] = u"QX9";
QString ReadSetupUserId(const QString& iniPath);
QString SetupUserId(); // of the program folder's Quendle.ini

enum class StartupOutcome {
    ShowLogon,  // the logon window shows and waits for a user
    EndProgram, // a step failed; its message was shown
};

// The logon window's load: configuration, connections, version check, record layout, default
// edit configurations and the user list, in that order. Plain logic; the window shows the result.
class StartupSequence {
public:
    StartupSequence(ui::Prompter& prompter, config::UserSettings& settings);

    StartupOutcome run();

    // After run(): the user list entries ("NAME<tab>USERID") and the window caption.
    const QStringList& userEntries() const { return m_users; }
    QString caption(const QString& baseCaption = QStringLiteral("Quendle Logon")) const;
    const QString& setupUserId() const { return m_setupUserId; }

private:
    ui::Prompter& m_prompter;
    config::UserSettings& m_settings;
    QStringList m_users;
    QString m_setupUserId;
};

// Sign-on: the logon window's checks and marks, without widgets.
class Logon {
public:
    Logon(ui::Prompter& prompter, QStringList userEntries, QString setupUserId);

    // txtAbst_Change: what follows a change of the ID box.
    enum class IdChange { Nothing, FocusPassword, SetupSignOn };
    IdChange idChanged(const QString& idBoxText);
    // lstAbst_Click: the ID the box gets (the entry's last three characters); empty when none.
    QString pickEntry(int row) const;
    // ValidateUserID: the trimmed ID is one of the list's IDs (exact comparison).
    bool validateUserId(const QString& idBoxText) const;
    // txtPassword_GotFocus: false after "Invalid Userid." (focus goes back to the ID box).
    bool passwordGotFocus(const QString& idBoxText);
    // ValidatePassword: the typed password against the user's stored hash. A legacy clear value
    // that matches is replaced by a hash.
    bool validatePassword(const QString& typed);

    enum class SignOn { SignedOn, InvalidUserId, InvalidPassword, Refused };
    // cmdOk_Click up to the hand-over: sets gstrUserID and the sign-on mark on success.
    SignOn signOn(const QString& idBoxText, const QString& password);
    // The set-up sign-on (no password): gstrUserID = the set-up ID; its sign-on mark if it has a row.
    void setupSignOn();

    const QStringList& entries() const { return m_entries; }
    const QString& setupUserId() const { return m_setupUserId; }

private:
    ui::Prompter& m_prompter;
    QStringList m_entries;
    QString m_setupUserId;
};

} // namespace quendle::core
