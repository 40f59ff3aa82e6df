/*
 * Administers locks for the unlock windows. It lists and releases case and abstract locks and
 * locked table groups, lists users' sign-on status, and clears one user's sign-on mark. The two
 * releases and the mark clearing check the administrator right through requireAdmin, which throws
 * AppError instead of returning. Each release reads the lock again inside a transaction and goes
 * ahead only when the holder still matches the one the list showed. Otherwise nothing is released
 * and a box says why, so the selection handed in must be the entries as listed.
 */
#include "main/admin/Unlocks.h"

#include "main/admin/AdminAccess.h"
#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QHash>
#include <QSqlQuery>

namespace quendle::admin {

namespace {
// Throws instead of returning, so code after a call is reached only with the right; the error
// passes up to the caller.
void requireAdmin()
{
    if (!HasAdminRight())
        throw AppError(70, "Quendle", QString::fromLatin1(kAdminRefusal));
}

QString textOf(const QVariant& v)
{
    // A null value becomes an empty string. Date-times are written month first with a 24-hour
    // clock, and other types through toString.
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString("MM/dd/yyyy hh:mm:ss");
    return v.toString();
}

// A lock's holder as stored, "" for none.
QString holderOf(const QVariant& lockedBy)
{
    // Trimmed, so padding in the stored ID cannot make two equal holders differ.
    return lockedBy.isNull() ? QString() : lockedBy.toString().trimmed();
}

bool sameUser(const QString& a, const QString& b)
{
    // User IDs are compared ignoring case throughout this file.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kNothingUnlocked = QStringLiteral("Nothing was unlocked.");
} // namespace

std::vector<LockedRecord> ListLockedRecords(db::Connection& main)
{
    core::TickActivity();
    std::vector<LockedRecord> out;
    // Appends in query order. Column 0 is the record ID, 1 the holder ID (trimmed), 2 the user
    // name and 3 the lock time, matching the fields of LockedRecord.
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
    // Case locks are appended after all abstract locks. Because of the inner join, a lock whose
    // holder has no USERS row is not listed.
    read("SELECT Patients.PatientID, Patients.CaseLockedBy, Users.Name, Patients.CaseLockedTime "
         "FROM Patients, Users WHERE Patients.CaseLockedBy IS NOT NULL AND Patients.CaseLockedBy <> '' "
         "AND Users.UserID = Patients.CaseLockedBy",
         QStringLiteral("P"));
    return out;
}

bool ReleaseLockedRecord(dataservices::DataServices& services, ui::Prompter& prompter, const LockedRecord& record)
{
    requireAdmin();
    // Only type "P" is a case; any other type, "A" included, is handled as an abstract.
    const bool isCase = record.type == u"P";
    const QString what = (isCase ? QStringLiteral("Case ID ") : QStringLiteral("Abstract ID ")) + record.id;
    const QString select = isCase ? QStringLiteral("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?")
                                  : QStringLiteral("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?");
    const auto kind = isCase ? records::RecordUnavailable::Record::Case : records::RecordUnavailable::Record::Abstract;
    bool free = false;
    try {
        // The holder is read again and the unlock is made inside the same atomically block. A
        // throw below ends the block before any unlock is called.
        db::atomically(records::mainConnection(), [&] {
            // The holder may have let go since the list was read, and another user taken the record.
            const auto rows = records::ReadForWrite(select, {QVariant::fromValue<qint64>(record.id.toLongLong())});
            // A missing row and a null or blank holder both count as no longer locked.
            const QString holder = rows.empty() ? QString() : holderOf(rows.front().value(0));
            if (holder.isEmpty())
                throw records::RecordUnavailable(records::RecordUnavailable::Why::Changed, kind,
                                                 what + QStringLiteral(" is no longer locked.\n") + kNothingUnlocked);
            if (!sameUser(holder, record.userId.trimmed()))
                throw records::RecordUnavailable(
                    records::RecordUnavailable::Why::InUse, kind,
                    what + QStringLiteral(" is now locked by user %1, not by the user listed.\n").arg(holder) +
                        kNothingUnlocked);
            // free is set only here, so both refusals leave it false.
            free = isCase ? services.unlockCase(record.id, 1) : services.unlockAbstract(record.id, 1);
        });
    } catch (const records::RecordUnavailable& refusal) {
        // Both refusals are shown through ShowUnavailable and give false.
        records::ShowUnavailable(refusal, prompter);
        return false;
    }
    return free;
}

std::optional<std::vector<LockedTable>> ListLockedTables(db::Connection& main, ui::Prompter& prompter, bool sayNoneLocked)
{
    core::TickActivity();
    std::vector<LockedTable> tables;
    try {
        // The LEFT JOIN keeps a lock whose user has no USERS row, with an empty name. Only rows
        // with status 'L' are read, in table-name order.
        QSqlQuery q = main.exec("SELECT USERS.NAME, LOCKMANAGER.TABLENAME, LOCKMANAGER.DESCRIPTION, LOCKMANAGER.USERID "
                                "FROM LOCKMANAGER LEFT JOIN USERS ON LOCKMANAGER.USERID = USERS.USERID "
                                "WHERE LOCKMANAGER.LOCKSTATUS = 'L' ORDER BY LOCKMANAGER.TABLENAME");
        while (q.next())
            tables.push_back(
                {textOf(q.value(1)) + "\t" + textOf(q.value(2)) + "\t" + textOf(q.value(0)), holderOf(q.value(3))});
    } catch (const AppError& e) {
        // A failed read is reported with its error number and text, and gives nullopt, the same
        // result as nothing locked.
        prompter.msgBox("Error(" + QString::number(e.number()) + "), " + e.description() + "\r\n" +
                            "Some Table(s) in the Database are currently locked by the other use.  Please wait a moment and "
                            "then try again, or let the administrator to unlock the tables under administration/unlock "
                            "tables menu .",
                        ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        return std::nullopt;
    }
    if (tables.empty()) {
        // With sayNoneLocked false, an empty list gives nullopt with no box.
        if (!sayNoneLocked)
            return std::nullopt;
        prompter.msgBox(QStringLiteral("No tables are currently locked."), ui::Buttons::OK, ui::Icon::Information,
                        QStringLiteral("Unlock Database Tables"));
        return std::nullopt;
    }
    return tables;
}

namespace {
// The selected groups that are no longer held by the user their line shows, each said plainly.
// Read inside the release's transaction, the rows locked as read.
QStringList groupsChanged(const std::vector<LockedTable>& selected)
{
    // One placeholder per selected line, each bound to the trimmed, upper-cased group name. Two
    // lines give "IN (?, ?)".
    QStringList marks;
    QVariantList groups;
    for (const LockedTable& t : selected) {
        marks << QStringLiteral("?");
        groups << t.line.section(u'\t', 0, 0).trimmed().toUpper();
    }
    QHash<QString, QString> holders; // the groups locked now, and by whom
    // Locked in one order, the groups' own, so that two releases never wait on each other in a circle.
    for (const QVariantList& row : records::ReadForWrite(
             QStringLiteral("SELECT TABLENAME, USERID, LOCKSTATUS FROM LOCKMANAGER WHERE TABLENAME IN (%1) "
                            "ORDER BY TABLENAME")
                 .arg(marks.join(QStringLiteral(", "))),
             groups))
        if (row.value(2).toString() == u"L")
            holders.insert(row.value(0).toString().trimmed().toUpper(), holderOf(row.value(1)));
    // groups and selected share indexes, so group i belongs to selected[i]. A group with no row,
    // or with a status other than 'L', is reported free. One held by another ID is reported with
    // its holder.
    QStringList changed;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const QString group = groups.at(qsizetype(i)).toString();
        const auto held = holders.constFind(group);
        if (held == holders.cend())
            changed << QStringLiteral("Table group %1 is no longer locked.").arg(group);
        else if (!sameUser(*held, selected[i].userId.trimmed()))
            changed
                << QStringLiteral("Table group %1 is now locked by user %2, not by the user listed.").arg(group, *held);
    }
    return changed;
}
} // namespace

bool ReleaseLockedTables(dataservices::DataServices& services, ui::Prompter& prompter, bool listEmpty,
                         const std::vector<LockedTable>& selected, bool& refresh)
{
    // Cleared first, so every early return leaves refresh false unless a branch below sets it.
    refresh = false;
    // With an empty list there is nothing to release and no box.
    if (listEmpty)
        return false;
    QString codes;
    // The group codes are joined with no separator: groups "AB" and "CD" give "ABCD", passed to
    // unlockTables in one call.
    for (const LockedTable& t : selected)
        codes += t.line.section(u'\t', 0, 0).trimmed();
    // Reached with no selection, or when every selected line has a blank group name.
    if (codes.isEmpty()) {
        prompter.msgBox(QStringLiteral("Please select a table name from the list first."), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Unlock Tables"));
        return false;
    }
    // The right is checked only after the selection check, so a missing selection is reported
    // first.
    requireAdmin();
    QStringList changed;
    bool free = false;
    {
        // Commit happens only when no group changed. Otherwise the transaction leaves scope
        // uncommitted and unlockTables is never called.
        db::Transaction tx(records::mainConnection());
        changed = groupsChanged(selected);
        if (changed.isEmpty()) {
            free = services.unlockTables(codes, 1);
            tx.commit();
        }
    }
    // The box is shown after the transaction's scope has ended.
    if (!changed.isEmpty()) {
        prompter.msgBox(changed.join(u'\n') + u'\n' + kNothingUnlocked, ui::Buttons::OK, ui::Icon::Critical,
                        QStringLiteral("Unlock Tables"));
        // The list shows the holders as they are now, so that the next Unlock stands on them.
        refresh = true;
        return false;
    }
    // When unlockTables reports failure, the result is false with no box and refresh stays false.
    if (!free)
        return false;
    // refresh is true only when the user answers Yes.
    refresh = prompter.msgBox(QStringLiteral("Selected Table(s) were successfully unlocked.\nDo you wish to refresh your "
                                             "locked tables listing now?"),
                              ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Tables Unlocked")) == ui::Answer::Yes;
    return true;
}

void CloseOtherWindows(ui::WindowRegistry& registry)
{
    // The kept names are compared ignoring case. A window is not asked first, not removed from the
    // registry, and one that refuses to close is left open.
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
        // A null LogonStatus counts as neither 0 nor -1, so it shows "Logged" with a blank mode.
        // -1 with DBExclusiveUse 0 gives "Shared", and -1 with a null or non-zero value gives
        // "Exclusive". 1 gives "Logged" with a blank mode.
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
    // The user ID is the text before the first tab, compared case-sensitively with the signed-on
    // user's ID.
    const QString id = selectedLine.section(u'\t', 0, 0);
    if (id == core::coreState().gstrLogonUserID) {
        prompter.msgBox(QStringLiteral("You can not change your status while you are logged in."), ui::Buttons::OK,
                        ui::Icon::Information, QStringLiteral("Quendle"));
        return false;
    }
    // The right is checked only after the refusal of one's own line. The mark is set to 0, which
    // LogStatusLines shows as "Not Logged".
    requireAdmin();
    main.execute("UPDATE USERS SET LogonStatus = 0 WHERE USERID = ?", {id});
    return true;
}

} // namespace quendle::admin
