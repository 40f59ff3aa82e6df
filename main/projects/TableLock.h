#pragma once

#include <QString>

namespace quendle::projects {

// Holds a table-group lock the caller has taken and releases it on every path; a release that fails
// is kept by the data services and given back later (DataServices::unlockTablesOrKeep).
class HeldTableLock {
public:
    explicit HeldTableLock(QString code) : m_code(std::move(code)) {}
    ~HeldTableLock();
    HeldTableLock(const HeldTableLock&) = delete;
    HeldTableLock& operator=(const HeldTableLock&) = delete;

private:
    QString m_code;
};

} // namespace quendle::projects
