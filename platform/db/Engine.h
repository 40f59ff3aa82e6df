#pragma once

#include <QString>

namespace quendle::db {

// "File Server" registries live in SQLite files, "Client Server" ones on PostgreSQL.
enum class Engine { SQLite, PostgreSQL };

inline QString engineName(Engine e) { return e == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

// The mode text the rest of the program compares.
inline QString modeText(Engine e) { return e == Engine::SQLite ? "File Server" : "Client Server"; }

} // namespace quendle::db
