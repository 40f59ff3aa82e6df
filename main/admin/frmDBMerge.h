#pragma once

#include "main/admin/MergeOptions.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace quendle::admin {

// "Database Merge": gathers and checks the options of a merge of a source database into the
// registry database. It carries out no merge and opens no database.
class frmDBMerge : public QDialog {
    Q_OBJECT
public:
    frmDBMerge(ui::Prompter& prompter, QWidget* parent = nullptr);
    // Needs the ADMIN right and the database held for exclusive use for as long as it is open.
    static void Open(QWidget* owner);
    // How "&Select Source" shows the picker (tests answer it without a modal loop).
    static std::function<void(class frmSrcDB&)>& runPicker();

    MergeEntries entries() const;
    bool ValidateMergeOptions() { return m_options.ValidateMergeOptions(entries(), m_prompter); }
    void ClearMergeStatistics();
    const MergeOptions& options() const { return m_options; }
    // The registry database's file, unredacted, for the same-database check only.
    const QString& registryFile() const { return m_registryFile; }
    ui::Prompter& prompter() { return m_prompter; }

    QPushButton* cmdSource;
    QPushButton* cmdMerge;
    QPushButton* cmdHelp;
    QPushButton* cmdClose;
    QLabel* lblSourceDB;
    QLabel* lblRegistryDB;
    QLineEdit* txtTitle;
    QLabel* lblTotal;
    QLineEdit* txtCutOff;
    QRadioButton* optMatchType[3];
    QCheckBox* chkBestMatch;
    QCheckBox* chkMissing;
    QCheckBox* chkCreate;
    QCheckBox* chkNA;
    QRadioButton* optTumor[2];
    QCheckBox* chkTumor;
    QLabel* lblNewCases;
    QLabel* lblPatMerged;
    QLabel* lblMedMerged;
    QLabel* lblMedPend;
    QLabel* lblAbsPend;
    QLabel* pnlStatus;

private:
    void applyMatchType(int index);

    ui::Prompter& m_prompter;
    MergeOptions m_options;
    QString m_registryFile;
};

// "Select Source Database": picks the source database file for the merge window.
class frmSrcDB : public QDialog {
    Q_OBJECT
public:
    explicit frmSrcDB(frmDBMerge& merge, const QString& folder = QDir::currentPath());

    void refresh();
    void changeFolder(const QString& folder);
    void changeDrive(const QString& root);
    void chooseFile(QListWidgetItem* item);

    QListWidget* fileDB;
    QComboBox* cmbFileType;
    QLabel* lblDir;
    QListWidget* dirDB;
    QComboBox* drvDB;
    QPushButton* cmdClose;

private:
    frmDBMerge& m_merge;
    SourcePicker m_picker;
};

} // namespace quendle::admin
