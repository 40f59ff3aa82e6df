/*
 * Reads the set-up user ID from the ini file, runs the logon window's start-up steps, and checks a
 * sign-on without any widgets. StartupSequence::run first clears the logon state in coreState().
 * It then makes the program folders, reads the settings, opens the databases, checks versions,
 * loads the layout and default configurations, and loads the user list. Each fatal failure shows
 * its message and returns EndProgram; once the databases are open, such a failure also closes the
 * main connection. A Logon is built from run's user entries and set-up ID. Its methods write the
 * chosen ID into gstrLogonUserID before validatePassword reads it back, and signOn sets gstrUserID
 * only after both checks pass.
 */
#include "main/shell/Startup.h"

#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LogonState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/RecordLayout.h"
#include "main/core/Rights.h"
#include "main/shell/VersionCheck.h"
#include "platform/config/IniFile.h"
#include "platform/config/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QDir>

namespace quendle::core {

namespace {
// Calling an empty std::function would throw std::bad_function_call, which the AppError handler in
// run does not catch, so a missing hook is skipped instead.
void runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}
} // namespace

// The value is trimmed of blanks, and a key that is missing or trims to nothing gives the default.
// For example, "   " reads as kDefaultSetupUserId.
QString ReadSetupUserId(const QString& iniPath)
{
    const config::IniFile ini(iniPath);
    const QString id = TrimBlanks(ini.readString(u"Logon", u"SetupUserID", QString::fromUtf16(kDefaultSetupUserId)));
    return id.isEmpty() ? QString::fromUtf16(kDefaultSetupUserId) : id;
}

// Follows the same rules as ReadSetupUserId, on the path config::IniFilePath() gives.
QString SetupUserId()
{
    return ReadSetupUserId(config::IniFilePath());
}

// --- StartupSequence ---------------------------------------------------------------------------

StartupSequence::StartupSequence(ui::Prompter& prompter, config::UserSettings& settings)
    : m_prompter(prompter), m_settings(settings)
{
}

