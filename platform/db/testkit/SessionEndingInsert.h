#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace quendle::db::testkit {

// PostgreSQL: from now on every statement of the kind given ("INSERT" or "UPDATE") on table ends
// the server session that runs it, in the middle of the statement (as a restart or an
// administrator does), whichever connection sends it. table is a plain name of the test's own
// schema.
inline void endSessionOnWriteOf(Connection& c, const QString& table, const QString& statement)
{
    c.exec("CREATE OR REPLACE FUNCTION quendle_end_own_session() RETURNS trigger LANGUAGE plpgsql AS "
           "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$");
    c.exec("CREATE TRIGGER quendle_end_session BEFORE " + statement + " ON " + table +
           " FOR EACH STATEMENT EXECUTE FUNCTION quendle_end_own_session()");
}

inline void endSessionOnInsertInto(Connection& c, const QString& table)
{
    endSessionOnWriteOf(c, table, "INSERT");
}

} // namespace quendle::db::testkit
