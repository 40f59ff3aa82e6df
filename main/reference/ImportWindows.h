#pragma once

#include "main/reference/FixedRecordFile.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::reference {

// What the two code-file import windows share: choosing and measuring a file of fixed-length
// records, the labels, the progress bar and the buttons.
class CodeFileImport : public QDialog {
    Q_OBJECT
public:
    QPushButton* cmdSelect;
    QLabel* lblFileName;
    QLabel* lblTotal;
    QLabel* lblCrLf;
    QLabel* lblCurrent;
    QPushButton* cmdImport;
    QPushButton* cmdClose;
    QProgressBar* pnlStatus;

    void cmdSelect_Click();
    void cmdImport_Click();

protected:
    struct FileKind {
        int recordLength;
        LineEndRule rule;
        QString dialogTitle;
        QString messageTitle;
        QString terminated; // ".  Hospital file import terminated."
    };
    CodeFileImport(db::Connection& catvals, ui::Prompter& prompter, FileKind kind, QWidget* owner);
    // The layout's body between the warning and the progress bar.
    void addBody(QLayout* body);
    virtual void clearStatus();
    virtual void importFile(const QString& path, const FixedRecordShape& shape) = 0;
    void showCurrent(std::int64_t record);

    db::Connection& m_catvals;
    ui::Prompter& m_prompter;
    FileKind m_kind;
    FixedRecordShape m_shape;
    QVBoxLayout* m_layout;
};

// "Import Hospital Codes": replaces the hospital table.
class frmHPImport : public CodeFileImport {
    Q_OBJECT
public:
    frmHPImport(db::Connection& catvals, ui::Prompter& prompter, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);

    QLabel* lblOmit;
    QListWidget* lstOmit;

protected:
    void clearStatus() override;
    void importFile(const QString& path, const FixedRecordShape& shape) override;
};

// "Import Data into Zorazi Dezav Urudoz": appends doctors laid out by DQSV1.
class frmDQImport : public CodeFileImport {
    Q_OBJECT
public:
    frmDQImport(db::Connection& catvals, db::Connection& control, ui::Prompter& prompter, QWidget* owner = nullptr);
    static void Open(QWidget* owner = nullptr);

protected:
    void importFile(const QString& path, const FixedRecordShape& shape) override;

private:
    db::Connection& m_control;
};

} // namespace quendle::reference
