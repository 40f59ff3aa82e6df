#pragma once

#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/error/ErrorNumbers.h"

#include <QString>
#include <memory>

namespace quendle::db {

// The connection when it is there and open; otherwise raises "the object is closed" in the name of
// source, as every reader of a program-wide connection reports it.
inline Connection& openConnection(const std::shared_ptr<Connection>& connection, const QString& source)
{
    if (!connection || !connection->isOpen())
        throw AppError(errnum::ObjectClosed, source, QStringLiteral("Operation is not allowed when the object is closed."));
    return *connection;
}

} // namespace quendle::db
