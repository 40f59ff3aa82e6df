#pragma once

#include <QDialog>
#include <QPointer>
#include <QPrintPreviewDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quendle::ui {
class Prompter;
}

namespace quendle::reports {

// The wait box of long report runs: a text and a progress bar, repainted at each change (window
// events run then). While shown it marks a long job, which the idle log-out waits for.
class frmWaitMsg : public QDialog {
public:
    explicit frmWaitMsg(QWidget* parent = nullptr);
    void setProgress(const QString& message, int percent);

    QLabel* lblMsg;
    QProgressBar* ProgressBar1;
};

// "Frequency Report": the states of the state table, the option to suppress counties without
// cases; Ok computes the frequencies for the chosen state and shows the report beside the window
// (one preview at a time: a new run replaces the last one's).
class frmFrequency : public QDialog {
public:
    frmFrequency(ui::Prompter& prompter, QWidget* parent = nullptr);

    QListWidget* lstStates;
    QCheckBox* chkZeroSuppress;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    // Fills the state list from the state table ordered by name: code, a tab, name.
    void Form_Load();
    void cmdOk_Click();
    void ComputeFrequencies(const QString& state);

    QPrintPreviewDialog* preview() const { return m_preview; }
    frmWaitMsg* waitBox() const { return m_wait; }

private:
    ui::Prompter& m_prompter;
    frmWaitMsg* m_wait = nullptr;
    QPointer<QPrintPreviewDialog> m_preview;
};

} // namespace quendle::reports
