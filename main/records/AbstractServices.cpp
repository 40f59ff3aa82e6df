/*
 * Reads and writes abstract holders and the critical-field lists of projects on the main
 * connection. SetHeldFor changes who holds a pending abstract inside one atomic block, and writes
 * only when the stored holder still equals the one the caller read. CheckCriticalFields matches a
 * field grid against the CRITICALFIELDS rows of each project flagged -1 and publishes the empty
 * fields through the shared MissingField list. LoadCriticalFields lists one project's rows with
 * titles from the layout. SaveCriticalFields replaces a project's rows under the "CRF" table lock
 * and in a transaction, after re-checking the rows the window read.
 */
#include "main/records/AbstractServices.h"

#include "main/core/DataServices.h"
#include "main/core/LockOrder.h"
#include "main/core/Rights.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/records/CaseLog.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompter.h"

#include <QHash>
#include <cmath>

namespace quendle::records {

std::optional<QString> SetHeldFor(std::int64_t absRefId, const QString& heldFor, const QString& asRead)
{
    core::TickActivity();
    auto& conn = mainConnection();
    return db::atomically(conn, [&]() -> std::optional<QString> {
        core::NoteLocked(conn, core::LockedRow::Abstract, absRefId);
        const auto rows =
            db::readLocked(conn, QStringLiteral("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = ?"), {qint64(absRefId)});
        if (rows.empty())
            return std::nullopt;
        // Null and the empty text are one: held for nobody. Held already as asked: nothing to change.
        const QString onFile = rows.front().value(0).toString().trimmed();
        // Both sides are trimmed, so "AB " on file and "AB" asked count as held already, and
        // nothing is written.
        if (onFile == heldFor.trimmed())
            return std::nullopt;
        // Another holder stored since the caller read it is returned without a write, so the
        // caller can report who holds the abstract now.
        if (onFile != asRead.trimmed())
            return onFile;
        conn.execute(QStringLiteral("UPDATE ABSTRACTS SET HeldFor = ? WHERE AbsRefID = ?"),
                     {db::textValue(heldFor), qint64(absRefId)});
        return std::nullopt;
    });
}

std::int64_t IsCaseIDGenerated(std::int64_t projectId)
{
    core::TickActivity();
    const QVariant v =
        mainConnection().scalar("SELECT CaseIDGenerated FROM PROJECTS WHERE ProjectID = ?", {qint64(projectId)});
    core::TickActivity();
    // No project row gives an invalid variant and a Null column gives a null one; both answer 0.
    return v.isValid() && !v.isNull() ? v.toLongLong() : 0;
}

std::vector<MissingFieldEntry>& MissingField()
{
    // The list starts with only the unused slot 0, so before any check it holds no entries (count
    // = size - 1 = 0).
    static std::vector<MissingFieldEntry> entries(1);
    return entries;
}

int CheckCriticalFields(const core::FieldGrid& grid, const std::array<int, 21>& projectFlags)
{
    bool anyProject = false;
    // Slot 0 of projectFlags is never read; a flag of -1 marks membership.
    for (int k = 1; k <= 20; ++k)
        anyProject = anyProject || projectFlags[k] == -1;
    if (!anyProject) {
        ui::prompter().msgBox("A project association is required for each abstract.\nAn abstract cannot be saved or "
                              "checked for ciritical missing fields without a project association.",
                              ui::Buttons::OK, ui::Icon::Critical, "Critical Fields Missing");
        return kNoProjectAssociation;
    }
    // The first grid row of each item number (read as a 16-bit number, as the grid holds it).
    QHash<int, int> rowOfItem;
    // The walk goes from the last row up to row 1, and insert overwrites, so a repeated item
    // number keeps its lowest row: item 390 on rows 4 and 9 maps to 4.
    for (int r = grid.rows() - 1; r >= 1; --r)
        rowOfItem.insert(int(qint16(grid.text(r, 2).trimmed().toInt())), r);

    auto& conn = mainConnection();
    std::vector<MissingFieldEntry> found(1);
    for (int k = 1; k <= 20; ++k) {
        if (projectFlags[k] != -1)
            continue;
        core::TickActivity();
        // The flag position k is used directly as the PROJECTID, so flag 3 reads project 3's list.
        auto rs = db::Recordset::open(conn, "SELECT FIELDID FROM CRITICALFIELDS WHERE PROJECTID = ?", {k},
                                      db::CursorKind::ForwardOnly);
        for (; !rs.eof(); rs.moveNext()) {
            const int fieldId = int(rs.integer("FIELDID"));
            const auto it = rowOfItem.constFind(fieldId);
            // A critical field counts only when the grid shows it and its column 1 is empty.
            if (it != rowOfItem.constEnd() && grid.text(*it, 1).isEmpty())
                found.push_back({fieldId, k});
        }
    }
    // found also starts with the placeholder slot: two missing fields make size 3 and a count of
    // 2.
    const int count = int(found.size()) - 1;
    // The shared list is replaced only by a check that found something; a check that finds nothing
    // leaves it as it was.
    if (count > 0)
        MissingField() = std::move(found);
    return count;
}

std::vector<CriticalFieldItem> LoadCriticalFields(std::int64_t projectId, const dataobjects::NAACCRInfo& layout)
{
    core::TickActivity();
    auto rs = db::Recordset::open(mainConnection(), "SELECT FIELDID FROM CRITICALFIELDS WHERE PROJECTID = ?",
                                  {qint64(projectId)}, db::CursorKind::ForwardOnly);
    std::vector<CriticalFieldItem> items;
    for (; !rs.eof(); rs.moveNext()) {
        const int fieldId = int(rs.integer("FIELDID"));
        // An index of 0 or less means the layout does not carry the item, so the title falls back
        // to "Item n".
        const int index = layout.IndexOfItem(fieldId);
        items.push_back({index > 0 ? layout.FieldTitle(index).trimmed() : "Item " + QString::number(fieldId), fieldId});
    }
    return items;
}

namespace {
// Released on every path out; a release that fails is kept and given back later.
struct TableLock {
    QString code;
    // Runs on every scope exit, including early returns and exceptions, so the lock is handed back
    // even when a save is refused.
    ~TableLock() { core::DataServices().unlockTablesOrKeep(code); }
};
} // namespace

CriticalSave SaveCriticalFields(std::int64_t projectId, const std::vector<int>& fieldIds, const db::RowsAsRead& project,
                                const db::RowsAsRead& fields, const CriticalStatus& status)
{
    const auto show = [&](const QString& text, int percent) {
        if (status)
            status(text, percent);
    };
    if (project.empty())
        return CriticalSave::ProjectGone;
    if (!core::DataServices().lockTables("CRF"))
        return CriticalSave::LockRefused;
    // The guard is built only after lockTables succeeded, so it never releases a lock it does not
    // hold. It is declared before tx, so the transaction ends before the lock is released.
    TableLock lock{"CRF"};

    auto& conn = mainConnection();
    db::Transaction tx(conn);
    core::TickActivity();
    // Written only over the project and its list as the window showed them (nothing undone but the
    // locking reads when either changed).
    switch (project.recheck(conn)) {
    case db::RowsAsRead::Now::AsRead:
        break;
    case db::RowsAsRead::Now::Changed:
        return CriticalSave::ProjectChanged;
    case db::RowsAsRead::Now::Gone:
        return CriticalSave::ProjectGone;
    }
    if (fields.recheck(conn) != db::RowsAsRead::Now::AsRead)
        return CriticalSave::FieldsChanged;
    core::TickActivity();
    // The delete and its "Replacing" status happen only when the project already has rows.
    if (conn.count("SELECT FIELDID FROM CRITICALFIELDS WHERE PROJECTID = ?", {qint64(projectId)}) > 0) {
        show(" Replacing ...", 0);
        conn.execute("DELETE FROM CRITICALFIELDS WHERE PROJECTID = ?", {qint64(projectId)});
        show(" Replacing ...", 100);
    }
    if (!fieldIds.empty()) {
        show(" Updating ...", 0);
        const int m = int(fieldIds.size());
        for (int i = 0; i < m; ++i) {
            conn.execute("INSERT INTO CRITICALFIELDS (PROJECTID, FIELDID) VALUES (?, ?)",
                         {qint64(projectId), fieldIds[i]});
            // The percentage is rounded per insert: with 3 ids the bar shows 33, 67, then 100.
            show(" Updating ...", int(std::lround(double(i + 1) / m * 100)));
        }
    }
    tx.commit();
    // -1 tells the receiver to hide the bar.
    show(" Critical list is updated.", -1);
    return CriticalSave::Saved;
}

} // namespace quendle::records
