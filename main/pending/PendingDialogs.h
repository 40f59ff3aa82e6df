#pragma once

#include "main/pending/PendingHold.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::pending {

class PendingListModel;

// The add, update or void question box. It has no close button and ignores Escape: closing it
// is never taken for an answer. Buttons: index 1 "&Update" (default), 2 "&Add", 0 "&Void".
class frmAddUpdateVoid : public QDialog {
    Q_OBJECT
public:
    explicit frmAddUpdateVoid(QWidget* parent = nullptr);

    QLabel* lblMessage;
    QPushButton* cmdButton[3];

    void setMessage(const QString& text) const;
    QString message() const;
    // Shows the box modally and returns the index of the button pressed.
    int mShow();
    int answer() const { return m_answer; }

public slots:
    void reject() override; // Escape and the window's close: ignored

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int m_answer = 1;
    bool m_answered = false;
};

// The box as the duplicate resolution and the edit-error questions use it: the answer index.
// button0 replaces the caption of button 0 ("Cancel" for the edit-error question); centred
// centres the question.
int AskAddUpdateVoid(const QString& message, const QString& button0 = {}, bool centred = false,
                     QWidget* parent = nullptr);

// ---- Hold abstract ----

class frmHoldAbstract : public QDialog {
    Q_OBJECT
public:
    explicit frmHoldAbstract(db::Connection& main, QWidget* parent = nullptr);
    QListWidget* lstUsers;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    // gstrHoldForUserID: the chosen user ID, empty when none.
    const QString& heldFor() const { return m_heldFor; }

private:
    QString m_heldFor;
};

// ---- Filter and project chooser ----

class frmFilter : public QDialog {
    Q_OBJECT
public:
    explicit frmFilter(QWidget* parent = nullptr);
    QLineEdit* txtName;
    QLineEdit* txtDxYearFrom;
    QLineEdit* txtDxYearTo;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
};

class frmPendingProjects : public QDialog {
    Q_OBJECT
public:
    // openProject: loads the chosen project's list into the pending window; returns the number
    // of pending abstracts (0 keeps the chooser open after its message).
    using OpenProject = std::function<int(int projectId)>;
    frmPendingProjects(db::Connection& main, OpenProject openProject, QWidget* parent = nullptr);

    QListWidget* lstPendingProjects;
    QPushButton* cmdSelect;
    QPushButton* cmdFilter;
    QPushButton* cmdClear;
    QPushButton* Command2;
    int pendingProject = 0;

    void cmdSelect_Click();
    void cmdClear_Click();

private:
    db::Connection& m_main;
    OpenProject m_open;
};

} // namespace quendle::pending
