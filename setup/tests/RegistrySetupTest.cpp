/*
 * Tests the registry set-up and maintenance functions: createRegistry in File Server mode
 * (folders, metafile, Quendle.ini, file modes, refusing an existing registry and removing only
 * what a failed run made), clearUserMarks on exclusive-use marks, sign-ons and locks, iniValue
 * refusing files that are not plain, the PostgreSQL variants, and that every schema file applies.
 * Several tests redirect the delivered data folder or metafile through setters that later calls
 * also see, and must set them back with an empty text before the test ends so later tests use the
 * delivered files. The PostgreSQL tests run only when QUENDLE_TEST_PG names a server.
 */
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <tuple>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;
using quendle::db::testkit::postgresServer;
using quendle::db::testkit::ServerDatabases;

namespace {

using setup::iniValue;

mode_t modeOf(const QString& path)
{
    // Returns the permission bits including setuid, setgid and sticky, or 0 when stat fails, so a
    // missing path fails any mode check.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Every path under folder, relative, sorted (what a failed set-up must leave as it found).
QStringList contentsOf(const QString& folder)
{
    QStringList all;
    // Hidden and system entries are included so a leftover journal or dot file is not missed;
    // sorting makes two listings comparable whatever the iteration order.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all;
}

// A copy of the delivered data whose validation codes cannot be loaded: the set-up fails at its
// third database, after folders, the metafile and two databases were made.
QString brokenDeliveredData(const QTemporaryDir& dir)
{
    const QString copy = dir.filePath("broken-data");
    const QString from = setup::deliveredDataFolder();
    // Copies every file, keeping the sub-folder layout, into a new folder under dir.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = QDir(copy).filePath(QDir(from).relativeFilePath(f));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
    }
    // Truncating replaces the whole schema.sql with one CREATE TABLE that has no closing
    // parenthesis, which parseSchema's pattern does not match.
    QFile schema(QDir(copy).filePath("validation/schema.sql"));
    schema.open(QIODevice::WriteOnly | QIODevice::Truncate);
    schema.write("CREATE TABLE broken (;\n");
    // The QFile closes when the function returns, so the written text is on disk before the copy
    // is used.
    return copy;
}

struct UmaskScope {
    mode_t old;
    // Sets the mask at once and restores the earlier one on destruction, even when a failed ASSERT
    // leaves the test early.
    explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
    ~UmaskScope() { ::umask(old); }
};

// The built-in extracts have their field lists: the same patient and tumour items each, names
// among them, no long-text item.
void expectBuiltInExtractFields(Connection& c)
{
    // Extracts 1 to 5 must each have as many fields as extract 1.
    for (int extract = 1; extract <= 5; ++extract)
        EXPECT_EQ(c.count("SELECT * FROM ExtractFields WHERE ExtractId = ?", {extract}),
                  c.count("SELECT * FROM ExtractFields WHERE ExtractId = 1"))
            << extract;
    EXPECT_GT(c.count("SELECT * FROM ExtractFields WHERE ExtractId = 4"), 100);
    EXPECT_EQ(c.count("SELECT * FROM ExtractFields WHERE ExtractId = 4 AND Field = 2230"), 1); // last name
    EXPECT_EQ(c.count("SELECT * FROM ExtractFields WHERE ExtractId = 4 AND Field = 2520"), 0); // a long text
}

void expectDeliveredMainDatabase(Connection& c, const QString& password)
{
    for (const char* t : {"USERS", "ADMINPASS", "BaseIDs", "Version", "LOCKMANAGER"})
        EXPECT_TRUE(c.tableExists(t)) << t;
    EXPECT_EQ(c.count("SELECT * FROM BaseIDs WHERE BaseID <> 0"), 0);
    for (const char* name : {"ZURLog", "RekeyLog", "ImportDetail", "XCHGLOG", "XCHGDETAIL", "ExtractID"})
        EXPECT_EQ(c.count("SELECT * FROM BaseIDs WHERE BaseIDName = ?", {name}), 1) << name;
    Recordset v = Recordset::open(c, "SELECT * FROM version");
    // The version table must have exactly one row.
    ASSERT_EQ(v.recordCount(), 1);
    EXPECT_EQ(v.text("AppVersion"), "1.06.00");
    EXPECT_EQ(v.text("DBVersion"), "1.05.00");
    const QString stored = c.scalar("SELECT ADMINPASS FROM ADMINPASS").toString();
    EXPECT_TRUE(security::isPasswordHash(stored));
    // Callers pass the password in another letter case than it was set with (for example "Sesame"
    // checked as "sesame"), so the stored hash must match without regard to case.
    EXPECT_EQ(security::verifyPassword(password, stored), security::PasswordCheck::Match);
    EXPECT_EQ(c.count("SELECT * FROM USERS"), 0);
    // One default edit configuration for each record kind, over the demo metafile's edit sets.
    Recordset p = Recordset::open(c, "SELECT * FROM preferences ORDER BY configid");
    // Ordered by configid, the abstracts configuration comes first; the remaining checks pick rows
    // by their flags.
    ASSERT_EQ(p.recordCount(), 2);
    EXPECT_EQ(p.text("ConfigName"), "Default Abstracts");
    EXPECT_EQ(p.text("ApplyTo"), "A");
    EXPECT_EQ(p.text("EditSetName"), "Quendle Demo - Required");
    EXPECT_EQ(c.scalar("SELECT ConfigName FROM preferences WHERE BxAbstractDefault <> 0").toString(), "Default Abstracts");
    EXPECT_EQ(c.scalar("SELECT ConfigName FROM preferences WHERE BxConsolidatedDefault <> 0").toString(),
              "Default Consolidated");
    EXPECT_EQ(c.scalar("SELECT EditSetName FROM preferences WHERE ApplyTo = 'C'").toString(),
              "Quendle Demo - Consolidated");
    EXPECT_EQ(c.count("SELECT * FROM EditConfigExceptions"), 0);
}

} // namespace

