#pragma once

#include "main/e2e/WindowDriver.h"
#include "main/shell/frmQuendle.h"
#include "platform/db/Connection.h"
#include "platform/db/Engine.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quendle::pending {
class frmPending;
}

namespace quendle::e2e::testing {

// A registry made by the set-up step in a fresh program folder, on the engine under test, and the
// whole program installed in this process. Each session starts the program as it starts (its
// start-up, the logon window, the main window) with a scripted person at the keyboard.
class RegistryDay : public ::testing::TestWithParam<db::Engine> {
protected:
    static constexpr const char* kAdminPassword = "Secret1";

    void SetUp() override;
    void TearDown() override;

    // Starts the program and signs on: script the logon window and what follows before calling.
    // Returns the main window when a user ended up signed on and the program still runs.
    core::frmQuendle* startProgram(const QString& userId, const QString& password);
    // Ends the program through its main window (Exit), releasing what the program releases.
    void endProgram();
    // Runs a main-window command as a click on its menu item or toolbar button does.
    void click(const QString& control);
    // Opens the pending list of the first project through its command: the window, or nullptr.
    pending::frmPending* openPendingList();

    // The registry's main database, for checking what the day wrote.
    db::Connection& registry();
    qint64 count(const QString& sql, const QVariantList& params = {});

    QStringList shownTexts() const;
    // Fails the test with the messages shown and the steps not played.
    void expectScriptPlayed();

    QTemporaryDir home;
    QTemporaryDir work;
    std::unique_ptr<db::testkit::ServerDatabases> serverDatabases; // PostgreSQL: the registry's databases
    std::shared_ptr<ui::ScriptedPrompter> prompter;
    std::unique_ptr<WindowDriver> driver;
    std::unique_ptr<core::frmQuendle> mainWindow;
    std::shared_ptr<db::Connection> check;

private:
    void releaseProgram();
};

} // namespace quendle::e2e::testing
