#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quendle::db {
class Connection;
}
namespace quendle::dataservices {
class DataServices;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::admin {

// The user maintenance window's steps (add a user, change a password, change the current user,
// delete a user), without widgets. Passwords are kept only as hashes; a typed password lives in
// this object only until its confirmation is written or refused.
class UserMaintenance {
public:
    enum class Operation { None = 0, AddNew = 1, ChangePassword = 2, ChangeCurrentUser = 3 };
    enum class Box { Name, User, Password };
    enum class Focus { Unchanged, Name, User, Password, Close };
    // What the window does after a step.
    struct Update {
        bool clearBoxes = false;    // name, ID and password boxes emptied, colours normal
        bool clearPassword = false; // the password box emptied
        std::optional<QString> name;
        std::optional<QString> userId;
        QString addEntry;    // entry added to the list (unless listed already) and selected
        QString removeEntry; // entry removed from the list
        QString currentUser; // the new current user (panels to update)
        Focus focus = Focus::Unchanged;
    };
    enum class CloseAnswer { Close, Stay, EndProgram };

    UserMaintenance(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter);
    ~UserMaintenance();

    // The list entries ("NAME<tab>USERID"), sorted as the list shows them.
    QStringList entries() const;

    Update cmdAdd();
    Update cmdChange(const QString& selectedEntry);
    Update cmdSetCurr(const QString& selectedEntry);
    Update cmdDelete(const QString& selectedEntry);
    // A box entered; the password box starts the password entry with the boxes' texts.
    Update boxEntered(Box box, const QString& nameText = {}, const QString& userText = {});
    void nameLeft(const QString& text) { m_name = text.trimmed(); }
    void userLeft(const QString& text) { m_userId = text; }
    // Enter in the password box, or leaving it.
    Update passwordStep(const QString& typed);
    CloseAnswer closeRequested();

    Operation operation() const { return m_operation; }
    int stage() const { return m_stage; }
    const QString& title() const { return m_title; }
    const QString& prompt() const { return m_prompt; }

    // Typing: every letter upper case; blanks dropped in the ID and password boxes.
    static QString filterTyped(Box box, const QString& text);

private:
    Update shutFraPass(Focus focus = Focus::Unchanged);
    void clearEntryFields();
    void forgetPasswords();
    Update startChange(Operation op, const QString& selectedEntry, const QString& title, const QString& noSelection,
                       const QString& noSelectionTitle);
    Update startPassword(const QString& nameText, const QString& userText);
    Update insertUser();
    Update writePassword();
    Update changeCurrentUser(const QString& typed);
    bool passwordMatches(const QString& typed);
    void checkRight() const;

    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
    Operation m_operation = Operation::None;
    int m_stage = 0;
    QString m_name;
    QString m_userId;
    QString m_storedHash;
    QString m_newPassword;
    QString m_title;
    QString m_prompt;
};

// Splits a list entry "NAME<tab>USERID".
QString EntryUserId(const QString& entry);
QString EntryName(const QString& entry);

} // namespace quendle::admin
