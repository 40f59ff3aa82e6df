/*
 * Builds the main window from the command table and sends every menu or toolbar click through
 * runCommand to MainCommands. Menu entries become titles, separators or actions under the latest
 * title, and toolbar entries become tool buttons. For the commands whose windows belong here, it
 * registers handlers only where none is set yet, and the destructor removes those it added. Load
 * shows the window, starts the log-out and kept-release timers and runs RunMainLoad. endProgram
 * and closeEvent are the two ways out, and m_closed lets the closing work run only once. The
 * status-bar panels receive the MainStatus calls.
 */
#include "main/shell/frmQuendle.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LogonState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/Today.h"
#include "main/lookups/Lookups.h"
#include "main/shell/Commands.h"
#include "main/shell/SummaryReport.h"
#include "main/shell/VersionCheck.h"
#include "main/shell/frmCompany.h"
#include "main/shell/frmCredits.h"
#include "main/shell/frmOption.h"
#include "platform/config/UserSettings.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace quendle::core {

namespace {
// Twips to pixels at the screen's 96 dots per inch, as the window's sizes are given.
int px(int twips)
{
    // Integer division truncates. For example, 6300 twips gives 420 px, and 435 gives 41760 / 1440
    // = 29.
    return twips * 96 / 1440;
}

QLabel* panel(QWidget* parent, const QString& name, int widthTwips)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(px(widthTwips));
    return l;
}

// The table is built once. A control not in it gets a null icon, which buildToolbar shows as a
// text button instead.
QIcon toolIcon(const QString& control)
{
    const QStyle* s = QApplication::style();
    static const QHash<QString, QStyle::StandardPixmap> icons{
        {"cmdOpenCase", QStyle::SP_FileDialogContentsView}, {"cmdZUR", QStyle::SP_FileDialogDetailedView},
        {"cmdViewCase", QStyle::SP_FileDialogInfoView},     {"cmdPrint", QStyle::SP_DialogSaveButton},
        {"cmdReKey", QStyle::SP_BrowserReload},             {"cmdPend", QStyle::SP_FileDialogListView},
        {"cmdNAICU", QStyle::SP_FileIcon},                  {"cmdImportAbs", QStyle::SP_ArrowDown},
        {"cmdHospEdit", QStyle::SP_DirHomeIcon},            {"cmdEditMiss", QStyle::SP_MessageBoxWarning},
        {"cmdqndHelp", QStyle::SP_MessageBoxQuestion},
    };
    const auto it = icons.find(control);
    return it == icons.end() ? QIcon() : s->standardIcon(*it);
}
} // namespace

frmQuendle::frmQuendle(ui::Prompter& prompter, QWidget* parent) : QMainWindow(parent), m_prompter(prompter)
{
    setObjectName("frmQuendle");
    setWindowTitle("Quendle");
    // A close does not delete the window, so its owner keeps the object after closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);
    mdiArea = new QMdiArea(this);
    mdiArea->setBackground(QColor(0xC0, 0xC0, 0xC0));
    setCentralWidget(mdiArea);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    installHandlers();
    tmrLogout = new QTimer(this);
    tmrLogout->setInterval(kLogoutTimerIntervalMs);
    connect(tmrLogout, &QTimer::timeout, this, &frmQuendle::tmrLogout_Timer);
    tmrKeptReleases = new QTimer(this);
    tmrKeptReleases->setInterval(kKeptReleaseRetryMs);
    connect(tmrKeptReleases, &QTimer::timeout, this, &frmQuendle::tmrKeptReleases_Timer);
    ui::WindowRegistry::instance().add(this, "frmQuendle");
    SetLookupOwner(this);
    resize(1024, 720);
}

frmQuendle::~frmQuendle()
{
    // The handlers reach this window: they go with it.
    for (const QString& control : std::as_const(m_ownHandlers))
        MainCommands::setHandler(control, {});
    ui::WindowRegistry::instance().remove(this);
}

