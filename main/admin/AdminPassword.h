#pragma once

#include <QString>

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

// The administrator's password window without widgets: checking the password (which admits the
// set-up user or gives the current user the ADMIN right) and changing it. Only hashes are read
// and written; the new password waits here for its confirmation and is wiped after.
class AdminPassword {
public:
    // Loading clears gblnAdminVerified.
    AdminPassword(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter);
    ~AdminPassword();

    enum class Check { Invalid, SetupVerified, Granted, UserMissing, LockRefused };
    // Enter in the check box. SetupVerified: the window closes.
    Check checkPassword(const QString& typed);

    // "Change Password" chosen: true when the page may open (ADMIN right), after the refusal
    // otherwise.
    bool openChangePage();
    // ChangedMeanwhile: another user changed the password since the old one was checked; nothing
    // written, the change starts again with the old password.
    enum class Change { Nothing, Invalid, Next, Mismatch, Refused, LockRefused, Changed, ChangedMeanwhile };
    // Enter in the change box.
    Change changeStep(const QString& typed);
    int step() const { return m_step; }
    const QString& prompt() const { return m_prompt; }

private:
    bool matches(const QString& typed);
    // The change page's check of the old password; keeps the stored value it matched.
    bool checkOld(const QString& typed);
    void forgetChange();

    db::Connection& m_main;
    dataservices::DataServices& m_services;
    ui::Prompter& m_prompter;
    int m_step = 0;
    QString m_prompt = QStringLiteral("Enter Old Password");
    QString m_newPassword;
    // The stored value the old password was checked against: the new one is written only over it.
    QString m_checked;
};

} // namespace quendle::admin
