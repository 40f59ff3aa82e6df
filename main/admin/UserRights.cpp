/*
 * Turns the rights window's box clicks into a consistent set of rights, and reads and writes one
 * user's five right columns. load reads the USERS row through db::RowsAsRead and keeps both the ID
 * and the row as read. save accepts only that same ID and checks the administrator right. It then
 * writes under the "USR" table lock through writeOver, which reports whether the row was still as
 * read. So load must come before save for the same user, and every outcome is shown in a message
 * as well as returned.
 */
#include "main/admin/UserRights.h"

#include "main/admin/AdminAccess.h"
#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::admin {

// Implications cascade by recursion: a Consolidator check re-enters as an Editor check, which
// re-enters as a Viewer check. Example: all boxes clear, Consolidator checked, gives consolidator,
// editor and viewer all true. Clearing Consolidator leaves Editor and Viewer as they were.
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
        // Clearing Editor while Consolidator is set keeps it set, and Viewer is then re-asserted
        // as well.
        b.editor = checked || b.consolidator;
        if (b.editor)
            return ApplyRightClick(b, RightBox::Viewer, true);
        break;
    case RightBox::Viewer:
        // Viewer cannot be cleared while Editor is set.
        b.viewer = checked || b.editor;
        break;
    }
    return b;
}

UserRights::UserRights(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter)
    : m_main(main), m_services(services), m_prompter(prompter)
{
}

namespace {
// load reads the result by column index, so this column order is what maps the columns onto the
// boxes.
const QString kRightsSelect =
    QStringLiteral("SELECT ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR FROM USERS WHERE USERID = ?");

void userNotFound(ui::Prompter& prompter, const QString& userId)
{
    prompter.msgBox("Unable to locate user ID '" + userId + "'");
}
} // namespace

std::optional<RightBoxes> UserRights::load(const QString& userId)
{
    core::TickActivity();
    db::RowsAsRead asRead = db::RowsAsRead::read(m_main, kRightsSelect, {userId});
    if (asRead.empty()) {
        userNotFound(m_prompter, userId);
        return std::nullopt;
    }
    // The ID and the row are replaced only after a successful read, so a failed load leaves the
    // earlier user's state in place.
    m_loadedId = userId;
    m_asRead = std::move(asRead);
    const auto on = [&](int column) {
        const QVariant v = m_asRead.value(column);
        return !v.isNull() && v.toInt() != 0;
    };
    // The order is admin, consolidator, editor, viewer, tableEditor, so LINKER (column 3) feeds
    // consolidator. Any non-null, non-zero value counts as on.
    return RightBoxes{on(0), on(3), on(1), on(2), on(4)};
}

UserRights::Saved UserRights::save(const QString& userId, const QString& name, const RightBoxes& b)
{
    // A user who is shown but whose rights were never loaded, or whose load failed, cannot be
    // saved.
    if (userId.isEmpty() || userId != m_loadedId) {
        m_prompter.msgBox(QStringLiteral("Please select a user from the list first."));
        return Saved::NotWritten;
    }
    if (!HasAdminRight())
        throw AppError(70, "Quendle", QString::fromLatin1(kAdminRefusal));
    core::TickActivity();
    // A deleted user is reported as Gone before the lock is asked for.
    if (m_main.count("SELECT 1 FROM USERS WHERE USERID = ?", {userId}) == 0) {
        userNotFound(m_prompter, userId);
        return Saved::Gone;
    }
    // Set rights are stored as -1 and cleared ones as 0; load treats any non-zero value as set.
    const auto flag = [](bool on) { return QVariant(on ? -1 : 0); };
    db::RowsAsRead::Now now = db::RowsAsRead::Now::AsRead;
    {
        // The lock's scope ends with this block, before any message below is shown.
        TableLock lock(m_services, QStringLiteral("USR"));
        if (!lock.granted())
            return Saved::NotWritten;
        core::TickActivity();
        // Only over the rights the boxes were set from: a right another administrator granted or
        // withdrew since stays as they left it.
        now = m_asRead.writeOver(m_main, [&] {
            m_main.execute("UPDATE USERS SET ADMIN = ?, EDITOR = ?, VIEWER = ?, LINKER = ?, TABLEEDITOR = ? WHERE USERID = ?",
                           {flag(b.admin), flag(b.editor), flag(b.viewer), flag(b.consolidator), flag(b.tableEditor),
                            userId});
        });
    }
    // The outcome of writeOver decides the message: a missing row, a changed row, or the success
    // message after the switch.
    switch (now) {
    case db::RowsAsRead::Now::Gone:
        userNotFound(m_prompter, userId);
        return Saved::Gone;
    case db::RowsAsRead::Now::Changed:
        m_prompter.msgBox("The rights of " + name +
                              " have been changed by another user since they were shown.\nNothing was saved.",
                          ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Save Authorization"));
        return Saved::Changed;
    case db::RowsAsRead::Now::AsRead:
        break;
    }
    m_prompter.msgBox("Authorization level(s) for " + name + " are set.", ui::Buttons::OK, ui::Icon::Information,
                      QStringLiteral("Save Authorization"));
    return Saved::Written;
}

} // namespace quendle::admin
