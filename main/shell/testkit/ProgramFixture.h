/*
 * A test fixture built on the core database fixture that gives each test a whole program
 * environment. SetUp points QUENDLE_HOME at a new temporary folder, creates the program folders
 * there, opens a settings file in it, installs a scripted prompter as the program's and records
 * the connection strings of the control and catvals databases. TearDown undoes this and puts the
 * old QUENDLE_HOME back before the base fixture tears down. Helpers write the ini file from those
 * strings, load the delivered layout into the control database and add users with hashed
 * passwords.
 */
#pragma once

#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "main/lookups/ValidationTables.h"
#include "main/shell/Commands.h"
#include "platform/config/UserSettings.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/DeliveredData.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace quendle::core::testing {

// A registry on the engine under test: the main database (gconMain), control and validation-code
// databases beside it, a program folder (QUENDLE_HOME) with its Quendle.ini, a settings file and
// a scripted prompter installed as the program's.
class ProgramDb : public CoreDb {
protected:
    void SetUp() override
    {
        CoreDb::SetUp();
        // The old value is kept so TearDown can put it back. An empty value is treated as unset
        // there, so a variable that was set to an empty string is removed, not restored.
        oldHome = qgetenv("QUENDLE_HOME");
        qputenv("QUENDLE_HOME", home.path().toUtf8());
        ASSERT_TRUE(CreateProgramFolders(home.path()));
        settings = std::make_unique<config::UserSettings>(home.filePath("user.ini"));
        prompter = std::make_shared<ui::ScriptedPrompter>();
        ui::setPrompter(prompter);
        controlConnect = db().extraDatabase("control");
        catvalsConnect = db().extraDatabase("catvals");
        // Hooks, the validation-table cache and command handlers are reset here and again in
        // TearDown, so nothing one test installs reaches the next.
        resetProgramHooks();
        resetValidationTableCache();
        MainCommands::clearHandlers();
    }
    void TearDown() override
    {
        MainCommands::clearHandlers();
        resetProgramHooks();
        ui::setPrompter(nullptr);
        if (oldHome.isEmpty())
            qunsetenv("QUENDLE_HOME");
        else
            qputenv("QUENDLE_HOME", oldHome);
        CoreDb::TearDown();
    }

    // The delivered record layout in the control database (as the registry set-up loads it).
    void loadDeliveredLayout()
    {
        auto control = db::Connection::connect(controlConnect);
        setup::loadDeliveredLayout(*control, setup::deliveredDataFolder());
    }

    // SQLite is written as a file-server registry and any other engine as client-server.
    QString mode() const { return engine() == db::Engine::SQLite ? "File Server" : "Client Server"; }

    void writeIni(const QString& mainConnect, const QString& extra = {})
    {
        QFile f(home.filePath("Quendle.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each call truncates the file, so the last call decides the whole ini. extra is appended
        // as it stands after the Catvals line, so keys given without a section header land in
        // [Databases].
        const QString text = "[RegDB]\nRegDBMode=" + mode() + "\nMainDB=" + mainConnect + "\n[Databases]\nControl=" +
                             controlConnect + "\nCatvals=" + catvalsConnect + "\n" + extra;
        f.write(text.toUtf8());
    }
    void writeIni() { writeIni(db().connectionString()); }

    void addUserWithPassword(const QString& id, const QString& name, const QString& password, QVariantList rights = {0, 0, 0, 0, 0})
    {
        addUser(id, name, rights);
        // The hash overwrites whatever password addUser stored for the same ID.
        conn().execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = ?", {security::hashPassword(password), id});
    }

    QStringList shownTexts() const { return messageTexts(*prompter); }

    QTemporaryDir home;
    QByteArray oldHome;
    std::unique_ptr<config::UserSettings> settings;
    std::shared_ptr<ui::ScriptedPrompter> prompter;
    QString controlConnect;
    QString catvalsConnect;
};

} // namespace quendle::core::testing
