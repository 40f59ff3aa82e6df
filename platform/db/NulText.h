#pragma once

#include <QString>
#include <QStringView>

namespace quendle::db {

// PostgreSQL text cannot hold a NUL character, and SQLite would keep what PostgreSQL refuses: text
// holding one is refused on both engines before it reaches a statement (Connection::exec refuses
// such a statement or value), with this number and text.
inline constexpr int kNulTextError = 5;
QString nulTextRefusal();
bool holdsNul(QStringView text);
// Throws the refusal (AppError kNulTextError, source "Quendle") when text holds a NUL character.
void refuseNul(QStringView text);

} // namespace quendle::db
