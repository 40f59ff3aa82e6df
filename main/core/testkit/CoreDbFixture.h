#pragma once

#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/testkit/RegistryTest.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "setup/lib/RegistrySetup.h"

#include <QStringList>
#include <tuple>
#include <vector>

namespace quendle::core::testing {

// A main registry database made from the project's schema, set as gconMain on a clean core state.
class CoreDb : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        setup::createMainDatabase(conn(), "admin");
        useAsMain();
    }
    void addUser(const QString& id, const QString& name, QVariantList rights = {0, 0, 0, 0, 0}, int logon = 0,
                 int exclusive = 0)
    {
        conn().execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR, LogonStatus, "
                       "DBExclusiveUse) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       QVariantList{id, name} + rights + QVariantList{logon, exclusive});
    }
    // Another workstation's connection holding a write lock on the main database for as long as
    // it lives (SQLite: an immediate transaction; PostgreSQL: USERS locked against writers). The
    // waiting connection is given a short wait so that the test stays fast.
    std::shared_ptr<db::Connection> holdWriteLock(db::Connection& waiting)
    {
        if (engine() == db::Engine::SQLite)
            waiting.setBusyTimeout(100);
        else
            waiting.exec("SET lock_timeout = '100ms'");
        auto other = db::testkit::connectAsAnotherProgram(db().connectionString());
        other->beginTrans(); // left open on purpose: the lock lasts as long as the connection
        if (engine() == db::Engine::PostgreSQL)
            other->exec("LOCK TABLE USERS IN EXCLUSIVE MODE");
        return other;
    }
    // How the report of an action that holdWriteLock's lock held up begins: the registry named
    // busy, plainly, in the words of what it held up (a server's lock timeout as SQLite's busy wait).
    QString heldUpReport(db::HeldUp heldUp = db::HeldUp::Save) const { return db::databaseBusyText(heldUp); }
    // A connection that can no longer write (a read-only database file, a read-only server).
    void makeReadOnly(db::Connection& c, bool readOnly = true)
    {
        if (engine() == db::Engine::SQLite)
            c.exec(readOnly ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF");
        else
            c.exec(readOnly ? "SET default_transaction_read_only = on" : "SET default_transaction_read_only = off");
    }
    ShowMessage recorder()
    {
        return [this](const QString& text, const QString& title, MessageIcon icon) {
            shown.emplace_back(text, title, icon);
        };
    }
    std::vector<std::tuple<QString, QString, MessageIcon>> shown;
};

} // namespace quendle::core::testing
