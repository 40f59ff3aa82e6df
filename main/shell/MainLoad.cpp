#include "main/shell/MainLoad.h"

#include "main/core/ActionGuard.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LogonState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/Rights.h"
#include "main/lookups/Lookups.h"
#include "main/lookups/ValidationTables.h"
#include "main/shell/Startup.h"
#include "platform/config/UserSettings.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QDebug>
#include <QScopeGuard>
#include <exception>
#include <functional>
#include <optional>

namespace quendle::core {

namespace {
void runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

bool isSetupUser()
{
    return coreState().gstrUserID == SetupUserId();
}

// The load's own reading (tables, pick lists, engines) is not the user's activity: the first
// log-out check compares with 0, as if nothing had been done since sign-on.
void forgetLoadActivity()
{
    auto& s = coreState();
    s.glngActivityCount = 0;
    s.glngActivitySnapshot = 0;
}
} // namespace

bool RunSetupUserPath(ui::Prompter& prompter, QWidget* owner, const std::function<void()>& beforeUserWindow)
{
    const ui::Answer a = prompter.msgBox(QStringLiteral("Do you have the Administrator's Password?"), ui::Buttons::YesNo,
                                         ui::Icon::Question, QStringLiteral("Access Denied"));
    if (a != ui::Answer::Yes)
        return false;
    const auto& hooks = programHooks();
    if (!hooks.ShowAdminPassword || !hooks.ShowAdminPassword(owner))
        return false;
    if (beforeUserWindow)
        beforeUserWindow();
    if (hooks.ShowUserMaintenance)
        hooks.ShowUserMaintenance(owner);
    return true;
}

MainLoadOutcome RunMainLoad(MainStatus& status, ui::Prompter& prompter, config::UserSettings& settings, QWidget* owner)
{
    // The log-out timer runs already; the load paints its steps and asks its questions on the
    // connections it opens: the log-out waits for its end, not for the set-up user's user window
    // (the progress bar, which holds it while shown, goes too).
    std::optional<LongJobGuard> job(std::in_place);
    const auto endJob = [&] {
        status.setBarVisible(false);
        job.reset();
    };
    auto& s = coreState();
    s.glngLogoutTicks = 0;
    s.glngActivityCount = 0;
    s.glngActivitySnapshot = 0;
    // The set-up user's path below takes table locks, so the data services must know the user now.
    DataServices().setUserID(s.gstrUserID);
    const auto& hooks = programHooks();
    bool stopped = false;
    ui::HourglassGuard hourglass;
    try {
        StoreScreenSize();
        s.gstrRegistryName = settings.GetSetting("Report", "RegistryName", kDefaultRegistryName);
        runHook(hooks.LoadMatchingParameters);
        runHook(hooks.LoadConsolidationParameters);
        OpenControlConnection();
        status.setStatus(" Loading control table ...");
        status.setStatus(" Loading Validation Tables ...");
        s.gconCatvals = DataServices().openConnection(s.gstrCatvalsConnect, 3, 10, 0);

        // Until a data dictionary is loaded no table is named, and there is nothing to cache.
        const QString layoutTable = s.gstrLayoutTable;
        if (!layoutTable.isEmpty()) {
            status.setBarVisible(true);
            if (!LoadValidationTablesOrAbort(prompter, layoutTable,
                                             [&status](int p) { status.setBarPercent(p, true); })) {
                hourglass.end();
                return MainLoadOutcome::EndProgram;
            }
        }
        status.setBarVisible(true);
        status.setBarPercent(0, true);
        status.setStatus(" Loading Special Lookups ...");
        LoadSpecialLookups(s.gobjLayout.get(), owner);

        const bool editsReady = hooks.InitEdits ? hooks.InitEdits() : DefaultInitEdits();
        if (!editsReady) {
            prompter.msgBox(QStringLiteral("Unable to initialize EDITS"), ui::Buttons::AbortRetryIgnore,
                            ui::Icon::Critical, QStringLiteral("Quendle"));
            stopped = true;
        } else {
            runHook(hooks.CreateReportsTables);
            forgetLoadActivity();
            if (isSetupUser()) {
                hourglass.end();
                if (!RunSetupUserPath(prompter, owner, endJob))
                    return MainLoadOutcome::EndProgram;
            }
            ui::ShowHourglass(); // again after the set-up user's windows
            status.setLogoVisible(true);
            status.setBarVisible(false);
            status.setBarPercent(0, false);
            status.setStatus(" Ready");
            hourglass.end();
            return MainLoadOutcome::Ready;
        }
    } catch (const AppError& e) {
        hourglass.end();
        prompter.msgBox(db::isDatabaseBusy(e)
                            ? BusyRegistryText(db::HeldUp::Load, QStringLiteral("frmQuendle.Load"), e.number())
                            : e.description() + "(" + QString::number(e.number()) + ")",
                        ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        stopped = true;
    }
    forgetLoadActivity();
    // A load that ended early leaves its status text; pointer and progress panel are restored.
    hourglass.end();
    status.setBarVisible(false);
    // The set-up user has no rights of its own: it never gets the window unverified.
    if (stopped && isSetupUser() && !RunSetupUserPath(prompter, owner, endJob))
        return MainLoadOutcome::EndProgram;
    return MainLoadOutcome::Stopped;
}

bool VerifyAdminPassword(db::Connection& c, const QString& typed)
{
    TickActivity();
    const QVariant stored = c.scalar("SELECT ADMINPASS FROM ADMINPASS");
    const QString text = stored.isValid() && !stored.isNull() ? stored.toString() : QString();
    switch (security::verifyPassword(typed, text)) {
    case security::PasswordCheck::Mismatch:
        return false;
    case security::PasswordCheck::MatchNeedsRehash:
        // Only over the value checked: a password another user set meanwhile stays.
        c.execute("UPDATE ADMINPASS SET ADMINPASS = ? WHERE ADMINPASS = ?", {security::hashPassword(typed), text});
        return true;
    case security::PasswordCheck::Match:
        return true;
    }
    return false;
}

bool LogoutTimerTick()
{
    auto& s = coreState();
    // A person who answered a question was there.
    if (const auto answered = ui::questionsAnswered(); answered != s.questionsAnsweredSeen) {
        s.questionsAnsweredSeen = answered;
        TickActivity();
    }
    ++s.glngLogoutTicks;
    if (s.glngLogoutTicks < kLogoutCheckTicks)
        return false;
    if (s.glngActivitySnapshot != s.glngActivityCount || s.gblnTimeOutOff) {
        s.glngActivitySnapshot = s.glngActivityCount;
        s.glngLogoutTicks = 0;
        return false;
    }
    // Closing windows and the main connection from inside a transaction, a long job's event loop
    // (its progress painting) or a question's (any modal window's, those Qt shows from inside the
    // program's windows among them) would pull them from under the handler that waits there: check
    // again at the next tick.
    if (MainTransactionOpen() || LongJobGuard::running() || ui::questionShown()) {
        s.glngLogoutTicks = kLogoutCheckTicks - 1;
        return false;
    }
    return true;
}

void CloseMainWindow(ui::WindowRegistry& registry)
{
    auto& s = coreState();
    s.gblnClosing = true;
    // A menu up goes first, with nothing chosen: the idle log-out strikes over one in a window the
    // program does not wait on.
    ui::closeMenus();
    {
        // The windows close with their questions, and a save the clerk asks for waits for another
        // workstation's write as any save does; the locks they let go are given back below, once
        // the last question is answered, with the ending's brief waits.
        DataServices().setReleasesLeftToEnd(true);
        const auto windowsClosed = qScopeGuard([] { DataServices().setReleasesLeftToEnd(false); });
        // A window the clerk keeps open (a change that could not be saved) is asked again at the
        // next pass; one still kept after every pass closes as at an unattended ending, so that no
        // window outlives the connections.
        if (!registry.closeAllExcept(QStringLiteral("frmQuendle"))) {
            s.closingUnattended = true;
            registry.closeAllExcept(QStringLiteral("frmQuendle"));
        }
    }
    // The program ends either way; a mark or lock that could not be given back is said once, with
    // its remedy, so that the administration can clear it. A session the server ended meanwhile is
    // opened again by the first statement, which first gives back what was kept while the server
    // was out of reach.
    if (s.gconMain && s.gconMain->isOpen())
        ReportLeftAtEnding(GiveBackMarksAndLocks());
    CloseMainConnection();
}

} // namespace quendle::core
