#pragma once

#include "main/ProgramAssembly.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/ProgramHooks.h"
#include "main/shell/Commands.h"

#include <QCoreApplication>

namespace quendle::programtest {

// The case editor's case 55, user AB with every right, and the program's windows and commands as
// its start-up installs them (a fixture installs them once its own rows are in); undone at the end.
class SignedOnProgram : public case_editor::testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                       "VALUES ('AB', 'Ann Bell', -1, -1, -1, -1, -1)");
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::MainCommands::clearHandlers();
        core::resetProgramHooks();
        CaseEditorDb::TearDown();
    }
};

} // namespace quendle::programtest
