#include "platform/db/testkit/QuestionsInTransactions.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quendle::db::testkit {

namespace {

std::mutex g_othersMutex;
std::vector<const Connection*>& othersConnections()
{
    static std::vector<const Connection*> others;
    return others;
}

} // namespace

bool standsForAnotherProgram(const Connection& connection)
{
    const std::lock_guard lock(g_othersMutex);
    const auto& others = othersConnections();
    return std::find(others.begin(), others.end(), &connection) != others.end();
}

AnotherProgramsConnection::AnotherProgramsConnection(const Connection& connection) : m_connection(&connection)
{
    const std::lock_guard lock(g_othersMutex);
    othersConnections().push_back(m_connection);
}

AnotherProgramsConnection::~AnotherProgramsConnection()
{
    const std::lock_guard lock(g_othersMutex);
    auto& others = othersConnections();
    if (const auto it = std::find(others.begin(), others.end(), m_connection); it != others.end())
        others.erase(it);
}

std::shared_ptr<Connection> connectAsAnotherProgram(const QString& connectionString)
{
    struct Marked {
        Connection connection;
        AnotherProgramsConnection another{connection};
    };
    auto marked = std::make_shared<Marked>();
    marked->connection.open(connectionString);
    return std::shared_ptr<Connection>(marked, &marked->connection);
}

QStringList programsWriteTransactions()
{
    QStringList open;
    for (const Connection* c : Connection::withOpenTransaction())
        if (!c->clerkDecidesTransaction() && !standsForAnotherProgram(*c))
            open << c->databaseName();
    return open;
}

} // namespace quendle::db::testkit