TEST(RegistrySetup, MakesAFolderThatOpensAgainThroughItsIni)
{
    QTemporaryDir dir;
    setup::RegistryOptions o;
    o.dataFolder = dir.filePath("home");
    o.adminPassword = "Sesame";
    // The data folder does not exist yet; the set-up creates it.
    const auto r = setup::createRegistry(o);

    for (const QString& sub : setup::registryFolders())
        EXPECT_TRUE(QDir(o.dataFolder).exists(sub)) << sub.toStdString();
    // The demo metafile under the name the layout settings give it.
    EXPECT_EQ(setup::editsMetafileName(setup::deliveredDataFolder()), "QuendleDemo.rmf");
    QFile installed(QDir(o.dataFolder).filePath("edits/QuendleDemo.rmf"));
    QFile delivered(setup::deliveredEditsMetafile());
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    EXPECT_GT(installed.size(), 0);
    // The installed metafile must be a non-empty byte copy of the delivered one.
    EXPECT_EQ(installed.readAll(), delivered.readAll());
    const QString ini = QDir(o.dataFolder).filePath("Quendle.ini");
    EXPECT_EQ(r.iniPath, ini);
    EXPECT_EQ(iniValue(ini, "RegDB", "RegDBMode"), "File Server");
    EXPECT_EQ(iniValue(ini, "Logon", "SetupUserID"), "QX9");

    Connection main;
    // The main database is opened from the connection text the ini holds, so the ini alone is
    // enough to reopen the registry.
    main.open(iniValue(ini, "RegDB", "MainDB"));
    expectDeliveredMainDatabase(main, "sesame");
    expectBuiltInExtractFields(main);
    for (const char* key : {"Control", "Catvals", "Fennick"}) {
        Connection other;
        EXPECT_NO_THROW(other.open(iniValue(ini, "Databases", key))) << key;
        // Every other database also opens in File Server mode, the mode used when postgresServer
        // is empty.
        EXPECT_EQ(other.mode(), "File Server");
    }
}

