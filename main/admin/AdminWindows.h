#pragma once

#include "main/admin/AdminPassword.h"
#include "main/admin/UserMaintenance.h"
#include "main/admin/UserRights.h"
#include "main/admin/Unlocks.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace quendle::admin {

// The administration windows. Each Open function checks the administration right itself, so a
// window opened by any path refuses a user without it; the logic lives in the plain classes.

// "Edit User ID/Password".
class frmQndUserID : public QDialog {
    Q_OBJECT
public:
    frmQndUserID(db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    ~frmQndUserID() override;
    static void Open(QWidget* owner = nullptr);
    // Called with the new current user after "Change Current User".
    static std::function<void(const QString&)>& currentUserChanged();

    QListWidget* lstName;
    QLineEdit* txtName;
    QLineEdit* txtUser;
    QLineEdit* txtPass;
    QLabel* lblTitle;
    QLabel* lblPassword;
    QPushButton* cmdAdd;
    QPushButton* cmdChange;
    QPushButton* cmdDelete;
    QPushButton* cmdSetCurr;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QString selectedEntry() const;
    void apply(const UserMaintenance::Update& u);
    void focusBox(QWidget* box);
    // The focus back in a box after a refusal.
    void sendBackTo(QLineEdit* box);
    void passwordStep();

    ui::Prompter& m_prompter;
    UserMaintenance m_flow;
    bool m_programFocus = false;
};

// "User Authorization Settings".
class frmSecurity : public QDialog {
    Q_OBJECT
public:
    frmSecurity(db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);

    QListWidget* lstUsers;
    QCheckBox* chkAdmin;
    QCheckBox* chkConsolidator;
    QCheckBox* chkEditor;
    QCheckBox* chkViewer;
    QCheckBox* chkTableEditor;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

private:
    RightBoxes boxes() const;
    void showRights(const RightBoxes& b);
    // Loads the entry's user into the boxes (none: no user, boxes cleared and disabled).
    void showUser(QListWidgetItem* item);
    void boxClicked(RightBox box, bool checked);

    UserRights m_rights;
    QString m_userId;
    QString m_name;
};

// "Administrator's Password".
class frmAdmin : public QDialog {
    Q_OBJECT
public:
    frmAdmin(db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    ~frmAdmin() override;
    // True when the password was verified (gblnAdminVerified).
    static bool Open(QWidget* owner = nullptr);

    QTabWidget* tabOperation;
    QLineEdit* txtPassword;
    QLabel* pnlMsg;
    QLineEdit* txtChangePassword;
    QPushButton* cmdClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AdminPassword m_admin;
};

// "Unlock  Case / Abstract".
class frmUnlock : public QDialog {
    Q_OBJECT
public:
    frmUnlock(db::Connection& main, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);
    void ListLockedRecords();

    QTreeWidget* lstLocked;
    QPushButton* cmdUnlock;
    QPushButton* cmdRefresh;
    QPushButton* cmdClose;

private:
    db::Connection& m_main;
    bool m_ascending = false;
};

// "Unlock Database Tables".
class frmUnlockTabs : public QDialog {
    Q_OBJECT
public:
    frmUnlockTabs(db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);
    // Shows "No tables are currently locked." only when sayNoneLocked.
    void ListLockedTables(bool sayNoneLocked = true);

    QListWidget* lstTables;
    QPushButton* cmdUnlock;
    QPushButton* cmdRefresh;
    QPushButton* cmdClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    db::Connection& m_main;
    ui::Prompter& m_prompter;
    bool m_shown = false;
};

// "Users Log Status".
class frmUserLogStatus : public QDialog {
    Q_OBJECT
public:
    frmUserLogStatus(db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);
    void fill();

    QListWidget* lstUsers;
    QPushButton* cmdUnlock;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    db::Connection& m_main;
    ui::Prompter& m_prompter;
};

// "Administrative Options": the inactivity time-out of this run.
class frmAdminOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmAdminOptions(QWidget* owner = nullptr);

    QRadioButton* optTimeOutOff;
    QRadioButton* optTimeOutOn;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
};

} // namespace quendle::admin
