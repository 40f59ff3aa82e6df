/*
 * Builds the logon dialog and routes its events to a Logon object, which makes each decision; the
 * window only moves focus, highlights fields and clears boxes according to what Logon returns.
 * Typing in the ID box, picking from the list, focus reaching the password box and OK each run
 * Logon's matching call inside RunGuarded, and a false result from RunGuarded stops the handler.
 * Both ways of signing on end in finishSignOn, which marks the window signed on, hides it, runs
 * the hand-over and accepts. Cancel closes the main connection and rejects.
 */
#include "main/shell/frmQndAuthorize.h"

#include "main/core/ActionGuard.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "platform/db/Connection.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace quendle::core {

namespace {
// Shared by the window's help registration and the ? button, so both open the same topic.
constexpr int kLogonHelpContext = 5005;

// Every letter typed in the window arrives in capitals.
class UpperCaseFilter : public QObject {
public:
    using QObject::QObject;
    // A key press whose text changes under toUpper is dropped, and a copy with the same key code,
    // modifiers and repeat flag but uppercased text is sent to the same widget at once. For
    // example, "q" becomes "Q". m_reposting keeps the copy from being rewritten again while
    // sendEvent is still running.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (!text.isEmpty() && text != text.toUpper() && !m_reposting) {
                QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(), key->isAutoRepeat(),
                                ushort(key->count()));
                m_reposting = true;
                QCoreApplication::sendEvent(watched, &upper);
                m_reposting = false;
                return true;
            }
        }
        // Anything else, including the resent uppercase copy, goes on to the widget unchanged.
        return false;
    }

private:
    bool m_reposting = false;
};
} // namespace

frmQndAuthorize::frmQndAuthorize(ui::Prompter& prompter, const StartupSequence& startup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompter(prompter), m_logon(prompter, startup.userEntries(), startup.setupUserId())
{
    setObjectName("frmQndAuthorize");
    setWindowTitle(startup.caption());
    QFont bold = font();
    bold.setBold(true);

    txtAbst = new QLineEdit(this);
    txtAbst->setObjectName("txtAbst");
    // The length limits enforce only the upper bounds shown on the labels: 3 for the ID and 7 for
    // the password.
    txtAbst->setMaxLength(3);
    txtAbst->setFont(bold);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setMaxLength(7);
    txtPassword->setEchoMode(QLineEdit::Password);
    lstAbst = new QListWidget(this);
    lstAbst->setObjectName("lstAbst");
    lstAbst->setFont(bold);
    // Wide enough for the name and, past the tab stop, the ID.
    lstAbst->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QLatin1Char('x')) * 48);
    SetListTabStop(lstAbst, 160);
    lstAbst->addItems(startup.userEntries());
    cmdOk = new QPushButton("&Ok", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdHelp = new QPushButton("?", this);
    cmdHelp->setToolTip("Help");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lstAbst, 0, 0, 4, 1);
    grid->addWidget(new QLabel("[Enter 3 letter User ID]", this), 0, 1);
    grid->addWidget(txtAbst, 1, 1);
    grid->addWidget(new QLabel("[Password: 4-7 letters]", this), 2, 1);
    grid->addWidget(txtPassword, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    grid->addLayout(buttons, 4, 0, 1, 2);

    ui::HelpService::setHelpContext(this, kLogonHelpContext);
    // Wired before the key filters, which then see the list's keys first.
    ui::onListClick(lstAbst, [this] { lstAbst_Click(); });
    for (QWidget* w : {static_cast<QWidget*>(txtAbst), static_cast<QWidget*>(txtPassword), static_cast<QWidget*>(lstAbst)})
        w->installEventFilter(new UpperCaseFilter(this));
    // The dialog's own filter is installed after the uppercase one, so Qt calls it first; Enter in
    // the password box is therefore handled before any uppercasing.
    txtPassword->installEventFilter(this);

    connect(txtAbst, &QLineEdit::textChanged, this, &frmQndAuthorize::txtAbst_Change);
    connect(cmdOk, &QPushButton::clicked, this, &frmQndAuthorize::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmQndAuthorize::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this,
            Guarded(QStringLiteral("cmdHelp_Click"), [] { ui::HelpService::open(kLogonHelpContext); }));

    txtAbst->clear();
    HighlightField(txtAbst);
    txtAbst->setFocus();
    // The dialog is fixed at its layout's preferred size, and it is centred only after that size
    // is final.
    adjustSize();
    setFixedSize(sizeHint());
    CenterForm(this);
}

