// The program the read-only executor runs each SQLite query in, so that the query can be ended
// whatever it is doing (see ReadOnlyExecutor.h).
#include "platform/db/ReadOnlyExecutor.h"

int main()
{
    return quendle::db::ReadOnlyExecutor::serveQueryProgram();
}
