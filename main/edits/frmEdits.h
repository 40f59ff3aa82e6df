#pragma once

#include "main/edits/FileEdits.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::edits {

// "Ulv EDITS": edits over a whole NAACCR file through the batch runner. The file is checked
// against the layout, the batch configuration written from its template, the runner started and
// watched (Run disabled and Cancel offered meanwhile), and its report shown or printed.
class frmEdits : public QDialog {
    Q_OBJECT
public:
    frmEdits(ui::Prompter& prompter, QString appPath, std::shared_ptr<const dataobjects::NAACCRInfo> layout,
             QWidget* owner = nullptr);
    ~frmEdits() override;

    // The Utilities menu's command: the EDITOR right, then the window modal.
    static void ShowModal(QWidget* owner = nullptr);

    QLabel* lblNote;
    QLabel* lblFileName;
    QLabel* lblTotal;
    QLabel* lblType;
    QLabel* lblRptFileName;
    QPushButton* cmdSelect;
    QPushButton* cmdRptFileName;
    QPushButton* cmdEdits;
    QPushButton* cmdCancel;
    QPushButton* cmdPrint;
    QPushButton* cmdView;
    QPushButton* cmdClose;
    QPushButton* cmdHelp;
    QProgressBar* pnlPrtStatus;

    void cmdSelect_Click();
    void cmdRptFileName_Click();
    // Starts the run; its end comes through finished of batch().
    void cmdEdits_Click();
    void cmdPrint_Click();
    void cmdView_Click();

    EditsBatch& batch() { return *m_batch; }
    QString editsFolder() const;

    // Replaceable for tests: the runner's command, the printer, the wait's time limit.
    std::function<process::Command(const QString& editsFolder)> runnerCommand = BatchRunnerCommand;
    std::function<std::unique_ptr<print::PrintSurface>()> printer;
    int timeLimitMs = 60 * 60 * 1000;

    // A run still waited on is stopped with the window, however it closes.
    void done(int result) override;

private:
    void clearFileInfo();
    void batchEnded(EditsBatch::Outcome outcome, const QString& detail);
    void setWaiting(bool waiting);

    ui::Prompter& m_prompter;
    QString m_appPath;
    std::shared_ptr<const dataobjects::NAACCRInfo> m_layout;
    QString m_inputPath;
    QString m_reportPath;
    qint64 m_total = 0;
    EditsBatch* m_batch;
};

} // namespace quendle::edits
