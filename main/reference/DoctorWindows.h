#pragma once

#include "main/reference/DoctorTable.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quendle::reference {

// The doctor chosen in the search, for the doctor window ("0" or empty: none).
QString& gstrSelectedDoctorID();

// "Doctors": the doctor table's maintenance window.
class frmDoctor : public QDialog {
    Q_OBJECT
public:
    frmDoctor(db::Connection& catvals, db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    // Opens it modal after the right check of level (TABLEEDITOR from the menu, EDITOR from the
    // search's Update).
    static void Open(QWidget* owner, long level, const QString& refusal);

    QLineEdit* txtID;
    std::array<QLineEdit*, 11> boxes; // LASTNAME ... PATHLOC
    QPushButton* cmdAdd;
    QPushButton* cmdDelete;
    QPushButton* cmdClear;
    QPushButton* cmdFind;
    QPushButton* cmdEdit;
    QPushButton* cmdCancel;

    void cmdFind_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DoctorFields fields() const;
    void showDoctor(const DoctorFields& f);
    void clearFields();

    DoctorTable m_table;
    ui::Prompter& m_prompter;
};

// "Search A Doctor       [By Last Name or ID]".
class frmDocSearch : public QDialog {
    Q_OBJECT
public:
    frmDocSearch(db::Connection& catvals, ui::Prompter& prompter, QWidget* owner = nullptr);
    ~frmDocSearch() override;

    QLineEdit* txtNamex;
    QLineEdit* txtCaseID;
    QPushButton* cmdRetrieve;
    QPushButton* cmdUpdate;
    QPushButton* cmdCancel;
    QTreeWidget* lstResults;
    QLabel* lblQueryStatus;

    void cmdRetrieve_Click();
    // The doctor window for the chosen row, after the EDITOR check; opens is the window's opener
    // (replaced in tests).
    void cmdUpdate_Click();
    std::function<void(QWidget* owner)> openDoctorWindow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::Connection& m_catvals;
    ui::Prompter& m_prompter;
    bool m_ascending = false;
};

// The search modal, for the case windows' F4 in a doctor field; the tag is kept as given.
void ShowDoctorQuery(const QString& tag, QWidget* owner = nullptr);
// The Utilities menu's search: modeless, one window at a time.
void ShowDoctorSearch(QWidget* owner);

} // namespace quendle::reference
