#include "platform/db/Identifier.h"

#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

namespace quendle::db {

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString checkedIdentifier(const QString& name)
{
    if (!isPlainIdentifier(name))
        throw AppError(int(kGenericError), "Quendle", "Invalid name in SQL: '" + name + "'.");
    return name;
}

QString checkedTableName(const Connection& connection, const QString& name)
{
    checkedIdentifier(name);
    const QString actual = connection.catalogTableName(name);
    if (actual.isEmpty())
        throw AppError(-2147217865, connection.mode(), "The table '" + name + "' does not exist.");
    return actual;
}

} // namespace quendle::db
