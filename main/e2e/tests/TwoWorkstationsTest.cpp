// Two workstations on one PostgreSQL registry: two program processes, each with its own program
// folder naming the same databases, played by scripts and checked by what they print and by what
// the registry holds afterwards.
#include "main/core/Connections.h"
#include "main/e2e/tests/RegistryDayFixture.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/security/PasswordHash.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/DeliveredLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace quendle::e2e::testing {
namespace {

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// What a message box says as the workstation prints it.
QString printed(QString text)
{
    return text.replace("\r\n", " / ").replace('\n', " / ");
}

// One workstation process and what it printed.
class Station {
public:
    Station(const QString& home, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUENDLE_HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QUENDLE_WORKSTATION), args);
    }
    ~Station()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for the end; true when it ended by itself with status 0.
    bool finish()
    {
        const bool ended = m_process.waitForFinished(240000);
        m_output += QString::fromUtf8(m_process.readAll());
        m_output += QString("\n(exit status %1, code %2)").arg(int(m_process.exitStatus())).arg(m_process.exitCode());
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QStringList lines() const { return m_output.split('\n', Qt::SkipEmptyParts); }
    bool printedLine(const QString& line) const { return lines().contains(line); }
    bool printedMessage(const QString& text) const
    {
        for (const QString& l : lines())
            if (l.startsWith("message\t") && l.section('\t', 3).contains(text))
                return true;
        return false;
    }
    // The values of the lines "WHAT VALUE".
    QSet<QString> values(const QString& what) const
    {
        QSet<QString> out;
        for (const QString& l : lines())
            if (l.startsWith(what + " "))
                out.insert(l.section(' ', 1));
        return out;
    }
    std::string output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QString m_output;
};

bool waitForFile(const QString& path)
{
    for (int i = 0; i < 2400 && !QFile::exists(path); ++i)
        QThread::msleep(50);
    return QFile::exists(path);
}

class TwoWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("QUENDLE_TEST_PG").isEmpty())
            GTEST_SKIP() << "QUENDLE_TEST_PG not set";
        ASSERT_TRUE(homeA.isValid() && homeB.isValid() && signals_.isValid());
        databases = std::make_unique<db::testkit::ServerDatabases>("qtwo");
        setup::RegistryOptions options;
        options.dataFolder = homeA.path();
        options.adminPassword = "Secret1";
        options.postgresServer = db::testkit::postgresServer();
        options.postgresPrefix = databases->prefix();
        setup::createRegistry(options);
        // The second workstation's own folder names the same databases.
        ASSERT_TRUE(copyFolder(homeA.path(), homeB.path()));
        main = db::Connection::connect(setup::iniValue(homeA.filePath("Quendle.ini"), "RegDB", "MainDB"));
        // The registrar may import and dispose; the second user may dispose but not import.
        main->execute("INSERT INTO USERS (USERID, NAME, PASSWORD, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                      "VALUES (?, ?, ?, -1, -1, -1, -1, 0), (?, ?, ?, 0, -1, -1, -1, 0)",
                      {"JDO", "DOE, JANE", security::hashPassword("ABCD12"), "RRO", "ROE, RICHARD",
                       security::hashPassword("WXYZ34")});
        // Abstracts of patients whose names and birth dates come with slips: some wait for a person.
        dataobjects::testkit::GeneratorOptions o;
        o.seed = 5;
        o.patients = 120;
        o.facilities = 3;
        o.otherFacilityRate = 0.6;
        o.nameTypoRate = 0.4;
        o.swappedDateRate = 0.2;
        const auto generated = dataobjects::testkit::generateRecordFile(testsupport::deliveredLayout(), o);
        records = static_cast<int>(generated.records.size());
        incoming = homeA.filePath("IMPORTS/incoming.txt");
        QFile f(incoming);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(generated.bytes);
    }

    void TearDown() override
    {
        main.reset();
        databases.reset();
    }

    QString flag(const QString& name) const { return signals_.filePath(name); }
    qint64 count(const QString& sql) { return main->count(sql); }

    QTemporaryDir homeA, homeB, signals_;
    std::unique_ptr<db::testkit::ServerDatabases> databases;
    QString incoming;
    int records = 0;
    std::shared_ptr<db::Connection> main;
};

