#include "main/core/Rights.h"

#include "main/core/CoreState.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"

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
} // namespace

void TickActivity()
{
    ++coreState().glngActivityCount;
}

bool ValidateAccess(const QString& userId, long level, const ShowMessage& show)
{
    try {
        TickActivity();
        auto& conn = coreState().gconMain;
        if (!conn || !conn->isOpen())
            throw AppError(91, "Quendle", "Object variable or With block variable not set");
        // One indexed read of the user's row (USERID is the key).
        db::Recordset rs = db::Recordset::open(
            *conn, "SELECT ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR FROM USERS WHERE USERID = ?", {userId.trimmed()});
        if (rs.eof()) {
            if (conn->count("SELECT 1 FROM USERS") == 0)
                throw AppError(3021, "Quendle",
                               "Either BOF or EOF is True, or the current record has been deleted. Requested "
                               "operation requires a current record.");
            show("Unable to find user ID " + userId + " to validate access authorization.",
                 "Validate Access Authorization", MessageIcon::Critical);
            return false;
        }
        const char* column = rightColumn(level);
        return column && rs.integer(column, 0) != 0;
    } catch (const AppError& e) {
        if (e.number() != 91)
            show(QString::number(e.number()) + e.description(), "Quendle", MessageIcon::None);
        return false;
    }
}

} // namespace quendle::core
