#include "main/core/Commands.h"
#include "main/search/SearchInstall.h"

#include <gtest/gtest.h>

using namespace quendle;

TEST(SearchInstall, ThePrintCommandIsPluggedIn)
{
    core::MainCommands::clearHandlers();
    search::installSearch();
    EXPECT_TRUE(core::MainCommands::handler("cmdPrint"));
    EXPECT_FALSE(core::MainCommands::handler("cmdFindCase"));
    core::MainCommands::clearHandlers();
}
