/*
 * Tests the program's start-up configuration. ReadStartupSettings reads Quendle.ini from the
 * QUENDLE_HOME folder and a user settings store into the core state, and reports a failure as a
 * single critical box. Other tests cover CreateProgramFolders and the owner-only modes of what the
 * start makes, the choice of a report database file per workstation with its lock file, the trace
 * file named after that choice, and DatabaseNameOf. The StartupSettings fixture points
 * QUENDLE_HOME at a temporary folder, makes the program folders and resets the core state. It
 * restores both afterwards, releasing the report database first.
 */
#include "main/core/Configuration.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "platform/config/PrivateFiles.h"
#include "platform/config/UserSettings.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quendle;
using namespace quendle::core;

namespace {

// A program folder of its own (QUENDLE_HOME), a settings file of its own and a scripted prompter.
class StartupSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The old value is kept for TearDown, which unsets the variable when it was empty, so a
        // variable set to an empty string ends up unset.
        oldHome = qgetenv("QUENDLE_HOME");
        qputenv("QUENDLE_HOME", home.path().toUtf8());
        ASSERT_TRUE(CreateProgramFolders(home.path()));
        settings = std::make_unique<config::UserSettings>(settingsDir.filePath("user.ini"));
        // Each test starts from the core state's defaults, not from what an earlier test read.
        resetCoreState();
    }
    void TearDown() override
    {
        ReleaseReportDatabase(); // before its folder goes
        if (oldHome.isEmpty())
            qunsetenv("QUENDLE_HOME");
        else
            qputenv("QUENDLE_HOME", oldHome);
        resetCoreState();
    }

    // Opened with Truncate, so each call replaces the whole file rather than adding to it.
    void writeIni(const QByteArray& text)
    {
        QFile f(home.filePath("Quendle.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    StartupSettingsStatus run() { return ReadStartupSettings(prompter, *settings); }

    QTemporaryDir home;
    QTemporaryDir settingsDir;
    QByteArray oldHome;
    std::unique_ptr<config::UserSettings> settings;
    ui::ScriptedPrompter prompter;
};

// The smallest Quendle.ini that gets a run through to Ok: a RegDB section with only the main
// connection string.
const QByteArray kMain = "[RegDB]\nMainDB=Driver=SQLite;Database=/reg/mdbs/main.sqlite\n";

} // namespace

TEST_F(StartupSettings, WithoutIniFileTheProgramEndsWithTheMessage)
{
    // Without Quendle.ini there is no main connection string, the first thing the start cannot do
    // without.
    EXPECT_EQ(run(), StartupSettingsStatus::NoConnectionString);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "No database connection string! Exiting ...");
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(prompter.lastMessage().buttons(), ui::Buttons::OK);
    // the settings read before the connection string take their defaults
    const CoreState& st = coreState();
    EXPECT_EQ(st.gstrAppPath, QDir::cleanPath(home.path()));
    EXPECT_EQ(st.gstrRemoteObjectsHost, "");
    EXPECT_EQ(st.gstrRegDBMode, "Not Available");
    EXPECT_EQ(st.gstrRegistryName, "NOT FOUND");
    EXPECT_EQ(st.gstrCatvalsPath, "Not Available");
    EXPECT_EQ(st.gstrFennickConnect, "");
    EXPECT_FALSE(st.gblnTimeOutOff);
}