// Each edit of the ID box asks Logon what the new text means. It may mean nothing yet, an ID that
// Logon signs on at once, or an ID that moves on to the password.
void frmQndAuthorize::txtAbst_Change(const QString& text)
{
    Logon::IdChange change = Logon::IdChange::Nothing;
    if (!RunGuarded(m_prompter, QStringLiteral("txtAbst_Change"), db::HeldUp::SignOn,
                    [&] { change = m_logon.idChanged(text); }))
        return;
    // If idChanged itself failed, the handler has already returned and the window stays as it was.
    switch (change) {
    case Logon::IdChange::Nothing:
        break;
    case Logon::IdChange::SetupSignOn:
        if (RunGuarded(m_prompter, QStringLiteral("txtAbst_Change"), db::HeldUp::SignOn,
                       [this] { m_logon.setupSignOn(); }))
            finishSignOn();
        else
            coreState().gstrUserID.clear(); // not signed on: its one write was undone
        break;
    case Logon::IdChange::FocusPassword:
        UnhighlightField(txtAbst);
        txtPassword->setFocus();
        // Offscreen or without a window manager focus may not move: check as the focus would.
        if (!txtPassword->hasFocus())
            txtPassword_GotFocus();
        break;
    }
}

// An empty answer leaves the ID box alone. Otherwise setText fires textChanged, so a pick runs
// txtAbst_Change exactly as typing would.
void frmQndAuthorize::lstAbst_Click()
{
    RunGuarded(m_prompter, QStringLiteral("lstAbst_Click"), db::HeldUp::SignOn, [this] {
        const QString id = m_logon.pickEntry(lstAbst->currentRow());
        if (!id.isEmpty())
            txtAbst->setText(id);
    });
}

void frmQndAuthorize::txtPassword_GotFocus()
{
    // The check runs after the focus moved: by then the user may be signed on and the window gone.
    if (m_checkingFocus || m_signedOn || !isVisible())
        return;
    // m_checkingFocus stops a focus change made during this check from starting a second check
    // inside it.
    m_checkingFocus = true;
    RunGuarded(m_prompter, QStringLiteral("txtPassword_GotFocus"), db::HeldUp::SignOn, [this] {
        // If Logon accepts the typed ID, the password box is highlighted. Otherwise the user is
        // sent back to the ID box.
        if (m_logon.passwordGotFocus(txtAbst->text())) {
            HighlightField(txtPassword);
        } else {
            txtAbst->setFocus();
            HighlightField(txtAbst);
        }
    });
    m_checkingFocus = false;
}

bool frmQndAuthorize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPassword) {
        // The check is posted with a zero timer, so it runs after the focus change has finished.
        // m_focusCheckQueued lets only one check be pending at a time.
        if (event->type() == QEvent::FocusIn && !m_focusCheckQueued) {
            m_focusCheckQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_focusCheckQueued = false;
                txtPassword_GotFocus();
            });
        }
        else if (event->type() == QEvent::FocusOut)
            UnhighlightField(txtPassword);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return or Enter in the password box acts as OK and is consumed, so it goes no
            // further.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cmdOk_Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmQndAuthorize::cmdOk_Click()
{
    // After a completed call, one of four results is handled. A wrong password empties and
    // refocuses the password box. A wrong ID or a refusal leaves the window as it is.
    Logon::SignOn result = Logon::SignOn::Refused;
    if (!RunGuarded(m_prompter, QStringLiteral("cmdOk_Click"), db::HeldUp::SignOn,
                    [&] { result = m_logon.signOn(txtAbst->text(), txtPassword->text()); })) {
        // Not signed on: the sign-on mark is written in one transaction, undone with the error.
        coreState().gstrUserID.clear();
        return;
    }
    switch (result) {
    case Logon::SignOn::SignedOn:
        finishSignOn();
        break;
    case Logon::SignOn::InvalidPassword:
        txtPassword->clear();
        txtPassword->setFocus();
        break;
    case Logon::SignOn::InvalidUserId:
    case Logon::SignOn::Refused:
        break;
    }
}

void frmQndAuthorize::finishSignOn()
{
    // m_signedOn is set first, so a focus check still queued returns at once. Hiding comes before
    // the hand-over, and accept comes after it, so the dialog closes only once the main window's
    // load has run.
    m_signedOn = true;
    hide();
    // The user is signed on and the main window shown: a failure of its load is reported and
    // the window stays, its closing clearing the marks.
    if (m_handOver)
        RunGuarded(m_prompter, QStringLiteral("frmQuendle.Load"), db::HeldUp::Load, m_handOver);
    accept();
}

void frmQndAuthorize::cmdCancel_Click()
{
    // The dialog is rejected whether or not closing the connection succeeded.
    RunGuarded(m_prompter, QStringLiteral("cmdCancel_Click"), [] { CloseMainConnection(); });
    reject();
}

} // namespace quendle::core
