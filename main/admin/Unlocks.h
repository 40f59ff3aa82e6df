#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataservices {
class DataServices;
}
namespace quendle::ui {
class Prompter;
class WindowRegistry;
}

namespace quendle::admin {

// A case or abstract lock as the unlock window lists it.
struct LockedRecord {
    QString id;   // AbsRefID or PatientID
    QString type; // "A" abstract, "P" case
    QString userId;
    QString userName;
    QString lockedTime;
};

// Held abstract locks, then held case locks, each joined to its holder's USERS row.
std::vector<LockedRecord> ListLockedRecords(db::Connection& main);
// The administrator's release of one lock, only while the user the list showed still holds it (read
// again inside the release's transaction). A lock another user took since, or a record free now, is
// left as it is and said plainly in one box. True when released.
bool ReleaseLockedRecord(dataservices::DataServices& services, ui::Prompter& prompter, const LockedRecord& record);

// A locked table group as the unlock-tables window lists it.
struct LockedTable {
    QString line;   // TABLENAME<tab>DESCRIPTION<tab>holder's NAME
    QString userId; // the holder the line shows
};
// Locked table groups, one line each. Nothing after the window's message when the read failed or
// nothing is locked (that one said only when sayNoneLocked).
std::optional<std::vector<LockedTable>> ListLockedTables(db::Connection& main, ui::Prompter& prompter,
                                                         bool sayNoneLocked = true);
// Releases the groups of the selected lines in one call; true when all are free. Only while each
// is still held by the user its line shows (read again inside the release's transaction, the
// groups' rows locked in the order of their names): otherwise none is released, the box says which
// group another user holds now or which is free, and refresh is set so that the list shows the
// holders as they are now. After a release it asks whether to refresh (refresh set then).
bool ReleaseLockedTables(dataservices::DataServices& services, ui::Prompter& prompter, bool listEmpty,
                         const std::vector<LockedTable>& selected, bool& refresh);
// Closes every loaded window but the main window, the unlock-tables window and the pick lists.
void CloseOtherWindows(ui::WindowRegistry& registry);

// Users' log status lines: USERID<tab>log status<tab>lock mode.
QStringList LogStatusLines(db::Connection& main);
// Clears the selected line's user's sign-on mark; refuses the sign-on user's own line. True
// when written.
bool ClearLogonMark(db::Connection& main, ui::Prompter& prompter, const QString& selectedLine);

} // namespace quendle::admin
