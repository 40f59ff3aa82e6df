#include "main/e2e/tests/RegistryDayFixture.h"

#include "main/ProgramAssembly.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/Lookups.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/frmPending.h"
#include "main/shell/Startup.h"
#include "main/shell/frmQndAuthorize.h"
#include "platform/config/UserSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/WindowRegistry.h"
#include "setup/lib/RegistrySetup.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTimer>

namespace quendle::e2e::testing {

namespace {

// Runs the application's loop for a moment, as the program does after its windows' work: a quit
// the program asked for (its ending) ends it at once. Leaving the loop also lets the next
// session's windows run their own loops again. True when the program asked to end.
bool settleApplication()
{
    constexpr int kNotAsked = 7;
    // A timer of its own, gone with this call: a late one would end the next session's loops.
    QTimer leave;
    leave.setSingleShot(true);
    QObject::connect(&leave, &QTimer::timeout, [] { QCoreApplication::exit(kNotAsked); });
    leave.start(200);
    return QApplication::exec() != kNotAsked;
}

} // namespace

void RegistryDay::SetUp()
{
    ASSERT_TRUE(home.isValid() && work.isValid());
    // The day hashes and checks passwords at each sign-on: at the library's least cost.
    security::setHashCost(security::HashCost::Least);
    qputenv("QUENDLE_HOME", home.path().toUtf8());
    config::setUserSettings(std::make_shared<config::UserSettings>(work.filePath("user.ini")));
    setup::RegistryOptions options;
    options.dataFolder = home.path();
    options.adminPassword = kAdminPassword;
    if (GetParam() == db::Engine::PostgreSQL) {
        if (qEnvironmentVariable("QUENDLE_TEST_PG").isEmpty())
            GTEST_SKIP() << "QUENDLE_TEST_PG not set";
        serverDatabases = std::make_unique<db::testkit::ServerDatabases>("qday");
        options.postgresServer = db::testkit::postgresServer();
        options.postgresPrefix = serverDatabases->prefix();
    }
    setup::createRegistry(options);
    prompter = std::make_shared<ui::ScriptedPrompter>();
    ui::setPrompter(prompter);
    driver = std::make_unique<WindowDriver>();
}

void RegistryDay::TearDown()
{
    if (mainWindow)
        endProgram();
    driver.reset();
    check.reset();
    ui::setPrompter(nullptr);
    config::setUserSettings(nullptr);
    serverDatabases.reset();
    qunsetenv("QUENDLE_HOME");
    security::setHashCost(security::HashCost::Interactive);
}

core::frmQuendle* RegistryDay::startProgram(const QString& userId, const QString& password)
{
    // As the program does at each start: the ending of the last one reset what it had plugged in.
    installProgram();
    core::StartupSequence startup(*prompter, config::userSettings());
    if (startup.run() == core::StartupOutcome::EndProgram) {
        releaseProgram();
        return nullptr;
    }
    mainWindow = std::make_unique<core::frmQuendle>(*prompter);
    core::frmQndAuthorize logon(*prompter, startup);
    logon.setHandOver([this] { core::HandOverToMainWindow(*mainWindow); });
    // The person types the ID; a user with a password types it and presses Ok.
    QTimer::singleShot(0, &logon, [&logon, userId, password] {
        QTest::keyClicks(logon.txtAbst, userId);
        if (!password.isEmpty() && logon.isVisible()) {
            QTest::keyClicks(logon.txtPassword, password);
            logon.cmdOk->click();
        }
    });
    logon.show();
    const bool accepted = logon.exec() == QDialog::Accepted && logon.signedOn();
    const bool ended = settleApplication();
    if (!accepted || ended || mainWindow->endRequested() || !mainWindow->isVisible()) {
        mainWindow->close();
        mainWindow.reset();
        releaseProgram();
        return nullptr;
    }
    return mainWindow.get();
}

void RegistryDay::endProgram()
{
    if (mainWindow) {
        mainWindow->close();
        mainWindow.reset();
    }
    releaseProgram();
}

void RegistryDay::releaseProgram()
{
    settleApplication();
    core::ResetLookupWindows();
    core::grsLookup().close();
    core::grsQuery().close();
    core::CloseProfileTrace();
    core::resetCoreState();
}

void RegistryDay::click(const QString& control)
{
    ASSERT_TRUE(mainWindow) << "the program is not running";
    // A toolbar command is a button: its action only holds the button's place in the bar.
    if (auto* button = mainWindow->findChild<QToolButton*>(control)) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << control.toStdString() << " is hidden or disabled";
        button->click();
        return;
    }
    QAction* a = mainWindow->action(control);
    ASSERT_NE(a, nullptr) << control.toStdString();
    ASSERT_TRUE(a->isEnabled()) << control.toStdString() << " is disabled";
    a->trigger();
}

pending::frmPending* RegistryDay::openPendingList()
{
    driver->when("frmPendingProjects", [](QWidget* w) {
        auto* chooser = static_cast<pending::frmPendingProjects*>(w);
        chooser->lstPendingProjects->setCurrentRow(0);
        chooser->cmdSelect->click();
    });
    click("mnuPending");
    expectScriptPlayed();
    return mainWindow ? mainWindow->findChild<pending::frmPending*>() : nullptr;
}

db::Connection& RegistryDay::registry()
{
    if (!check) {
        const QString connect = setup::iniValue(home.filePath("Quendle.ini"), "RegDB", "MainDB");
        check = db::Connection::connect(connect);
    }
    return *check;
}

qint64 RegistryDay::count(const QString& sql, const QVariantList& params)
{
    return registry().count(sql, params);
}

QStringList RegistryDay::shownTexts() const
{
    return core::testing::messageTexts(*prompter);
}

void RegistryDay::expectScriptPlayed()
{
    EXPECT_TRUE(driver->unmet().isEmpty()) << "windows never shown: " << driver->unmet().join(", ").toStdString()
                                           << "\nmessages: " << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(driver->failures().isEmpty()) << driver->failures().join("\n").toStdString();
    for (const QString& text : shownTexts())
        EXPECT_FALSE(text.startsWith("Error occurred") || text.contains("no answer queued") ||
                     text.contains("fits no button"))
            << text.toStdString();
    EXPECT_EQ(prompter->pendingAnswers(), 0u) << "answers not asked for; messages: "
                                               << shownTexts().join(" | ").toStdString();
}

} // namespace quendle::e2e::testing
