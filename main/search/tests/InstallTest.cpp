/*
 * Checks that installing the search module registers handlers for the print, log import, report
 * import and open-case commands. Clearing the shared handler table before and after keeps other
 * tests' handlers out.
 */
#include "main/search/SearchInstall.h"
#include "main/shell/Commands.h"

#include <gtest/gtest.h>

using namespace quendle;

TEST(SearchInstall, TheSearchPrintAndImportCommandsArePluggedIn)
{
    core::MainCommands::clearHandlers();
    search::installSearch();
    EXPECT_TRUE(core::MainCommands::handler("cmdPrint"));
    EXPECT_TRUE(core::MainCommands::handler("mnuImportLog"));
    EXPECT_TRUE(core::MainCommands::handler("mnuImportReport"));
    EXPECT_TRUE(core::MainCommands::handler("cmdOpenCase"));
    core::MainCommands::clearHandlers();
}
