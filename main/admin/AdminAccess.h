#pragma once

#include <QString>
#include <memory>

class QEvent;

namespace quendle::db {
class Connection;
}
namespace quendle::dataservices {
class DataServices;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::admin {

// State of the administration windows that other parts of the program read.
struct AdminState {
    // Set by a correct administrator's password; cleared whenever that window loads.
    bool gblnAdminVerified = false;
};
AdminState& adminState();
void resetAdminState();

// True when the current user may use the administration: the ADMIN right of the USERS row, or
// the set-up user once the administrator's password was verified. Asked by every window of this
// folder when it opens, whoever opened it.
bool HasAdminRight();
// The same, showing the refusal (critical, "Access Denied") when it fails.
bool RequireAdminRight(ui::Prompter& prompter, const QString& refusal);
inline constexpr char kAdminRefusal[] = "You do not have authorization to use this facility. [ADMIN]";

// The connection when it is open; AppError 3704 otherwise.
db::Connection& OpenConnection(const std::shared_ptr<db::Connection>& connection);
// A key press of Enter (either key).
bool IsEnterKey(const QEvent* event);

// A table-group lock for one write: taken when made, released on every path out (a release that
// fails is kept by the data services and given back later).
class TableLock {
public:
    TableLock(dataservices::DataServices& services, const QString& code);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    bool granted() const { return m_granted; }

private:
    dataservices::DataServices& m_services;
    QString m_code;
    bool m_granted = false;
};

} // namespace quendle::admin
