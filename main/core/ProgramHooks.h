#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quendle::core {

// Steps of the start-up and of the main window's load that other subsystems provide. Each
// subsystem sets its entries when the program starts; an empty entry is a step with nothing to
// do yet (InitEdits excepted: see DefaultInitEdits).
struct ProgramHooks {
    // Before sign-on (logon window's load). The custom display loader runs inside the core's
    // layout loader (LoadLayoutSettings of RecordLayout.h).
    std::function<void()> LoadCustomDisplay;
    std::function<void()> LoadDefaultConfigs;
    // Main window's load.
    std::function<void()> LoadMatchingParameters;
    std::function<void()> LoadConsolidationParameters;
    std::function<bool()> InitEdits;
    std::function<void()> CreateReportsTables;
    // The set-up user's path: the administrator-password window (true when the password was
    // verified) and the user maintenance window.
    std::function<bool(QWidget* owner)> ShowAdminPassword;
    std::function<void(QWidget* owner)> ShowUserMaintenance;
};

ProgramHooks& programHooks();
void resetProgramHooks();

// The edits engine start of a program without the edits subsystem (the program installs the
// real one, edits::installProgramHooks): the engine library is not there, so it says so
// ("Could not find Trelkaxx.DLL", title "EDITS not initialized!") and answers False.
bool DefaultInitEdits();

} // namespace quendle::core
