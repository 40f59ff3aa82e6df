#pragma once

#include "main/edits/ConfigDialogs.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

// "Save Configuration As" / "Open Configuration" over SaveConfigChooser: the caller puts the open
// marker or the current name into gstrConfigName and reads the result back from it.
class frmSaveConfig : public QDialog {
    Q_OBJECT
public:
    frmSaveConfig(ui::Prompter& prompter, db::Connection& main, QWidget* owner = nullptr);

    QLabel* lblName;
    QLineEdit* ConfigName;
    QListWidget* Configs;
    QCheckBox* MakeDefault;
    QLabel* lblNote;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    const SaveConfigChooser& chooser() const { return m_chooser; }

    // Every way of closing but OK chooses nothing (Cancel, the close box, nobody there to answer).
    void done(int result) override;

private:
    void cmdOK_Click();

    ui::Prompter& m_prompter;
    SaveConfigChooser m_chooser;
};

// "Remove Configuration" over RemoveConfigChooser.
class frmDelConfig : public QDialog {
    Q_OBJECT
public:
    frmDelConfig(ui::Prompter& prompter, db::Connection& main, QWidget* owner = nullptr);

    QLabel* lblName;
    QLineEdit* ConfigName;
    QListWidget* Configs;
    QLabel* lblNote;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void cmdOK_Click();

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    RemoveConfigChooser m_chooser;
};

// "Active EDITS Configuration": the configurations of the selected grid's record kind.
class frmActiveEdits : public QDialog {
    Q_OBJECT
public:
    frmActiveEdits(QString gridKind, QWidget* owner = nullptr);

    QLabel* lblChoose;
    QListWidget* lstEditsConfigs;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    // The main window's "Active EDITS" button: the list filled for the grid's kind, then the
    // dialog shown modal. Nothing opens (after its message) while the results window is open,
    // without a selected grid, or without configurations of the kind.
    static void ShowActiveEdits(ui::Prompter& prompter, const QString& gridKind, QWidget* owner = nullptr);
    // Fills the list; false when nothing is to be shown.
    bool fill(ui::Prompter& prompter);

private:
    void cmdOk_Click();

    QString m_gridKind;
};

} // namespace quendle::edits