TEST_F(TwoWorkstations, ShareOneRegistryWithoutTakingTheSameAbstractTwice)
{
    const QString pendingSql = "SELECT 1 FROM ABSTRACTS WHERE Status2 > 0 OR Status1 = 99";
    // The registrar's day: the project, an import refused while the other user is on, the import
    // once alone (the other kept out meanwhile), then the pending list alongside the other.
    Station a(homeA.path(), {"JDO", "ABCD12", "project:STATE:1", "touch:" + flag("a-on"), "wait:" + flag("b-on"),
                             "import:" + incoming, "touch:" + flag("a-refused"), "wait:" + flag("b-gone"),
                             "import:" + incoming + ":" + flag("importing") + ":" + flag("b-kept-out"),
                             "touch:" + flag("a-imported"), "wait:" + flag("b-ready"), "touch:" + flag("a-ready"),
                             "pending:4:300"});
    {
        Station b(homeB.path(), {"RRO", "WXYZ34", "wait:" + flag("a-on"), "touch:" + flag("b-on"),
                                 "wait:" + flag("a-refused")});
        EXPECT_TRUE(b.finish()) << b.output();
        EXPECT_TRUE(b.printedLine("signed-on RRO")) << b.output();
    }
    QFile(flag("b-gone")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitForFile(flag("importing"))) << "the import window never opened";
    {
        Station b(homeB.path(), {"RRO", "WXYZ34"});
        EXPECT_TRUE(b.finish()) << b.output();
        EXPECT_TRUE(b.printedLine("ended-at-start")) << b.output();
        EXPECT_TRUE(b.printedMessage(printed(core::exclusiveUseMessage("JDO")))) << b.output();
    }
    QFile(flag("b-kept-out")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitForFile(flag("a-imported"))) << "the import never ended";
    EXPECT_GE(count(pendingSql), 8) << "too few abstracts wait for a person to show two at work";

    Station b(homeB.path(), {"RRO", "WXYZ34", "touch:" + flag("b-ready"), "wait:" + flag("a-ready"), "pending:4:300"});
    const bool aDone = a.finish();
    const bool bDone = b.finish();
    ASSERT_TRUE(aDone) << a.output();
    ASSERT_TRUE(bDone) << b.output();

    EXPECT_TRUE(a.printedLine("import-refused")) << a.output();
    EXPECT_TRUE(a.printedMessage("There are other users connected to the database. Can not import abstracts.")) << a.output();
    EXPECT_EQ(a.values("imported").size(), 1u) << a.output();
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS"), records);

    // Each voided what it took, and no abstract was taken by both.
    const QSet<QString> tookA = a.values("took"), tookB = b.values("took");
    EXPECT_EQ(a.values("voided").size(), 4u) << a.output();
    EXPECT_EQ(b.values("voided").size(), 4u) << b.output();
    EXPECT_FALSE(tookA.intersects(tookB)) << a.output() << b.output();
    // They worked the same rows at once: one passed by an abstract the other held.
    EXPECT_FALSE(a.values("passed").isEmpty() && b.values("passed").isEmpty()) << a.output() << b.output();
    for (const QString& id : a.values("voided") + b.values("voided"))
        EXPECT_EQ(main->count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = ? AND (Status2 > 0 OR Status1 = 99)",
                              {id.toLongLong()}),
                  0)
            << id.toStdString() << " is still pending";

    // Nothing is left marked once both ended.
    EXPECT_EQ(count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
    EXPECT_EQ(count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
    EXPECT_EQ(count("SELECT 1 FROM ABSTRACTS WHERE AbstractLockedBy IS NOT NULL AND AbstractLockedBy <> ''"), 0);
    EXPECT_EQ(count("SELECT 1 FROM PATIENTS WHERE CaseLockedBy IS NOT NULL AND CaseLockedBy <> ''"), 0);
}

} // namespace
} // namespace quendle::e2e::testing
