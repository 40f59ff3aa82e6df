#include "main/admin/UserRights.h"

#include "main/admin/AdminAccess.h"
#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::admin {

RightBoxes ApplyRightClick(RightBoxes b, RightBox changed, bool checked)
{
    switch (changed) {
    case RightBox::Admin:
        b.admin = checked;
        break;
    case RightBox::TableEditor:
        b.tableEditor = checked;
        break;
    case RightBox::Consolidator:
        b.consolidator = checked;
        if (checked)
            return ApplyRightClick(b, RightBox::Editor, true);
        break;
    case RightBox::Editor:
        b.editor = checked || b.consolidator;
        if (b.editor)
            return ApplyRightClick(b, RightBox::Viewer, true);
        break;
    case RightBox::Viewer:
        b.viewer = checked || b.editor;
        break;
    }
    return b;
}

UserRights::UserRights(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter)
    : m_main(main), m_services(services), m_prompter(prompter)
{
}

std::optional<RightBoxes> UserRights::load(const QString& userId)
{
    core::TickActivity();
    db::Recordset rs = db::Recordset::open(
        m_main, "SELECT ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR FROM USERS WHERE USERID = ?", {userId});
    if (rs.eof()) {
        m_prompter.msgBox("Unable to locate user ID '" + userId + "'");
        return std::nullopt;
    }
    const auto on = [&](const char* column) { return rs.integer(column, 0) != 0; };
    return RightBoxes{on("ADMIN"), on("LINKER"), on("EDITOR"), on("VIEWER"), on("TABLEEDITOR")};
}

bool UserRights::save(const QString& userId, const QString& name, const RightBoxes& b)
{
    if (userId.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("Please select a user from the list first."));
        return false;
    }
    if (!HasAdminRight())
        throw AppError(70, "Quendle", QString::fromLatin1(kAdminRefusal));
    core::TickActivity();
    if (m_main.count("SELECT 1 FROM USERS WHERE USERID = ?", {userId}) == 0) {
        m_prompter.msgBox("Unable to locate user ID '" + userId + "'");
        return false;
    }
    const auto flag = [](bool on) { return QVariant(on ? -1 : 0); };
    {
        TableLock lock(m_services, QStringLiteral("USR"));
        if (!lock.granted())
            return false;
        core::TickActivity();
        // Found again under the lock: a user deleted meanwhile is reported, not passed off as saved.
        if (m_main.execute("UPDATE USERS SET ADMIN = ?, EDITOR = ?, VIEWER = ?, LINKER = ?, TABLEEDITOR = ? WHERE USERID = ?",
                           {flag(b.admin), flag(b.editor), flag(b.viewer), flag(b.consolidator), flag(b.tableEditor),
                            userId}) == 0) {
            m_prompter.msgBox("Unable to locate user ID '" + userId + "'");
            return false;
        }
    }
    m_prompter.msgBox("Authorization level(s) for " + name + " are set.", ui::Buttons::OK, ui::Icon::Information,
                      QStringLiteral("Save Authorization"));
    return true;
}

} // namespace quendle::admin
