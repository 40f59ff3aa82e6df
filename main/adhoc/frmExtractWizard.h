#pragma once

#include "main/adhoc/SavedExtracts.h"
#include "main/adhoc/WizardQuery.h"
#include "main/adhoc/WizardRun.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace quendle::adhoc {

class frmExtractWizard;

// "Extract Preview": the first rows of the wizard's statement.
class frmExtractPreview : public QDialog {
    Q_OBJECT
public:
    explicit frmExtractPreview(QWidget* owner = nullptr);
    void fill(const PreviewGrid& grid);

    QTableWidget* grdDataPreview;
    QPushButton* cmdClose;
};

// "Saved Extracts": the wizard's saved definitions, to edit and run, or to delete.
class frmSavedExtracts : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Edit, Delete };
    frmSavedExtracts(frmExtractWizard& wizard, Mode mode);
    void RefreshList();
    // "&Edit" loads the chosen definition into the wizard and closes; "&Delete" deletes it.
    void editOrDelete();
    // "&Run": the chosen definition's statement into a file.
    void run();

    QListWidget* lstExtracts;
    QPushButton* cmdEdit;
    QPushButton* cmdRun;
    QPushButton* cmdCancel;

private:
    QString chosen();

    frmExtractWizard& m_wizard;
    Mode m_mode;
};

// The extract wizard: record source and format, fields, row selection, order; then a file.
class frmExtractWizard : public QDialog {
    Q_OBJECT
public:
    frmExtractWizard(ui::Prompter& prompter, db::Connection& main, std::shared_ptr<const dataobjects::NAACCRInfo> layout,
                     QString userId, QWidget* parent = nullptr);
    ~frmExtractWizard() override;

    // The program's one wizard, made on first use and brought forward after.
    static frmExtractWizard* Show();

    void next();
    void back();
    void addFields();
    void removeFields();
    void moveSelected(int by);
    void addCriterion();
    void addConnector(const QString& word);
    void addToSql();
    void clearCriteria();
    void addOrder();
    void removeOrder();
    void recordSourceClicked();
    void verify();
    void preview();
    void finish();
    // Writes the statement's rows to a file in the chosen format and fields, the progress box up
    // while the rows are written ("&Finish", and Run of a saved definition).
    bool writeExtract(const QString& sql);
    void save();
    void openSaved(frmSavedExtracts::Mode mode);

    // The definition of the current choices, as saved.
    ExtractDefinition definition() const;
    // Loads a saved definition's choices and fields; toStepOne also returns the wizard to step 1.
    void load(const ExtractDefinition& definition, bool toStepOne);
    WizardOutput output() const;
    int step() const { return m_iStep; }
    WizardQuery& query() { return m_query; }
    WizardRun& runner() { return m_run; }
    SavedExtracts& saved() { return m_saved; }
    ui::Prompter& prompter() { return m_prompter; }

    QRadioButton* optRecordSource[2];
    QRadioButton* optOutputFormat[5];
    QLineEdit* txtCharacter;
    QListWidget* lstAvailableFields;
    QListWidget* lstSelectedFields;
    QPushButton* cmdAdd;
    QPushButton* cmdRemove;
    QPushButton* cmdUp;
    QPushButton* cmdDown;
    QComboBox* cboFields;
    QComboBox* cboOperator;
    QLineEdit* txtValue;
    QPushButton* cmdDone;
    QPushButton* cmdAnd;
    QPushButton* cmdOR;
    QPushButton* cmdNot;
    QPlainTextEdit* txtRowSelection;
    QPushButton* cmdAddCriteria;
    QPushButton* cmdClear;
    QListWidget* lstOrderAvailable;
    QListWidget* lstOrderSelected;
    QPushButton* cmdAdd1;
    QPushButton* cmdRemove1;
    QLabel* lblSQL;
    QPlainTextEdit* txtSQL;
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdFinish;
    QPushButton* cmdCancel;
    QPushButton* cmdVerify;
    QPushButton* cmdPreview;
    QAction* mnuFileOpen;
    QAction* mnuSave;
    QAction* mnuDelete;
    QAction* mnuFileExit;

    frmExtractPreview* previewWindow() { return m_preview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* buildMenu();
    QWidget* buildSourceStep();
    QWidget* buildFieldsStep();
    QWidget* buildSelectionStep();
    QWidget* buildOrderStep();
    void buildStatementAndButtons(QMenuBar* menu);
    void wireControls();
    void showStep(int step, const QString& caption);
    void buildFieldLists();
    void buildQuery();
    void showSql();
    void updateMoveButtons(ListEvent event);
    QStringList entries(const QListWidget* list) const;

    ui::Prompter& m_prompter;
    std::shared_ptr<const dataobjects::NAACCRInfo> m_layout;
    WizardQuery m_query;
    WizardRun m_run;
    SavedExtracts m_saved;
    QString m_baseCaption;
    int m_iStep = 1;
    QString m_strRecordSource = QStringLiteral("C");
    QStackedWidget* m_steps;
    QPointer<frmExtractPreview> m_preview;
};

// Gives the main window's Extract Wizard command its window.
void installWizardCommand();

} // namespace quendle::adhoc
