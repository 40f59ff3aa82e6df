/*
 * Keeps the administration's shared verified flag, decides whether the current user may use the
 * administration, and ties a table-group lock to a scope. HasAdminRight admits the set-up user
 * only through the verified flag and every other user through the stored ADMIN right.
 * RequireAdminRight adds the refusal box. TableLock takes its group when built and, only if the
 * lock was granted, releases it when it goes out of scope.
 */
#include "main/admin/AdminAccess.h"

#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "main/shell/Startup.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QKeyEvent>

namespace quendle::admin {

AdminState& adminState()
{
    // A function-local static: built on the first call, then the one instance every caller reads
    // and writes.
    static AdminState state;
    return state;
}

void resetAdminState()
{
    // Assigning a default-built state puts gblnAdminVerified back to false.
    adminState() = AdminState{};
}

bool HasAdminRight()
{
    // Trimmed, so padding around the stored ID does not stop the case-insensitive match with the
    // set-up user.
    const QString user = core::coreState().gstrUserID.trimmed();
    // The set-up user has no USERS row: only the verified administrator's password admits it.
    if (user.compare(core::SetupUserId(), Qt::CaseInsensitive) == 0)
        return adminState().gblnAdminVerified;
    return core::HoldsRight(user, core::kAdmin);
}

bool RequireAdminRight(ui::Prompter& prompter, const QString& refusal)
{
    if (HasAdminRight())
        return true;
    prompter.msgBox(refusal, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Access Denied"));
    return false;
}

db::Connection& OpenConnection(const std::shared_ptr<db::Connection>& connection)
{
    return db::openConnection(connection, "Quendle");
}

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

TableLock::TableLock(dataservices::DataServices& services, const QString& code) : m_services(services), m_code(code)
{
    // Only a granted lock is released by the destructor: a refused one is never given back by this
    // object.
    m_granted = m_services.lockTables(m_code);
}

TableLock::~TableLock()
{
    // The write's own outcome stands; a release that fails is kept and given back later.
    if (m_granted)
        m_services.unlockTablesOrKeep(m_code);
}

} // namespace quendle::admin