void frmQuendle::buildMenus()
{
    QMenu* current = nullptr;
    // Order matters. Entries before the first MenuTitle are skipped, and each later entry joins
    // the latest title.
    for (const CommandEntry& e : MainCommandTable()) {
        if (e.isToolbar())
            continue;
        if (e.design == CommandEntry::Design::MenuTitle) {
            current = menuBar()->addMenu(e.caption);
            current->setObjectName(e.control);
            continue;
        }
        if (!current)
            continue;
        if (e.design == CommandEntry::Design::Separator) {
            current->addSeparator();
            continue;
        }
        QAction* a = current->addAction(e.caption);
        a->setObjectName(e.control);
        // Hidden gives an invisible but enabled action, Disabled gives a visible but greyed one,
        // and HiddenDisabled gives both.
        a->setVisible(e.design != CommandEntry::Design::Hidden && e.design != CommandEntry::Design::HiddenDisabled);
        a->setEnabled(e.design != CommandEntry::Design::Disabled && e.design != CommandEntry::Design::HiddenDisabled);
        const QString control = e.control;
        connect(a, &QAction::triggered, this, [this, control] { runCommand(control); });
        // Keys are lowercased, so action() and toolButton() look up controls without regard to
        // case.
        m_actions.insert(control.toLower(), a);
    }
}

void frmQuendle::buildToolbar()
{
    QToolBar* bar = addToolBar("pnlAbsToolBar");
    bar->setObjectName("pnlAbsToolBar");
    bar->setMovable(false);
    // 435 twips is 29 px, so icons are 23 px square.
    bar->setIconSize(QSize(px(435) - 6, px(435) - 6));
    QWidget* spacer = nullptr;
    for (const CommandEntry& e : MainCommandTable()) {
        if (!e.isToolbar())
            continue;
        // The expanding spacer placed just before cmdqndHelp pushes that button to the far right
        // of the band.
        if (e.control == u"cmdqndHelp") {
            spacer = new QWidget(bar);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            bar->addWidget(spacer);
        }
        auto* b = new QToolButton(bar);
        b->setObjectName(e.control);
        const QIcon icon = toolIcon(e.control);
        if (icon.isNull()) {
            b->setText(e.caption); // the plain buttons with captions
        } else {
            b->setIcon(icon);
            b->setToolTip(e.caption);
        }
        QAction* holder = bar->addWidget(b);
        // Hidden at design: other windows show them; cmdEditProjects lies below the band.
        holder->setVisible(e.design == CommandEntry::Design::Normal);
        const QString control = e.control;
        connect(b, &QToolButton::clicked, this, [this, control] { runCommand(control); });
        m_buttons.insert(control.toLower(), b);
        // The toolbar is built after the menus, so a control present in both maps to its toolbar
        // holder here.
        m_actions.insert(control.toLower(), holder);
    }
}

void frmQuendle::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("pnlMain");
    bar->setSizeGripEnabled(false);
    // At 96 dpi the panels measure 420, 73, 50, 92 and 89 px, and the bar 158 px. pnlStatus, added
    // with stretch 1, also takes the rest of the width.
    pnlStatus = panel(bar, "pnlStatus", 6300);
    pnlBar = new QProgressBar(pnlStatus);
    pnlBar->setObjectName("pnlBar");
    pnlBar->setRange(0, 100);
    pnlBar->setFixedWidth(px(2370));
    pnlBar->setVisible(false);
    // Its steps let window events run: whatever work shows it holds the idle log-out off.
    LongJobWhileShown(pnlBar);
    // The stretch keeps the progress bar at the right edge of the status panel.
    auto* statusLayout = new QHBoxLayout(pnlStatus);
    statusLayout->setContentsMargins(0, 0, 2, 0);
    statusLayout->addStretch();
    statusLayout->addWidget(pnlBar);
    pnlDate = panel(bar, "pnlDate", 795 + 300);
    pnlUserID = panel(bar, "pnlUserID", 555 + 200);
    pnlDatabase = panel(bar, "pnlDatabase", 1380);
    pnlLogo = panel(bar, "pnlLogo", 1335);
    pnlLogo->setText("Quendle");
    pnlLogo->setAlignment(Qt::AlignCenter);
    pnlLogo->setVisible(false);
    bar->addWidget(pnlStatus, 1);
    bar->addPermanentWidget(pnlDate);
    bar->addPermanentWidget(pnlUserID);
    bar->addPermanentWidget(pnlDatabase);
    bar->addPermanentWidget(pnlLogo);
}

