#include "main/core/Rights.h"

#include "main/core/CoreState.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/ShownError.h"

#include <optional>

namespace quendle::core {

namespace {
const char* rightColumn(long level)
{
    switch (level) {
    case kAdmin: return "ADMIN";
    case kEditor: return "EDITOR";
    case kViewer: return "VIEWER";
    case kLinker: return "LINKER";
    case kTableEditor: return "TABLEEDITOR";
    default: return nullptr;
    }
}

db::Connection* mainConnection()
{
    auto& conn = coreState().gconMain;
    return conn && conn->isOpen() ? conn.get() : nullptr;
}

// Whether the user's row grants the level's right; nullopt when the user has no row.
std::optional<bool> rowGrants(db::Connection& conn, const QString& userId, long level)
{
    // One indexed read of the user's row (USERID is the key).
    db::Recordset rs = db::Recordset::open(
        conn, "SELECT ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR FROM USERS WHERE USERID = ?", {userId.trimmed()});
    if (rs.eof())
        return std::nullopt;
    const char* column = rightColumn(level);
    return column && rs.integer(column, 0) != 0;
}
} // namespace

void TickActivity()
{
    ++coreState().glngActivityCount;
}

bool ValidateAccess(const QString& userId, long level, const ShowMessage& show)
{
    TickActivity();
    db::Connection* conn = mainConnection();
    if (!conn)
        return false; // "Object variable or With block variable not set" (91) refuses silently
    const auto report = [&](const AppError& e) {
        show(QString::number(e.number()) + e.description(), "Quendle", MessageIcon::None);
    };
    try {
        if (const std::optional<bool> granted = rowGrants(*conn, userId, level))
            return *granted;
        if (conn->count("SELECT 1 FROM USERS") == 0) {
            report(AppError(errnum::NoCurrentRecord, "Quendle",
                            "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                            "requires a current record."));
            return false;
        }
    } catch (const AppError& e) {
        // A lost connection is no answer: the action's guard names it, once.
        if (db::isConnectionLost(e))
            throw;
        report(e);
        throw ShownError(e);
    }
    show("Unable to find user ID " + userId + " to validate access authorization.", "Validate Access Authorization",
         MessageIcon::Critical);
    return false;
}

bool HoldsRight(const QString& userId, long level)
{
    TickActivity();
    db::Connection* conn = mainConnection();
    return conn && rowGrants(*conn, userId, level).value_or(false);
}

} // namespace quendle::core