TEST_F(StartupSettings, OnlyAMainConnectionStringGivesTheDefaults)
{
    writeIni(kMain);
    EXPECT_EQ(run(), StartupSettingsStatus::Ok);
    EXPECT_TRUE(prompter.messages().empty());
    const CoreState& st = coreState();
    EXPECT_EQ(st.gstrMainConnect, "Driver=SQLite;Database=/reg/mdbs/main.sqlite");
    EXPECT_EQ(st.gstrRemoteObjectsHost, "");
    EXPECT_EQ(st.gstrRegDBMode, "Not Available");
    EXPECT_EQ(st.gstrFennickConnect, "");
    EXPECT_EQ(st.gstrControlConnect, "");
    EXPECT_EQ(st.gstrCatvalsConnect, "");
    EXPECT_EQ(st.gstrDatabaseName, "");
    // With no Catvals key, the path falls back to mdbs/catvals.sqlite under the program folder.
    EXPECT_EQ(st.gstrCatvalsPath, home.filePath("mdbs/catvals.sqlite"));
    EXPECT_EQ(st.gstrHelpFile, home.filePath("Brixdocs/Brixhelp.HLP"));
    EXPECT_EQ(ui::HelpService::helpFile(), st.gstrHelpFile);
    // Compared byte for byte, including the lowercase names and the irregular spaces between them.
    EXPECT_EQ(st.gstrProjectColumns,
              " Project1, Project2, Project3, Project4, Project5,project6, Project7, Project8, Project9, Project10, "
              "project11, Project12, Project13, Project14, Project15, project16, Project17, Project18, Project19, "
              "Project20 ");
    // Timeouts are off only after a successful read; the no-string and failed runs leave the flag
    // false.
    EXPECT_TRUE(st.gblnTimeOutOff);
}

TEST_F(StartupSettings, ReadsEveryKey)
{
    // CRLF line endings and padded values are read as trimmed: "  matcher01  " gives "matcher01"
    // and " Client Server " gives "Client Server".
    writeIni("[Servers]\r\nbxRemoteObjects=  matcher01  \r\n"
             "[RegDB]\r\nRegDBMode= Client Server \r\n"
             "MainDB=Driver=PostgreSQL;Server=db1;Port=5432;Database=Cases;User=reg\r\n"
             "[Databases]\r\nCatvals=Driver=SQLite;Database=/reg/cv.sqlite\r\n"
             "Fennick=Driver=SQLite;Database=/reg/rules.sqlite\r\n"
             "Control=Driver=SQLite;Database=/reg/control.sqlite\r\n");
    // RegistryName comes from the user settings store under Report, not from Quendle.ini.
    settings->SaveSetting("Report", "RegistryName", "North Registry");
    EXPECT_EQ(run(), StartupSettingsStatus::Ok);
    const CoreState& st = coreState();
    EXPECT_EQ(st.gstrRemoteObjectsHost, "matcher01");
    EXPECT_EQ(st.gstrRegDBMode, "Client Server");
    // The database name is cut only because the mode is "Client Server" and a ";" follows
    // "Database=Cases".
    EXPECT_EQ(st.gstrDatabaseName, "Cases");
    EXPECT_EQ(st.gstrRegistryName, "North Registry");
    // A Catvals connection string is taken as both the catvals path and its connect string.
    EXPECT_EQ(st.gstrCatvalsPath, "Driver=SQLite;Database=/reg/cv.sqlite");
    EXPECT_EQ(st.gstrCatvalsConnect, "Driver=SQLite;Database=/reg/cv.sqlite");
    EXPECT_EQ(st.gstrFennickConnect, "Driver=SQLite;Database=/reg/rules.sqlite");
    EXPECT_EQ(st.gstrControlConnect, "Driver=SQLite;Database=/reg/control.sqlite");
}

// The host is compared exactly, so a lowercase "not available" stays a host name. Catvals is
// trimmed and compared ignoring case: its path falls back to the default while the connect string
// keeps the trimmed text.
TEST_F(StartupSettings, NotAvailableIsExactForTheHostAndCatvalsPathIgnoresCase)
{
    writeIni(kMain + "[Servers]\nbxRemoteObjects=not available\n[Databases]\nCatvals= NOT available \n");
    EXPECT_EQ(run(), StartupSettingsStatus::Ok);
    EXPECT_EQ(coreState().gstrRemoteObjectsHost, "not available"); // taken as a host name
    EXPECT_EQ(coreState().gstrCatvalsPath, home.filePath("mdbs/catvals.sqlite"));
    EXPECT_EQ(coreState().gstrCatvalsConnect, "NOT available");
}