// The steps run in a fixed order because each needs the one before: no database query can run
// before OpenDatabases, and no user list can load before the layout.
StartupOutcome StartupSequence::run()
{
    auto& s = coreState();
    StoreScreenSize();
    // Clears any earlier user's logon ID and activity counters so the new start-up begins with
    // none.
    s.gstrLogonUserID.clear();
    s.glngLogoutTicks = 0;
    s.glngActivityCount = 0;
    s.glngActivitySnapshot = 0;
    ui::HourglassGuard hourglass;

    // The program folder first: every later step needs it. Each failed step ends the start-up
    // with its own message.
    QString folderError;
    if (!CreateProgramFolders(config::ProgramFolder(), &folderError)) {
        hourglass.end();
        m_prompter.msgBox(folderError, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return StartupOutcome::EndProgram;
    }
    if (ReadStartupSettings(m_prompter, m_settings) != StartupSettingsStatus::Ok)
        return StartupOutcome::EndProgram;
    // Stored so the window can build its Logon from setupUserId().
    m_setupUserId = ReadSetupUserId(QDir(s.gstrAppPath).filePath(QString::fromUtf16(config::kIniFileName)));

    const ShowMessage show = PrompterShow(m_prompter);
    if (OpenDatabases(show) != OpenOutcome::Opened)
        return StartupOutcome::EndProgram;
    // The registry too busy with another program's write to be read ends the start-up in one
    // plain box, whichever step it held up.
    const auto endOnBusyRegistry = [&](const QString& place, const AppError& e) {
        // Returns EndProgram so each handler can end with a single return of this call.
        hourglass.end();
        show(BusyRegistryText(db::HeldUp::Start, place, e.number()), "Quendle", MessageIcon::Critical);
        CloseMainConnection();
        return StartupOutcome::EndProgram;
    };

    try {
        CheckVersions(show);
    } catch (const AppError& e) {
        // Only a busy registry is fatal here; any other failure is shown and the start-up
        // continues.
        if (db::isDatabaseBusy(e))
            return endOnBusyRegistry(QStringLiteral("CheckVersions"), e);
        // Only a warning: the start-up goes on whatever else the check meets.
        show(ErrorOccurredText("CheckVersions", e.description(), e.number()), "Quendle", MessageIcon::Critical);
    }

    // The layout and the default edit configurations trap nothing of their own: a failure ends
    // the start-up with its description.
    try {
        // Both the layout and the default-configuration hook report under the place name
        // "Form_Load".
        LoadLayoutSettings(programHooks().LoadCustomDisplay);
        runHook(programHooks().LoadDefaultConfigs);
    } catch (const AppError& e) {
        if (db::isDatabaseBusy(e))
            return endOnBusyRegistry(QStringLiteral("Form_Load"), e);
        hourglass.end();
        show(ErrorOccurredText("Form_Load", e.description(), e.number()), "Quendle", MessageIcon::Critical);
        CloseMainConnection();
        return StartupOutcome::EndProgram;
    }
    // The busy pointer ends before the user list loads, so its failure box never shows under the
    // hourglass.
    hourglass.end();

    try {
        // m_users is filled only on success; after a failure it stays empty.
        m_users = LoadUsers();
    } catch (const AppError& e) {
        if (db::isDatabaseBusy(e))
            return endOnBusyRegistry(QStringLiteral("LoadUsers"), e);
        show(LoadUsersFailureMessage(e.number(), e.description()), QString::fromUtf16(ui::kApplicationTitle),
             MessageIcon::None);
        CloseMainConnection();
        return StartupOutcome::EndProgram;
    }
    return StartupOutcome::ShowLogon;
}

QString StartupSequence::caption(const QString& baseCaption) const
{
    // With base "Quendle Logon" and database name "reg", this gives "Quendle Logon (REG)".
    return baseCaption + " (" + coreState().gstrDatabaseName.toUpper() + ")";
}

// --- Logon -------------------------------------------------------------------------------------

Logon::Logon(ui::Prompter& prompter, QStringList userEntries, QString setupUserId)
    : m_prompter(prompter), m_entries(std::move(userEntries)), m_setupUserId(std::move(setupUserId))
{
}

Logon::IdChange Logon::idChanged(const QString& idBoxText)
{
    // Reacts only once the untrimmed box holds exactly three characters; any other length changes
    // nothing.
    if (idBoxText.size() != 3)
        return IdChange::Nothing;
    const QString id = TrimBlanks(idBoxText);
    // The set-up ID leads to setupSignOn without storing a logon user ID.
    if (id == m_setupUserId)
        return IdChange::SetupSignOn;
    // Stored so a later validatePassword looks up this user's password.
    coreState().gstrLogonUserID = id;
    return IdChange::FocusPassword;
}

QString Logon::pickEntry(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    // Each entry ends in its user ID, so "SMITH<tab>ABC" gives "ABC". An out-of-range row returns
    // empty and leaves gstrLogonUserID as it was.
    const QString id = m_entries.at(row).right(3);
    coreState().gstrLogonUserID = id;
    return id;
}

bool Logon::validateUserId(const QString& idBoxText) const
{
    const QString id = TrimBlanks(idBoxText);
    // Only a trimmed ID of three or more characters is looked up, and only one of exactly three
    // can equal an entry's last three. The comparison is case-sensitive.
    if (id.size() < 3)
        return false;
    for (const QString& entry : m_entries) {
        if (entry.right(3) == id)
            return true;
    }
    return false;
}

bool Logon::passwordGotFocus(const QString& idBoxText)
{
    if (validateUserId(idBoxText))
        return true;
    m_prompter.msgBox(QStringLiteral("Invalid Userid."), ui::Buttons::OK, ui::Icon::Critical);
    return false;
}

// Reads the password of gstrLogonUserID, so that ID must be set first (by idChanged, pickEntry or
// signOn). A closed connection or a failed query throws AppError to the caller.
bool Logon::validatePassword(const QString& typed)
{
    auto& s = coreState();
    auto& c = s.gconMain;
    if (!c || !c->isOpen())
        throw AppError(errnum::ObjectClosed, "Quendle", "Operation is not allowed when the object is closed.");
    bool valid = false;
    const QVariant stored = c->scalar("SELECT PASSWORD FROM USERS WHERE USERID = ?", {db::textValue(s.gstrLogonUserID)});
    // A missing row reads as an invalid QVariant, a Null password as a null one: neither matches.
    const QString storedText = stored.isValid() && !stored.isNull() ? stored.toString() : QString();
    // verifyPassword has three outcomes; only MatchNeedsRehash writes to the database.
    switch (security::verifyPassword(typed, storedText)) {
    case security::PasswordCheck::Mismatch:
        break;
    case security::PasswordCheck::Match:
        valid = true;
        break;
    case security::PasswordCheck::MatchNeedsRehash:
        valid = true;
        // Only over the value checked: a password another user set meanwhile stays.
        c->execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = ? AND PASSWORD = ?",
                   {security::hashPassword(typed), db::textValue(s.gstrLogonUserID), storedText});
        break;
    }
    // Counts as activity whether or not the password matched.
    TickActivity();
    return valid;
}

Logon::SignOn Logon::signOn(const QString& idBoxText, const QString& password)
{
    // The order matters: the ID is checked and stored first, then the password is checked against
    // that stored ID, and only then is gstrUserID set.
    if (!validateUserId(idBoxText)) {
        m_prompter.msgBox(QStringLiteral("Invalid User ID."), ui::Buttons::OK, ui::Icon::Critical);
        return SignOn::InvalidUserId;
    }
    // The ID checked is the one in the box (the list's ID), whatever was typed before.
    coreState().gstrLogonUserID = TrimBlanks(idBoxText);
    if (!validatePassword(password)) {
        m_prompter.msgBox(QStringLiteral("Invalid Password."));
        return SignOn::InvalidPassword;
    }
    auto& s = coreState();
    s.gstrUserID = TrimBlanks(idBoxText);
    if (!LogOnUser(s.gstrUserID, PrompterShow(m_prompter))) {
        // A refused logon clears gstrUserID, so no user stays marked as signed on.
        s.gstrUserID.clear();
        return SignOn::Refused;
    }
    return SignOn::SignedOn;
}

void Logon::setupSignOn()
{
    auto& s = coreState();
    s.gstrUserID = m_setupUserId;
    // No password is checked, and LogOnUser's result is ignored: gstrUserID keeps the set-up ID
    // either way.
    LogOnUser(s.gstrUserID, PrompterShow(m_prompter));
}

} // namespace quendle::core
