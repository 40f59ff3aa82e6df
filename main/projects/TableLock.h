#pragma once

#include <QString>

namespace quendle::projects {

// Holds a table-group lock the caller has taken and releases it on every path.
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
