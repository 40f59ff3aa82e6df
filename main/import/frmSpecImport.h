#pragma once

#include "main/import/ImportCommand.h"
#include "main/import/ImportForm.h"
#include "main/import/SpecialImport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quendle::import {

// "Special Import": lists D, M and H files, takes the projects the new rows join, and writes the
// files into the case tables in list order, logging each in imports/specimp.log. A termination of
// the program stops the file being imported (undone whole, logged as cancelled) and the command.
// The file list and facts are the FileSection part.
class frmSpecImport : public QDialog, public FileSection {
    Q_OBJECT
public:
    frmSpecImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                  const dataobjects::NAACCRInfo& layout, ui::Prompter& prompter, QWidget* owner = nullptr);

    // Checks the file and shows what it found; false after its message.
    bool CheckFile(const QString& path);
    // Lists a chosen file as Select File does after the dialog.
    void AddFile(const QString& path);
    void cmdImport_Click();
    // The log file of the import command.
    static QString LogPath();

    QLabel* lblMsg;
    QListWidget* lstProjects;
    QPushButton* cmdImport;
    QLabel *lblCurrent, *lblStartTime, *lblStopTime, *lblFile;
    QProgressBar* pnlStatus;

private:
    void cmdSelect_Click();
    void ClearFileDisplay();

    db::Connection& m_conn;
    dataobjects::RecordObjectFactory& m_factory;
    const dataobjects::NAACCRInfo& m_layout;
    ui::Prompter& m_prompter;
    std::vector<ProjectEntry> m_projects;
    FileFacts m_facts;
    QString m_strFileName;
};

} // namespace quendle::import
