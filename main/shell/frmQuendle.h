#pragma once

#include "main/core/KeptReleaseRetry.h"
#include "main/shell/MainLoad.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QLabel;
class QMdiArea;
class QProgressBar;
class QTimer;
class QToolButton;

namespace quendle::core {

class MainCommands;

// The main window: the MDI area, the menus and toolbar of the command table, the status bar
// and the log-out timer, and the timer that gives back what was kept while the server was out of
// reach. Its load and its commands are plain routines (MainLoad, Commands).
class frmQuendle : public QMainWindow, public MainStatus {
    Q_OBJECT
public:
    explicit frmQuendle(ui::Prompter& prompter, QWidget* parent = nullptr);
    ~frmQuendle() override;

    // MDIForm_Load: shows the window and runs the load. Ends the program when the load says so.
    MainLoadOutcome Load();
    // The load ended the program (the window is hidden; the caller ends the process).
    bool endRequested() const { return m_endRequested; }

    // The command of a menu item or toolbar button, as a click runs it.
    void runCommand(const QString& control);
    QAction* action(const QString& control) const { return m_actions.value(control.toLower()); }
    QToolButton* toolButton(const QString& control) const { return m_buttons.value(control.toLower()); }

    // MainStatus
    void setStatus(const QString& text) override;
    void setBarVisible(bool visible) override;
    void setBarPercent(int percent, bool showText) override;
    void setLogoVisible(bool visible) override;

    QMdiArea* mdiArea;
    QLabel* pnlStatus;
    QProgressBar* pnlBar;
    QLabel* pnlDate;
    QLabel* pnlUserID;
    QLabel* pnlDatabase;
    QLabel* pnlLogo;
    QTimer* tmrLogout;
    QTimer* tmrKeptReleases;

    // The log-out timer's tick (tests call it directly).
    void tmrLogout_Timer();
    // A try of the releases kept for the server's return (KeptReleaseRetry).
    void tmrKeptReleases_Timer();
    // Exit: sets gblnClosing and closes the window.
    void mnuMainExit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void installHandlers();
    void endProgram();

    ui::Prompter& m_prompter;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QToolButton*> m_buttons;
    bool m_closed = false;
    bool m_endRequested = false;
    QStringList m_ownHandlers;
    KeptReleaseRetry m_keptReleases;
};

// The administrator-password window used until the administration provides its own: true when
// the password matches the stored one.
bool ShowAdminPasswordDialog(QWidget* owner);

// Shows the main window after sign-on: load, status panels, data-services user.
void HandOverToMainWindow(frmQuendle& window);

} // namespace quendle::core
