#pragma once

#include "testsupport/SourcePath.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendle::db::testkit {

// A PostgreSQL cluster of a test's own, made with the project's .ci/pg-start in a temporary
// folder, so that a test can stop and start its server while connections are open (the shared
// QUENDLE_TEST_PG server serves other tests at the same time). It listens on a socket in its
// folder only, so the port never meets another server's. Stopped and removed when the object goes.
class ThrowawayServer {
public:
    ThrowawayServer() { start(); }
    ~ThrowawayServer() { stop(); }
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;

    // The postgres database of the cluster, as a connection string of the program.
    const QString& connectionString() const { return m_connectionString; }

    void start()
    {
        QProcess p;
        p.start(testsupport::sourcePath(".ci/pg-start"), {m_dir.path(), QString::number(kPort)});
        const bool done = p.waitForFinished(-1) && p.exitCode() == 0;
        ASSERT_TRUE(done) << p.readAllStandardError().toStdString();
        m_connectionString = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // A fast shutdown, as for maintenance: the server ends every session.
    void stop()
    {
        QProcess p;
        p.start(testsupport::sourcePath(".ci/pg-stop"), {m_dir.path()});
        p.waitForFinished(-1);
    }

private:
    static constexpr int kPort = 54350;
    QTemporaryDir m_dir;
    QString m_connectionString;
};

} // namespace quendle::db::testkit
