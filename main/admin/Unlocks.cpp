#include "main/admin/Unlocks.h"

#include "main/admin/AdminAccess.h"
#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QSqlQuery>

namespace quendle::admin {

namespace {
void requireAdmin()
{
    if (!HasAdminRight())
        throw AppError(70, "Quendle", QString::fromLatin1(kAdminRefusal));
}

QString textOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString("MM/dd/yyyy hh:mm:ss");
    return v.toString();
}
} // namespace

std::vector<LockedRecord> ListLockedRecords(db::Connection& main)
{
    core::TickActivity();
    std::vector<LockedRecord> out;
    const auto read = [&](const QString& sql, const QString& type) {
        QSqlQuery q = main.exec(sql);
        while (q.next())
            out.push_back({textOf(q.value(0)), type, textOf(q.value(1)).trimmed(), textOf(q.value(2)), textOf(q.value(3))});
    };
    // Empty lock text is no lock (an abstract sent back to pending).
    read("SELECT Abstracts.AbsRefID, Abstracts.AbstractLockedBy, Users.Name, Abstracts.AbstractLockedT "
         "FROM Abstracts, Users WHERE Abstracts.AbstractLockedBy IS NOT NULL AND Abstracts.AbstractLockedBy <> '' "
         "AND Users.UserID = Abstracts.AbstractLockedBy",
         QStringLiteral("A"));
    read("SELECT Patients.PatientID, Patients.CaseLockedBy, Users.Name, Patients.CaseLockedTime "
         "FROM Patients, Users WHERE Patients.CaseLockedBy IS NOT NULL AND Patients.CaseLockedBy <> '' "
         "AND Users.UserID = Patients.CaseLockedBy",
         QStringLiteral("P"));
    return out;
}

bool ReleaseLockedRecord(dataservices::DataServices& services, const LockedRecord& record)
{
    requireAdmin();
    if (record.type == u"P")
        return services.unlockCase(record.id, 1);
    return services.unlockAbstract(record.id, 1);
}

std::optional<QStringList> ListLockedTables(db::Connection& main, ui::Prompter& prompter)
{
    core::TickActivity();
    QStringList lines;
    try {
        QSqlQuery q = main.exec("SELECT USERS.NAME, LOCKMANAGER.TABLENAME, LOCKMANAGER.DESCRIPTION FROM LOCKMANAGER "
                                "LEFT JOIN USERS ON LOCKMANAGER.USERID = USERS.USERID WHERE LOCKMANAGER.LOCKSTATUS = 'L' "
                                "ORDER BY LOCKMANAGER.TABLENAME");
        while (q.next())
            lines << textOf(q.value(1)) + "\t" + textOf(q.value(2)) + "\t" + textOf(q.value(0));
    } catch (const AppError& e) {
        prompter.msgBox("Error(" + QString::number(e.number()) + "), " + e.description() + "\r\n" +
                            "Some Table(s) in the Database are currently locked by the other use.  Please wait a moment and "
                            "then try again, or let the administrator to unlock the tables under administration/unlock "
                            "tables menu .",
                        ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        return std::nullopt;
    }
    if (lines.isEmpty()) {
        prompter.msgBox(QStringLiteral("No tables are currently locked."), ui::Buttons::OK, ui::Icon::Information,
                        QStringLiteral("Unlock Database Tables"));
        return std::nullopt;
    }
    return lines;
}

bool ReleaseLockedTables(dataservices::DataServices& services, ui::Prompter& prompter, bool listEmpty,
                         const QStringList& selectedLines, bool& refresh)
{
    refresh = false;
    if (listEmpty)
        return false;
    QString codes;
    for (const QString& line : selectedLines)
        codes += line.section(u'\t', 0, 0).trimmed();
    if (codes.isEmpty()) {
        prompter.msgBox(QStringLiteral("Please select a table name from the list first."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Unlock Tables"));
        return false;
    }
    requireAdmin();
    if (!services.unlockTables(codes, 1))
        return false;
    refresh = prompter.msgBox(QStringLiteral("Selected Table(s) were successfully unlocked.\nDo you wish to refresh your "
                                             "locked tables listing now?"),
                              ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Tables Unlocked")) == ui::Answer::Yes;
    return true;
}

void CloseOtherWindows(ui::WindowRegistry& registry)
{
    static const QStringList keep{"frmQuendle", "frmUnlockTabs", "frmPSites", "frmHistologyICDO2", "frmHistologyICDO3"};
    for (const QString& name : registry.names()) {
        if (keep.contains(name, Qt::CaseInsensitive))
            continue;
        if (QWidget* w = registry.find(name))
            w->close();
    }
}

QStringList LogStatusLines(db::Connection& main)
{
    QStringList lines;
    QSqlQuery q = main.exec("SELECT USERID, LogonStatus, DBExclusiveUse FROM USERS");
    while (q.next()) {
        const QVariant logon = q.value(1);
        const QVariant exclusive = q.value(2);
        const bool logonZero = !logon.isNull() && logon.toInt() == 0;
        const bool logonOn = !logon.isNull() && logon.toInt() == -1;
        const bool exclusiveZero = !exclusive.isNull() && exclusive.toInt() == 0;
        QString mode = QStringLiteral("      ");
        if (logonOn)
            mode = exclusiveZero ? QStringLiteral("Shared") : QStringLiteral("Exclusive");
        lines << textOf(q.value(0)) + "\t" + (logonZero ? QStringLiteral("Not Logged") : QStringLiteral("Logged      ")) +
                     "\t" + mode;
    }
    return lines;
}

bool ClearLogonMark(db::Connection& main, ui::Prompter& prompter, const QString& selectedLine)
{
    if (selectedLine.isEmpty())
        return false;
    const QString id = selectedLine.section(u'\t', 0, 0);
    if (id == core::coreState().gstrLogonUserID) {
        prompter.msgBox(QStringLiteral("You can not change your status while you are logged in."), ui::Buttons::OK,
                        ui::Icon::Information, QStringLiteral("Quendle"));
        return false;
    }
    requireAdmin();
    main.execute("UPDATE USERS SET LogonStatus = 0 WHERE USERID = ?", {id});
    return true;
}

} // namespace quendle::admin
