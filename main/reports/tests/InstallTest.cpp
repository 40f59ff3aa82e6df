/*
 * Checks that installReports registers the three report menu commands, leaves mnuImportReport
 * unregistered and sets the CreateReportsTables program hook. Handlers and hooks are cleared
 * before and after so no global state passes between tests.
 */
#include "main/core/ProgramHooks.h"
#include "main/reports/ReportsInstall.h"
#include "main/shell/Commands.h"

#include <gtest/gtest.h>

using namespace quendle;

TEST(ReportsInstall, TheReportsCommandsAndTheTablesStepArePluggedIn)
{
    core::MainCommands::clearHandlers();
    core::resetProgramHooks();
    reports::installReports();
    for (const char* command : {"mnuCaseReports", "mnuStatus", "mnuFrequency"})
        EXPECT_TRUE(core::MainCommands::handler(command)) << command;
    EXPECT_FALSE(core::MainCommands::handler("mnuImportReport"));
    EXPECT_TRUE(core::programHooks().CreateReportsTables);
    core::MainCommands::clearHandlers();
    core::resetProgramHooks();
}
