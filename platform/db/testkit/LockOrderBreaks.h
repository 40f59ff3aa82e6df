#pragma once

#include "platform/db/Connection.h"

#include <QStringList>

namespace quendle::db::testkit {

// While it lives, breaks of the program's lock order are kept here instead of failing the test: for
// a test of the watch itself, or one that takes a road the program never takes (a table group
// inside another write) and says what it expects of the watch.
class LockOrderBreaks {
public:
    LockOrderBreaks()
        : m_programs(setLockOrderWatch([this](const Connection&, const QString& what) { m_seen << what; }))
    {
    }
    ~LockOrderBreaks() { setLockOrderWatch(m_programs); }
    LockOrderBreaks(const LockOrderBreaks&) = delete;
    LockOrderBreaks& operator=(const LockOrderBreaks&) = delete;

    const QStringList& seen() const { return m_seen; }
    void clear() { m_seen.clear(); }

private:
    QStringList m_seen;
    LockOrderWatch m_programs;
};

} // namespace quendle::db::testkit