// A start deletes the previous run's trace file and the report database's journal, and remakes
// reports.sqlite with no tables.
TEST_F(StartupSettings, ScratchFilesOfThePreviousRunAreGone)
{
    writeIni(kMain);
    const QString reports = home.filePath("mdbs/reports.sqlite");
    {
        // The QSqlDatabase handle is kept inside braces so it is destroyed before removeDatabase
        // drops the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-reports");
        db.setDatabaseName(reports);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE tblOld (x INTEGER)");
        db.close();
    }
    QSqlDatabase::removeDatabase("old-reports");
    for (const char* name : {"QndProfile.txt", "mdbs/reports.sqlite-journal"}) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    EXPECT_EQ(run(), StartupSettingsStatus::Ok);
    EXPECT_FALSE(QFile::exists(home.filePath("QndProfile.txt")));
    EXPECT_FALSE(QFile::exists(home.filePath("mdbs/reports.sqlite-journal")));
    ASSERT_TRUE(QFile::exists(reports));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "new-reports");
        db.setDatabaseName(reports);
        ASSERT_TRUE(db.open());
        EXPECT_TRUE(db.tables().isEmpty());
        db.close();
    }
    QSqlDatabase::removeDatabase("new-reports");
}

TEST_F(StartupSettings, AFailedStepIsShownAndStopsTheRest)
{
    writeIni(kMain);
    // Without mdbs the report database cannot be made, so the run fails after the connection
    // string has been read.
    ASSERT_TRUE(QDir(home.filePath("mdbs")).removeRecursively());
    EXPECT_EQ(run(), StartupSettingsStatus::Failed);
    ASSERT_EQ(prompter.messages().size(), 1u);
    const auto& m = prompter.lastMessage();
    EXPECT_EQ(m.title(), "Quendle");
    EXPECT_EQ(m.icon(), ui::Icon::Critical);
    EXPECT_TRUE(m.text().startsWith("Path not found")) << m.text().toStdString();
    // The error code is appended directly to the text, with or without a closing parenthesis
    // before it, but never after a space.
    EXPECT_TRUE(m.text().endsWith(")(76)") || m.text().endsWith("(76)")) << m.text().toStdString();
    EXPECT_FALSE(m.text().contains(" (76)"));
    // The failure leaves the settings that are read after that step at their empty defaults.
    EXPECT_EQ(coreState().gstrMainConnect, "");
    EXPECT_EQ(coreState().gstrProjectColumns, "");
    EXPECT_FALSE(coreState().gblnTimeOutOff);
}