void frmQuendle::installHandlers()
{
    // The commands whose windows are this subsystem's own; other subsystems add theirs.
    auto set = [this](const char* control, MainCommands::Handler h) {
        if (!MainCommands::handler(control)) {
            MainCommands::setHandler(control, std::move(h));
            m_ownHandlers << control;
        }
    };
    set("mnuMainExit", [this] { mnuMainExit(); });
    set("mnuHelpContents", [] { ui::HelpService::openContents(); });
    set("cmdqndHelp", [] { ui::HelpService::openContents(); });
    set("mnuHelpSearch", [] { ui::HelpService::openSearch(); });
    // The printer chosen here is the one every printout of the program uses.
    set("mnuPrintSetup", [this] {
        QPrintDialog dialog(&print::programPrinter(), this);
        ui::execQuestion(dialog);
    });
    // The administrator-password hook is filled by the same rule: only if nothing set it before.
    if (!programHooks().ShowAdminPassword)
        programHooks().ShowAdminPassword = [](QWidget* owner) { return ShowAdminPasswordDialog(owner); };
    set("mnuLinkage", [this] { ShowLinkageReport(m_prompter, this); });
    set("mnuOption", [this] { frmOption::ShowModal(this); });
    set("mnuNotePad", [] { RunNotepad(QString()); });
    set("mnuAbout", [this] { frmCompany::ShowModal(kProgramVersion, this); });
    set("mnuCredit", [this] { frmCredits::ShowModeless(this); });
    set("cmdViewCase", [this] {
        // Viewing is refused while frmZUR is loaded. Otherwise the command's not-available text is
        // shown.
        if (IsFormLoaded("frmZUR")) {
            m_prompter.msgBox("You currently have Update Case window open. Please close it before trying to view a case.",
                              ui::Buttons::OK, ui::Icon::Information, "Quendle");
            return;
        }
        m_prompter.msgBox(NotAvailableText(*FindCommand("cmdViewCase")), ui::Buttons::OK, ui::Icon::Information,
                          "Quendle");
    });
    set("cmdPend", [this] {
        // An open frmPending is maximised through its MDI frame when it has one, and as itself
        // otherwise. The not-available message appears only when it is not open.
        if (QWidget* w = ui::WindowRegistry::instance().find("frmPending")) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                sub->showMaximized();
            else
                w->showMaximized();
            return;
        }
        m_prompter.msgBox(NotAvailableText(*FindCommand("cmdPend")), ui::Buttons::OK, ui::Icon::Information, "Quendle");
    });
}

void frmQuendle::runCommand(const QString& control)
{
    // A MainCommands is built with the prompter for each run and dispatches by control name.
    MainCommands(m_prompter).run(control);
}

MainLoadOutcome frmQuendle::Load()
{
    showMaximized();
    // Without a window manager nothing maximises: take the screen's room ourselves.
    if (screen() && (width() < screen()->availableGeometry().width() || height() < screen()->availableGeometry().height()))
        setGeometry(screen()->availableGeometry());
    // Only painting and other non-input events run here, so the window appears before the load
    // without letting clicks through.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The timers start before the load, so the idle log-out and the kept-release retries already
    // tick during it.
    tmrLogout->start();
    tmrKeptReleases->start();
    const MainLoadOutcome outcome = RunMainLoad(*this, m_prompter, config::userSettings(), this);
    // endProgram only hides the window. The caller reads endRequested() to end the process.
    if (outcome == MainLoadOutcome::EndProgram)
        endProgram();
    return outcome;
}

