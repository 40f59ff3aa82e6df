#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quendle::db {
class Connection;
}
namespace quendle::config {
class UserSettings;
}
namespace quendle::ui {
class Prompter;
class WindowRegistry;
}

namespace quendle::core {

// What the main window's load writes to its status bar.
class MainStatus {
public:
    virtual ~MainStatus() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setBarVisible(bool visible) = 0;
    virtual void setBarPercent(int percent, bool showText) = 0;
    virtual void setLogoVisible(bool visible) = 0;
};

inline constexpr char kDefaultRegistryName[] = "STATE CANCER REGISTRY";

enum class MainLoadOutcome {
    Ready,      // every step ran; " Ready" shown
    Stopped,    // a step failed or the edits engine did not start; the window stays usable
    EndProgram, // the set-up user was not verified, or the validation tables failed: end at once
};

// The main window's load after it is shown: settings, connections, validation tables, special
// lookups, edits engine, report tables and the set-up user's path, with the status texts.
MainLoadOutcome RunMainLoad(MainStatus& status, ui::Prompter& prompter, config::UserSettings& settings,
                            QWidget* owner = nullptr);

// The set-up user's path: "Do you have the Administrator's Password?"; true when the password
// was verified (the user maintenance then opened), false when the program must end.
// beforeUserWindow runs once the password is verified, before the user window waits for the user.
bool RunSetupUserPath(ui::Prompter& prompter, QWidget* owner, const std::function<void()>& beforeUserWindow = {});

// True when typed matches the administrator's stored password (ADMINPASS); a legacy clear value
// that matches is replaced by its hash.
bool VerifyAdminPassword(db::Connection& connection, const QString& typed);

// One tick of the log-out timer (every 60000 ms). True when the program must log out now: the
// thirtieth tick found no activity since the previous check (a question answered counts as
// activity) and the time-out is on. While a transaction is open on the main connection, a long job
// runs or a question waits for its answer, the check waits for the next tick.
bool LogoutTimerTick();
inline constexpr int kLogoutTimerIntervalMs = 60000;
inline constexpr int kLogoutCheckTicks = 30;

// The main window's closing: gblnClosing, every other window closed in passes, the user's
// sign-on and exclusive-use marks cleared, the main connection closed. Never cancels.
void CloseMainWindow(ui::WindowRegistry& registry);

} // namespace quendle::core
