#pragma once

#include <QString>

namespace quendle::db {

class Connection;

// True for a plain SQL name: [A-Za-z0-9_]+.
bool isPlainIdentifier(const QString& name);

// The name itself when plain; otherwise throws an AppError. Use before splicing a name into SQL.
QString checkedIdentifier(const QString& name);

// The catalog's spelling of a table of the connection; throws when no such table exists.
QString checkedTableName(const Connection& connection, const QString& name);

} // namespace quendle::db