void frmQuendle::endProgram()
{
    // Ends at once, without the closing passes; a sign-on mark left behind would keep the ID out
    // until an administrator cleared it, so it goes, with anything else held. What stays is said.
    tmrLogout->stop();
    tmrKeptReleases->stop();
    if (coreState().gconMain && coreState().gconMain->isOpen())
        ReportLeftAtEnding(GiveBackMarksAndLocks());
    // m_closed makes a later closeEvent skip CloseMainWindow.
    m_closed = true;
    m_endRequested = true;
    pnlBar->setVisible(false);
    hide();
}

void frmQuendle::setStatus(const QString& text)
{
    pnlStatus->setText(text);
    // The repaint draws at once, since a long job may not return to the event loop before the next
    // message.
    pnlStatus->repaint();
}

void frmQuendle::setBarVisible(bool visible)
{
    pnlBar->setVisible(visible);
}

void frmQuendle::setBarPercent(int percent, bool showText)
{
    pnlBar->setValue(percent);
    pnlBar->setTextVisible(showText);
    // Events run only while the bar is visible, and without user input, so progress paints while
    // clicks wait.
    if (pnlBar->isVisible())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmQuendle::setLogoVisible(bool visible)
{
    pnlLogo->setVisible(visible);
}

void frmQuendle::tmrLogout_Timer()
{
    RunGuarded(m_prompter, QStringLiteral("tmrLogout_Timer"), [this] {
        if (LogoutTimerTick()) {
            // The flag is set before close(), so the closing pass sees it.
            coreState().closingUnattended = true;
            close();
        }
    });
}

void frmQuendle::tmrKeptReleases_Timer()
{
    RunGuarded(m_prompter, QStringLiteral("tmrKeptReleases_Timer"), [this] { m_keptReleases.tick(); });
}

void frmQuendle::mnuMainExit()
{
    // The flag is set before close(), so the closing pass sees it.
    coreState().gblnClosing = true;
    close();
}

void frmQuendle::closeEvent(QCloseEvent* event)
{
    // Only the first close stops the timers and runs CloseMainWindow. Later closes, or any close
    // after endProgram, skip that work.
    if (!m_closed) {
        m_closed = true;
        tmrLogout->stop();
        tmrKeptReleases->stop();
        CloseMainWindow(ui::WindowRegistry::instance());
    }
    event->accept();
    // The event is always accepted. The quit is posted, so it happens after this handler has
    // returned.
    QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

bool ShowAdminPasswordDialog(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setObjectName("frmAdmin");
    dialog.setWindowTitle("Administrator's Password");
    auto* box = new QLineEdit(&dialog);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(7);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Enter the Administrator's Password:", &dialog));
    layout->addWidget(box);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QLineEdit::returnPressed, &dialog, &QDialog::accept); // Enter in the box checks it
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    ui::ScopedWindow registered(&dialog, "frmAdmin");
    // Cancel returns false with no message.
    if (ui::execQuestion(dialog) != QDialog::Accepted)
        return false;
    auto& c = coreState().gconMain;
    // A wrong password or a closed connection both end in the same Invalid Password message and
    // false.
    if (c && c->isOpen() && VerifyAdminPassword(*c, box->text()))
        return true;
    ui::prompter().msgBox("Invalid Password.", ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    return false;
}

void HandOverToMainWindow(frmQuendle& window)
{
    // Load runs before the panels are filled from the core state.
    window.Load();
    auto& s = coreState();
    window.pnlUserID->setText(s.gstrUserID);
    // The date is shown as zero-padded month/day/year, and the database name in capitals.
    window.pnlDate->setText(Today().toString("MM/dd/yyyy"));
    window.pnlDatabase->setText(s.gstrDatabaseName.toUpper());
    DataServices().setUserID(s.gstrUserID);
}

} // namespace quendle::core
