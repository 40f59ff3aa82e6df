#pragma once

#include "main/reference/HospitalTable.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace quendle::reference {

// "Hospitals": the hospital table's maintenance window.
class frmHospital : public QDialog {
    Q_OBJECT
public:
    frmHospital(db::Connection& catvals, db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    // Checks the EDITOR right itself, whoever opens it.
    static void Open(QWidget* owner = nullptr);

    QLineEdit* txtID;
    QLineEdit* txtName;
    QLineEdit* txtContactName;
    QLineEdit* txtContactPhone;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdDelete;
    QPushButton* cmdFind;
    QPushButton* cmdClear;
    QPushButton* cmdCancel;
    QListWidget* lstHosp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    // After an add or a change: asks, then refills the list and shows the code's entry.
    void offerRefresh(const QString& question);
    // Refills the list and shows the code's entry.
    void showAgain(const QString& code);
    bool requireSelection();
    void selectCode(const QString& code);
    void showSelected();
    void clearFields();
    HospitalFields fields() const;
    bool hasSelection() const;

    HospitalTable m_table;
    ui::Prompter& m_prompter;
};

} // namespace quendle::reference