TEST(RegistrySetup, WithoutAMetafileNoRegistryIsMade)
{
    QTemporaryDir dir;
    // A metafile path that does not exist makes the set-up throw before any ini or database file
    // is written.
    setup::setDeliveredEditsMetafile(dir.filePath("missing.rmf"));
    setup::RegistryOptions o;
    o.dataFolder = dir.filePath("home");
    o.adminPassword = "Sesame";
    EXPECT_THROW(setup::createRegistry(o), AppError);
    // Reset straight after the call, before any ASSERT below could leave the test early.
    setup::setDeliveredEditsMetafile({});
    EXPECT_FALSE(QFile::exists(QDir(o.dataFolder).filePath("Quendle.ini")));
    EXPECT_FALSE(QFile::exists(QDir(o.dataFolder).filePath("mdbs/quendle.sqlite")));
    // Given explicitly, any metafile is installed under the layout's name.
    QFile mine(dir.filePath("mine.rmf"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("metafile");
    mine.close();
    setup::setDeliveredEditsMetafile(mine.fileName());
    // The same data folder is used again; the failed first run left no ini or database file, so it
    // is not refused as an existing registry.
    EXPECT_NO_THROW(setup::createRegistry(o));
    setup::setDeliveredEditsMetafile({});
    QFile installed(QDir(o.dataFolder).filePath("edits/QuendleDemo.rmf"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), "metafile");
}

namespace {
// A registry in dir whose users ABC (under exclusive use) and BOB (exclusive use as given) are
// signed on.
setup::RegistryResult registryWithMarks(const QTemporaryDir& dir, int bobExclusive)
{
    setup::RegistryOptions o;
    o.dataFolder = dir.path();
    o.adminPassword = "abc";
    const auto r = setup::createRegistry(o);
    Connection c;
    c.open(r.mainConnect);
    // LogonStatus -1 marks a user as signed on and DBExclusiveUse -1 as holding exclusive use, as
    // the tests below read them.
    c.execute("INSERT INTO USERS (USERID, NAME, LogonStatus, DBExclusiveUse) VALUES ('ABC', 'Ann', -1, -1)");
    c.execute("INSERT INTO USERS (USERID, NAME, LogonStatus, DBExclusiveUse) VALUES ('BOB', 'Bob', -1, ?)",
              {bobExclusive});
    return r;
}
} // namespace

TEST(RegistrySetup, ClearMarksReleasesLeftOverExclusiveUse)
{
    QTemporaryDir dir;
    const auto r = registryWithMarks(dir, 0);
    // With clearSignOns false only exclusive-use marks go: ABC is the only one marked, and both
    // users stay signed on.
    EXPECT_EQ(setup::clearUserMarks(r.iniPath, false), QStringList({"ABC"}));
    Connection c;
    c.open(r.mainConnect);
    EXPECT_EQ(c.count("SELECT * FROM USERS WHERE DBExclusiveUse = -1"), 0);
    EXPECT_EQ(c.count("SELECT * FROM USERS WHERE LogonStatus = -1"), 2);
    QStringList both = setup::clearUserMarks(r.iniPath, true);
    // Sorted because the order of the returned IDs is not what is tested.
    both.sort();
    EXPECT_EQ(both, QStringList({"ABC", "BOB"}));
    EXPECT_EQ(c.count("SELECT * FROM USERS WHERE LogonStatus = -1"), 0);
}

TEST(RegistrySetup, ClearMarksOfOneUserLeavesEveryoneElses)
{
    QTemporaryDir dir;
    // ABC's program was killed; BOB runs an import under exclusive use.
    const auto r = registryWithMarks(dir, -1);
    Connection c;
    c.open(r.mainConnect);
    // An unknown ID throws and, as the following count shows, clears nothing.
    EXPECT_THROW(setup::clearUserMarks(r.iniPath, true, "ZZZ"), AppError);
    EXPECT_EQ(c.count("SELECT * FROM USERS WHERE LogonStatus = -1 AND DBExclusiveUse = -1"), 2);
    // The ID is matched after trimming and without letter case; both of ABC's marks go while BOB's
    // stay.
    EXPECT_EQ(setup::clearUserMarks(r.iniPath, true, " abc "), QStringList({"ABC"}));
    EXPECT_EQ(c.count("SELECT * FROM USERS WHERE USERID = 'ABC' AND LogonStatus = 0 AND DBExclusiveUse = 0"), 1);
    EXPECT_EQ(c.count("SELECT * FROM USERS WHERE USERID = 'BOB' AND LogonStatus = -1 AND DBExclusiveUse = -1"), 1);
    EXPECT_EQ(setup::clearUserMarks(r.iniPath, true, "ABC"), QStringList()); // nothing left to clear
}

// ABC's program was killed holding case 1, abstract 10 and the doctors' table group; BOB is
// still working on case 2 and abstract 11. The locks are taken as the program takes them.
class ClearMarksDb : public DbTest {
protected:
    void SetUp() override
    {
        // Builds the main database and case tables on the fixture's connection instead of going
        // through createRegistry, then adds the rows the locks need.
        DbTest::SetUp();
        setup::createMainDatabase(conn(), "abc");
        setup::createDeliveredCaseTables(conn(), setup::deliveredDataFolder());
        conn().execute("INSERT INTO USERS (USERID, NAME, LogonStatus, DBExclusiveUse) VALUES ('ABC', 'Ann', -1, 0)");
        conn().execute("INSERT INTO USERS (USERID, NAME, LogonStatus, DBExclusiveUse) VALUES ('BOB', 'Bob', -1, 0)");
        for (int id : {1, 2, 3})
            conn().execute("INSERT INTO PATIENTS (PatientID) VALUES (?)", {id});
        for (int id : {10, 11, 12})
            conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID) VALUES (?, 1)", {id});
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = '' WHERE AbsRefID = 12"); // as filed to pending
        // Each user's locks go through DataServices with that user's ID, so they are stored as the
        // program stores them.
        for (const auto& [user, caseId, absRefId] : {std::tuple{"ABC", "1", "10"}, std::tuple{"BOB", "2", "11"}}) {
            dataservices::DataServices services;
            services.setMainConnection(sharedConn());
            services.setUserID(user);
            ASSERT_TRUE(services.lockCase(caseId));
            ASSERT_TRUE(services.lockAbstract(absRefId));
            if (QString(user) == "ABC") {
                ASSERT_TRUE(services.lockTables("DOC"));
            }
        }
        // A minimal ini naming only the main database; that key is all clearUserMarks needs here.
        m_ini = db().tempPath() + "/Quendle.ini";
        QFile ini(m_ini);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[RegDB]\nMainDB=" + db().connectionString() + "\n").toUtf8());
    }
    QStringList lockHolders()
    {
        QStringList out;
        // Queries run in this order, so holders are listed as cases, then abstracts, then table
        // groups, each as "id:user".
        for (const char* sql : {"SELECT PatientID, CaseLockedBy FROM PATIENTS ORDER BY PatientID",
                                "SELECT AbsRefID, AbstractLockedBy FROM ABSTRACTS ORDER BY AbsRefID",
                                "SELECT TABLENAME, USERID FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"}) {
            QSqlQuery q = conn().exec(sql);
            while (q.next())
                if (!q.value(1).toString().isEmpty())
                    out << q.value(0).toString() + ":" + q.value(1).toString();
        }
        return out;
    }
    QString m_ini;
};

TEST_P(ClearMarksDb, ClearingOneUsersSignOnReleasesTheCasesAndAbstractsThatUserHeld)
{
    // Starting state: five locks, ABC holding case 1, abstract 10 and the DOC group, BOB holding
    // case 2 and abstract 11.
    EXPECT_EQ(lockHolders(), QStringList({"1:ABC", "2:BOB", "10:ABC", "11:BOB", "DOC:ABC"}));
    EXPECT_EQ(setup::clearUserMarks(m_ini, true, "abc"), QStringList({"ABC"}));
    EXPECT_EQ(lockHolders(), QStringList({"2:BOB", "11:BOB"}));
    // The lock time is cleared along with the holder.
    EXPECT_EQ(conn().count("SELECT * FROM PATIENTS WHERE PatientID = 1 AND CaseLockedTime IS NULL"), 1);
    EXPECT_EQ(conn().count("SELECT * FROM USERS WHERE USERID = 'BOB' AND LogonStatus = -1"), 1);

    // The case is free for another user again.
    dataservices::DataServices other;
    other.setMainConnection(sharedConn());
    other.setUserID("BOB");
    EXPECT_FALSE(other.isCaseLocked("1"));
    // Another user now sees the case unlocked and can take it.
    EXPECT_TRUE(other.lockCase("1"));
}

TEST_P(ClearMarksDb, ClearingEverySignOnReleasesEveryLockAndOnlyExclusiveUseKeepsThem)
{
    // Exclusive use alone leaves the locks: the users may still be working.
    EXPECT_EQ(setup::clearUserMarks(m_ini, false), QStringList());
    EXPECT_EQ(lockHolders().size(), 5);
    QStringList ids = setup::clearUserMarks(m_ini, true);
    ids.sort();
    EXPECT_EQ(ids, QStringList({"ABC", "BOB"}));
    EXPECT_EQ(lockHolders(), QStringList());
    // Abstract lock times are cleared with their holders.
    EXPECT_EQ(conn().count("SELECT * FROM ABSTRACTS WHERE AbstractLockedT IS NOT NULL"), 0);
}

QUENDLE_DB_TEST(ClearMarksDb);

TEST(RegistrySetup, MaintenanceRefusesAnIniThatIsNotAPlainFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("Quendle.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(setup::clearUserMarks(fifo, false), AppError); // read, it would wait for a writer
    const QString zero = dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // A link to /dev/zero is not a regular file and its reading would never end, so iniValue
    // throws instead.
    EXPECT_THROW(iniValue(zero, "RegDB", "MainDB"), AppError);
}

TEST(RegistrySetup, RefusesAnExistingRegistryAndBadPasswords)
{
    QTemporaryDir dir;
    setup::RegistryOptions o;
    o.dataFolder = dir.path();
    // Blank once trimmed, so shorter than the one-character minimum.
    o.adminPassword = "   ";
    EXPECT_THROW(setup::createRegistry(o), AppError);
    // Nine characters, above the limit of seven.
    o.adminPassword = "toolong12";
    EXPECT_THROW(setup::createRegistry(o), AppError);
    EXPECT_FALSE(QFile::exists(dir.filePath("Quendle.ini")));
    o.adminPassword = "abc";
    setup::createRegistry(o);
    // Bytes of the main database, to show the refused second run did not touch it.
    const QByteArray before = [&] { QFile f(dir.filePath("mdbs/quendle.sqlite")); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_THROW(setup::createRegistry(o), AppError);
    QFile f(dir.filePath("mdbs/quendle.sqlite"));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST(RegistrySetup, LeftoverDatabaseFilesAreNotOverwritten)
{
    QTemporaryDir dir;
    // Only a leftover catvals.sqlite is present, with no Quendle.ini.
    QDir(dir.path()).mkpath("mdbs");
    QFile keep(dir.filePath("mdbs/catvals.sqlite"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep me");
    keep.close();
    setup::RegistryOptions o;
    o.dataFolder = dir.path();
    o.adminPassword = "abc";
    EXPECT_THROW(setup::createRegistry(o), AppError);
    EXPECT_FALSE(QFile::exists(dir.filePath("Quendle.ini")));
    EXPECT_FALSE(QFile::exists(dir.filePath("mdbs/quendle.sqlite"))); // the half-made registry is removed
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "keep me");
}

TEST(RegistrySetup, TheFolderIsTheOwnersOnlyUnderTheUsualUmask)
{
    QTemporaryDir dir;
    // Under umask 022 new folders would get 0755 and files 0644, so the checks show the set-up
    // sets the modes itself.
    const UmaskScope umask(022);
    setup::RegistryOptions o;
    // The parent does not exist yet, so the set-up creates it too, and it must also be 0700.
    o.dataFolder = dir.filePath("parent/home");
    o.adminPassword = "abc";
    const auto r = setup::createRegistry(o);
    {
        // The databases in use, so that their journal files exist too.
        Connection main;
        // Opening and writing makes the -wal journal appear next to the database, and it must come
        // out 0600 as well.
        main.open(r.mainConnect);
        main.execute("INSERT INTO USERS (USERID, NAME) VALUES ('ABC', 'Ann')");
        ASSERT_TRUE(QFile::exists(QDir(o.dataFolder).filePath("mdbs/quendle.sqlite-wal")));
        EXPECT_EQ(modeOf(dir.filePath("parent")), 0700u);
        // Every entry, hidden ones included, must be 0700 if a folder and 0600 otherwise.
        for (const QString& entry : contentsOf(o.dataFolder)) {
            const QString path = QDir(o.dataFolder).filePath(entry);
            EXPECT_EQ(modeOf(path), QFileInfo(path).isDir() ? 0700u : 0600u) << entry.toStdString();
        }
        EXPECT_EQ(modeOf(o.dataFolder), 0700u);
        EXPECT_EQ(modeOf(r.iniPath), 0600u);
    }
}

TEST(RegistrySetup, AFailedSetupRemovesWhatItMadeAndOnlyThat)
{
    QTemporaryDir dir;
    // Redirected to the broken copy, so each set-up below fails partway.
    setup::setDeliveredDataFolder(brokenDeliveredData(dir));

    // A new folder (and its new parent) goes altogether.
    setup::RegistryOptions o;
    o.dataFolder = dir.filePath("new/home");
    o.adminPassword = "abc";
    EXPECT_THROW(setup::createRegistry(o), AppError);
    // Both the new home and its newly made parent are removed.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));

    // A folder that existed keeps what it held, and only that.
    const QString existing = dir.filePath("existing");
    ASSERT_TRUE(QDir().mkpath(existing + "/mdbs"));
    ASSERT_TRUE(QDir().mkpath(existing + "/PRINT/old"));
    for (const char* name : {"notes.txt", "mdbs/other.sqlite", "PRINT/old/list.txt"}) {
        QFile f(QDir(existing).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QStringList before = contentsOf(existing);
    o.dataFolder = existing;
    EXPECT_THROW(setup::createRegistry(o), AppError);
    setup::setDeliveredDataFolder({});
    // The override is cleared before the comparison; the listing must equal the one taken before
    // the failed run, entry for entry.
    EXPECT_EQ(contentsOf(existing), before);
}

TEST(RegistrySetup, PostgresVariantMakesServerDatabasesWithoutStoringThePassword)
{
    if (qEnvironmentVariable("QUENDLE_TEST_PG").isEmpty())
        GTEST_SKIP() << "QUENDLE_TEST_PG not set";
    QTemporaryDir dir;
    setup::RegistryOptions o;
    o.dataFolder = dir.path();
    o.adminPassword = "pg";
    // The server connection as the README gives it: without a Database= key.
    o.postgresServer = postgresServer() + ";Password=notwritten";
    const ServerDatabases databases("qsetup");
    o.postgresPrefix = databases.prefix();
    const auto r = setup::createRegistry(o);
    const QString ini = r.iniPath;
    EXPECT_EQ(iniValue(ini, "RegDB", "RegDBMode"), "Client Server");
    QFile f(ini);
    f.open(QIODevice::ReadOnly);
    EXPECT_FALSE(f.readAll().contains("notwritten"));
    // Warnings would list steps that failed without spoiling the registry; none are expected here.
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join("; ").toStdString();
    {
        Connection main;
        main.open(iniValue(ini, "RegDB", "MainDB"));
        EXPECT_EQ(main.mode(), "Client Server");
        // Set as "pg", checked as "PG".
        expectDeliveredMainDatabase(main, "PG");
        expectBuiltInExtractFields(main);
        // ReadOnlyExecutor refuses the table holding the administrator's hash but runs other
        // reads.
        EXPECT_THROW(ReadOnlyExecutor(main).run("SELECT * FROM ADMINPASS"), AppError);
        EXPECT_EQ(ReadOnlyExecutor(main).run("SELECT BaseIDName FROM BaseIDs WHERE BaseIDName = 'ZURLog'").recordCount(), 1);
    }
}

// libpq takes a missing database name as the user's name, which names no database here.
TEST(RegistrySetup, PostgresServerWithoutDatabaseKeyWorksFromThePostgresDatabase)
{
    if (qEnvironmentVariable("QUENDLE_TEST_PG").isEmpty())
        GTEST_SKIP() << "QUENDLE_TEST_PG not set";
    auto databases = std::make_unique<ServerDatabases>("qsetup");
    const QString role = databases->prefix() + "_user";
    Connection admin;
    admin.open(qEnvironmentVariable("QUENDLE_TEST_PG"));
    // A login role allowed to create databases, so the set-up runs as a user whose name names no
    // database.
    admin.exec("CREATE ROLE " + role + " LOGIN CREATEDB");
    QStringList parts;
    // Drops the Database and User keys from the test server text, so the role can then be named as
    // the user.
    for (const QString& part : qEnvironmentVariable("QUENDLE_TEST_PG").split(';', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0).trimmed();
        if (key.compare("Database", Qt::CaseInsensitive) != 0 && key.compare("User", Qt::CaseInsensitive) != 0)
            parts << part;
    }
    QTemporaryDir dir;
    setup::RegistryOptions o;
    o.dataFolder = dir.path();
    o.adminPassword = "pg";
    o.postgresServer = parts.join(';') + ";User=" + role;
    o.postgresPrefix = databases->prefix();
    QString failure;
    // The failure is caught into text so the databases and the role are removed before the result
    // is reported.
    try {
        const auto r = setup::createRegistry(o);
        Connection main;
        main.open(r.mainConnect);
        EXPECT_EQ(main.count("SELECT * FROM USERS"), 0);
    } catch (const AppError& e) {
        failure = e.description();
    }
    databases.reset(); // the role owns them
    // PostgreSQL refuses to drop a role that still owns databases, so this comes only after the
    // reset.
    admin.exec("DROP ROLE " + role);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

class SchemaDb : public DbTest {};

TEST_P(SchemaDb, EveryDatabaseSchemaApplies)
{
    // The main database through its full creation, the others by applying their schema file alone.
    setup::createMainDatabase(conn(), "abc");
    expectDeliveredMainDatabase(conn(), "ABC");
    for (const char* file : {"control.sql", "catvals.sql", "linkage.sql", "report.sql"}) {
        Connection c;
        // The extra database is named after the file without ".sql", so control.sql goes to
        // "control".
        c.open(db().extraDatabase(QString(file).section('.', 0, 0)));
        EXPECT_NO_THROW(setup::applySchema(c, file)) << file;
    }
}

QUENDLE_DB_TEST(SchemaDb);
