#pragma once

#include "main/core/ActionGuard.h"
#include "main/import/ImportCommand.h"
#include "main/import/ImportForm.h"
#include "main/import/NaaccrImport.h"

#include <QDialog>
#include <QElapsedTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quendle::dataobjects {
class NAACCRInfo;
class RecordObjectFactory;
} // namespace quendle::dataobjects

namespace quendle {
class AppError;
}

namespace quendle::import {

// "Import Abstracts in NAACCR Format": lists checked files, takes the projects and the match
// options, and imports the files one after the other, its counts painting while a file runs.
// The file list and facts are the FileSection part.
class frmQndImport : public QDialog, public FileSection {
    Q_OBJECT
public:
    frmQndImport(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                 const dataobjects::NAACCRInfo& layout, const QString& version, ui::Prompter& prompter,
                 QWidget* owner = nullptr);

    // Checks a file and shows its facts; true when it passes (m_lTotalRecords is then its count).
    bool CheckImportFile(const QString& path);
    // Lists the files chosen in the dialog, as Select File does after it: each passing file not
    // yet listed, in the given order; txtFileName then shows the newly listed ones.
    void AddFiles(const QStringList& paths);
    // The Import command; the number of files that were not imported.
    int cmdImport_Click();

    // Changes the run's settings before any file is imported. The program leaves it empty: the
    // settings stand as the window and the registry's tables made them. Tests plug a scripted
    // matcher in here.
    std::function<void(ImportSettings&)> adjustSettings;
    // "Import &Log ...": the import log window, shown modally (replaceable for tests).
    std::function<void()> showImportLog;

    QCheckBox* chkMatch;
    QCheckBox* chkSuppress;
    QLineEdit* txtCutOff;
    QLabel* lblHint;
    QLabel *lblCurrent, *lblLoaded, *lblNewCases, *lblNewTumors, *lblNewFacility, *lblPending;
    QLabel *lblImportStart, *lblImportEnd;
    QProgressBar* pnlStatus;
    QLabel* lblStatus;
    QListWidget* lstProjects;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;
    QPushButton* cmdLog;
    QPushButton* cmdImpDtl; // never shown
    QPushButton* cmdClose;

protected:
    void reject() override;

private:
    void cmdSelect_Click();
    void ClearImportForm();
    void showFacts(const FileFacts& facts);
    void showCounters(const ImportProgress& p);
    void showProgress(const ImportProgress& p, bool force);
    void setRunning(bool running);
    // Drops the entries whose files are gone.
    void ListRemainingFiles();
    void showImportReport(const QStringList& files);
    void reportFailure(const AppError& e);

    db::Connection& m_conn;
    dataobjects::RecordObjectFactory& m_factory;
    const dataobjects::NAACCRInfo& m_layout;
    QString m_version;
    ui::Prompter& m_prompter;
    std::vector<ProjectEntry> m_projects;
    std::int32_t m_lTotalRecords = 0; // the count of the file the last passing check read
    bool m_running = false;
    bool m_cancel = false;
    // The last Import's: a lost connection is told once over the import and its report.
    core::ConnectionLossSpan m_importSpan;
    QElapsedTimer m_paint;
};

// Plugs the import windows into the main window's commands.
void installImportWindows();

} // namespace quendle::import
