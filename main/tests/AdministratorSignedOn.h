#pragma once

#include "main/ProgramAssembly.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/reports/ReportDatabase.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "platform/ui/QtPrompter.h"
#include "testsupport/SourcePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace quendle::programtest {

// The registry over the delivered layout, administrator ABC signed on with every right, the report
// database in the program folder and the program's windows and commands as its start-up installs
// them (once a fixture's own rows and state are in, beforeInstall); undone at the end.
class AdministratorSignedOn : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        layout = core::testing::sharedDeliveredLayout();
        dataobjects::createCaseTables(conn(), *layout);
        conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                       "VALUES ('ABC', 'Abby Cole', -1, -1, -1, -1, -1)");
        useAsMain(layout);
        signOn("ABC");
        fixToday();
        scriptPrompts();
        core::coreState().gstrLogonUserID = "ABC";
        ASSERT_TRUE(QDir(home.path()).mkpath("mdbs"));
        qputenv("QUENDLE_HOME", home.path().toUtf8());
        reports::closeReportConnection();
        reports::reportConnection()->executeScript(testsupport::readSource("setup/schema/report.sql"));
        beforeInstall();
        installProgram();
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::MainCommands::clearHandlers();
        core::resetProgramHooks();
        reports::closeReportConnection();
        qunsetenv("QUENDLE_HOME");
        RegistryTest::TearDown();
    }
    // A fixture's own rows and state, in before the program is installed.
    virtual void beforeInstall() {}

    // The sign-on and exclusive-use marks and the locks left in the registry, as another
    // workstation reads them.
    QStringList leftHeld()
    {
        QStringList left;
        auto other = db().connect();
        other->readRows("SELECT USERID FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0", {},
                        [&](const QSqlQuery& q) { left << "marks of " + q.value(0).toString(); });
        other->readRows("SELECT AbsRefID FROM ABSTRACTS WHERE AbstractLockedBy IS NOT NULL AND AbstractLockedBy <> ''",
                        {}, [&](const QSqlQuery& q) { left << "abstract " + q.value(0).toString(); });
        other->readRows("SELECT TABLENAME FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'", {},
                        [&](const QSqlQuery& q) { left << "table group " + q.value(0).toString(); });
        return left;
    }

    // The main window shown and ABC's sign-on mark; then start runs in the program's own loop, the
    // program's questions on screen, with the termination signals wired as the start-up wires them.
    // False when the loop did not end.
    bool runInTheProgram(core::frmQuendle& main, const std::function<void()>& start)
    {
        main.show();
        conn().execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID = 'ABC'");
        prompts->clear();
        ui::setPrompter(std::make_shared<ui::QtPrompter>());
        bool ended = false;
        {
            core::testkit::TerminationWiring wiring(main);
            ended = core::testkit::RunInProgramLoop(start);
        }
        ui::setPrompter(prompts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended;
    }

    QTemporaryDir home;
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
};

} // namespace quendle::programtest
