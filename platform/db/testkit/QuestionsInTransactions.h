#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quendle::db::testkit {

// A connection a test opens to stand for another workstation or program (one that holds the write
// lock, a colleague's save): its transactions are not the program's. Marked from construction to
// the object's end.
class AnotherProgramsConnection {
public:
    explicit AnotherProgramsConnection(const Connection& connection);
    ~AnotherProgramsConnection();
    AnotherProgramsConnection(const AnotherProgramsConnection&) = delete;
    AnotherProgramsConnection& operator=(const AnotherProgramsConnection&) = delete;

private:
    const Connection* m_connection;
};

// The connection stands for another program now.
bool standsForAnotherProgram(const Connection& connection);

// A new open connection to the database standing for another program as long as it lives.
std::shared_ptr<Connection> connectAsAnotherProgram(const QString& connectionString);

// The databases on which the program holds a write transaction open now that no question may wait
// on: every connection of this process with a transaction open, less those standing for another
// program and those whose transaction the clerk decides (ClerkDecidesTransaction). Empty when none.
// The main of every test program fails a test that shows a question while it names one.
QStringList programsWriteTransactions();

} // namespace quendle::db::testkit
