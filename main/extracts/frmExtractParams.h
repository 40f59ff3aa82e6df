#pragma once

#include "main/extracts/ExtractParams.h"
#include "platform/db/Dialect.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quendle::extracts {

// The wait box of long extract runs: a label and a bar; hidden between runs. While shown it marks
// a long job, which the idle log-out waits for.
class frmWaitMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmWaitMsg(QWidget* owner = nullptr);
    void showProgress(const QString& label, int percent);

    QLabel* lblMsg;
    QProgressBar* ProgressBar1;
};

// The parameter dialog of the built-in extracts: frmExtractParamsIType (Type I and customized),
// frmExtractParamsNAACCR and frmExtractParamsVosk. The widgets feed ExtractParams.
class frmExtractParams : public QDialog {
    Q_OBJECT
public:
    frmExtractParams(ParamsKind kind, ui::Prompter& prompter, std::shared_ptr<db::Connection> main,
                     std::shared_ptr<db::Connection> catvals, ExtractParams::RunExtract run, QWidget* owner = nullptr);
    ~frmExtractParams() override;

    // The dialog of a kind, made on first use; the extract id and caption set each time.
    static frmExtractParams* Show(ParamsKind kind, int extractId, const QString& caption);

    ExtractParams& params() { return m_params; }
    void loadLists();
    void stateClicked();
    void regIdLeft();
    bool extract();

    QListWidget* lstRegType;
    QLineEdit* txtRegId;
    QListWidget* lstStates;
    QListWidget* lstCounties = nullptr;
    QLineEdit* txtDxDateFrom = nullptr;
    QLineEdit* txtDxDateTo = nullptr;
    QRadioButton* optUnknownYear = nullptr;
    QRadioButton* optUnknownMonth = nullptr;
    QRadioButton* optUnknownDay = nullptr;
    QRadioButton* optNoUnknowns = nullptr;
    QCheckBox* Check1 = nullptr;
    QLineEdit* txtYearFrom = nullptr;
    QLineEdit* txtYearTo = nullptr;
    QRadioButton* optRecordTypeC = nullptr;
    QRadioButton* optRecordTypeI = nullptr;
    QPushButton* cmdExtract;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<db::Connection> m_main;
    std::shared_ptr<db::Connection> m_catvals;
    db::Dialect m_dialect;
    ExtractParams m_params;
};

// The registry type list and registry ID box that the extract dialogs share.
QGroupBox* RegistryEntryGroup(QWidget* parent, QListWidget*& lstRegType, QLineEdit*& txtRegId, bool digitsOnly);

// Runs an extract of the program's registry with the wait box showing its progress.
bool RunExtractWithWaitBox(ExtractRequest& request);

// Gives the main window's extract commands their dialogs.
void installCommands();

} // namespace quendle::extracts
