#pragma once

#include "main/admin/IntegrityCheck.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

namespace quendle::ui {
class Prompter;
}

namespace quendle::admin {

// "Quendle    Database Integrity Check": runs the check, shows its counts and orphans, writes
// the report and opens it in the text editor.
class frmDBINTEG : public QDialog {
    Q_OBJECT
public:
    frmDBINTEG(db::Connection& main, ui::Prompter& prompter, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);

    // One run; true when it ended with the report written.
    bool cmdRunCheck_Click();

    QLineEdit* txtPatients;
    QLineEdit* txtCancers;
    QLineEdit* txtAbstracts;
    QLineEdit* txtPatCan;
    QLineEdit* txtCanPat;
    QLineEdit* txtCanAbs;
    QLineEdit* txtAbsCan;
    QLineEdit* txtPatOrphs;
    QLineEdit* txtCanOrphs;
    QLineEdit* txtAbsOrphs;
    QListView* lstOrphans;
    QStringListModel* orphans;
    QPushButton* cmdRunCheck;
    QPushButton* cmdViewReport;
    QPushButton* cmdExit;
    QLabel* SSPanel1;

private:
    void showResult(const IntegrityResult& r);

    db::Connection& m_main;
    ui::Prompter& m_prompter;
};

} // namespace quendle::admin
