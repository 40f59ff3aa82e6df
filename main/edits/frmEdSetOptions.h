#pragma once

#include "main/edits/SystemPreferences.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quendle::edits {

// "System Preferences": the administrator's editor of edit configurations, mirroring
// SystemPreferences, which holds the logic. The dialogs it opens are the real ones unless a
// caller replaces model().dialogs.
class frmEdSetOptions : public QDialog {
    Q_OBJECT
public:
    frmEdSetOptions(ui::Prompter& prompter, TrelkaLibrary& engine, db::Connection& main, QWidget* owner = nullptr);
    ~frmEdSetOptions() override;

    // The Administration menu's command: the window opened modal (after the right check the
    // command table makes).
    static void ShowModal(QWidget* owner = nullptr);

    // The opening; false when the active configuration could not be loaded.
    bool load();
    SystemPreferences& model() { return m_model; }

    QMenuBar* menuBar;
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuSave;
    QAction* mnuSaveAs;
    QAction* mnuSetDefault;
    QAction* mnuRemove;
    QAction* mnuExit;
    QPushButton* cmdNew;
    QPushButton* cmdOpen;
    QPushButton* cmdSave;
    QTabWidget* SSTab1;
    QComboBox* cmbEditSets;
    QCheckBox* cbSkipEmpty;
    QCheckBox* cbSkipFail;
    QCheckBox* cbSuppressWarn;
    QPushButton* cmdIndividualEdits;
    QRadioButton* optAbstracts;
    QRadioButton* optConsolidated;
    QLineEdit* LowerBDt;
    QLineEdit* UpperDXDt;
    QLineEdit* UpperFUDt;
    QRadioButton* optTimeOutOff;
    QRadioButton* optTimeOutOn;
    QPushButton* cmdClose;

    void reject() override;

private:
    void mirror();
    void collect();
    // Runs a command on the model with the form collected first and mirrored after.
    void command(const QString& place, const std::function<void()>& action);
    void dateLeft(QLineEdit* box, DateBox which);

    SystemPreferences m_model;
    bool m_mirroring = false;
    bool m_closing = false;
};

} // namespace quendle::edits