TEST(DatabaseNameOf, CutsTheNameInClientServerModeOnly)
{
    struct Case {
        const char* mode;
        const char* connect;
        const char* expected;
    };
    // A name is cut only when the mode is exactly "Client Server", the key matches ignoring case,
    // the name is not empty and a ";" ends it.
    const Case cases[] = {
        {"Client Server", "Server=db1;database=Cases;User=reg", "Cases"},
        {"Client Server", "Server=db1;DATABASE=Cases;", "Cases"},
        {"Client Server", "Server=db1;Database=Cases", ""},      // no ";" follows
        {"Client Server", "Server=db1;Database=;User=x", ""},     // empty name
        {"Client Server", "Server=db1;User=reg", ""},
        {"client server", "Server=db1;database=Cases;", ""},     // mode is exact
        {"File Server", "Driver=SQLite;Database=/a/b.sqlite;", ""},
        {"Not Available", "database=Cases;", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseNameOf(c.mode, c.connect), QString(c.expected)) << c.mode << " " << c.connect;
}

TEST(ProgramFolders, AreCreatedWhenMissing)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("registry");
    // Makes the six folders listed below under root, with root itself made as needed.
    ASSERT_TRUE(CreateProgramFolders(root));
    for (const char* sub : {"mdbs", "edits", "PRINT", "IMPORTS", "Extracts", "EXPORTS"})
        EXPECT_TRUE(QDir(root + "/" + sub).exists()) << sub;
    // A second call finds the folders present and still succeeds.
    EXPECT_TRUE(CreateProgramFolders(root)); // again: nothing to do

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // A path that is an ordinary file cannot hold folders, so the call fails and fills error.
    EXPECT_FALSE(CreateProgramFolders(dir.filePath("file"), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Masked with 07777 to keep the permission, setuid, setgid and sticky bits; a failed stat
    // returns 0, which fails any expected mode.
    return st.st_mode & 07777;
}
} // namespace

// The program folder holds patient data: what the start makes is its owner's only, whatever
// the usual umask would give.
TEST_F(StartupSettings, WhatTheStartMakesIsTheOwnersOnly)
{
    // The umask is restored before the ASSERT, so a failure cannot leave the process with 022. A
    // 022 umask alone would give 0755, yet 0700 is expected even for the parent folder "new".
    const mode_t old = ::umask(022);
    const QString root = home.filePath("new/registry");
    const bool made = CreateProgramFolders(root);
    ::umask(old);
    ASSERT_TRUE(made);
    for (const QString& folder : {home.filePath("new"), root, root + "/mdbs", root + "/edits", root + "/PRINT",
                                  root + "/IMPORTS", root + "/Extracts", root + "/EXPORTS"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();

    writeIni(kMain);
    const QString reports = home.filePath("mdbs/reports.sqlite");
    QFile old0644(reports);
    ASSERT_TRUE(old0644.open(QIODevice::WriteOnly));
    old0644.close();
    // The old file starts readable by group and others (0644); the start must narrow it to 0600.
    ASSERT_TRUE(QFile::setPermissions(reports, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    const mode_t old2 = ::umask(022);
    const StartupSettingsStatus status = run();
    ::umask(old2);
    ASSERT_EQ(status, StartupSettingsStatus::Ok);
    EXPECT_EQ(modeOf(reports), 0600u);
    {
        // In use the database gets its journal files, with its mode.
        db::Connection c;
        // Writing through the test's own connection creates the -wal and -shm files, which must
        // take the database file's 0600 mode.
        c.open("Driver=SQLite;Database=" + reports);
        c.execute("CREATE TABLE t (x INTEGER)");
        ASSERT_TRUE(QFile::exists(reports + "-wal"));
        EXPECT_EQ(modeOf(reports + "-wal"), 0600u);
        EXPECT_EQ(modeOf(reports + "-shm"), 0600u);
    }
    // The trace file the start names is also made owner-only once something is written to it.
    WriteProfileTrace("start");
    CloseProfileTrace();
    EXPECT_EQ(modeOf(home.filePath("QndProfile.txt")), 0600u);
}

namespace {
// Whether the SQLite file at path holds a table of that name.
bool holdsTable(const QString& path, const QString& table)
{
    db::Connection c;
    c.open("Driver=SQLite;Database=" + path);
    return c.tableExists(table);
}
void addTable(const QString& path, const QString& table)
{
    db::Connection c;
    // createIfMissing lets addTable make the file, whereas holdsTable opens only an existing one.
    c.open("Driver=SQLite;Database=" + path, {.createIfMissing = true});
    c.execute("CREATE TABLE " + table + " (x INTEGER)");
}
} // namespace

// Workstations that share a data folder: while one holds the shared report database, the next
// takes a file of its own and never remakes the one in use.
TEST_F(StartupSettings, ASecondWorkstationKeepsItsOwnReportDatabase)
{
    const QString mdbs = home.filePath("mdbs");
    // With no lock present, the first workstation gets the shared reports.sqlite.
    ReportDatabaseChoice first = TakeReportDatabase(mdbs, "alpha", "ann");
    EXPECT_EQ(first.path, mdbs + "/reports.sqlite");
    addTable(first.path, "CaseReport"); // a report running there

    // While the shared file is held, the next one gets reports-<host>-<user>.sqlite, and the table
    // in the shared file survives.
    ReportDatabaseChoice second = TakeReportDatabase(mdbs, "beta.example.org", "bob");
    EXPECT_EQ(second.path, mdbs + "/reports-beta.example.org-bob.sqlite");
    EXPECT_TRUE(holdsTable(first.path, "CaseReport"));
    EXPECT_EQ(modeOf(second.path), 0600u);
    // The hold on the shared file is a .lock file beside it, also owner-only.
    EXPECT_EQ(modeOf(first.path + ".lock"), 0600u);
    addTable(second.path, "FrequencyReport");
    // Both taken: a third start of that workstation is refused rather than remake either.
    EXPECT_THROW(TakeReportDatabase(mdbs, "beta.example.org", "bob"), AppError);
    EXPECT_TRUE(holdsTable(second.path, "FrequencyReport"));

    // Once the first has ended, the next start takes the shared file again and makes it new.
    first = {};
    // Once first is reset to an empty choice, its lock is gone, and the next start takes the
    // shared file again and makes it empty.
    const ReportDatabaseChoice third = TakeReportDatabase(mdbs, "gamma", "c/y");
    EXPECT_EQ(third.path, mdbs + "/reports.sqlite");
    EXPECT_FALSE(holdsTable(third.path, "CaseReport"));
    EXPECT_TRUE(holdsTable(second.path, "FrequencyReport"));
}

// The program's start: the shared file is held by a program on another host, however long ago
// that program started; the start takes its own file and the reports use it.
TEST_F(StartupSettings, AStartBesideARunningWorkstationLeavesItsReportDatabase)
{
    writeIni(kMain);
    const QString shared = home.filePath("mdbs/reports.sqlite");
    addTable(shared, "CaseReport");
    {
        QFile lock(shared + ".lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // The lock names a program on another host; the start does not treat it as stale.
        lock.write("4242\nQuendle\nanother-host.example.org\n");
        lock.close();
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        // The lock file is a day old, and the start still leaves it in place.
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(run(), StartupSettingsStatus::Ok);
    EXPECT_TRUE(holdsTable(shared, "CaseReport"));
    EXPECT_TRUE(QFile::exists(shared + ".lock"));
    const QString own = ReportDatabaseFile();
    EXPECT_NE(own, shared);
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith("reports-")) << own.toStdString();
    EXPECT_EQ(QFileInfo(own).absolutePath(), QFileInfo(shared).absolutePath());
    EXPECT_TRUE(QFile::exists(own));

    // Without that program the next start takes the shared file again.
    ASSERT_TRUE(QFile::remove(shared + ".lock"));
    EXPECT_EQ(run(), StartupSettingsStatus::Ok);
    EXPECT_EQ(ReportDatabaseFile(), shared);
    EXPECT_FALSE(holdsTable(shared, "CaseReport"));
}

TEST(TraceFileName, IsNamedAsTheReportDatabaseIs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/reg/mdbs/reports.sqlite", "QndProfile.txt"},
        {"/reg/mdbs/reports-beta.example.org-bob.sqlite", "QndProfile-beta.example.org-bob.txt"},
        {"/reg/mdbs/reports-alpha-uid1000.sqlite", "QndProfile-alpha-uid1000.txt"},
    };
    // The trace name keeps whatever follows "reports" before ".sqlite":
    // reports-alpha-uid1000.sqlite gives QndProfile-alpha-uid1000.txt, and plain reports.sqlite
    // gives QndProfile.txt.
    for (const auto& [database, trace] : cases)
        EXPECT_EQ(TraceFileName(database), QString(trace)) << database;
}

namespace {
void appendTo(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(text);
}
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}
} // namespace

// Workstations sharing the program folder: a start makes its own trace file new, the one named as
// its report database is, and leaves the other program's as that program wrote it.
TEST_F(StartupSettings, EachWorkstationKeepsItsOwnTraceFile)
{
    writeIni(kMain);
    const QString mdbs = home.filePath("mdbs");
    const QString sharedTrace = home.filePath("QndProfile.txt");

    // Another workstation holds the shared report database and traces into QndProfile.txt.
    ReportDatabaseChoice alpha = TakeReportDatabase(mdbs, "alpha", "ann");
    ASSERT_EQ(alpha.path, mdbs + "/reports.sqlite");
    appendTo(home.filePath(TraceFileName(alpha.path)), "alpha at work\r\n");

    // This program starts twice beside it: its trace is its own, made new by each start.
    for (const char* line : {"earlier run", "this run"}) {
        // Each start makes its own trace file new, so only the last run's line should remain.
        ASSERT_EQ(run(), StartupSettingsStatus::Ok);
        WriteProfileTrace(line);
        CloseProfileTrace();
    }
    const QString own = QFileInfo(ReportDatabaseFile()).fileName();
    ASSERT_TRUE(own.startsWith("reports-") && own.endsWith(".sqlite")) << own.toStdString();
    // 8 is the length of "reports-" and 15 adds the 7 of ".sqlite": for "reports-h-u.sqlite" (18
    // characters) mid(8, 3) gives "h-u".
    const QString ownTrace = home.filePath("QndProfile-" + own.mid(8, own.size() - 15) + ".txt");
    EXPECT_EQ(TraceFile(), ownTrace);
    EXPECT_TRUE(contentOf(ownTrace).startsWith("this run ( ")) << contentOf(ownTrace).toStdString();
    // A single newline shows that the second start truncated the first start's line.
    EXPECT_EQ(contentOf(ownTrace).count('\n'), 1);
    EXPECT_EQ(contentOf(sharedTrace), "alpha at work\r\n");
    EXPECT_EQ(modeOf(ownTrace), 0600u);

    // This program ends; a third workstation starts while alpha still holds the shared file, and
    // traces into its own. Then alpha ends.
    ReleaseReportDatabase();
    ReportDatabaseChoice beta = TakeReportDatabase(mdbs, "beta", "bob");
    ASSERT_EQ(beta.path, mdbs + "/reports-beta-bob.sqlite");
    const QString betaTrace = home.filePath(TraceFileName(beta.path));
    ASSERT_EQ(betaTrace, home.filePath("QndProfile-beta-bob.txt"));
    appendTo(betaTrace, "beta at work\r\n");
    // Resetting alpha releases the shared file, so the run below can take it.
    alpha = {};

    // This program starts again and takes the shared file: QndProfile.txt is its own now.
    ASSERT_EQ(run(), StartupSettingsStatus::Ok);
    ASSERT_EQ(ReportDatabaseFile(), mdbs + "/reports.sqlite");
    EXPECT_EQ(TraceFile(), sharedTrace);
    WriteProfileTrace("shared run");
    CloseProfileTrace();
    // QndProfile.txt now belongs to this program, and the start made it new, so alpha's earlier
    // line is gone.
    EXPECT_TRUE(contentOf(sharedTrace).startsWith("shared run ( ")) << contentOf(sharedTrace).toStdString();
    EXPECT_EQ(contentOf(sharedTrace).count('\n'), 1);
    EXPECT_EQ(contentOf(betaTrace), "beta at work\r\n");
}

// A Quendle.ini that is not a plain, small file is refused with one message: it is never read
// (a FIFO would block the start, a link to /dev/zero would never end).
TEST_F(StartupSettings, AnIniFileThatIsNotAPlainSmallFileIsRefused)
{
    const QString ini = home.filePath("Quendle.ini");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* reason;
    };
    // Each case makes Quendle.ini something other than a plain file under the size limit, which
    // must be refused without being read.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", ini)); }, "not a regular file"},
        {"too large",
         [&] {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(kMain);
             // One byte over kMaxSettingsFileSize is enough to refuse it.
             ASSERT_TRUE(f.resize(config::kMaxSettingsFileSize + 1));
         },
         "larger than 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's file, FIFO or link is removed first, because each arrangement makes
        // a new one at the same path.
        QFile::remove(ini);
        c.arrange();
        prompter.clear();
        // The prompter and core state are reset per case, so each case's single message and empty
        // main connection stand on their own.
        resetCoreState();
        EXPECT_EQ(run(), StartupSettingsStatus::Failed);
        ASSERT_EQ(prompter.messages().size(), 1u);
        // Error 75 carries the native form of the path and the reason, with no space before the
        // code.
        EXPECT_EQ(prompter.lastMessage().text(), "Path/File access error: " + QDir::toNativeSeparators(ini) + ": " +
                                                     c.reason + "(75)");
        EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(coreState().gstrMainConnect, "");
    }
    QFile::remove(ini);
}

TEST_F(StartupSettings, AUserSettingsStoreThatIsNotAPlainFileIsRefused)
{
    writeIni(kMain);
    const QString fifo = settingsDir.filePath("fifo.conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    config::UserSettings unusable(fifo);
    // A user settings store that is a FIFO fails the start the same way, naming the FIFO's path.
    EXPECT_EQ(ReadStartupSettings(prompter, unusable), StartupSettingsStatus::Failed);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Path/File access error: " + fifo + ": not a regular file(75)");
}
