#pragma once

#include "main/shell/Startup.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quendle::core {

// The logon window: the user list, the ID and password boxes. Its logic is Logon's; the
// window hands over (handOver) once a user is signed on.
class frmQndAuthorize : public QDialog {
    Q_OBJECT
public:
    frmQndAuthorize(ui::Prompter& prompter, const StartupSequence& startup, QWidget* parent = nullptr);

    // Called once a user is signed on (shows the main window); the window then closes.
    void setHandOver(std::function<void()> handOver) { m_handOver = std::move(handOver); }

    QLineEdit* txtAbst;
    QLineEdit* txtPassword;
    QListWidget* lstAbst;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

    Logon& logon() { return m_logon; }
    bool signedOn() const { return m_signedOn; }

    void cmdOk_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtAbst_Change(const QString& text);
    void lstAbst_Click();
    void txtPassword_GotFocus();
    void finishSignOn();

    ui::Prompter& m_prompter;
    Logon m_logon;
    std::function<void()> m_handOver;
    bool m_signedOn = false;
    bool m_checkingFocus = false;
    // A focus check queued and not yet run: focus that comes back meanwhile queues no other.
    bool m_focusCheckQueued = false;
};

} // namespace quendle::core
