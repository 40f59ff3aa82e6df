#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace quendle::db::testkit {

// PostgreSQL: the first statement from now on that reads table ends the server session that runs
// it, in the middle of the statement, whichever connection sends it; first it ends the sessions of
// the server processes alsoEnded names, as a restart of the server does. Later statements read the
// table as before, until the trap is set again. table is a plain name of the test's own schema.
inline void endSessionOnFirstReadOf(Connection& c, const QString& table, const QList<qint64>& alsoEnded = {})
{
    const QString kept = "quendle_read_" + table;
    c.exec("CREATE TABLE IF NOT EXISTS quendle_sessions_to_end (pid integer)");
    c.exec("DELETE FROM quendle_sessions_to_end");
    for (const qint64 pid : alsoEnded)
        c.exec("INSERT INTO quendle_sessions_to_end (pid) VALUES (?)", {pid});
    // A sequence counts the reads: its value outlives the transaction the ended session takes along.
    c.exec("CREATE SEQUENCE IF NOT EXISTS " + kept + "_reads");
    c.exec("SELECT setval('" + kept + "_reads', 1, false)");
    if (c.tableExists(kept))
        return;
    c.exec("ALTER TABLE " + table + " RENAME TO " + kept);
    c.exec("CREATE FUNCTION " + kept + "_rows() RETURNS SETOF " + kept + " LANGUAGE plpgsql AS $$ BEGIN " +
           "IF nextval('" + kept + "_reads') = 1 THEN " +
           "PERFORM pg_terminate_backend(pid, 10000) FROM quendle_sessions_to_end; " +
           "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN QUERY SELECT * FROM " + kept + "; END $$");
    c.exec("CREATE VIEW " + table + " AS SELECT * FROM " + kept + "_rows()");
}

} // namespace quendle::db::testkit
